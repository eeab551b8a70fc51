#include "common/program_state.h"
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
    // dropped one does.
    if (const QStringList arguments = QApplication::arguments(); arguments.size() == 2)
        window.openFile(arguments[1]);
    return app.exec();
}
