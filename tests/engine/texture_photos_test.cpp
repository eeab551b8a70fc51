// The methods' goals on real texture photos (tests/engine/photos): how much detail each
// keeps inside the bands the blend would change, and how visible the wrap is after.
#include "engine/seam_meter.h"
#include "engine/texture_run.h"

#include "test_photos.h"
#include "test_pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace tess::test {
namespace {

double luminance(const TestPicture& picture, int x, int y)
{
    const Bgrx p = picture.at(x, y);
    return 0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0];
}

// Mean of |L(x+1, y) - L(x, y)| + |L(x, y+1) - L(x, y)| over the pixels of the start
// settings' bands (the right columns and the bottom rows) that have both neighbours.
double bandDetail(const TestPicture& picture, int bandH, int bandV)
{
    double sum = 0;
    long count = 0;
    for (int y = 0; y + 1 < picture.height; ++y)
        for (int x = 0; x + 1 < picture.width; ++x) {
            if (x < picture.width - bandH && y < picture.height - bandV)
                continue;
            const double l = luminance(picture, x, y);
            sum += std::abs(luminance(picture, x + 1, y) - l) + std::abs(luminance(picture, x, y + 1) - l);
            ++count;
        }
    return sum / double(count);
}

struct Goal {
    TextureMethod method;
    const char* name;
    double leastDetail;   // share of the source's detail kept in the bands
    double mostWrapRatio; // wrap step over inner step, each axis
};

const Goal kGoals[] = {
    {TextureMethod::Smooth, "smooth", 0.97, 1.5},
    {TextureMethod::Cut, "cut", 0.95, 1.5},
};

class PhotoGoals : public testing::TestWithParam<const char*> {};

TEST_P(PhotoGoals, KeepDetailAndHideTheWrap)
{
    const TestPicture photo = loadPhoto(GetParam());
    ASSERT_GT(photo.width, 0);
    const SelectionRect whole{0, 0, double(photo.width), double(photo.height)};
    const TextureSettings start; // strength 25, bottom and right
    const int bandH = BandWidth(start.horizontalStrength, photo.width);
    const int bandV = BandWidth(start.verticalStrength, photo.height);
    const double sourceDetail = bandDetail(photo, bandH, bandV);

    auto make = [&](TextureMethod method) {
        TextureSettings settings = start;
        settings.method = method;
        const CapturePlan plan = PlanTexture(photo.width, photo.height, whole, settings);
        TestPicture work(plan.workWidth, plan.workHeight), texture(plan.workWidth, plan.workHeight);
        EXPECT_TRUE(MakeTexture(photo.view(), plan, settings, work.view(), texture.view()));
        return texture;
    };
    const SeamMeasure before = MeasureSeams(photo.view());
    const double mirrorDetail = bandDetail(make(TextureMethod::Mirror), bandH, bandV) / sourceDetail;
    std::printf("%-10s source seams %.2f / %.2f, mirror detail %.3f\n", GetParam(), before.topBottom.ratio(),
                before.leftRight.ratio(), mirrorDetail);
    // The measure sees what the blend loses, or the goals below would say nothing.
    EXPECT_LT(mirrorDetail, 0.9);
    for (const Goal& goal : kGoals) {
        const TestPicture texture = make(goal.method);
        const double detail = bandDetail(texture, bandH, bandV) / sourceDetail;
        const SeamMeasure after = MeasureSeams(texture.view());
        std::printf("%-10s %-6s detail %.3f, seams %.2f / %.2f\n", GetParam(), goal.name, detail,
                    after.topBottom.ratio(), after.leftRight.ratio());
        EXPECT_GE(detail, goal.leastDetail) << goal.name;
        EXPECT_LE(after.topBottom.ratio(), goal.mostWrapRatio) << goal.name;
        EXPECT_LE(after.leftRight.ratio(), goal.mostWrapRatio) << goal.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Photos, PhotoGoals, testing::Values("grass01", "pebbles01", "rock02", "sand01"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace tess::test
