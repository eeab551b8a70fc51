#include "common/public_dim.h"
#include "ui/form_main.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessellary"));
    tess::PublicDim shared;
    tess::FormMain window(shared, tess::FormMain::desktopServices());
    window.show();
    return app.exec();
}
