// The command line of tessellary-cli: what each accepted form sets, and that every
// wrong form is refused with a message naming what is wrong.
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <functional>

namespace tess {
namespace {

QStringList split(const char* line) { return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

struct GoodCase {
    const char* name;
    const char* line;
    std::function<void(CliOptions&)> expect; // applied to the options of "in.jpg -o out.png"
};

class GoodUsage : public testing::TestWithParam<GoodCase> {};

TEST_P(GoodUsage, SetsExactlyWhatItSays)
{
    CliOptions expected;
    expected.inputs = {"in.jpg"};
    expected.output = "out.png";
    GetParam().expect(expected);

    const ParsedCommandLine parsed = ParseArguments(split(GetParam().line));
    ASSERT_EQ(parsed.action, CliAction::Run) << parsed.error.toStdString();
    const CliOptions& got = parsed.options;
    EXPECT_EQ(got.inputs, expected.inputs);
    EXPECT_EQ(got.output, expected.output);
    EXPECT_EQ(got.outDir, expected.outDir);
    ASSERT_EQ(got.region.has_value(), expected.region.has_value());
    if (expected.region) {
        EXPECT_EQ(got.region->left, expected.region->left);
        EXPECT_EQ(got.region->top, expected.region->top);
        EXPECT_EQ(got.region->width, expected.region->width);
        EXPECT_EQ(got.region->height, expected.region->height);
    }
    EXPECT_EQ(got.settings, expected.settings);
    EXPECT_EQ(got.formatCode, expected.formatCode);
    EXPECT_EQ(got.jobs, expected.jobs);
    EXPECT_EQ(got.force, expected.force);
    EXPECT_EQ(got.quiet, expected.quiet);
    EXPECT_EQ(got.report, expected.report);
}

INSTANTIATE_TEST_SUITE_P(
    Options, GoodUsage,
    testing::Values(
        GoodCase{"Defaults", "in.jpg -o out.png", [](CliOptions&) {}},
        GoodCase{"LongOutput", "in.jpg --output=out.png", [](CliOptions&) {}},
        GoodCase{"OptionsBeforeInputs", "-o out.png in.jpg", [](CliOptions&) {}},
        GoodCase{"Region", "in.jpg -o out.png --region 10,20,300,200",
                 [](CliOptions& o) { o.region = SelectionRect{10, 20, 300, 200}; }},
        GoodCase{"VerticalTop", "in.jpg -o out.png --vertical top",
                 [](CliOptions& o) { o.settings.verticalEdge = VerticalEdge::Top; }},
        GoodCase{"VerticalStrength", "in.jpg -o out.png --vertical=Bottom:100",
                 [](CliOptions& o) { o.settings.verticalStrength = 100; }},
        GoodCase{"HorizontalLeftZero", "in.jpg -o out.png --horizontal left:0",
                 [](CliOptions& o) {
                     o.settings.horizontalEdge = HorizontalEdge::Left;
                     o.settings.horizontalStrength = 0;
                 }},
        GoodCase{"Resize", "in.jpg -o out.png --resize 64x300",
                 [](CliOptions& o) {
                     o.settings.resize = true;
                     o.settings.outputWidth = 64;
                     o.settings.outputHeight = 300;
                 }},
        GoodCase{"FormatOverridesName", "in.jpg -o out.dat --format TGA", [](CliOptions& o) {
                     o.output = "out.dat";
                     o.formatCode = "TGA";
                 }},
        GoodCase{"FormatAlias", "in.jpg -o out.png --format jpeg", [](CliOptions& o) { o.formatCode = "JPG"; }},
        GoodCase{"ManyIntoFolder", "a.jpg b.png c.gif --out-dir textures", [](CliOptions& o) {
                     o.inputs = {"a.jpg", "b.png", "c.gif"};
                     o.output.clear();
                     o.outDir = "textures";
                 }},
        GoodCase{"JobsSeparate", "in.jpg -o out.png -j 3", [](CliOptions& o) { o.jobs = 3; }},
        GoodCase{"JobsJoined", "in.jpg -o out.png -j3", [](CliOptions& o) { o.jobs = 3; }},
        GoodCase{"ForceQuiet", "in.jpg -o out.png --force -q", [](CliOptions& o) {
                     o.force = true;
                     o.quiet = true;
                 }},
        GoodCase{"MethodSmooth", "in.jpg -o out.png --method smooth",
                 [](CliOptions& o) { o.settings.method = TextureMethod::Smooth; }},
        GoodCase{"MethodCutAnyCase", "in.jpg -o out.png --method=Cut",
                 [](CliOptions& o) { o.settings.method = TextureMethod::Cut; }},
        GoodCase{"MethodMirror", "in.jpg -o out.png --method mirror", [](CliOptions&) {}},
        GoodCase{"ReportText", "in.jpg -o out.png --report", [](CliOptions& o) { o.report = SeamReport::Text; }},
        GoodCase{"ReportJson", "in.jpg --report=json -o out.png", [](CliOptions& o) { o.report = SeamReport::Json; }},
        GoodCase{"ReportAfterDashesIsAnInput", "-o out.png -- --report",
                 [](CliOptions& o) { o.inputs = {"--report"}; }},
        GoodCase{"DashesEndOptions", "-o out.png -- -odd.jpg", [](CliOptions& o) { o.inputs = {"-odd.jpg"}; }}),
    [](const auto& info) { return info.param.name; });

struct BadCase {
    const char* name;
    const char* line;
    const char* message; // part of the error text
};

class BadUsage : public testing::TestWithParam<BadCase> {};

TEST_P(BadUsage, IsRefusedWithItsReason)
{
    const ParsedCommandLine parsed = ParseArguments(split(GetParam().line));
    EXPECT_EQ(parsed.action, CliAction::Usage);
    EXPECT_TRUE(parsed.error.contains(QLatin1String(GetParam().message))) << parsed.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Options, BadUsage,
    testing::Values(BadCase{"Nothing", "", "No input"},
                    BadCase{"NoInput", "-o out.png", "No input"},
                    BadCase{"NoOutput", "in.jpg", "-o OUTPUT or --out-dir"},
                    BadCase{"BothOutputs", "in.jpg -o out.png --out-dir d", "-o OUTPUT or --out-dir"},
                    BadCase{"OneOutputManyInputs", "a.jpg b.jpg -o out.png", "--out-dir"},
                    BadCase{"UnknownOption", "in.jpg -o out.png --sharpen", "sharpen"},
                    BadCase{"MissingValue", "in.jpg -o", "-o"},
                    BadCase{"RegionThreeNumbers", "in.jpg -o out.png --region 1,2,3", "--region"},
                    BadCase{"RegionNegative", "in.jpg -o out.png --region -1,0,10,10", "--region"},
                    BadCase{"RegionEmpty", "in.jpg -o out.png --region 0,0,0,10", "--region"},
                    BadCase{"RegionFraction", "in.jpg -o out.png --region 0.5,0,10,10", "--region"},
                    BadCase{"VerticalSide", "in.jpg -o out.png --vertical left", "--vertical"},
                    BadCase{"VerticalTooStrong", "in.jpg -o out.png --vertical top:101", "--vertical"},
                    BadCase{"VerticalNoNumber", "in.jpg -o out.png --vertical top:", "--vertical"},
                    BadCase{"HorizontalSide", "in.jpg -o out.png --horizontal top", "--horizontal"},
                    BadCase{"HorizontalTwoColons", "in.jpg -o out.png --horizontal left:1:2", "--horizontal"},
                    BadCase{"ResizeOneSide", "in.jpg -o out.png --resize 256", "--resize"},
                    BadCase{"ResizeZero", "in.jpg -o out.png --resize 0x256", "--resize"},
                    BadCase{"ResizeTooLarge", "in.jpg -o out.png --resize 3000000000x2", "--resize"},
                    BadCase{"UnknownFormat", "in.jpg -o out.png --format webp", "webp"},
                    BadCase{"NameWithoutFormat", "in.jpg -o out.webp", "--format"},
                    BadCase{"JobsZero", "in.jpg -o out.png -j 0", "-j"},
                    BadCase{"JobsWord", "in.jpg -o out.png -j many", "-j"},
                    BadCase{"UnknownMethod", "in.jpg -o out.png --method blur", "--method"},
                    BadCase{"MethodMissing", "in.jpg -o out.png --method", "method"},
                    BadCase{"ReportXml", "in.jpg -o out.png --report=xml", "--report"}),
    [](const auto& info) { return info.param.name; });

TEST(CommandLine, HelpAndVersionWinOverEverythingElse)
{
    EXPECT_EQ(ParseArguments(split("--help")).action, CliAction::Help);
    EXPECT_EQ(ParseArguments(split("in.jpg -h --sharpen=no")).action, CliAction::Usage); // unknown options first
    EXPECT_EQ(ParseArguments(split("in.jpg -h")).action, CliAction::Help);
    EXPECT_EQ(ParseArguments(split("--version")).action, CliAction::Version);
    EXPECT_EQ(ParseArguments(split("-V --region nonsense")).action, CliAction::Version);
}

TEST(CommandLine, FormatFromTheName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a.jpg", "JPG"}, {"b.JPEG", "JPG"}, {"dir.png/c.bmp", "BMP"}, {"d.Png", "PNG"}, {"e.tga", "TGA"},
        {"f.tiff", "TIF"}, {"g.tif", "TIF"}, {"h.gif", "GIF"},       {"i.emf", "EMF"}, {"j.wmf", ""},
        {"noextension", ""}, {"k.png.txt", ""},
    };
    for (const auto& [name, code] : cases)
        EXPECT_EQ(FormatCodeForName(QString::fromLatin1(name)), QString::fromLatin1(code)) << name;
}

} // namespace
} // namespace tess
