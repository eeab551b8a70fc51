#pragma once
// Where the program finds the files it reads at run time (its skin): beside itself when it
// runs from the build tree, and in its data folder when it is installed. The data folder
// is found from the program's own folder, so an installed tree works wherever it lies (a
// package's root, another prefix).
#include <QString>

namespace tess {

// The path of the run-time file `name` for a program in `programFolder` (its real folder,
// links resolved, with or without a final "/"): the first of its folders that holds the
// name, or the one beside the program when none does, so that a refusal names that one.
QString DataFilePath(const QString& programFolder, const QString& name);

} // namespace tess
