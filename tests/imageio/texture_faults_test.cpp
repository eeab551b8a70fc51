// Running out of memory at any allocation of a texture run or of the seam meter: with
// the k-th operator new made to fail, for k = 1 up to the run's last allocation, every
// run either makes the same texture as without the fault or fails as out of memory;
// none throws, and nothing the caller holds changes.
#include "allocation_faults.h"
#include "imageio/run/texture_pictures.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tess::test {
namespace {

struct Case {
    const char* name;
    TextureMethod method;
    QImage::Format format;
    bool resize;
};

const Case kCases[] = {
    {"Mirror8", TextureMethod::Mirror, QImage::Format_RGB32, false},
    {"Mirror16", TextureMethod::Mirror, QImage::Format_RGBA64, false},
    {"MirrorResized8", TextureMethod::Mirror, QImage::Format_ARGB32, true},
    {"Smooth8", TextureMethod::Smooth, QImage::Format_RGB32, false},
    {"SmoothAlpha8", TextureMethod::Smooth, QImage::Format_ARGB32, false},
    {"Smooth16", TextureMethod::Smooth, QImage::Format_RGBA64, false},
    {"Cut8", TextureMethod::Cut, QImage::Format_RGB32, false},
    {"Cut16", TextureMethod::Cut, QImage::Format_Grayscale16, false},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Far more than a run of this size allocates: a loop that reaches it never found the end.
constexpr std::uint64_t kMostAllocations = 5000;
// Two threads, so that the smooth method's pool starts a helper, which can fail too.
constexpr int kThreads = 2;

QImage Noise(int width, int height, QImage::Format format)
{
    QImage picture(width, height, format);
    std::uint32_t state = 12345;
    for (int y = 0; y < height; ++y) {
        uchar* row = picture.scanLine(y);
        for (qsizetype i = 0; i < picture.bytesPerLine(); ++i) {
            state = state * 1664525u + 1013904223u;
            row[i] = uchar(state >> 24);
        }
    }
    return picture;
}

bool SameSeams(const SeamMeasure& a, const SeamMeasure& b)
{
    return a.topBottom.wrapStep == b.topBottom.wrapStep && a.topBottom.innerStep == b.topBottom.innerStep &&
           a.leftRight.wrapStep == b.leftRight.wrapStep && a.leftRight.innerStep == b.leftRight.innerStep;
}

class TextureFaults : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        settings.method = GetParam().method;
        settings.resize = GetParam().resize;
        settings.outputWidth = 52;
        settings.outputHeight = 37;
        plan = PlanTexture(input.width(), input.height(), {4, 3, 40, 32}, settings);
        const Result<TexturePictures> made = MakeTexturePictures(input, plan, settings, {}, kThreads);
        ASSERT_TRUE(made) << made.error.toStdString();
        old = made.value;
        oldWork = old.work.copy();
        oldTexture = old.texture.copy();
    }

    // What the caller held before: the input and the last run's pictures, byte for byte.
    void expectUnchanged() const
    {
        EXPECT_EQ(input, inputBytes);
        EXPECT_EQ(old.work, oldWork);
        EXPECT_EQ(old.texture, oldTexture);
    }

    const QImage input = Noise(48, 40, GetParam().format);
    const QImage inputBytes = input.copy();
    TextureSettings settings;
    CapturePlan plan;
    TexturePictures old;
    QImage oldWork, oldTexture;
};

TEST_P(TextureFaults, RunIsWholeOrOutOfMemory)
{
    int failed = 0;
    bool ended = false;
    for (std::uint64_t k = 1; k <= kMostAllocations && !ended; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        Result<TexturePictures> made = Failure{};
        {
            const AllocationFault fault = AllocationFault::Nth(k);
            made = MakeTexturePictures(input, plan, settings, {}, kThreads);
            ended = !fault.hit(); // the run allocated fewer than k times
        }
        if (made) {
            EXPECT_EQ(made.value.work, oldWork);
            EXPECT_EQ(made.value.texture, oldTexture);
        } else {
            ++failed;
            EXPECT_EQ(made.kind, FailureKind::OutOfMemory) << made.error.toStdString();
            EXPECT_TRUE(made.value.work.isNull());
        }
        expectUnchanged();
    }
    EXPECT_TRUE(ended);
    EXPECT_GT(failed, 0) << "no allocation of the run could be made to fail";
}

TEST_P(TextureFaults, SeamMeterIsWholeOrOutOfMemory)
{
    const Result<TextureSeams> expected = MeasureTextureSeams(old);
    ASSERT_TRUE(expected);
    int failed = 0;
    bool ended = false;
    for (std::uint64_t k = 1; k <= kMostAllocations && !ended; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        Result<TextureSeams> measured = Failure{};
        {
            const AllocationFault fault = AllocationFault::Nth(k);
            measured = MeasureTextureSeams(old);
            ended = !fault.hit();
        }
        if (measured) {
            EXPECT_TRUE(SameSeams(measured.value.original, expected.value.original));
            EXPECT_TRUE(SameSeams(measured.value.seamless, expected.value.seamless));
        } else {
            ++failed;
            EXPECT_EQ(measured.kind, FailureKind::OutOfMemory) << measured.error.toStdString();
        }
        expectUnchanged();
    }
    EXPECT_TRUE(ended);
    EXPECT_GT(failed, 0) << "no allocation of the meter could be made to fail";
}

INSTANTIATE_TEST_SUITE_P(EveryMethod, TextureFaults, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A material of three maps, the cut guided by the colour with the height weighted in:
// every allocation of the run, the guide's included, is whole or out of memory.
TEST(MaterialFaults, RunIsWholeOrOutOfMemory)
{
    const std::vector<MaterialInput> maps{{Noise(48, 40, QImage::Format_RGB32), MapRole::Colour},
                                          {Noise(48, 40, QImage::Format_Grayscale16), MapRole::Height},
                                          {Noise(48, 40, QImage::Format_RGB32), MapRole::NormalGl}};
    TextureSettings settings;
    settings.method = TextureMethod::Cut;
    const CapturePlan plan = PlanTexture(48, 40, {4, 3, 40, 32}, settings);
    const Result<MaterialPictures> old = MakeMaterialPictures(maps, plan, settings, {}, kThreads);
    ASSERT_TRUE(old) << old.error.toStdString();
    int failed = 0;
    bool ended = false;
    for (std::uint64_t k = 1; k <= kMostAllocations && !ended; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        Result<MaterialPictures> made = Failure{};
        {
            const AllocationFault fault = AllocationFault::Nth(k);
            made = MakeMaterialPictures(maps, plan, settings, {}, kThreads);
            ended = !fault.hit();
        }
        if (made) {
            EXPECT_EQ(made.value.textures, old.value.textures);
        } else {
            ++failed;
            EXPECT_EQ(made.kind, FailureKind::OutOfMemory) << made.error.toStdString();
            EXPECT_TRUE(made.value.textures.empty());
        }
    }
    EXPECT_TRUE(ended);
    EXPECT_GT(failed, 0);
}

} // namespace
} // namespace tess::test
