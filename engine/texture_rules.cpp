#include "engine/texture_rules.h"

#include <algorithm>

namespace tess {

// Only the values typing can give are corrected: a negative one (put in by other means)
// is left for the slider to refuse.
std::int32_t CorrectStrength(std::int32_t typed)
{
    if (typed > kStrengthRule.largest)
        return kStrengthRule.largest;
    return typed == 0 ? kStrengthRule.smallest : typed;
}

std::int32_t CorrectOutputSide(std::int32_t typed) { return std::max(typed, kOutputSideRule.smallest); }

std::int32_t CorrectLightRadius(std::int32_t typed)
{
    return std::clamp(typed, kLightRadiusRule.smallest, kLightRadiusRule.largest);
}

} // namespace tess
