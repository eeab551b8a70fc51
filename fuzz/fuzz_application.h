#pragma once
// What every fuzz target sets up once before its first input: the offscreen platform,
// Qt's and the libraries' warnings on damaged input kept quiet (unless
// TESSELLARY_FUZZ_VERBOSE is set), and a QGuiApplication for the whole run - drawing
// an EMF needs fonts and pasting needs the clipboard. It is deliberately never destroyed.
#include <QGuiApplication>
#include <cstdlib>

namespace tess::fuzz {

inline void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

inline void StartFuzzApplication(char* programName)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("TESSELLARY_FUZZ_VERBOSE"))
        qInstallMessageHandler(Quiet);
    static int argc = 1;
    static char* argv[] = {programName, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

} // namespace tess::fuzz
