#include "cli/progress.h"

#include "imageio/file_names.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

#include <sys/ioctl.h>
#include <unistd.h>

namespace tess {
namespace {

constexpr int kBarWidth = 24;

// The file names in it as the system's bytes (file_names.h).
QByteArray local(const QString& text) { return NativeFileName(text); }

// The name with its middle left out to fit `room` characters, so that its start and its
// extension still show.
QString shortened(const QString& name, int room)
{
    static const QString kGap = QStringLiteral("...");
    if (name.size() <= room)
        return name;
    if (room <= kGap.size())
        return {};
    const int keep = room - int(kGap.size());
    return name.left(keep - keep / 2) + kGap + name.right(keep / 2);
}

QString plural(std::size_t count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

QJsonObject axisJson(const AxisSeam& original, const AxisSeam& seamless)
{
    return {{"original", original.ratio()}, {"seamless", seamless.ratio()}};
}

} // namespace

// Text: "IN -> OUT: seam top-bottom 6.90 -> 1.00, left-right 13.10 -> 0.90". JSON: one
// object a line, {"input", "output", "topBottom": {"original", "seamless"}, "leftRight": ...}.
QString SeamReportLine(const BatchJob& job, const TextureSeams& seams, SeamReport style)
{
    if (style == SeamReport::Json) {
        const QJsonObject line{{"input", job.input},
                               {"output", job.output},
                               {"topBottom", axisJson(seams.original.topBottom, seams.seamless.topBottom)},
                               {"leftRight", axisJson(seams.original.leftRight, seams.seamless.leftRight)}};
        return QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact));
    }
    return QStringLiteral("%1 -> %2: seam top-bottom %3 -> %4, left-right %5 -> %6")
        .arg(job.input, job.output)
        .arg(seams.original.topBottom.ratio(), 0, 'f', 2)
        .arg(seams.seamless.topBottom.ratio(), 0, 'f', 2)
        .arg(seams.original.leftRight.ratio(), 0, 'f', 2)
        .arg(seams.seamless.leftRight.ratio(), 0, 'f', 2);
}

namespace {

} // namespace

int TerminalColumns(std::FILE* stream)
{
    winsize size{};
    if (::ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    bool ok = false;
    const int columns = qEnvironmentVariableIntValue("COLUMNS", &ok);
    return ok && columns > 0 ? columns : 80;
}

ConsoleProgress::ConsoleProgress(ProgressStyle style, std::size_t total, std::FILE* out, std::FILE* err,
                                 std::function<int()> columns)
    : style_(style), total_(total), out_(out), err_(err),
      columns_(columns ? std::move(columns) : [err] { return TerminalColumns(err); })
{
    clock_.start();
}

void ConsoleProgress::started(const BatchJob& job)
{
    current_ = IsStandardStream(job.input) ? QStringLiteral("(standard input)") : QFileInfo(job.input).fileName();
    if (style_ == ProgressStyle::Bar)
        drawBar();
}

void ConsoleProgress::finished(const BatchJob& job, const QString& error)
{
    ++done_;
    if (!error.isEmpty()) {
        ++failed_;
        if (style_ == ProgressStyle::Bar)
            std::fputs("\r\033[K", err_);
        std::fprintf(err_, "tessellary-cli: %s: %s\n", local(job.input).constData(), local(error).constData());
    } else if (style_ == ProgressStyle::Lines && report_ == SeamReport::None && !std::ferror(out_)) {
        std::fprintf(out_, "%s -> %s\n", local(job.input).constData(), local(job.output).constData());
        std::fflush(out_);
    }
    if (style_ == ProgressStyle::Bar)
        drawBar();
}

void ConsoleProgress::measured(const BatchJob& job, const TextureSeams& seams)
{
    if (style_ == ProgressStyle::Bar)
        std::fputs("\r\033[K", err_);
    std::fprintf(out_, "%s\n", local(SeamReportLine(job, seams, report_)).constData());
    std::fflush(out_);
}

void ConsoleProgress::drawBar()
{
    if (std::ferror(err_))
        return;
    const int filled = total_ ? int(done_ * kBarWidth / total_) : kBarWidth;
    QString left = QStringLiteral("--:--");
    if (done_ > 0 && done_ < total_) {
        const qint64 seconds = std::llrint(double(clock_.elapsed()) / 1000.0 / double(done_) * double(total_ - done_));
        left = QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    } else if (done_ == total_) {
        left = QStringLiteral("0:00");
    }
    const QString bar = QString(filled, QLatin1Char('#')) + QString(kBarWidth - filled, QLatin1Char('-'));
    const QString status = QStringLiteral("[%1] %2/%3  %4 left  ").arg(bar).arg(done_).arg(total_).arg(left);
    // The last column stays free: a line that fills it wraps on many terminals.
    const int room = columns_() - 1;
    const QString line = (status + shortened(current_, room - int(status.size()))).left(std::max(room, 0));
    std::fprintf(err_, "\r\033[K%s", local(line).constData());
    std::fflush(err_);
}

void ConsoleProgress::close()
{
    if (style_ != ProgressStyle::Bar || std::ferror(err_))
        return;
    QString summary = plural(done_ - failed_, "texture written", "textures written");
    if (failed_ > 0)
        summary += QStringLiteral(", %1 failed").arg(failed_);
    std::fprintf(err_, "\r\033[K%s\n", local(summary).constData());
    std::fflush(err_);
}

} // namespace tess
