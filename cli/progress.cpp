#include "cli/progress.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace tess {
namespace {

constexpr int kBarWidth = 24;

QByteArray local(const QString& text) { return text.toLocal8Bit(); }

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
    } else if (style_ == ProgressStyle::Lines && report_ == SeamReport::None) {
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
