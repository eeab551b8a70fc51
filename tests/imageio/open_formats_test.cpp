// Every input suffix the program lists opens a file of that format, made here from a
// known picture, and gives that picture back.
#include "format_fixtures.h"
#include "imageio/picture_codec.h"
#include "test_pictures.h"

namespace tess::test {
namespace {

class OpenFormat : public InTempFolder<::testing::TestWithParam<FormatFixture>> {};

TEST_P(OpenFormat, GivesBackThePictureTheFileWasMadeFrom)
{
    const FormatFixture& fixture = GetParam();
    const QImage expected = fixture.picture();
    const QString path = Path(QStringLiteral("picture.") + QLatin1String(fixture.suffix));
    WriteFile(path, fixture.file(expected));

    const PictureResult opened = LoadPicture(path);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    EXPECT_EQ(opened.value.format(), fixture.held);
    ASSERT_EQ(opened.value.size(), expected.size());
    EXPECT_LE(Difference(fixture, expected, opened.value), fixture.tolerance);
    EXPECT_TRUE(opened.error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(EverySuffix, OpenFormat, ::testing::ValuesIn(FormatFixtures()),
                         [](const auto& info) { return std::string(info.param.suffix); });

} // namespace
} // namespace tess::test
