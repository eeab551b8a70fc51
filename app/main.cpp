#include "common/program_state.h"
#include "imageio/file_names.h"
#include "ui/form_main.h"

#include <QApplication>

int main(int argc, char** argv)
{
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
