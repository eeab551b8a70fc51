#include "common/program_state.h"
#include "imageio/file_names.h"
#include "ui/form_main.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kHelp =
    "Usage: tessellary [Qt options] [PICTURE]\n"
    "Opens the window that turns a region of a photo into a seamless texture; PICTURE,\n"
    "when given, is opened as a dropped one is.\n"
    "\n"
    "  -h, --help     show this help\n"
    "  -v, --version  show the version\n"
    "\n"
    "Qt's own options (-platform, -style, -reverse and others) are passed on to Qt.\n"
    "For textures without a window, in batches: tessellary-cli --help.\n";

// --help and --version are answered before the application is made, which would need a
// display; the other arguments are left to Qt and the window.
bool answered(int argc, char** argv)
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::puts("tessellary " TESSELLARY_VERSION);
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (answered(argc, argv))
        return 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessellary"));
    tess::ProgramState shared;
    tess::FormMain window(shared, tess::FormMain::desktopServices());
    window.show();
    // A picture named on the command line ("Open with" in a file manager) opens as a
    // dropped one does. Its name is taken from the system's bytes, which Qt's own list
    // of arguments would not keep when they are not UTF-8; Qt has taken its own options
    // out of argv by now.
    if (argc == 2)
        window.openFile(tess::FileNameFromNative(argv[1]));
    return app.exec();
}
