// tessellary-cli: seamless textures from the command line, in batches, without a window.
#include "cli/batch.h"
#include "cli/cli_options.h"
#include "cli/progress.h"

#include <QDir>
#include <QGuiApplication>
#include <QThread>

#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>

namespace {

// Qt's notes about its own set-up (a missing runtime folder, fonts) mean nothing to a
// batch's user and would mix with its report; only Qt's real errors are passed on.
void keepErrorsOnly(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "tessellary-cli: %s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(keepErrorsOnly);
#if defined(__GLIBC__)
    // Every picture of a batch needs the same few large blocks. Kept by the allocator
    // rather than handed back to the system and mapped anew, their pages are not faulted
    // in again for each picture, and the threads do not queue for the address space.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
#endif
    // No window is ever shown; drawing metafiles still needs a GUI application, which the
    // offscreen platform provides without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    using namespace tess;

    const ParsedCommandLine parsed = ParseArguments(QGuiApplication::arguments().mid(1));
    switch (parsed.action) {
    case CliAction::Help: std::fputs(HelpText().toLocal8Bit().constData(), stdout); return 0;
    case CliAction::Version: std::puts("tessellary-cli " TESSELLARY_VERSION); return 0;
    case CliAction::Usage:
        std::fprintf(stderr, "tessellary-cli: %s\nTry 'tessellary-cli --help'.\n", parsed.error.toLocal8Bit().constData());
        return 2;
    case CliAction::Run: break;
    }
    const CliOptions& options = parsed.options;
    const BatchPlan plan = PlanBatch(options);
    if (!plan.error.isEmpty()) {
        std::fprintf(stderr, "tessellary-cli: %s\n", plan.error.toLocal8Bit().constData());
        return 2;
    }
    if (!options.outDir.isEmpty())
        QDir().mkpath(options.outDir); // a folder that cannot be made shows in each save's failure

    const int threads = std::min<int>(options.jobs > 0 ? options.jobs : QThread::idealThreadCount(),
                                      int(plan.jobs.size()));
    const ProgressStyle style = options.quiet           ? ProgressStyle::Quiet
                                : isatty(fileno(stderr)) ? ProgressStyle::Bar
                                                         : ProgressStyle::Lines;
    ConsoleProgress progress(style, plan.jobs.size());
    progress.reportSeams(options.report);
    const int failures = RunBatch(plan.jobs, options, std::max(threads, 1), progress);
    progress.close();
    return failures == 0 ? 0 : 1;
}
