#pragma once
// What both programs say of their licence: after the version in --version, and in the
// About box. One text, so that the two never disagree.

namespace tess {

inline constexpr const char* kLicenceNotice =
    "Copyright (C) 2027 The Tessellary developers.\n"
    "Licence GPL-2.0-or-later: GNU GPL version 2 or later <https://www.gnu.org/licenses/>.\n"
    "This is free software: you are free to change and pass it on.\n"
    "There is NO WARRANTY, to the extent permitted by law.";

} // namespace tess
