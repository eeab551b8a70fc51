#include "engine/texture_run.h"

#include "blend_reference.h"
#include "engine/cut_texture.h"
#include "engine/patch_texture.h"
#include "engine/engine_error.h"
#include "engine/smooth_texture.h"
#include "layout_pictures.h"
#include "test_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tess::test {
namespace {

std::vector<InstructionSet> availableSets()
{
    std::vector<InstructionSet> sets{InstructionSet::Portable};
    if (InstructionSetAvailable(InstructionSet::Avx2))
        sets.push_back(InstructionSet::Avx2);
    return sets;
}

TextureSettings settingsOf(int strengthV, VerticalEdge v, int strengthH, HorizontalEdge h, bool resize = false,
                           int outputWidth = 0, int outputHeight = 0)
{
    return {strengthV, v, strengthH, h, resize, outputWidth, outputHeight};
}

// Work and texture pictures laid out as the plan asks.
struct RunPictures {
    PlacedPicture work;
    PlacedPicture texture;

    RunPictures(const CapturePlan& plan, Layout layout)
        : work(noisePicture(plan.workWidth, plan.workHeight, 31), layout, 32),
          texture(noisePicture(plan.workWidth, plan.workHeight, 33), layout, 34)
    {
    }
};

struct RunCase {
    const char* name;
    int inputWidth, inputHeight;
    SelectionRect selection;
    TextureSettings settings;
};

const RunCase kRunCases[] = {
    {"start settings", 300, 200, {20, 10, 256, 128}, TextureSettings{}},
    {"Top and Left", 300, 200, {0.5, 1.5, 99, 67}, settingsOf(40, VerticalEdge::Top, 70, HorizontalEdge::Left)},
    {"full strength, odd sizes", 41, 23, {0, 0, 41, 23}, settingsOf(100, VerticalEdge::Top, 100, HorizontalEdge::Right)},
    {"no blending", 64, 64, {8, 8, 32, 16}, settingsOf(0, VerticalEdge::Bottom, 0, HorizontalEdge::Left)},
    {"one row", 50, 20, {3, 7, 40, 1}, settingsOf(100, VerticalEdge::Bottom, 50, HorizontalEdge::Left)},
    {"one column", 50, 20, {9, 0, 1, 20}, settingsOf(50, VerticalEdge::Top, 100, HorizontalEdge::Right)},
    {"resized up", 120, 90, {10, 20, 100, 50}, settingsOf(25, VerticalEdge::Bottom, 25, HorizontalEdge::Right, true, 256, 256)},
    {"resized down, proportions not kept", 120, 90, {0, 0, 120, 90},
     settingsOf(60, VerticalEdge::Top, 30, HorizontalEdge::Left, true, 37, 61)},
    {"resize ticked, size unreadable", 120, 90, {5, 5, 70, 40},
     settingsOf(25, VerticalEdge::Bottom, 25, HorizontalEdge::Right, true, 0, 256)},
};

// The texture is the captured region with the formula applied; the work picture is
// the captured region as it was; nothing around either picture is written.
TEST(MakeTextureTest, IsTheCapturedRegionBlendedByTheFormula)
{
    for (const RunCase& c : kRunCases) {
        const TestPicture input = noisePicture(c.inputWidth, c.inputHeight, std::uint32_t(c.inputWidth + c.selection.width));
        const CapturePlan plan = PlanTexture(c.inputWidth, c.inputHeight, c.selection, c.settings);
        TestPicture captured(plan.workWidth, plan.workHeight);
        CaptureSelection(input.view(), plan, captured.view());
        const std::vector<Bgrx> expectedWork = pixelsOf(captured.view());
        BottomUpPixels blended = bottomUpPixelsOf(captured.view());
        referenceBlend(blended, c.settings.verticalStrength, c.settings.horizontalStrength, c.settings.verticalEdge,
                       c.settings.horizontalEdge);
        const std::vector<Bgrx> expectedTexture = topDownPixelsOf(blended);

        for (const InstructionSet set : availableSets()) {
            for (const Layout layout : kLayouts) {
                PlacedPicture placedInput(input, layout, 35);
                RunPictures run(plan, layout);
                MakeTexture(placedInput.view(), plan, c.settings, run.work.view(), run.texture.view(), set);
                const auto where = [&] {
                    return std::string(c.name) + ", " + nameOf(layout) + ", instruction set " + std::to_string(int(set));
                };
                ASSERT_EQ(run.texture.hostBytes(), run.texture.hostHolding(expectedTexture)) << where();
                ASSERT_EQ(run.work.hostBytes(), run.work.hostHolding(expectedWork)) << where() << ": work unblended";
                ASSERT_EQ(placedInput.hostBytes(), placedInput.hostHolding(pixelsOf(input.view())))
                    << where() << ": the input is only read";
            }
        }
    }
}

// With "Bottom", "Right" and 25 on both a 256 x 256 region has bands of 32: only the
// right 32 columns and the bottom 32 rows change, and opposite edges end equal.
TEST(MakeTextureTest, StartSettingsChangeOnlyTheRightColumnsAndBottomRows)
{
    const TestPicture input = randomPicture(256, 256, 40);
    const TextureSettings settings;
    const CapturePlan plan = PlanTexture(256, 256, {0, 0, 256, 256}, settings);
    TestPicture work(256, 256), texture(256, 256);
    MakeTexture(input.view(), plan, settings, work.view(), texture.view());

    EXPECT_EQ(work.bytes, input.bytes) << "the work picture is the region, unblended";
    int changedInBands = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            if (x < 224 && y < 224)
                ASSERT_EQ(texture.at(x, y), work.at(x, y)) << x << ',' << y;
            else
                changedInBands += texture.at(x, y) != work.at(x, y);
        }
    EXPECT_GT(changedInBands, 256 * 32) << "the bands were blended";
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) {
            ASSERT_EQ(texture.at(255, i)[c], texture.at(0, i)[c]) << "rightmost column equals leftmost, row " << i;
            ASSERT_EQ(texture.at(i, 255)[c], texture.at(i, 0)[c]) << "bottom row equals top row, column " << i;
        }
}

TEST(MakeTextureTest, TwoRunsGiveTheSameBytes)
{
    const TestPicture input = noisePicture(90, 70, 41);
    const TextureSettings settings = settingsOf(33, VerticalEdge::Top, 77, HorizontalEdge::Left, true, 45, 52);
    const CapturePlan plan = PlanTexture(90, 70, {4, 6, 80, 60}, settings);
    TestPicture work(plan.workWidth, plan.workHeight), texture(plan.workWidth, plan.workHeight);
    MakeTexture(input.view(), plan, settings, work.view(), texture.view());
    const TestPicture firstWork = work, firstTexture = texture;

    // Again into the pictures of the first run, which now hold its results.
    MakeTexture(input.view(), plan, settings, work.view(), texture.view());
    EXPECT_EQ(work.bytes, firstWork.bytes);
    EXPECT_EQ(texture.bytes, firstTexture.bytes);
    // And into fresh ones.
    TestPicture work2(plan.workWidth, plan.workHeight), texture2(plan.workWidth, plan.workHeight);
    MakeTexture(input.view(), plan, settings, work2.view(), texture2.view());
    EXPECT_EQ(texture2.bytes, firstTexture.bytes);
}

// A picture tall enough to be copied in several slices, so that reports come between them.
TEST(MakeTextureTest, ReportsItsProgressAndStopsWhenAsked)
{
    const TestPicture input = noisePicture(64, 40000, 43);
    const TextureSettings settings = settingsOf(50, VerticalEdge::Top, 50, HorizontalEdge::Left);
    const CapturePlan plan = PlanTexture(64, 40000, {0, 0, 64, 40000}, settings);
    TestPicture work(64, 40000), texture(64, 40000), quietWork(64, 40000), quietTexture(64, 40000);
    ASSERT_TRUE(MakeTexture(input.view(), plan, settings, quietWork.view(), quietTexture.view()));

    std::vector<int> reports;
    ASSERT_TRUE(MakeTexture(input.view(), plan, settings, work.view(), texture.view(), BestInstructionSet(),
                            [&](int percent) {
                                reports.push_back(percent);
                                return true;
                            }));
    EXPECT_EQ(texture.bytes, quietTexture.bytes);
    ASSERT_GE(reports.size(), 5u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.front(), 0);
    EXPECT_EQ(reports.back(), 100);

    for (const int stopAt : {0, 1, 3}) {
        int calls = 0;
        EXPECT_FALSE(MakeTexture(input.view(), plan, settings, work.view(), texture.view(), BestInstructionSet(),
                                 [&](int) { return calls++ < stopAt; }))
            << stopAt;
        EXPECT_EQ(calls, stopAt + 1); // not asked again once it said stop
    }
}

// Inside every method the run is asked between rows, so a stop takes effect within a
// row's work: with the bands at full strength each method asks at least once a row of
// the picture, and a stop asked for there ends the run without another question. A
// resampled capture is asked between slices too. On one thread, so that every row is
// the run's own thread's (the helpers of a loop learn of a stop but do not ask).
TEST(MakeTextureTest, EveryMethodAndTheResampleStopBetweenRows)
{
    const TestPicture input = noisePicture(120, 300, 47);
    for (const MethodRow& method : TextureMethods()) {
        TextureSettings settings = settingsOf(100, VerticalEdge::Bottom, 100, HorizontalEdge::Right);
        settings.method = method.id;
        const CapturePlan plan = PlanTexture(120, 300, {0, 0, 120, 300}, settings);
        TestPicture work(120, 300), texture(120, 300), quiet(120, 300);
        ASSERT_TRUE(MakeTexture(input.view(), plan, settings, work.view(), quiet.view()));
        int inMethod = 0;
        ASSERT_TRUE(MakeTexture(input.view(), plan, settings, work.view(), texture.view(), BestInstructionSet(),
                                [&](int percent) {
                                    inMethod += percent == 90;
                                    return true;
                                },
                                1));
        EXPECT_EQ(texture.bytes, quiet.bytes) << method.name;
        EXPECT_GE(inMethod, 300) << method.name;

        int asked = 0, afterStop = 0;
        bool stopped = false;
        EXPECT_FALSE(MakeTexture(input.view(), plan, settings, work.view(), texture.view(), BestInstructionSet(),
                                 [&](int percent) {
                                     afterStop += stopped;
                                     stopped = stopped || (percent == 90 && ++asked == 20);
                                     return !stopped;
                                 },
                                 1))
            << method.name;
        EXPECT_EQ(afterStop, 0) << method.name;
    }

    const TextureSettings resize = settingsOf(25, VerticalEdge::Bottom, 25, HorizontalEdge::Right, true, 1024, 8192);
    const CapturePlan plan = PlanTexture(120, 300, {0, 0, 120, 300}, resize);
    TestPicture work(1024, 8192), texture(1024, 8192);
    std::vector<int> capture;
    ASSERT_TRUE(MakeTexture(input.view(), plan, resize, work.view(), texture.view(), BestInstructionSet(),
                            [&](int percent) {
                                if (percent < 90)
                                    capture.push_back(percent);
                                return true;
                            }));
    EXPECT_GE(capture.size(), 4u);
    int calls = 0;
    EXPECT_FALSE(MakeTexture(input.view(), plan, resize, work.view(), texture.view(), BestInstructionSet(),
                             [&](int) { return calls++ < 1; }));
    EXPECT_EQ(calls, 2); // stopped after the first slice of the resample
}

// Every refusal comes before the first byte of either picture is written.
TEST(MakeTextureTest, RefusesBeforeWritingAnything)
{
    const TestPicture input = noisePicture(40, 30, 42);
    const TextureSettings good = settingsOf(25, VerticalEdge::Bottom, 25, HorizontalEdge::Right);
    const CapturePlan plan = PlanTexture(40, 30, {5, 5, 20, 10}, good);
    TestPicture work = noisePicture(20, 10, 43), texture = noisePicture(20, 10, 44);
    TestPicture wide = noisePicture(21, 10, 45);
    const TestPicture workBefore = work, textureBefore = texture, wideBefore = wide;
    CapturePlan tooLarge = plan;
    tooLarge.workWidth = 4096;
    tooLarge.workHeight = 131072; // 536,870,912 pixels, one more than the largest picture
    CapturePlan outsideInput = plan;
    outsideInput.left = 25;
    TextureSettings noMethod = good;
    noMethod.method = TextureMethod(TextureMethods().size());

    struct Case {
        const char* name;
        ConstPictureView input;
        CapturePlan plan;
        TextureSettings settings;
        PictureView work, texture;
        EngineErrorKind kind;
    };
    constexpr auto Invalid = EngineErrorKind::InvalidArgument;
    const Case cases[] = {
        {"work too large", input.view(), tooLarge, good, work.view(), texture.view(), EngineErrorKind::Overflow},
        {"vertical strength 101", input.view(), plan, settingsOf(101, VerticalEdge::Top, 25, HorizontalEdge::Left),
         work.view(), texture.view(), Invalid},
        {"horizontal strength -1", input.view(), plan, settingsOf(25, VerticalEdge::Top, -1, HorizontalEdge::Left),
         work.view(), texture.view(), Invalid},
        {"method with no row", input.view(), plan, noMethod, work.view(), texture.view(), Invalid},
        {"work wider than planned", input.view(), plan, good, wide.view(), texture.view(), Invalid},
        {"texture wider than planned", input.view(), plan, good, work.view(), wide.view(), Invalid},
        {"texture lower than planned", input.view(), plan, good, work.view(), texture.region(0, 0, 20, 9), Invalid},
        {"texture without memory", input.view(), plan, good, work.view(), {nullptr, 20, 10, 80}, Invalid},
        {"work rows overlap", input.view(), plan, good, {work.bytes.data(), 20, 10, 40}, texture.view(), Invalid},
        {"work and texture the same", input.view(), plan, good, work.view(), work.view(), Invalid},
        {"texture inside the work picture", input.view(), plan, good, wide.view(), wide.region(1, 0, 20, 10), Invalid},
        {"input without pixels", {}, plan, good, work.view(), texture.view(), Invalid},
        {"region outside the input", input.view(), outsideInput, good, work.view(), texture.view(), Invalid},
    };
    for (const Case& c : cases) {
        try {
            MakeTexture(c.input, c.plan, c.settings, c.work, c.texture);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const EngineError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.name << ": " << error.what();
        }
        ASSERT_EQ(work.bytes, workBefore.bytes) << c.name;
        ASSERT_EQ(texture.bytes, textureBefore.bytes) << c.name;
        ASSERT_EQ(wide.bytes, wideBefore.bytes) << c.name;
    }
}

TEST(PlanTextureTest, TakesTheSettingsResizeAndOutputSize)
{
    struct Case {
        const char* name;
        bool resize;
        int outputWidth, outputHeight, workWidth, workHeight;
    };
    for (const Case c : {Case{"no resize", false, 256, 256, 100, 50}, Case{"resize", true, 256, 256, 256, 256},
                         Case{"proportions not kept", true, 64, 300, 64, 300},
                         Case{"output width unreadable", true, 0, 256, 100, 50}}) {
        TextureSettings settings;
        settings.resize = c.resize;
        settings.outputWidth = c.outputWidth;
        settings.outputHeight = c.outputHeight;
        const CapturePlan plan = PlanTexture(200, 120, {10.5, 3.5, 100, 50}, settings);
        EXPECT_EQ(plan.left, 10) << c.name;
        EXPECT_EQ(plan.top, 4) << c.name;
        EXPECT_EQ(plan.workWidth, c.workWidth) << c.name;
        EXPECT_EQ(plan.workHeight, c.workHeight) << c.name;
    }
}

TEST(PlanTextureTest, RefusesATextureLargerThanTheProgramHandles)
{
    TextureSettings settings;
    settings.resize = true;
    for (const auto& [width, height, accepted] :
         {std::tuple{16384, 32767, true}, std::tuple{23170, 23170, true}, std::tuple{4096, 131072, false},
          std::tuple{30000, 30000, false}}) {
        settings.outputWidth = width;
        settings.outputHeight = height;
        if (accepted) {
            EXPECT_NO_THROW(PlanTexture(100, 50, {0, 0, 10, 10}, settings)) << width << 'x' << height;
            continue;
        }
        try {
            PlanTexture(100, 50, {0, 0, 10, 10}, settings);
            ADD_FAILURE() << width << 'x' << height << " was planned";
        } catch (const EngineError& error) {
            EXPECT_EQ(error.kind(), EngineErrorKind::Overflow) << width << 'x' << height;
        }
    }
}

// Every pixel layout through a run of each method, copied and resampled, placed every
// way: the work picture is the captured region, the texture that region made seamless
// by the method (Mirror: the formula written out), and nothing else is written.
TEST(MakeTextureTest, EveryPixelLayoutRunsEveryMethod)
{
    for (const PixelLayout pixelLayout : kNewLayouts) {
        const SamplePicture input = randomSamples(70, 50, pixelLayout, 51);
        for (const bool resize : {false, true}) {
            TextureSettings settings = settingsOf(40, VerticalEdge::Top, 70, HorizontalEdge::Left, resize, 33, 45);
            const CapturePlan plan = PlanTexture(70, 50, {3.5, 4, 61, 38}, settings);
            PlacedSamples capturedInput(input, Layout::Plain);
            PlacedSamples captured(SamplePicture(plan.workWidth, plan.workHeight, pixelLayout), Layout::Plain);
            CaptureSelection(capturedInput.view(), plan, captured.view());
            const SamplePicture expectedWork = captured.samples();
            for (const TextureMethod method :
                 {TextureMethod::Mirror, TextureMethod::Smooth, TextureMethod::Cut, TextureMethod::Patch}) {
                settings.method = method;
                SamplePicture expected = expectedWork;
                PlacedSamples made(expectedWork, Layout::Plain);
                switch (method) {
                case TextureMethod::Mirror: referenceLayoutBlend(expected, 40, 70, VerticalEdge::Top, HorizontalEdge::Left); break;
                case TextureMethod::Smooth:
                    SmoothTexture(made.view());
                    expected = made.samples();
                    break;
                case TextureMethod::Cut:
                    CutEdges(made.view(), 40, 70, VerticalEdge::Top, HorizontalEdge::Left);
                    expected = made.samples();
                    break;
                case TextureMethod::Patch:
                    ApplyPatch(PlanPatch(made.view(), settings), made.view());
                    expected = made.samples();
                    break;
                }
                for (const Layout placement : kLayouts) {
                    PlacedSamples placedInput(input, placement, 52);
                    PlacedSamples work(randomSamples(plan.workWidth, plan.workHeight, pixelLayout, 53), placement, 54);
                    PlacedSamples texture(randomSamples(plan.workWidth, plan.workHeight, pixelLayout, 55), placement, 56);
                    ASSERT_TRUE(MakeTexture(placedInput.view(), plan, settings, work.view(), texture.view()));
                    const std::string where = nameOf(pixelLayout) + ", method " + std::to_string(int(method)) + ", "
                        + nameOf(placement) + (resize ? ", resized" : "");
                    ASSERT_EQ(work.bytes(), work.holding(expectedWork)) << where;
                    ASSERT_EQ(texture.bytes(), texture.holding(expected)) << where;
                    ASSERT_EQ(placedInput.bytes(), placedInput.holding(input)) << where;
                }
            }
        }
    }
}

// The input, work and texture pictures must share one layout; any other mix is refused
// before a byte of either picture is written.
TEST(MakeTextureTest, RefusesMixedPixelLayoutsBeforeWritingAnything)
{
    const TextureSettings settings;
    const CapturePlan plan = PlanTexture(30, 20, {0, 0, 30, 20}, settings);
    const std::vector<std::uint8_t> input(30 * 20 * 8, 9);
    std::vector<std::uint8_t> work(30 * 20 * 8, 1), texture(30 * 20 * 8, 2);
    const auto view = [](auto& bytes, PixelLayout layout) {
        return BasicPictureView(bytes.data(), 30, 20, 30 * FactsOf(layout).pixelBytes(), layout);
    };
    struct Case {
        PixelLayout input, work, texture;
    };
    using enum PixelLayout;
    for (const Case c : {Case{Bgrx8, Rgbx16, Rgbx16}, Case{Rgba16, Rgba16, Bgra8}, Case{Grey16, Grey16, Rgbx16},
                         Case{Bgra8, Bgrx8, Bgra8}, Case{Rgbx16, Rgbx16, Rgba16}}) {
        try {
            MakeTexture(view(input, c.input), plan, settings, view(work, c.work), view(texture, c.texture));
            ADD_FAILURE() << nameOf(c.input) << ", " << nameOf(c.work) << ", " << nameOf(c.texture) << " accepted";
        } catch (const EngineError& error) {
            EXPECT_EQ(error.kind(), EngineErrorKind::InvalidArgument) << error.what();
            EXPECT_NE(std::string(error.what()).find("layout"), std::string::npos) << error.what();
        }
    }
    EXPECT_TRUE(std::all_of(work.begin(), work.end(), [](std::uint8_t b) { return b == 1; }));
    EXPECT_TRUE(std::all_of(texture.begin(), texture.end(), [](std::uint8_t b) { return b == 2; }));
}

} // namespace
} // namespace tess::test
