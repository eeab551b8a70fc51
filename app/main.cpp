#include "app/window_arguments.h"
#include "common/licence.h"
#include "common/program_state.h"
#include "imageio/file_names.h"
#include "ui/form_main.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// While the application is being made, Qt ends the program when no platform can start
// (its fatal message, then abort). The handler cannot be given this, so it is kept here
// for that time only; afterwards Qt's own handler is back.
struct Startup {
    std::string noDisplay;
    QtMessageHandler previous = nullptr;
};
Startup* startup = nullptr;

void duringStartup(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        startup->previous(type, context, message); // Qt's warnings on the way stay as they were
        return;
    }
    std::fprintf(stderr, "tessellary: %s\n", startup->noDisplay.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

void fail(const std::string& message) { std::fprintf(stderr, "tessellary: %s\n", message.c_str()); }

} // namespace

int main(int argc, char** argv)
{
    // The arguments are read before anything of Qt's exists, which would need a display:
    // a wrong command line, --help and --version are answered without one.
    tess::WindowArguments arguments = tess::ReadWindowArguments(argc, argv);
    switch (arguments.action) {
    case tess::WindowArguments::Action::Help: std::fputs(tess::WindowHelp().c_str(), stdout); return 0;
    case tess::WindowArguments::Action::Version:
        std::printf("tessellary " TESSELLARY_VERSION "\n%s\n", tess::kLicenceNotice);
        return 0;
    case tess::WindowArguments::Action::Usage:
        fail(arguments.error + "\nTry 'tessellary --help'.");
        return 2;
    case tess::WindowArguments::Action::Start: break;
    }
    if (const std::string notice = tess::LeftPicturesNotice(arguments); !notice.empty())
        fail(notice);
    const tess::Environment environment = [](const char* name) { return std::getenv(name); };
    Startup starting{tess::NoDisplayMessage(arguments, environment)};
    if (tess::NoDisplayToTry(arguments, environment)) {
        fail(starting.noDisplay);
        return 1;
    }
    startup = &starting;
    starting.previous = qInstallMessageHandler(duringStartup);
    int qtArgc = int(arguments.forQt.size()) - 1;
    QApplication app(qtArgc, arguments.forQt.data());
    qInstallMessageHandler(starting.previous);
    startup = nullptr;

    QApplication::setApplicationName(QStringLiteral("Tessellary"));
    tess::ProgramState shared;
    tess::FormMain window(shared, tess::FormMain::desktopServices());
    window.show();
    // Pictures named on the command line ("Open with" in a file manager) open as dropped
    // ones do. Their names are taken from the system's bytes, which Qt's own list of
    // arguments would not keep when they are not UTF-8.
    QStringList pictures;
    for (const char* picture : arguments.pictures)
        pictures << tess::FileNameFromNative(picture);
    if (!pictures.isEmpty())
        window.openFiles(pictures);
    return app.exec();
}
