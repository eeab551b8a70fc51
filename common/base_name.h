#pragma once
// GetBaseName: the file name of a path without its folder and its extension.
// The folder ends at the last "/" or "\" (so Windows-style paths behave too); the
// extension starts at the last full stop of the file name. A name with no full stop
// ("Clipboard"), a name whose only full stop comes first (".png") and an empty path
// all give empty text: the caller proposes nothing then.
#include <string>
#include <string_view>

namespace tess {

std::string GetBaseName(std::string_view path);

} // namespace tess
