#pragma once
// The numbers of a texture's settings, declared once: each one's range, start value,
// unit and the words its help uses. The window's fields and sliders take their range
// and start from here, the command line parses and explains its options by it, and the
// texture run checks its settings against it, so that the same settings make the same
// texture in either program. The edges and the method start as TextureSettings{} says
// (texture_run.h), whose strengths start here too.
//
// A strength is 1..100 percent: 0 would blend nothing and leave the seam. The window
// turns a typed 0 into 1 and anything above 100 into 100 (CorrectStrength); the command
// line refuses a value outside the range. The run itself also takes 0, a band of
// nothing (BlendEdges). A resized output is at least 6 pixels a side: the window raises
// a smaller typed size to 6 (CorrectOutputSide); the command line refuses it. Whether
// the run fits in memory is a check of the run itself (PlanTextureRun in
// imageio/run/texture_pictures.h). Even light's radius is the sigma of its low-pass in
// percent of the tile's shorter side (even_light.h): below 2 it would flatten the
// texture's own shapes, above 50 it sees little more than the mean.
#include <cstdint>
#include <limits>

namespace tess {

enum class Setting { Strength, OutputSide, Seed, LightRadius };

struct SettingRule {
    Setting setting;
    std::int32_t smallest, largest, start;
    const char* unit; // as the help says it: "percent"
    const char* help; // what the help calls a value: "strength N"
};

// In the order of Setting.
inline constexpr SettingRule kSettingRules[] = {
    {Setting::Strength, 1, 100, 25, "percent", "strength N"},
    {Setting::OutputSide, 6, std::numeric_limits<std::int32_t>::max(), 256, "pixels", "sides"},
    // The patch method's random choices: the same seed, the same texture.
    {Setting::Seed, 0, std::numeric_limits<std::int32_t>::max(), 1, "", "seed N"},
    {Setting::LightRadius, 2, 50, 5, "percent of the shorter side", "radius R"},
};

constexpr const SettingRule& RuleOf(Setting setting) { return kSettingRules[int(setting)]; }
static_assert(RuleOf(Setting::Strength).setting == Setting::Strength &&
                  RuleOf(Setting::OutputSide).setting == Setting::OutputSide &&
                  RuleOf(Setting::Seed).setting == Setting::Seed &&
                  RuleOf(Setting::LightRadius).setting == Setting::LightRadius,
              "kSettingRules is in the order of Setting");

inline constexpr const SettingRule& kStrengthRule = RuleOf(Setting::Strength);
inline constexpr const SettingRule& kOutputSideRule = RuleOf(Setting::OutputSide);
inline constexpr const SettingRule& kSeedRule = RuleOf(Setting::Seed);
inline constexpr const SettingRule& kLightRadiusRule = RuleOf(Setting::LightRadius);

std::int32_t CorrectStrength(std::int32_t typed);
std::int32_t CorrectOutputSide(std::int32_t typed);
std::int32_t CorrectLightRadius(std::int32_t typed); // held to its range

} // namespace tess
