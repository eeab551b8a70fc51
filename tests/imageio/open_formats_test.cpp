// Every input suffix the program lists opens a file of that format, made here from a
// known picture, and gives that picture back.
#include "format_fixtures.h"
#include "imageio/web_pic.h"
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

    WebPic codec;
    ASSERT_TRUE(codec.LoadFromFile(path)) << codec.lastError().toStdString();
    const QImage& opened = codec.Picture();
    EXPECT_EQ(opened.format(), QImage::Format_RGB32);
    ASSERT_EQ(opened.size(), expected.size());
    EXPECT_LE(Difference(fixture, expected, opened), fixture.tolerance);
    EXPECT_TRUE(codec.lastError().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(EverySuffix, OpenFormat, ::testing::ValuesIn(FormatFixtures()),
                         [](const auto& info) { return std::string(info.param.suffix); });

} // namespace
} // namespace tess::test
