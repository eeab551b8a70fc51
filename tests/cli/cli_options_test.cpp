// The command line of tessellary-cli: what each accepted form sets, and that every
// wrong form is refused with a message naming what is wrong.
#include "cli/cli_options.h"
#include "imageio/file_names.h"

#include <gtest/gtest.h>

#include <functional>

namespace tess {
namespace {

// Cuts at single spaces and drops empty parts, so "" gives no arguments and doubled spaces do no
// harm. There is no quoting: an argument holding a space cannot be written this way, which is why
// the name "b c.jpg" comes from a list instead.
QStringList split(const char* line) { return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// The lists --files-from names in these tests, by name; any other cannot be read.
Result<QByteArray> FakeLists(const QString& source)
{
    // Here nul.txt gives its length because a QByteArray made from a plain literal stops at the
    // first NUL. The 15 bytes are "x\ny.jpg" (7), a NUL, "z.jpg" (5) and two NULs, so the list
    // ends in an empty name that has to be dropped.
    const std::pair<const char*, QByteArray> lists[] = {
        {"list.txt", QByteArray("a.jpg\n\nb c.jpg\n")},
        {"one.txt", QByteArray("in.jpg")},
        {"nul.txt", QByteArray("x\ny.jpg\0z.jpg\0\0", 15)},
        {"dash.txt", QByteArray("-\n")},
        {"empty.txt", QByteArray()},
        {"-", QByteArray("from-stdin.jpg\n")},
    };
    // Names are compared exactly. "-" is looked up like a file name, so the parser has to hand it
    // to the reader unchanged for standard input to work here.
    for (const auto& [name, bytes] : lists)
        if (source == QLatin1String(name))
            return bytes;
    // This text must reach the user: the ListMissing case looks for it inside the parser's own
    // message about the unreadable list.
    return Failure{QStringLiteral("No such file or directory.")};
}

// Passing FakeLists as the reader keeps --files-from off the disk and off the real standard input,
// so the results don't depend on the folder the tests run in.
ParsedCommandLine Parse(const char* line) { return ParseArguments(split(line), FakeLists); }

// One accepted command line and the change it makes. The change is applied to the expected
// options, not the parsed ones, so a case states just its difference from the plain command line;
// an empty function means no difference at all.
struct GoodCase {
    const char* name;
    const char* line;
    std::function<void(CliOptions&)> expect; // applied to the options of "in.jpg -o out.png"
};

class GoodUsage : public testing::TestWithParam<GoodCase> {};

// Builds the expected options from a default CliOptions plus the case's change, then compares
// field by field. An option that also disturbs a field it should leave alone therefore fails. The
// fields are listed by hand, so a new field of CliOptions goes unchecked until it gets a line
// here.
TEST_P(GoodUsage, SetsExactlyWhatItSays)
{
    CliOptions expected;
    expected.inputs = {"in.jpg"};
    expected.output = "out.png";
    // Runs after the plain input and output are set, so a case with other inputs or with --out-dir
    // has to replace or clear them itself.
    GetParam().expect(expected);

    const ParsedCommandLine parsed = Parse(GetParam().line);
    // Stops the test here when the line was refused, since the options would then say nothing
    // useful; the parser's error is printed as the reason.
    ASSERT_EQ(parsed.action, CliAction::Run) << parsed.error.toStdString();
    const CliOptions& got = parsed.options;
    EXPECT_EQ(got.inputs, expected.inputs);
    EXPECT_EQ(got.output, expected.output);
    EXPECT_EQ(got.outDir, expected.outDir);
    // Must be an ASSERT: once both sides agree on having a region, the test of expected.region
    // below is enough to make reading got.region valid as well.
    ASSERT_EQ(got.region.has_value(), expected.region.has_value());
    if (expected.region) {
        EXPECT_EQ(got.region->left, expected.region->left);
        EXPECT_EQ(got.region->top, expected.region->top);
        EXPECT_EQ(got.region->width, expected.region->width);
        EXPECT_EQ(got.region->height, expected.region->height);
    }
    // Compares the whole settings value with its own ==, so edges, strengths, size, method, seed
    // and light are covered by this one line, as far as that operator looks at them.
    EXPECT_EQ(got.settings, expected.settings);
    EXPECT_EQ(got.resize, expected.resize);
    EXPECT_EQ(got.formatCode, expected.formatCode);
    EXPECT_EQ(got.quality, expected.quality);
    EXPECT_EQ(got.jobs, expected.jobs);
    EXPECT_EQ(got.force, expected.force);
    EXPECT_EQ(got.quiet, expected.quiet);
    EXPECT_EQ(got.report, expected.report);
    EXPECT_EQ(got.compression, expected.compression);
    EXPECT_EQ(got.threads, expected.threads);
    EXPECT_EQ(got.skipExisting, expected.skipExisting);
    EXPECT_EQ(got.filesFrom, expected.filesFrom);
    EXPECT_EQ(got.nulSeparated, expected.nulSeparated);
    EXPECT_EQ(got.material, expected.material);
    // Must be an ASSERT too: the loop runs over got.maps and uses the same index in expected.maps,
    // which would be read past its end if the sizes differed.
    ASSERT_EQ(got.maps.size(), expected.maps.size());
    for (std::size_t i = 0; i < got.maps.size(); ++i) {
        EXPECT_EQ(got.maps[i].file, expected.maps[i].file);
        EXPECT_EQ(got.maps[i].ending, expected.maps[i].ending);
        EXPECT_EQ(got.maps[i].role, expected.maps[i].role);
    }
    EXPECT_EQ(got.fitPeriod, expected.fitPeriod);
}

// The last argument turns each case's name into the end of its test name, as in
// Options/GoodUsage.SetsExactlyWhatItSays/Region. GoogleTest needs these names to be unique, not
// empty and free of spaces and punctuation, or the suite cannot be registered.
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
        GoodCase{"HorizontalLeftWeakest", "in.jpg -o out.png --horizontal left:1",
                 [](CliOptions& o) {
                     // "left:1" sets both the edge and its strength, and 1 is the lowest strength
                     // taken; HorizontalZero checks that 0 is refused. Without ":N", as in
                     // VerticalTop, the strength stays at its default.
                     o.settings.horizontalEdge = HorizontalEdge::Left;
                     o.settings.horizontalStrength = 1;
                 }},
        GoodCase{"Resize", "in.jpg -o out.png --resize 64x300",
                 [](CliOptions& o) {
                     // An exact size is stored twice: as a ready width and height in the settings,
                     // and as the request in o.resize. Both have to agree.
                     o.settings.resize = true;
                     o.settings.outputWidth = 64;
                     o.settings.outputHeight = 300;
                     // The request's values are kind, width, height and percent, in that order;
                     // those that the kind doesn't use stay 0.
                     o.resize = {ResizeKind::Exact, 64, 300, 0};
                 }},
        GoodCase{"ResizeSmallest", "in.jpg -o out.png --resize 6X6",
                 [](CliOptions& o) {
                     // Replaces the whole settings by position, so it depends on the order in
                     // which the members are declared. The first four values are the defaults,
                     // since this command line sets no edge: strength 25 at the bottom and 25 at
                     // the right. Members after the seventh keep their defaults. The capital X in
                     // "6X6" is accepted as well.
                     o.settings = {25, VerticalEdge::Bottom, 25, HorizontalEdge::Right, true, 6, 6};
                     o.resize = {ResizeKind::Exact, 6, 6, 0};
                 }},
        // Sizes that depend on the region are made per picture; only the flag is set here.
        GoodCase{"ResizePercent", "in.jpg -o out.png --resize 50%",
                 [](CliOptions& o) {
                     // The settings' width and height stay at their defaults here, because 50% has
                     // no size until the region is known; ResizedSize works it out from the
                     // request.
                     o.settings.resize = true;
                     o.resize = {ResizeKind::Percent, 0, 0, 50};
                 }},
        GoodCase{"ResizeWidthKeepsProportion", "in.jpg -o out.png --resize 512x",
                 [](CliOptions& o) {
                     // "512x" names the width alone. The 0 for the height marks a side still to be
                     // worked out, not a size of 0.
                     o.settings.resize = true;
                     o.resize = {ResizeKind::Width, 512, 0, 0};
                 }},
        GoodCase{"ResizeHeightKeepsProportion", "in.jpg -o out.png --resize x384",
                 [](CliOptions& o) {
                     o.settings.resize = true;
                     o.resize = {ResizeKind::Height, 0, 384, 0};
                 }},
        GoodCase{"QualityForJpeg", "in.jpg -o out.jpeg --quality 95",
                 [](CliOptions& o) {
                     // The ending .jpeg alone makes this a JPEG, so --quality is allowed without
                     // --format, and formatCode stays at its default.
                     o.output = "out.jpeg";
                     o.quality = 95;
                 }},
        GoodCase{"QualityWithFormat", "in.jpg -o out.png --format jpg --quality=1",
                 [](CliOptions& o) {
                     // The format given wins over the name: out.png with --format jpg is a JPEG,
                     // so --quality is accepted. Without --format the same name is refused, as
                     // QualityForPng shows.
                     o.formatCode = "JPG";
                     o.quality = 1;
                 }},
        GoodCase{"StandardStreams", "- -o - --format png",
                 [](CliOptions& o) {
                     // "-" stands for a stream on both sides. Standard output has no name to take
                     // a format from, so --format is required with it.
                     o.inputs = {"-"};
                     o.output = "-";
                     o.formatCode = "PNG";
                 }},
        GoodCase{"FormatOverridesName", "in.jpg -o out.dat --format TGA", [](CliOptions& o) {
                     // An ending that names no format is fine once --format is given. The code is
                     // kept in capitals however the word was typed.
                     o.output = "out.dat";
                     o.formatCode = "TGA";
                 }},
        GoodCase{"FormatAlias", "in.jpg -o out.png --format jpeg", [](CliOptions& o) { o.formatCode = "JPG"; }},
        GoodCase{"ManyIntoFolder", "a.jpg b.png c.gif --out-dir textures", [](CliOptions& o) {
                     o.inputs = {"a.jpg", "b.png", "c.gif"};
                     // The expected options start with out.png as output, which has to go: -o and
                     // --out-dir exclude each other.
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
        GoodCase{"MethodPatchWithSeed", "in.jpg -o out.png --method patch --seed 2147483647", [](CliOptions& o) {
                     o.settings.method = TextureMethod::Patch;
                     // The largest seed, 2^31 - 1; one more is refused in SeedTooLarge.
                     o.settings.seed = 2147483647;
                 }},
        GoodCase{"SeedZero", "in.jpg -o out.png --seed=0", [](CliOptions& o) { o.settings.seed = 0; }},
        GoodCase{"ReportText", "in.jpg -o out.png --report", [](CliOptions& o) { o.report = SeamReport::Text; }},
        GoodCase{"EqualizeAtTheStartRadius", "in.jpg --equalize -o out.png",
                 [](CliOptions& o) { o.settings.evenLight = true; }},
        GoodCase{"EqualizeWithARadius", "in.jpg -o out.png --equalize=30",
                 [](CliOptions& o) {
                     // The radius is a separate setting from the switch: plain --equalize turns
                     // the light evening on and leaves lightRadius at its default, while "=30"
                     // changes both.
                     o.settings.evenLight = true;
                     o.settings.lightRadius = 30;
                 }},
        // An optional value is never the next word: "12" is an input.
        GoodCase{"EqualizeThenAnInput", "in.jpg --equalize 12 --out-dir d",
                 [](CliOptions& o) {
                     o.settings.evenLight = true;
                     o.inputs = {"in.jpg", "12"};
                     o.output.clear();
                     o.outDir = "d";
                 }},
        GoodCase{"FitPeriod", "in.jpg -o out.png --fit-period", [](CliOptions& o) { o.fitPeriod = true; }},
        GoodCase{"ReportJson", "in.jpg --report=json -o out.png", [](CliOptions& o) { o.report = SeamReport::Json; }},
        GoodCase{"ReportAfterDashesIsAnInput", "-o out.png -- --report",
                 [](CliOptions& o) { o.inputs = {"--report"}; }},

        GoodCase{"SkipExisting", "in.jpg -o out.png --skip-existing", [](CliOptions& o) { o.skipExisting = true; }},
        GoodCase{"Threads", "in.jpg -o out.png --threads 8 -j 2", [](CliOptions& o) {
                     o.threads = 8;
                     o.jobs = 2;
                 }},
        GoodCase{"ThreadsFewerThanJobs", "in.jpg -o out.png --threads=1 -j4", [](CliOptions& o) {
                     // Fewer threads than jobs is no error. Both numbers are kept as given, and
                     // the parser doesn't adjust one to the other.
                     o.threads = 1;
                     o.jobs = 4;
                 }},
        GoodCase{"CompressNone", "in.jpg -o out.tif --compress none", [](CliOptions& o) {
                     o.output = "out.tif";
                     o.compression = Compression::None;
                 }},
        GoodCase{"CompressWithFormatAnyCase", "in.jpg -o out.dat --format tiff --compress=DEFLATE",
                 [](CliOptions& o) {
                     // The compression is checked against the format in force, TIF by way of
                     // --format, not against the .dat ending. Both words are taken in any case,
                     // and "tiff" becomes the code TIF.
                     o.output = "out.dat";
                     o.formatCode = "TIF";
                     o.compression = Compression::Deflate;
                 }},
        // Listed names follow those of the command line; empty lines are no names.
        GoodCase{"FilesFromAfterTheCommandLine", "in.jpg --files-from list.txt --out-dir d",
                 [](CliOptions& o) {
                     // list.txt holds "a.jpg", an empty line and "b c.jpg". The empty line
                     // disappears, the space stays inside its name, and in.jpg from the command
                     // line comes first.
                     o.inputs = {"in.jpg", "a.jpg", "b c.jpg"};
                     o.output.clear();
                     o.outDir = "d";
                     o.filesFrom = "list.txt";
                 }},
        GoodCase{"FilesFromAloneWithoutEndOfLine", "--files-from one.txt -o out.png",
                 [](CliOptions& o) { o.filesFrom = "one.txt"; }},
        GoodCase{"FilesFromEndingInNul", "--files-from nul.txt -0 --out-dir d",
                 [](CliOptions& o) {
                     // The 15 bytes of nul.txt split at the NULs into "x\ny.jpg", "z.jpg" and an
                     // empty name, which is dropped. The new line stays in the first name.
                     o.inputs = {"x\ny.jpg", "z.jpg"};
                     o.output.clear();
                     o.outDir = "d";
                     o.filesFrom = "nul.txt";
                     o.nulSeparated = true;
                 }},
        GoodCase{"FilesFromStandardInput", "--files-from - --out-dir d",
                 [](CliOptions& o) {
                     o.inputs = {"from-stdin.jpg"};
                     o.output.clear();
                     o.outDir = "d";
                     o.filesFrom = "-";
                 }},
        // With --null a new line is part of a name.
        GoodCase{"NullKeepsNewLines", "--null --files-from - --out-dir d",
                 [](CliOptions& o) {
                     // The same bytes as in FilesFromStandardInput, but without a NUL among them,
                     // so the whole list is one name that ends in a new line.
                     o.inputs = {"from-stdin.jpg\n"};
                     o.output.clear();
                     o.outDir = "d";
                     o.filesFrom = "-";
                     o.nulSeparated = true;
                 }},
        GoodCase{"ListedStandardInput", "--files-from dash.txt -o out.png",
                 [](CliOptions& o) {
                     // A "-" read from a list means standard input just as it does on the command
                     // line. That is possible here because the list itself comes from a file.
                     o.inputs = {"-"};
                     o.filesFrom = "dash.txt";
                 }},

        GoodCase{"MaterialInputs", "--material a_diff.png a_nor_dx.png -o out.png",
                 [](CliOptions& o) {
                     // With --material several inputs may share one -o output; without it two
                     // inputs and -o are refused, as in OneOutputManyInputs.
                     o.inputs = {"a_diff.png", "a_nor_dx.png"};
                     o.material = true;
                 }},
        // Each --map in its order, its role's word in any case, the file after the first "=".
        GoodCase{"MapsInTheirOrder", "--map Normal=n=1.png --map disp=h.png --map ao=o.png -o out.png",
                 [](CliOptions& o) {
                     // Maps are inputs of their own, so the plain input is cleared; giving both is
                     // refused in MapBesideInputs. "Normal=n=1.png" is cut at its first "=", which
                     // leaves "n=1.png" as the file.
                     o.inputs.clear();
                     // Each entry is file, ending and role. The ending is the role's word as typed
                     // but in lower case after an underscore, and the word also picks the role:
                     // "disp" gives Height and "ao" gives Mask.
                     o.maps = {{"n=1.png", "_normal", MapRole::NormalGl},
                               {"h.png", "_disp", MapRole::Height},
                               {"o.png", "_ao", MapRole::Mask}};
                 }},
        GoodCase{"DashesEndOptions", "-o out.png -- -odd.jpg", [](CliOptions& o) { o.inputs = {"-odd.jpg"}; }},
        // Words Qt would take as its own options are the program's: after "--", file names.
        GoodCase{"QtWordsAfterDashes", "-o out.png -- -platform", [](CliOptions& o) { o.inputs = {"-platform"}; }}),
    [](const auto& info) { return info.param.name; });

// One refused command line and a piece of the reason it must give. A short piece lets the rest of
// the message be reworded; a longer one pins down limits or lists that the user needs to see.
struct BadCase {
    const char* name;
    const char* line;
    const char* message; // part of the error text
};

class BadUsage : public testing::TestWithParam<BadCase> {};

// Checks the action and the text separately, so a line that is refused for the wrong reason fails
// too, with the message actually given printed. The search is case-sensitive, and the options of a
// refused line are not looked at.
TEST_P(BadUsage, IsRefusedWithItsReason)
{
    const ParsedCommandLine parsed = Parse(GetParam().line);
    EXPECT_EQ(parsed.action, CliAction::Usage);
    EXPECT_TRUE(parsed.error.contains(QLatin1String(GetParam().message))) << parsed.error.toStdString();
}

// Many cases sit one step outside a limit that GoodUsage accepts: strength 101 beside 100, a side
// of 5 beside 6, quality 0 beside 1, seed 2147483648 beside 2147483647. When a limit moves, change
// both tables. The list cases rely on the contents in FakeLists, so altering a list there can
// change which reason comes first here.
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
                    // The window turns a strength of 0 into 1 and a side under 6 into 6.
                    BadCase{"VerticalZero", "in.jpg -o out.png --vertical top:0", "from 1 to 100"},
                    BadCase{"HorizontalZero", "in.jpg -o out.png --horizontal left:0", "from 1 to 100"},
                    BadCase{"ResizeBelowSmallest", "in.jpg -o out.png --resize 5x5", "at least 6"},
                    BadCase{"ResizeWidthBelowSmallest", "in.jpg -o out.png --resize 5x", "at least 6"},
                    BadCase{"ResizeNoSide", "in.jpg -o out.png --resize x", "--resize"},
                    BadCase{"ResizeZeroPercent", "in.jpg -o out.png --resize 0%", "--resize"},
                    BadCase{"ResizePercentFraction", "in.jpg -o out.png --resize 12.5%", "--resize"},
                    BadCase{"SingleDashLongOption", "in.jpg -o out.png -resize 512x512", "did you mean --resize?"},
                    BadCase{"QtPlatform", "in.jpg -o out.png -platform xcb", "Unknown option -platform."},
                    BadCase{"QtReverse", "in.jpg -o out.png -reverse", "Unknown option -reverse."},
                    BadCase{"StandardInputTwice", "- - --out-dir d", "only once"},
                    BadCase{"StandardInputIntoFolder", "- --out-dir d", "use -o FILE or -o -"},
                    BadCase{"StandardOutputWithoutFormat", "in.jpg -o -", "needs --format (jpg, bmp, png"},
                    BadCase{"QualityForPng", "in.jpg -o out.png --quality 90", "--quality is for jpg textures, not PNG"},
                    BadCase{"QualityIntoFolderPng", "in.jpg --out-dir d --quality 90", "not PNG"},
                    BadCase{"QualityZero", "in.jpg -o out.jpg --quality 0", "--quality"},
                    BadCase{"QualityTooHigh", "in.jpg -o out.jpg --quality 101", "--quality"},
                    BadCase{"VerticalNoNumber", "in.jpg -o out.png --vertical top:", "--vertical"},
                    BadCase{"HorizontalSide", "in.jpg -o out.png --horizontal top", "--horizontal"},
                    BadCase{"HorizontalTwoColons", "in.jpg -o out.png --horizontal left:1:2", "--horizontal"},
                    BadCase{"ResizeOneSide", "in.jpg -o out.png --resize 256", "--resize"},
                    BadCase{"ResizeZero", "in.jpg -o out.png --resize 0x256", "--resize"},
                    BadCase{"ResizeTooLarge", "in.jpg -o out.png --resize 3000000000x2", "--resize"},
                    BadCase{"UnknownFormat", "in.jpg -o out.png --format heic",
                            "Unknown format: heic (jpg, bmp, png, tga, tif, gif, emf, webp, exr, jxl or avif)"},
                    BadCase{"NameWithoutFormat", "in.jpg -o out.heic", "give --format (jpg, bmp"},
                    BadCase{"JobsZero", "in.jpg -o out.png -j 0", "-j"},
                    BadCase{"JobsWord", "in.jpg -o out.png -j many", "-j"},
                    BadCase{"UnknownMethod", "in.jpg -o out.png --method blur", "--method"},
                    BadCase{"MethodMissing", "in.jpg -o out.png --method", "method"},
                    BadCase{"SeedNegative", "in.jpg -o out.png --seed -1", "--seed wants a whole number from 0"},
                    BadCase{"SeedTooLarge", "in.jpg -o out.png --seed 2147483648", "--seed"},
                    BadCase{"SeedWord", "in.jpg -o out.png --seed many", "--seed"},
                    BadCase{"ReportXml", "in.jpg -o out.png --report=xml", "--report"},
                    BadCase{"EqualizeTooSmall", "in.jpg -o out.png --equalize=1",
                            "--equalize wants a radius from 2 to 50 (percent of the shorter side): 1"},
                    BadCase{"EqualizeTooLarge", "in.jpg -o out.png --equalize=51", "--equalize wants a radius"},
                    BadCase{"EqualizeWord", "in.jpg -o out.png --equalize=soft", "--equalize wants a radius"},
                    BadCase{"FitPeriodTakesNoValue", "in.jpg -o out.png --fit-period=3", "fit-period"},
                    BadCase{"SingleDashAfterAnOptionalValue", "in.jpg -o out.png --report -resize 5x5",
                            "did you mean --resize"},
                    BadCase{"ForceAndSkipExisting", "in.jpg -o out.png --force --skip-existing", "give one of them"},
                    BadCase{"ThreadsZero", "in.jpg -o out.png --threads 0", "--threads wants a number from 1 to 1024"},
                    BadCase{"ThreadsTooMany", "in.jpg -o out.png --threads 1025", "--threads"},
                    BadCase{"CompressUnknown", "in.jpg -o out.tif --compress lzw", "--compress wants none or deflate: lzw"},
                    BadCase{"CompressForPng", "in.jpg -o out.png --compress none",
                            "--compress is for tif textures, not PNG"},
                    BadCase{"CompressIntoFolderPng", "in.jpg --out-dir d --compress deflate", "not PNG"},
                    BadCase{"ListMissing", "--files-from missing.txt --out-dir d",
                            "The list of inputs missing.txt (--files-from) cannot be read: No such file"},
                    BadCase{"ListEmpty", "--files-from empty.txt --out-dir d", "No input"},
                    BadCase{"ListNameEmpty", "in.jpg -o out.png --files-from=", "empty"},
                    BadCase{"MapWithoutRole", "--map n.png -o out.png", "--map wants ROLE=FILE"},
                    BadCase{"MapOfNoFile", "--map normal= -o out.png", "--map wants ROLE=FILE"},
                    BadCase{"MapUnknownRole", "--map sheen=s.png -o out.png", "basecolor, basecolour"},
                    BadCase{"MapBesideInputs", "--map normal=n.png in.jpg -o out.png", "with --map too"},
                    BadCase{"MaterialFromStandardInput", "--material - -o out.png", "standard input (-) has none"},
                    BadCase{"MapFromStandardInput", "--map normal=- -o out.png", "standard input (-) has none"},
                    BadCase{"NulWithoutList", "in.jpg -o out.png -0", "give --files-from FILE"},
                    BadCase{"StandardInputAndItsList", "- --files-from - -o out.png",
                            "it holds the list of --files-from -"},
                    BadCase{"StandardInputListedAndGiven", "- --files-from dash.txt -o out.png", "only once"},
                    BadCase{"ListedNamesOneOutput", "--files-from list.txt -o out.png", "--out-dir"}),
    [](const auto& info) { return info.param.name; });

// Fixes the order of the checks: unknown options are reported first, then help and version are
// answered, and only then are values, inputs and lists judged.
TEST(CommandLine, HelpAndVersionWinOverEverythingElse)
{
    EXPECT_EQ(ParseArguments(split("--help")).action, CliAction::Help);
    // FakeLists fails for missing.txt, so reading the list before answering --help would turn this
    // into Usage.
    EXPECT_EQ(Parse("--files-from missing.txt --help").action, CliAction::Help); // no list is read
    // An option the parser doesn't know beats -h, even though -h stands before it.
    EXPECT_EQ(ParseArguments(split("in.jpg -h --sharpen=no")).action, CliAction::Usage); // unknown options first
    EXPECT_EQ(ParseArguments(split("in.jpg -h")).action, CliAction::Help);
    EXPECT_EQ(ParseArguments(split("--version")).action, CliAction::Version);
    // A known option with a bad value is different: "nonsense" is no region, yet the version is
    // still given, because values are not checked until after it.
    EXPECT_EQ(ParseArguments(split("-V --region nonsense")).action, CliAction::Version);
}

// An empty code means that the name gives no format. Just the last ending of the last path part
// counts, in any case: "dir.png/c.bmp" is BMP, and "k.png.txt" has none.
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

// The size a resize by share or by one side gives, rounded half to even (numbers
// worked out by hand: 2.5 -> 2, 3.5 -> 4, 1.5 -> 2).
TEST(CommandLine, ResizeBySideOrShareKeepsTheProportion)
{
    // A request, the size it is applied to and the size expected from it.
    struct Case {
        ResizeRequest resize;
        std::int64_t width, height, expectedWidth, expectedHeight;
    };
    // Worked examples: 1000x333 at width 512 gives 333 * 512 / 1000 = 170.496, so 170; 320x240 at
    // height 7 gives 320 * 7 / 240 = 9.33, so 9; 150% of 3x1 gives 4.5 and 1.5, so 4 and 2.
    // Rounding halves up would give 5 in the last one. Results under 6, such as 2x4, come back as
    // they are: the smallest side is not enforced at this step.
    const Case cases[] = {
        {{ResizeKind::None, 0, 0, 0}, 320, 240, 320, 240},
        {{ResizeKind::Exact, 64, 48, 0}, 320, 240, 64, 48},
        {{ResizeKind::Percent, 0, 0, 50}, 320, 240, 160, 120},
        {{ResizeKind::Percent, 0, 0, 50}, 5, 7, 2, 4},
        {{ResizeKind::Percent, 0, 0, 150}, 3, 1, 4, 2},
        {{ResizeKind::Width, 512, 0, 0}, 1000, 333, 512, 170},
        {{ResizeKind::Width, 5, 0, 0}, 2, 1, 5, 2},
        {{ResizeKind::Width, 100, 0, 0}, 320, 240, 100, 75},
        {{ResizeKind::Height, 0, 7, 0}, 320, 240, 9, 7},
        {{ResizeKind::Height, 0, 3, 0}, 1, 2, 2, 3},
    };
    for (const Case& c : cases) {
        const auto [width, height] = ResizedSize(c.resize, c.width, c.height);
        EXPECT_EQ(width, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(height, c.expectedHeight) << c.width << "x" << c.height;
    }
}

// A list's names keep their bytes: a carriage return, a space, a byte that is not
// UTF-8; only the separator ends a name, and empty names are left out.
TEST(CommandLine, ListedNamesKeepTheirBytes)
{
    // One list as raw bytes, the separator to use (NUL when nul is true, a new line otherwise) and
    // the names expected, also as bytes.
    struct Case {
        const char* name;
        QByteArray list;
        bool nul;
        QList<QByteArray> names;
    };
    // Lists with NULs need their length spelled out, as a plain literal would end at the first
    // one. In NulEnds, 14 counts both NULs written. In NulEmptySkipped, 9 also takes in the
    // literal's own closing NUL, so that list has empty names at both ends.
    const Case cases[] = {
        {"Lines", "a.jpg\nb.png\n", false, {"a.jpg", "b.png"}},
        {"NoLastEnd", "a.jpg\nb.png", false, {"a.jpg", "b.png"}},
        {"EmptyLinesSkipped", "\n\na.jpg\n\n\nb.png\n\n", false, {"a.jpg", "b.png"}},
        {"CarriageReturnKept", "a.jpg\r\n", false, {"a.jpg\r"}},
        {"SpacesKept", " a b.jpg \n", false, {" a b.jpg "}},
        {"Latin1Kept", "caf\xE9.jpg\n", false, {"caf\xE9.jpg"}},
        {"NulEnds", QByteArray("a\nb.jpg\0c.jpg\0", 14), true, {"a\nb.jpg", "c.jpg"}},
        {"NulEmptySkipped", QByteArray("\0\0a.jpg\0", 9), true, {"a.jpg"}},
        {"NothingListed", "", false, {}},
    };
    for (const Case& c : cases) {
        QList<QByteArray> got;
        // Each name goes to QString and back to bytes through NativeFileName, and the bytes are
        // what is compared. A plain UTF-8 conversion would fail here: the lone byte E9 is not
        // valid UTF-8 and would come back as a replacement character.
        for (const QString& name : ListedNames(c.list, c.nul))
            got << NativeFileName(name);
        EXPECT_EQ(got, c.names) << c.name;
    }
}

// Ties the help text to the options by hand-written strings, so a new or renamed option needs its
// entry here as well as in HelpText.
TEST(CommandLine, HelpListsEveryOptionAndTheFormatTable)
{
    const QString help = HelpText();
    // Each entry is searched for with two spaces in front, the indent of the option column, so a
    // mention of the option inside a sentence after a single space doesn't count.
    for (const char* option : {"-o, --output FILE", "--out-dir DIR", "--region X,Y,W,H", "--vertical EDGE[:N]",
                               "--horizontal EDGE[:N]", "--resize SIZE", "--method METHOD", "--seed N", "--report[=json]",
                               "--horizontal EDGE[:N]", "--resize SIZE", "--method METHOD", "--report[=json]",
                               "--equalize[=R]", "--fit-period",
                               "--format NAME", "--quality N", "--compress NAME", "-j, --jobs N", "--threads N",
                               "--force", "--skip-existing", "--files-from FILE", "-0, --null", "-q, --quiet",
                               "-h, --help", "-V, --version", "--material", "--map ROLE=FILE"})
        EXPECT_TRUE(help.contains(QLatin1String("  ") + QLatin1String(option))) << option;
    // The format table's names, broken where the column ends.
    EXPECT_TRUE(QString(help).simplified().contains(QLatin1String("jpg, bmp, png, tga, tif, gif, emf, webp, exr, jxl or avif")))
        << help.toStdString();
    // Searched in the text as it is, unlike the format names above, whose line breaks are first
    // folded into spaces. This phrase therefore has to stay on one line of the help.
    EXPECT_TRUE(help.contains(QLatin1String("none or deflate (default: deflate)"))) << help.toStdString();
    // Keeps the help readable in a terminal 80 columns wide; a line of exactly 80 characters still
    // passes. Longer option texts have to be wrapped in HelpText.
    for (const QString& line : help.split(QLatin1Char('\n')))
        EXPECT_LE(line.size(), 80) << line.toStdString();
}

} // namespace
} // namespace tess
