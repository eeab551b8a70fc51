#pragma once
// What a map of a material is, and so how the methods treat its samples.
//
// A material is several maps of one size that must tile alike: the colour the eye sees,
// a normal map, a height (displacement) map, masks (roughness, occlusion, metalness).
// Every method makes one decision for all of them (texture_methods.h) and applies it to
// each map as what that map is:
//   - Colour: as a picture, the only role whose samples are sRGB colour.
//   - Normal: the red, green and blue lanes are the X, Y and Z of a unit vector,
//     n = 2 c / max - 1. Mixed as vectors and renormalised; where a band is mirrored
//     left-right X is negated, top-bottom Y. OpenGL ("green up") and DirectX ("green
//     down") maps differ only in the sign of Y, which a mirror negates alike, so the
//     two are told apart only for what reads them (names, lighting).
//   - Height: plain samples at the depth the file has (16 bits stay 16 bits).
//   - Mask: plain samples, one lane or several, each on its own.
#include <cstddef>
#include <iterator>

namespace tess {

enum class MapRole { Colour, NormalGl, NormalDx, Height, Mask };

struct RoleFacts {
    MapRole role;
    const char* name; // as the command line writes it
    bool normal;      // lanes are the components of unit vectors
    bool colour;      // samples are sRGB colour
};

// One row a role, in the order of MapRole.
inline constexpr RoleFacts kRoles[] = {
    // role            name          normal  colour
    {MapRole::Colour, "colour", false, true},
    {MapRole::NormalGl, "normal-gl", true, false},
    {MapRole::NormalDx, "normal-dx", true, false},
    {MapRole::Height, "height", false, false},
    {MapRole::Mask, "mask", false, false},
};

constexpr bool RolesInOrder()
{
    for (std::size_t i = 0; i < std::size(kRoles); ++i)
        if (std::size_t(kRoles[i].role) != i)
            return false;
    return true;
}
static_assert(RolesInOrder(), "kRoles must list the roles in the order of MapRole");

constexpr const RoleFacts& FactsOf(MapRole role) { return kRoles[std::size_t(role)]; }

} // namespace tess
