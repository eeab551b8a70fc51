#pragma once
// ProgramState: the values the windows share for the whole run. One instance is owned
// by the application and handed to each window, so tests can make fresh ones.
#include <string>
#include <string_view>

namespace tess {

struct ProgramState {
    std::string appFolder;   // the program's folder, always ending in one "/"
    std::string inputName;   // empty at start, then a file path or "Clipboard"
    float splashAsAbout = 0; // 0: the splash window is the start-up splash; else the About box
};

// A folder path with exactly one separator at its end: "/opt/app" and "/opt/app/"
// both give "/opt/app/", and the root "/" stays "/".
std::string FolderWithSeparator(std::string_view folder);

} // namespace tess
