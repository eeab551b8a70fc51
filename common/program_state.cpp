/*
 * Appends "/" unless a slash or backslash already ends the text; empty gives "/".
 */
#include "common/program_state.h"

namespace tess {

std::string FolderWithSeparator(std::string_view folder)
{
    std::string result(folder);
    if (result.empty() || (result.back() != '/' && result.back() != '\\'))
        result += '/';
    return result;
}

} // namespace tess
