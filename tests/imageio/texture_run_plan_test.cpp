// The check before a texture run that the window and the command line share: the plan,
// then the run's peak against the memory there is.
#include "imageio/run/texture_pictures.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

TEST(PlanTextureRun, RefusesARunWhosePeakIsMoreThanTheMemory)
{
    const QImage input(64, 48, QImage::Format_RGB32);
    const SelectionRect whole{0, 0, 64, 48};
    TextureSettings resized;
    resized.resize = true;
    resized.outputWidth = 100;
    resized.outputHeight = 50;
    TextureSettings smooth, cut;
    smooth.method = TextureMethod::Smooth;
    cut.method = TextureMethod::Cut;
    // Work picture and texture, 4 bytes a pixel each: 64 x 48 x 8 and 100 x 50 x 8; the
    // smooth method's spectrum 4 bytes a pixel more, the cut's band marks 1.
    const std::pair<TextureSettings, std::uint64_t> cases[] = {
        {TextureSettings{}, 24576}, {resized, 40000}, {smooth, 36864}, {cut, 27648}};
    for (const auto& [settings, peak] : cases) {
        const Result<CapturePlan> fits = PlanTextureRun(input, whole, settings, peak);
        ASSERT_TRUE(fits) << fits.error.toStdString();
        EXPECT_EQ(PeakBytes(fits.value, settings.method), peak);
        const Result<CapturePlan> refused = PlanTextureRun(input, whole, settings, peak - 1);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.kind, FailureKind::OutOfMemory);
    }
    // The plan's own refusals come first, whatever the memory.
    const Result<CapturePlan> off = PlanTextureRun(input, SelectionRect{60, 0, 10, 10}, TextureSettings{}, 0);
    ASSERT_FALSE(off);
    EXPECT_EQ(off.kind, FailureKind::Refused);
}

// Each refusal of a plan with its kind and the words the command line shows.
TEST(PlanTextureRun, WordsEachRefusal)
{
    const QImage input(64, 48, QImage::Format_RGB32);
    TextureSettings huge;
    huge.resize = true;
    huge.outputWidth = 30000;
    huge.outputHeight = 30000;
    TextureSettings cut;
    cut.method = TextureMethod::Cut;
    const struct {
        const char* name;
        SelectionRect region;
        TextureSettings settings;
        std::uint64_t memory;
        FailureKind kind;
        const char* reason;
    } cases[] = {
        {"off the picture", {60.5, 0, 10, 10}, {}, ~0ull, FailureKind::Refused,
         "The region 60.5,0,10,10 does not lie on the picture (64 x 48 pixels)"},
        {"too large", {0, 0, 64, 48}, huge, ~0ull, FailureKind::TooLarge,
         "Output size is too large: 30000 x 30000 pixels, more than the 536870911 a texture may have"},
        // 64 x 48 x 9 bytes: 27,648, a MiB rounded up; a byte less free, 0 MiB rounded down.
        {"fits", {0, 0, 64, 48}, cut, 27648, FailureKind::Refused, ""},
        {"no memory", {0, 0, 64, 48}, cut, 27647, FailureKind::OutOfMemory,
         "Not enough memory: a 64 x 48 texture needs 1 MiB, 0 MiB are free"},
    };
    for (const auto& c : cases) {
        const Result<CapturePlan> planned = PlanTextureRun(input, c.region, c.settings, c.memory);
        EXPECT_EQ(bool(planned), !*c.reason) << c.name;
        if (*c.reason) {
            EXPECT_EQ(planned.kind, c.kind) << c.name;
            EXPECT_EQ(planned.error.toStdString(), c.reason) << c.name;
        }
    }
    // A material's refusals name its pictures and its maps.
    const std::vector<MaterialInput> maps{{input, MapRole::Colour}, {input, MapRole::Mask}};
    EXPECT_EQ(PlanMaterialRun(maps, {1, 0, 64, 48}, {}, ~0ull).error.toStdString(),
              "The region 1,0,64,48 does not lie on the pictures (64 x 48 pixels)");
    EXPECT_EQ(PlanMaterialRun(maps, {0, 0, 64, 48}, cut, 0).error.toStdString(),
              "Not enough memory: 2 maps of 64 x 48 need 1 MiB, 0 MiB are free");
}

TEST(PeakBytes, AddsEachMethodsScratchForEachPixelLayout)
{
    CapturePlan plan;
    plan.workWidth = 20;
    plan.workHeight = 5;
    // Work picture and texture, each its pixel and (but for 8-bit opaque) a 4-byte copy
    // for the screen; smooth adds its spectrum (4 bytes a pixel at 8 bits, 8 at 16) and
    // with alpha a plane of the new alpha, cut one byte a pixel, patch 14 (its pyramid,
    // its fields and its plan), mirror nothing.
    struct Case {
        PixelLayout layout;
        std::uint64_t mirror, smooth, cut, patch;
    };
    const Case cases[] = {
        {PixelLayout::Bgrx8, 800, 1200, 900, 2200},    {PixelLayout::Bgra8, 1600, 2100, 1700, 3000},
        {PixelLayout::Rgbx16, 2400, 3200, 2500, 3800}, {PixelLayout::Rgba16, 2400, 3400, 2500, 3800},
        {PixelLayout::Grey16, 1200, 2000, 1300, 2600},
    };
    for (const Case& c : cases) {
        const int layout = int(c.layout);
        EXPECT_EQ(PeakBytes(plan, TextureMethod::Mirror, c.layout), c.mirror) << layout;
        EXPECT_EQ(PeakBytes(plan, TextureMethod::Smooth, c.layout), c.smooth) << layout;
        EXPECT_EQ(PeakBytes(plan, TextureMethod::Cut, c.layout), c.cut) << layout;
        EXPECT_EQ(PeakBytes(plan, TextureMethod::Patch, c.layout), c.patch) << layout;
    }
}

// Even light's planes (8 bytes a pixel, 16 with alpha) are given back before the method
// takes its scratch, so the larger of the two counts.
TEST(PeakBytes, CountsEvenLightsPlanesOrTheMethodsScratchWhicheverIsLarger)
{
    CapturePlan plan;
    plan.workWidth = 20;
    plan.workHeight = 5;
    EXPECT_EQ(PeakBytes(plan, TextureMethod::Mirror, PixelLayout::Bgrx8, true), 800u + 100 * 8);
    EXPECT_EQ(PeakBytes(plan, TextureMethod::Smooth, PixelLayout::Rgbx16, true), 2400u + 100 * 8);
    EXPECT_EQ(PeakBytes(plan, TextureMethod::Smooth, PixelLayout::Rgba16, true), 2400u + 100 * 16);
    EXPECT_EQ(PeakBytes(plan, TextureMethod::Cut, PixelLayout::Bgra8, true), 1600u + 100 * 16);
}

} // namespace
} // namespace tess
