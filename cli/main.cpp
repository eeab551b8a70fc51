// tessellary-cli: seamless textures from the command line, in batches, without a window.
#include "cli/batch.h"
#include "cli/cli_options.h"
#include "cli/progress.h"
#include "common/licence.h"
#include "common/usable_cores.h"
#include "imageio/file_names.h"

#include <QGuiApplication>
#include <QThreadPool>

#include <algorithm>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <system_error>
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

void fail(const QString& message) { std::fprintf(stderr, "tessellary-cli: %s\n", tess::NativeFileName(message).constData()); }

// The output folder and any folders above it; the reason is the system's ("Permission
// denied"), for the folder it could not make.
QString makeFolder(const QString& folder)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(tess::NativeFileName(folder).toStdString()), error);
    if (!error)
        return {};
    return QStringLiteral("The folder %1 cannot be made: %2.").arg(folder, QString::fromLocal8Bit(error.message().c_str()));
}

} // namespace

int main(int argc, char** argv)
{
    using namespace tess;
    // Progress written to a pipe whose reader has gone (`| head -1`) must not end the
    // batch: the write fails instead, and the reports stop while the textures go on.
    std::signal(SIGPIPE, SIG_IGN);
    qInstallMessageHandler(keepErrorsOnly);
    // The arguments are the program's alone: read before Qt could take its own options
    // (-platform, -reverse) out of them, as the system's bytes, so that a file name that
    // is not UTF-8 names the same file.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << FileNameFromNative(argv[i]);
    const ParsedCommandLine parsed = ParseArguments(arguments);
    switch (parsed.action) {
    case CliAction::Help: std::fputs(HelpText().toLocal8Bit().constData(), stdout); return 0;
    case CliAction::Version: std::printf("tessellary-cli " TESSELLARY_VERSION "\n%s\n", kLicenceNotice); return 0;
    case CliAction::Usage:
        std::fprintf(stderr, "tessellary-cli: %s\nTry 'tessellary-cli --help'.\n", NativeFileName(parsed.error).constData());
        return 2;
    case CliAction::Run: break;
    }
    const CliOptions& options = parsed.options;
    if (IsStandardStream(options.output) && isatty(fileno(stdout))) {
        fail(QStringLiteral("-o - writes the texture to standard output, which is a terminal; redirect it."));
        return 2;
    }
#if defined(__GLIBC__)
    // Every picture of a batch needs the same few large blocks. Kept by the allocator
    // rather than handed back to the system and mapped anew, their pages are not faulted
    // in again for each picture, and the threads do not queue for the address space.
    mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
#endif
    // No window is ever shown; drawing metafiles still needs a GUI application, which the
    // offscreen platform provides without a display. It is given no argument to read.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);

    const BatchPlan plan = PlanBatch(options);
    if (!plan.error.isEmpty()) {
        fail(plan.error);
        return 2;
    }
    if (!options.outDir.isEmpty()) {
        if (const QString error = makeFolder(options.outDir); !error.isEmpty()) {
            fail(error);
            return 1;
        }
    }

    const ThreadBudget budget = ShareThreads(ThreadsFor(options.threads), options.jobs, plan.jobs.size());
    // Qt's image conversions run on its shared pool while the picture's own thread waits
    // for them: that picture's other threads, of which the pool keeps at least one. Its
    // threads end as soon as they are idle, so none waits beside the encoders' threads.
    QThreadPool::globalInstance()->setMaxThreadCount(std::max(1, budget.perPicture - 1));
    QThreadPool::globalInstance()->setExpiryTimeout(0);
    // Lines of progress go to standard output, so not when the texture does.
    const bool toStandardOutput = IsStandardStream(options.output);
    const ProgressStyle style = options.quiet                ? ProgressStyle::Quiet
                                : isatty(fileno(stderr))      ? ProgressStyle::Bar
                                : toStandardOutput            ? ProgressStyle::Quiet
                                                              : ProgressStyle::Lines;
    ConsoleProgress progress(style, plan.jobs.size());
    progress.reportTo(options.report, toStandardOutput ? stderr : stdout, options.settings.method);
    const int failures = RunBatch(plan.jobs, options, budget, progress);
    progress.close();
    return failures == 0 ? 0 : 1;
}
