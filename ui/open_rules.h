#pragma once
// The rules of the Open command that need no window: which names count as a file to
// open, and the folder the first file dialog starts in. The open dialog's filter lives
// with the format table (picture_formats.h).
#include <QString>

namespace tess {

// True for an existing ordinary file that is not hidden (its name does not begin with
// "."); folders, devices, pipes and hidden files count as missing, so Open never
// blocks on a pipe or reads a device.
bool IsOrdinaryFile(const QString& path);

// True for an existing regular file whose name begins with ".": hidden, so not one
// IsOrdinaryFile takes, though a user may have chosen it on purpose.
bool IsHiddenFile(const QString& path);

// The folder a file dialog starts in: for the very first dialog since the program
// started, open or save, the program's folder when the user may write there, and
// otherwise (an installed program) the user's Pictures folder, or the home folder when
// there is none; the dialog's own last folder (empty text) after that. Marks the first
// dialog as done.
QString InitialFolder(bool& firstDialogDone, const QString& appFolder);

} // namespace tess
