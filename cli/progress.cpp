#include "cli/progress.h"

#include "imageio/file_names.h"

#include <QFileInfo>

#include <cmath>

namespace tess {
namespace {

constexpr int kBarWidth = 24;

// The file names in it as the system's bytes (file_names.h).
QByteArray local(const QString& text) { return NativeFileName(text); }

} // namespace

ConsoleProgress::ConsoleProgress(ProgressStyle style, std::size_t total, std::FILE* out, std::FILE* err)
    : style_(style), total_(total), out_(out), err_(err)
{
    clock_.start();
}

void ConsoleProgress::started(const BatchJob& job)
{
    current_ = QFileInfo(job.input).fileName();
    if (style_ == ProgressStyle::Bar)
        drawBar();
}

void ConsoleProgress::finished(const BatchJob& job, const QString& error)
{
    ++done_;
    if (!error.isEmpty()) {
        if (style_ == ProgressStyle::Bar)
            std::fputs("\r\033[K", err_);
        std::fprintf(err_, "tessellary-cli: %s: %s\n", local(job.input).constData(), local(error).constData());
    } else if (style_ == ProgressStyle::Lines) {
        std::fprintf(out_, "%s -> %s\n", local(job.input).constData(), local(job.output).constData());
        std::fflush(out_);
    }
    if (style_ == ProgressStyle::Bar)
        drawBar();
}

void ConsoleProgress::drawBar()
{
    const int filled = total_ ? int(done_ * kBarWidth / total_) : kBarWidth;
    QString left = QStringLiteral("--:--");
    if (done_ > 0 && done_ < total_) {
        const qint64 seconds = std::llrint(double(clock_.elapsed()) / 1000.0 / double(done_) * double(total_ - done_));
        left = QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    } else if (done_ == total_) {
        left = QStringLiteral("0:00");
    }
    const QString bar = QString(filled, QLatin1Char('#')) + QString(kBarWidth - filled, QLatin1Char('-'));
    std::fprintf(err_, "\r\033[K[%s] %zu/%zu  %s left  %s", local(bar).constData(), done_, total_,
                 local(left).constData(), local(current_).constData());
    std::fflush(err_);
}

void ConsoleProgress::close()
{
    if (style_ == ProgressStyle::Bar)
        std::fputs("\n", err_);
}

} // namespace tess
