#include "imageio/libraries/library_messages.h"

#include <QtGlobal>

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace tess {
namespace {

thread_local LibraryMessages* t_current = nullptr;

// "Module: message", as libtiff's own handler prints it.
QString Text(const char* module, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    const QString message = QString::fromLocal8Bit(text);
    return module && *module ? QString::fromLocal8Bit(module) + QStringLiteral(": ") + message : message;
}

void TiffError(const char* module, const char* format, va_list args)
{
    if (t_current)
        t_current->note(true, Text(module, format, args));
}

void TiffWarning(const char* module, const char* format, va_list args)
{
    if (t_current)
        t_current->note(false, Text(module, format, args));
}

QtMessageHandler g_previous = nullptr;

// Qt's image handlers and buffers warn through Qt's log ("libpng error: ...",
// "QTgaHandler::canRead() ...", "QBuffer::seek: ..."): inside a call into a library
// those are the library's words too; elsewhere they go where they went before.
void QtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (t_current && (type == QtWarningMsg || type == QtCriticalMsg)) {
        t_current->note(type == QtCriticalMsg, message);
        return;
    }
    if (g_previous)
        g_previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

void InstallHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        TIFFSetErrorHandler(TiffError);
        TIFFSetWarningHandler(TiffWarning);
        g_previous = qInstallMessageHandler(QtMessage);
    });
}

} // namespace

LibraryMessages::LibraryMessages() : outer_(t_current)
{
    InstallHandlers();
    t_current = this;
}

LibraryMessages::~LibraryMessages() { t_current = outer_; }

void LibraryMessages::note(bool error, const QString& message) { (error ? errors_ : warnings_).push_back(message); }

QString LibraryMessages::first() const
{
    if (!errors_.isEmpty())
        return errors_.front();
    return warnings_.isEmpty() ? QString() : warnings_.front();
}

} // namespace tess
