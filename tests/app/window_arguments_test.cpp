// The window program's command line read as a function: what reaches Qt, which words are
// pictures, and that every wrong form is refused with a message naming it.
#include "app/window_arguments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace tess {
namespace {

// A command line as main() is given it; the words live as long as the reading.
struct CommandLine {
    explicit CommandLine(std::vector<std::string> arguments) : words(std::move(arguments))
    {
        words.insert(words.begin(), "tessellary");
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
    }
    WindowArguments read() { return ReadWindowArguments(int(words.size()), argv.data()); }

    std::vector<std::string> words;
    std::vector<char*> argv;
};

std::vector<std::string> strings(const std::vector<const char*>& words)
{
    return {words.begin(), words.end()};
}

struct StartCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> forQt; // after the program's name
    std::vector<std::string> pictures;
    const char* platform;
    const char* display;
};
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

class Starts : public testing::TestWithParam<StartCase> {};

TEST_P(Starts, HandsQtItsOptionsAndKeepsThePictures)
{
    const StartCase& c = GetParam();
    CommandLine line(c.arguments);
    const WindowArguments read = line.read();
    ASSERT_EQ(read.action, WindowArguments::Action::Start) << read.error;
    ASSERT_FALSE(read.forQt.empty());
    EXPECT_EQ(read.forQt.front(), line.argv[0]);
    EXPECT_EQ(read.forQt.back(), nullptr); // as a main's argv ends
    EXPECT_EQ(strings({read.forQt.begin() + 1, read.forQt.end() - 1}), c.forQt);
    EXPECT_EQ(strings(read.pictures), c.pictures);
    EXPECT_EQ(read.platform ? std::string(read.platform) : "", c.platform ? std::string(c.platform) : "");
    EXPECT_EQ(read.display ? std::string(read.display) : "", c.display ? std::string(c.display) : "");
    // The pictures are the system's own bytes, not copies that could be re-encoded.
    for (const char* picture : read.pictures)
        EXPECT_NE(std::find(line.argv.begin(), line.argv.end(), picture), line.argv.end());
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, Starts,
    testing::Values(
        StartCase{"Nothing", {}, {}, {}, nullptr, nullptr},
        StartCase{"OnePicture", {"a.jpg"}, {}, {"a.jpg"}, nullptr, nullptr},
        StartCase{"SeveralPictures", {"a.jpg", "b.png", "c.tif"}, {}, {"a.jpg", "b.png", "c.tif"}, nullptr, nullptr},
        StartCase{"NotUtf8", {"caf\xE9.png"}, {}, {"caf\xE9.png"}, nullptr, nullptr},
        StartCase{"DashAloneIsAName", {"-"}, {}, {"-"}, nullptr, nullptr},
        StartCase{"QtOptionsWithValues",
                  {"-platform", "offscreen", "a.jpg", "-style", "fusion", "-reverse"},
                  {"-platform", "offscreen", "-style", "fusion", "-reverse"},
                  {"a.jpg"},
                  "offscreen",
                  nullptr},
        StartCase{"QtOptionsWithTwoDashes",
                  {"--platform", "xcb:nograb", "--display", ":3", "--qwindowtitle", "My title"},
                  {"--platform", "xcb:nograb", "--display", ":3", "--qwindowtitle", "My title"},
                  {},
                  "xcb:nograb",
                  ":3"},
        StartCase{"JoinedValues",
                  {"-style=fusion", "-stylesheet=a.qss", "-qmljsdebugger=port:1234"},
                  {"-style=fusion", "-stylesheet=a.qss", "-qmljsdebugger=port:1234"},
                  {},
                  nullptr,
                  nullptr},
        // Qt's options take the next word whatever it is, as Qt does.
        StartCase{"ValueThatLooksLikeAnOption", {"-qwindowtitle", "--help"}, {"-qwindowtitle", "--help"}, {}, nullptr,
                  nullptr},
        StartCase{"EveryQtOption",
                  {"-platformpluginpath", "/p", "-platformtheme", "t", "-plugin", "evdevmouse", "-qwindowgeometry",
                   "640x480+0+0", "-qwindowicon", "i.png", "-session", "s", "-geometry", "1x1", "-widgetcount"},
                  {"-platformpluginpath", "/p", "-platformtheme", "t", "-plugin", "evdevmouse", "-qwindowgeometry",
                   "640x480+0+0", "-qwindowicon", "i.png", "-session", "s", "-geometry", "1x1", "-widgetcount"},
                  {},
                  nullptr,
                  nullptr},
        StartCase{"DoubleDashEndsTheOptions",
                  {"-reverse", "--", "--help", "-platform", "--"},
                  {"-reverse"},
                  {"--help", "-platform", "--"},
                  nullptr,
                  nullptr}),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

struct AnswerCase {
    const char* name;
    std::vector<std::string> arguments;
    WindowArguments::Action action;
    std::string error;
};
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class Answers : public testing::TestWithParam<AnswerCase> {};

TEST_P(Answers, WithoutStartingTheWindow)
{
    const AnswerCase& c = GetParam();
    const WindowArguments read = CommandLine(c.arguments).read();
    EXPECT_EQ(read.action, c.action);
    EXPECT_EQ(read.error, c.error);
}

using Action = WindowArguments::Action;

INSTANTIATE_TEST_SUITE_P(
    CommandLines, Answers,
    testing::Values(
        AnswerCase{"Help", {"--help"}, Action::Help, ""},
        AnswerCase{"ShortHelp", {"-h"}, Action::Help, ""},
        AnswerCase{"Version", {"--version"}, Action::Version, ""},
        AnswerCase{"ShortVersion", {"-v"}, Action::Version, ""},
        AnswerCase{"HelpAmongOthers", {"-platform", "offscreen", "a.jpg", "--help", "b.jpg"}, Action::Help, ""},
        // Read in order: the first word that decides, decides.
        AnswerCase{"HelpBeforeAWrongOption", {"--help", "--bogus"}, Action::Help, ""},
        AnswerCase{"WrongOptionBeforeHelp", {"--bogus", "--help"}, Action::Usage, "unknown option '--bogus'"},
        AnswerCase{"UnknownLong", {"a.jpg", "--bogus"}, Action::Usage, "unknown option '--bogus'"},
        AnswerCase{"UnknownShort", {"-x"}, Action::Usage, "unknown option '-x'"},
        AnswerCase{"ShortOptionsDoNotCombine", {"-hv"}, Action::Usage, "unknown option '-hv'"},
        AnswerCase{"OwnLongNameNeedsTwoDashes", {"-help"}, Action::Usage, "unknown option '-help'"},
        AnswerCase{"OwnLetterNeedsOneDash", {"--h"}, Action::Usage, "unknown option '--h'"},
        AnswerCase{"UnknownWithValue", {"--bogus=1"}, Action::Usage, "unknown option '--bogus=1'"},
        AnswerCase{"MissingValue", {"-platform"}, Action::Usage,
                   "option '-platform' needs an argument: -platform NAME[:OPTIONS]"},
        AnswerCase{"MissingValueTwoDashes", {"a.jpg", "--style"}, Action::Usage,
                   "option '--style' needs an argument: -style STYLE"},
        AnswerCase{"MissingJoinedValue", {"-qmljsdebugger"}, Action::Usage,
                   "option '-qmljsdebugger' needs an argument: -qmljsdebugger=PORT"},
        AnswerCase{"JoinedValueQtDoesNotRead", {"-platform=xcb"}, Action::Usage,
                   "option '-platform' takes its argument as the next word: -platform NAME[:OPTIONS]"},
        AnswerCase{"ValueForAFlag", {"-reverse=1"}, Action::Usage, "option '-reverse' takes no argument"},
        AnswerCase{"ValueForHelp", {"--help=all"}, Action::Usage, "option '--help' takes no argument"}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST(WindowHelp, NamesEveryOptionOnceAndTheOtherProgram)
{
    const std::string help = WindowHelp();
    EXPECT_EQ(help.rfind("Usage: tessellary [OPTION]... [PICTURE]...\n", 0), 0u);
    for (const char* option : {"  -h, --help ", "  -v, --version ", "  -- ", "  -platform NAME[:OPTIONS] ",
                               "  -style STYLE ", "  -qmljsdebugger=PORT ", "  -reverse "}) {
        const std::size_t at = help.find(option);
        EXPECT_NE(at, std::string::npos) << option;
        EXPECT_EQ(help.find(option, at + 1), std::string::npos) << option;
    }
    EXPECT_NE(help.find("tessellary-cli"), std::string::npos);
    for (std::size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 90u) << help.substr(start, end - start);
}

TEST(LeftPicturesNotice, NamesThePicturesLeftInOrder)
{
    EXPECT_EQ(LeftPicturesNotice(CommandLine({}).read()), "");
    EXPECT_EQ(LeftPicturesNotice(CommandLine({"a.jpg"}).read()), "");
    EXPECT_EQ(LeftPicturesNotice(CommandLine({"a.jpg", "b c.png", "d.tif"}).read()),
              "only the first picture, 'a.jpg', opens; left unopened: 'b c.png', 'd.tif'");
}

struct DisplayCase {
    const char* name;
    std::vector<std::string> arguments;
    std::map<std::string, std::string> environment;
    bool noneToTry;
    std::string message; // its first line
};
void PrintTo(const DisplayCase& c, std::ostream* out) { *out << c.name; }

class Display : public testing::TestWithParam<DisplayCase> {};

TEST_P(Display, IsKnownMissingOnlyWhenNothingNamesOne)
{
    const DisplayCase& c = GetParam();
    const Environment environment = [&](const char* name) -> const char* {
        const auto found = c.environment.find(name);
        return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    CommandLine line(c.arguments); // the values read point into its words
    const WindowArguments read = line.read();
    ASSERT_EQ(read.action, WindowArguments::Action::Start);
    EXPECT_EQ(NoDisplayToTry(read, environment), c.noneToTry);
    EXPECT_EQ(NoDisplayMessage(read, environment),
              c.message + "\nThe window needs a display; tessellary-cli makes the same textures without one.");
}

INSTANTIATE_TEST_SUITE_P(
    Environments, Display,
    testing::Values(
        DisplayCase{"Nothing", {}, {}, true, "no display: neither DISPLAY nor WAYLAND_DISPLAY is set."},
        DisplayCase{"EmptyIsUnset", {}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, true,
                    "no display: neither DISPLAY nor WAYLAND_DISPLAY is set."},
        DisplayCase{"X", {}, {{"DISPLAY", ":7"}}, false,
                    "no display: Qt could not start the window on its default platform (DISPLAY is ':7', "
                    "WAYLAND_DISPLAY is not set)."},
        DisplayCase{"Wayland", {}, {{"WAYLAND_DISPLAY", "wayland-0"}}, false,
                    "no display: Qt could not start the window on its default platform (DISPLAY is not set, "
                    "WAYLAND_DISPLAY is 'wayland-0')."},
        DisplayCase{"PlatformFromTheEnvironment", {}, {{"QT_QPA_PLATFORM", "vnc"}}, false,
                    "no display: Qt could not start the window on the platform 'vnc' (DISPLAY is not set, "
                    "WAYLAND_DISPLAY is not set)."},
        DisplayCase{"PlatformOptionBeforeTheEnvironment", {"-platform", "bogus"}, {{"QT_QPA_PLATFORM", "vnc"}}, false,
                    "no display: Qt could not start the window on the platform 'bogus' (DISPLAY is not set, "
                    "WAYLAND_DISPLAY is not set)."},
        DisplayCase{"DisplayOption", {"-display", ":9"}, {}, false,
                    "no display: Qt could not start the window on its default platform (-display is ':9', "
                    "DISPLAY is not set, WAYLAND_DISPLAY is not set)."}),
    [](const testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace tess
