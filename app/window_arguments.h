#pragma once
// The window program's command line, read before Qt starts: its own options (help,
// version), Qt's options (handed on to Qt as given), "--" and the pictures. Reading
// needs no display, so a wrong command line is answered where no window could open.
//
// ReadWindowArguments: what the command line asks for. A usage error says what is wrong
// (the program's name is not in it); pictures keep the system's bytes.
// WindowHelp: the text of --help, from the same table of options.
// LeftPicturesNotice: with several pictures, which ones are not opened; empty otherwise.
// NoDisplayToTry: the window's platform is Qt's default and neither DISPLAY nor
// WAYLAND_DISPLAY (nor -display) names a display, so Qt need not be tried.
// NoDisplayMessage: what was tried, for that case and for a platform Qt could not start.
#include <functional>
#include <string>
#include <vector>

namespace tess {

struct WindowArguments {
    enum class Action { Start, Help, Version, Usage };
    Action action = Action::Start;
    std::string error;
    // The program's name and Qt's options with their values, null-terminated as a main's
    // argv is, for QApplication; nothing else reaches Qt.
    std::vector<char*> forQt;
    std::vector<const char*> pictures;
    const char* platform = nullptr; // -platform's value, when given
    const char* display = nullptr;  // -display's value, when given
};

WindowArguments ReadWindowArguments(int argc, char** argv);
std::string WindowHelp();
std::string LeftPicturesNotice(const WindowArguments& arguments);

// The value of an environment variable, or null when it is not set (std::getenv).
using Environment = std::function<const char*(const char*)>;
bool NoDisplayToTry(const WindowArguments& arguments, const Environment& environment);
std::string NoDisplayMessage(const WindowArguments& arguments, const Environment& environment);

} // namespace tess
