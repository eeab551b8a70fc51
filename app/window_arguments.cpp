#include "app/window_arguments.h"

#include <algorithm>
#include <string_view>

namespace tess {

namespace {

enum class Role { Help, Version, EndOfOptions, Qt };

// How an option's argument comes: none, as the next word ("-platform xcb"), joined with
// "=" ("-qmljsdebugger=1234"), or either way ("-style fusion", "-style=fusion").
enum class Value { None, Next, Joined, NextOrJoined };

struct Option {
    std::string_view name; // without its dashes
    char letter;           // the one-letter name of the program's own options, or 0
    Value value;
    std::string_view argument;
    std::string_view help;
    Role role;
    const char* WindowArguments::*kept = nullptr; // where its value is kept, if anywhere
};

// The program's own options are -h / --help; Qt's take one dash or two, as Qt reads
// them. Qt's are those its documentation gives for QGuiApplication and QApplication.
constexpr Option kOptions[] = {
    {"help", 'h', Value::None, {}, "show this help and end", Role::Help},
    {"version", 'v', Value::None, {}, "show the version and the licence and end", Role::Version},
    {"", 0, Value::None, {}, "end the options: every argument after it is a picture", Role::EndOfOptions},
    {"platform", 0, Value::Next, "NAME[:OPTIONS]", "the window system's plugin: xcb, wayland, offscreen...",
     Role::Qt, &WindowArguments::platform},
    {"platformpluginpath", 0, Value::Next, "PATH", "a folder to look for platform plugins in", Role::Qt},
    {"platformtheme", 0, Value::Next, "THEME", "the platform theme", Role::Qt},
    {"plugin", 0, Value::Next, "PLUGIN", "a further plugin to load, such as an input device's", Role::Qt},
    {"qwindowgeometry", 0, Value::Next, "GEOMETRY", "the window's size and place, as WxH+X+Y", Role::Qt},
    {"qwindowicon", 0, Value::Next, "ICON", "the window's icon", Role::Qt},
    {"qwindowtitle", 0, Value::Next, "TITLE", "the window's title", Role::Qt},
    {"reverse", 0, Value::None, {}, "lay the window out right to left", Role::Qt},
    {"session", 0, Value::Next, "SESSION", "restore the session SESSION", Role::Qt},
    {"display", 0, Value::Next, "HOST:SCREEN", "the X display to open on (xcb), instead of DISPLAY", Role::Qt,
     &WindowArguments::display},
    {"geometry", 0, Value::Next, "GEOMETRY", "as -qwindowgeometry (xcb)", Role::Qt},
    {"style", 0, Value::NextOrJoined, "STYLE", "the widgets' style", Role::Qt},
    {"stylesheet", 0, Value::NextOrJoined, "FILE", "a Qt style sheet to apply", Role::Qt},
    {"widgetcount", 0, Value::None, {}, "report the widgets left at the end", Role::Qt},
    {"qmljsdebugger", 0, Value::Joined, "PORT", "the QML debugger's port", Role::Qt},
};

// "-h" and "--help" are the program's own; Qt's options match with one dash or two.
const Option* find(std::string_view name, bool twoDashes)
{
    const auto matches = [&](const Option& option) {
        if (option.role == Role::Qt)
            return name == option.name;
        return twoDashes ? name == option.name : option.letter != 0 && name == std::string_view(&option.letter, 1);
    };
    const auto* found = std::find_if(std::begin(kOptions), std::end(kOptions), matches);
    return found == std::end(kOptions) ? nullptr : found;
}

// The option as the help writes it: "-h, --help", "-platform NAME[:OPTIONS]".
std::string synopsis(const Option& option)
{
    std::string text;
    if (option.role != Role::Qt) {
        if (option.letter != 0)
            text.append({'-', option.letter, ',', ' '});
        return text.append("--").append(option.name);
    }
    text.append("-").append(option.name);
    if (option.value != Value::None)
        text.append(option.value == Value::Joined ? "=" : " ").append(option.argument);
    return text;
}

std::string quoted(std::string_view text) { return std::string("'").append(text).append("'"); }

const char* setValue(const Environment& environment, const char* name)
{
    const char* value = environment(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

const char* chosenPlatform(const WindowArguments& arguments, const Environment& environment)
{
    return arguments.platform != nullptr ? arguments.platform : setValue(environment, "QT_QPA_PLATFORM");
}

} // namespace

WindowArguments ReadWindowArguments(int argc, char** argv)
{
    WindowArguments read;
    const auto refuse = [&](std::string error) {
        read.action = WindowArguments::Action::Usage;
        read.error = std::move(error);
        return read;
    };
    read.forQt.push_back(argv[0]);
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            read.pictures.push_back(argv[i]); // "-" too, as a file name
            continue;
        }
        const bool twoDashes = word[1] == '-';
        const std::string_view body = word.substr(twoDashes ? 2 : 1);
        const std::size_t equals = body.find('=');
        const std::string_view name = body.substr(0, equals);
        const Option* option = find(name, twoDashes);
        if (option == nullptr)
            return refuse("unknown option " + quoted(word));
        const std::string spelled = quoted(word.substr(0, (twoDashes ? 2 : 1) + name.size()));
        if (equals != std::string_view::npos) {
            if (option->value == Value::None)
                return refuse("option " + spelled + " takes no argument");
            if (option->value == Value::Next)
                return refuse("option " + spelled + " takes its argument as the next word: " + synopsis(*option));
            read.forQt.push_back(argv[i]);
            continue;
        }
        switch (option->role) {
        case Role::Help: read.action = WindowArguments::Action::Help; return read;
        case Role::Version: read.action = WindowArguments::Action::Version; return read;
        case Role::EndOfOptions: optionsEnded = true; continue;
        case Role::Qt: break;
        }
        read.forQt.push_back(argv[i]);
        if (option->value == Value::None)
            continue;
        if (option->value == Value::Joined || i + 1 == argc)
            return refuse("option " + spelled + " needs an argument: " + synopsis(*option));
        read.forQt.push_back(argv[++i]);
        if (option->kept != nullptr)
            read.*(option->kept) = argv[i];
    }
    read.forQt.push_back(nullptr);
    return read;
}

std::string WindowHelp()
{
    std::size_t width = 0;
    for (const Option& option : kOptions)
        width = std::max(width, synopsis(option).size());
    std::string own, qt;
    for (const Option& option : kOptions) {
        std::string line = "  " + synopsis(option);
        line.resize(width + 4, ' ');
        (option.role == Role::Qt ? qt : own) += line + std::string(option.help) + "\n";
    }
    return "Usage: tessellary [OPTION]... [PICTURE]...\n"
           "Opens the window that turns a region of a photo into a seamless texture. The first\n"
           "PICTURE opens as a dropped one does; the window holds one picture at a time.\n"
           "\n" +
           own +
           "\n"
           "Qt's options, handed on to Qt (also written with two dashes):\n" +
           qt +
           "\n"
           "Exit status: 0 once the window is closed, and after --help or --version; 1 when\n"
           "there is no display to open the window on; 2 for a wrong command line.\n"
           "For textures without a window, in batches: tessellary-cli --help.\n";
}

std::string LeftPicturesNotice(const WindowArguments& arguments)
{
    if (arguments.pictures.size() < 2)
        return {};
    std::string left;
    for (std::size_t i = 1; i < arguments.pictures.size(); ++i)
        left += (i > 1 ? ", " : "") + quoted(arguments.pictures[i]);
    return "only the first picture, " + quoted(arguments.pictures[0]) + ", opens; left unopened: " + left;
}

bool NoDisplayToTry(const WindowArguments& arguments, const Environment& environment)
{
    return chosenPlatform(arguments, environment) == nullptr && arguments.display == nullptr &&
           setValue(environment, "DISPLAY") == nullptr && setValue(environment, "WAYLAND_DISPLAY") == nullptr;
}

std::string NoDisplayMessage(const WindowArguments& arguments, const Environment& environment)
{
    std::string message = "no display: ";
    if (NoDisplayToTry(arguments, environment)) {
        message += "neither DISPLAY nor WAYLAND_DISPLAY is set.";
    } else {
        const char* platform = chosenPlatform(arguments, environment);
        message += "Qt could not start the window on " +
                   (platform != nullptr ? "the platform " + quoted(platform) : std::string("its default platform")) +
                   " (";
        if (arguments.display != nullptr)
            message += "-display is " + quoted(arguments.display) + ", ";
        const auto described = [&](const char* name) {
            const char* value = setValue(environment, name);
            return std::string(name) + (value != nullptr ? " is " + quoted(value) : " is not set");
        };
        message += described("DISPLAY") + ", " + described("WAYLAND_DISPLAY") + ").";
    }
    return message + "\nThe window needs a display; tessellary-cli makes the same textures without one.";
}

} // namespace tess
