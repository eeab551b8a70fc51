// The cut's vector and block paths give the paths and bytes of the plain reference
// cut (cut_reference.cpp): every layout, instruction set, band shape and placement, on
// pictures whose costs tie often (flat, two values a lane) and on random ones.
#include "cut_reference.h"

#include "engine/texture_run.h"
#include "layout_pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tess::test {
namespace {

// strengthV sets the band of rows along the height and strengthH the band of columns along the
// width, so 20 rows at 10 give a band of 1 and 30 columns at 10 one of 2. A strength of 0 leaves
// that axis without a band, and 100 takes half the picture.
struct BandShape {
    int width, height;
    int strengthV, strengthH;
    VerticalEdge vertical;
    HorizontalEdge horizontal;
};

// Widths across several blocks of columns and vector runs, bands of 0, 1, 2 and 3, a
// band of columns ending inside a block and bands of half the picture.
const BandShape kShapes[] = {
    {70, 45, 25, 25, VerticalEdge::Bottom, HorizontalEdge::Right},
    {70, 45, 40, 60, VerticalEdge::Top, HorizontalEdge::Left},
    {97, 33, 100, 100, VerticalEdge::Bottom, HorizontalEdge::Left},
    {97, 33, 100, 100, VerticalEdge::Top, HorizontalEdge::Right},
    {64, 40, 0, 50, VerticalEdge::Bottom, HorizontalEdge::Right},
    {65, 40, 50, 0, VerticalEdge::Top, HorizontalEdge::Left},
    {30, 20, 10, 10, VerticalEdge::Bottom, HorizontalEdge::Right}, // bands of 1 and 2
    {13, 9, 45, 50, VerticalEdge::Top, HorizontalEdge::Right},     // bands of 2 and 3
    {300, 17, 70, 23, VerticalEdge::Bottom, HorizontalEdge::Left},
    {1, 1, 100, 100, VerticalEdge::Bottom, HorizontalEdge::Right},
    {2, 5, 100, 100, VerticalEdge::Top, HorizontalEdge::Left},
};

enum class Content { Random, Flat, TwoValues };

// Random samples are drawn for every content and then kept or overwritten in all lanes, alpha
// included. In an 8-bit layout Flat turns each sample into 255 / 3 = 85, and TwoValues keeps only
// the lowest bit, so 77 becomes 255 and 76 becomes 0. Equal costs then abound, and a path matches
// only if ties are broken as the reference breaks them.
SamplePicture contentOf(Content content, const BandShape& shape, PixelLayout layout, std::uint32_t seed)
{
    SamplePicture picture = randomSamples(shape.width, shape.height, layout, seed);
    const int max = FactsOf(layout).maxSample();
    for (Samples4& pixel : picture.pixels)
        for (int& sample : pixel)
            sample = content == Content::Random ? sample : content == Content::Flat ? max / 3 : (sample & 1) * max;
    return picture;
}

// Fields not set here keep their defaults. The planners and ApplyCut must be given the same
// settings, or their results could not be compared.
TextureSettings settingsOf(const BandShape& shape)
{
    TextureSettings settings;
    settings.method = TextureMethod::Cut;
    settings.verticalStrength = shape.strengthV;
    settings.horizontalStrength = shape.strengthH;
    settings.verticalEdge = shape.vertical;
    settings.horizontalEdge = shape.horizontal;
    return settings;
}

// The instruction set of the pair goes to both PlanCut and ApplyCut, so search and application are
// tested on the same code path.
class CutEqualsReference : public testing::TestWithParam<std::tuple<PixelLayout, InstructionSet>> {};

TEST_P(CutEqualsReference, PathsAndBytes)
{
    const auto [layout, set] = GetParam();
    // Code for a missing instruction set could not run here, so the case is reported as skipped
    // rather than passed.
    if (!InstructionSetAvailable(set))
        GTEST_SKIP() << "this processor lacks the instruction set";
    // A normal needs three components, so layouts with a single colour lane are tested in the
    // colour role alone.
    const bool normals = FactsOf(layout).colours() == 3;
    // Raised before each use, so the 11 shapes, 3 contents and 3 placements draw from seeds 6 to
    // 104, the same in every run.
    std::uint32_t seed = 5;
    for (const BandShape& shape : kShapes)
        for (const Content content : {Content::Random, Content::Flat, Content::TwoValues})
            for (const Layout placement : {Layout::Plain, Layout::Inside, Layout::BottomUp}) {
                const std::string where = std::to_string(shape.width) + "x" + std::to_string(shape.height) + " at "
                                          + std::to_string(shape.strengthV) + "/" + std::to_string(shape.strengthH)
                                          + ", content " + std::to_string(int(content)) + ", placement "
                                          + nameOf(placement);
                const SamplePicture source = contentOf(content, shape, layout, ++seed);
                const TextureSettings settings = settingsOf(shape);
                PlacedSamples made(source, placement), expected(source, placement);
                const CutPlan plan = PlanCut(made.view(), settings, 1, set);
                const CutPlan reference = ReferencePlanCut(expected.view(), settings);
                // Paths are compared before any bytes: once both plans agree, a later difference
                // in bytes can only come from applying them. ASSERT ends the test at the first
                // mismatch, since the cases after it would mostly repeat it.
                ASSERT_EQ(plan.columnPath, reference.columnPath) << where;
                ASSERT_EQ(plan.rowPath, reference.rowPath) << where;
                ASSERT_EQ(plan.columns, reference.columns) << where;
                ASSERT_EQ(plan.rows, reference.rows) << where;
                for (const MapRole role : {MapRole::Colour, MapRole::NormalGl}) {
                    if (role == MapRole::NormalGl && !normals)
                        continue;
                    // Applying a cut rewrites the picture in place, so each role starts from fresh
                    // copies instead of the previous role's result.
                    PlacedSamples map(source, placement), referenceMap(source, placement);
                    ApplyCut(map.view(), role, plan, settings, set);
                    ReferenceApplyCut(referenceMap.view(), role, reference);
                    // The whole buffers are compared, so a write beside the picture fails as well
                    // as a wrong sample.
                    ASSERT_EQ(map.bytes(), referenceMap.bytes()) << where << ", role " << int(role);
                }
            }
}

INSTANTIATE_TEST_SUITE_P(Layouts, CutEqualsReference,
                         testing::Combine(testing::ValuesIn(kAllLayouts),
                                          testing::Values(InstructionSet::Portable, InstructionSet::Avx2)),
                         [](const auto& info) {
                             // The suffix keeps the names of a layout's two cases apart, as
                             // GoogleTest needs unique ones.
                             return nameOf(std::get<0>(info.param))
                                    + (std::get<1>(info.param) == InstructionSet::Avx2 ? "_Avx2" : "_Portable");
                         });

// Long bands over structured content, where paths run far and the vector steps of the
// search meet their scalar ends, and a band of rows so deep that fewer columns' errors
// are found together: the reference's paths and bytes on every instruction set.
TEST(CutPathSearch, FollowsTheReferenceOnStructuredPictures)
{
    // The second shape has the deep band: strength 100 on 4500 rows gives 2250.
    const BandShape shapes[] = {{1000, 300, 30, 30, VerticalEdge::Bottom, HorizontalEdge::Right},
                                {300, 4500, 100, 40, VerticalEdge::Top, HorizontalEdge::Left}};
    for (const BandShape& shape : shapes) {
        SamplePicture source(shape.width, shape.height, PixelLayout::Bgrx8);
        // Ramps, curves and an xor pattern, each wrapped to 0..255, without any random numbers. At
        // x = 100, y = 50 the samples are 850 % 256 = 82, 294 % 256 = 38 and 100 ^ 50 = 86.
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width; ++x)
                source.at(x, y) = {(x * 7 + y * 3) % 256, (x * y / 17) % 256, (x ^ y) % 256, 255};
        const TextureSettings settings = settingsOf(shape);
        PlacedSamples expected(source, Layout::Plain);
        // The plan has to be made before the next line cuts the same picture in place. Both are
        // done once per shape and serve every instruction set.
        const CutPlan reference = ReferencePlanCut(expected.view(), settings);
        ReferenceApplyCut(expected.view(), MapRole::Colour, reference);
        for (const InstructionSet set : {InstructionSet::Portable, InstructionSet::Avx2}) {
            // Passing over the set, rather than skipping the test, keeps the portable comparison
            // in the result.
            if (!InstructionSetAvailable(set))
                continue;
            PlacedSamples placed(source, Layout::Plain);
            const CutPlan plan = PlanCut(placed.view(), settings, 1, set);
            EXPECT_EQ(plan.columnPath, reference.columnPath) << shape.width << "x" << shape.height;
            EXPECT_EQ(plan.rowPath, reference.rowPath) << shape.width << "x" << shape.height;
            ApplyCut(placed.view(), MapRole::Colour, plan, settings, set);
            EXPECT_TRUE(placed.bytes() == expected.bytes()) << shape.width << "x" << shape.height;
        }
    }
}

} // namespace
} // namespace tess::test
