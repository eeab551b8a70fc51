// The smooth method gives the same bytes whatever number of threads it may use. Random
// samples put many results next to a half level, where a last bit computed otherwise
// would round the other way.
#include "common/usable_cores.h"
#include "engine/smooth_texture.h"

#include "layout_pictures.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

using test::Layout;
using test::PlacedSamples;

struct ThreadsCase {
    PixelLayout layout;
    int width, height;
};

class SmoothOnThreads : public testing::TestWithParam<ThreadsCase> {};

TEST_P(SmoothOnThreads, SameBytesForAnyThreadCount)
{
    const ThreadsCase& c = GetParam();
    const test::SamplePicture source = test::randomSamples(c.width, c.height, c.layout, std::uint32_t(c.width + c.height));
    PlacedSamples alone(source, Layout::Padded);
    SmoothTexture(alone.view(), 1);
    ASSERT_NE(alone.bytes(), PlacedSamples(source, Layout::Padded).bytes()) << "the picture did not change";
    // More threads than the work has blocks, too.
    for (const int threads : {2, 3, UsableCores(), 0, 64}) {
        PlacedSamples shared(source, Layout::Padded);
        SmoothTexture(shared.view(), threads);
        EXPECT_EQ(shared.bytes(), alone.bytes()) << threads << " threads";
    }
}

// Sides that are not powers of two, one of them prime (389), large enough that every
// pass is cut into many blocks; 8-bit (float), 16-bit (double), with and without alpha.
const ThreadsCase kThreadsCases[] = {
    {PixelLayout::Bgrx8, 389, 254},  {PixelLayout::Bgra8, 300, 221}, {PixelLayout::Rgbx16, 250, 389},
    {PixelLayout::Rgba16, 210, 150}, {PixelLayout::Grey16, 517, 300},
};

INSTANTIATE_TEST_SUITE_P(Layouts, SmoothOnThreads, testing::ValuesIn(kThreadsCases), [](const auto& info) {
    return test::nameOf(info.param.layout) + "_" + std::to_string(info.param.width) + "x"
        + std::to_string(info.param.height);
});

} // namespace
} // namespace tess
