/*
 * Two backward searches cut the path.
 */
#include "common/base_name.h"

namespace tess {

std::string GetBaseName(std::string_view path)
{
    const auto slash = path.find_last_of("/\\");
    const std::string_view tail = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Searching the tail alone ignores folder full stops: "a.b/c" gives empty text.
    const auto dot = tail.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    return std::string(tail.substr(0, dot));
}

} // namespace tess
