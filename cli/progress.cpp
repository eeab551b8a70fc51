#include "cli/progress.h"

#include "imageio/file_names.h"

#include <QFileInfo>
#include <QLocale>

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

// A JSON string of `text` (see ReportLine): UTF-8, with the escapes JSON has for quotes,
// backslashes and control characters, and \udcXX for a lone surrogate, which is how a
// name keeps a byte that is not UTF-8.
QByteArray jsonString(QStringView text)
{
    QByteArray out = "\"";
    qsizetype plain = 0; // start of the run of characters written as UTF-8
    const auto escape = [&](qsizetype at, const QByteArray& with) {
        out += text.sliced(plain, at - plain).toUtf8();
        out += with;
        plain = at + 1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i; // a pair: one character beyond the first plane
            continue;
        }
        if (c == u'"' || c == u'\\')
            escape(i, QByteArray("\\") + char(c));
        else if (c == u'\n')
            escape(i, "\\n");
        else if (c == u'\t')
            escape(i, "\\t");
        else if (c < 0x20 || QChar::isSurrogate(c))
            escape(i, QByteArray("\\u") + QByteArray::number(c, 16).rightJustified(4, '0'));
    }
    return out + text.sliced(plain).toUtf8() + '"';
}

// The shortest decimal that reads back as the same double; JSON has no infinity.
QByteArray jsonNumber(double value)
{
    return std::isfinite(value) ? QString::number(value, 'g', QLocale::FloatingPointShortest).toLatin1()
                                : QByteArray("null");
}

// The reading of the region and of the texture, then the wrap step's ratio and the
// mirror figure each of both, under the names the reading has.
QByteArray axisJson(const AxisSeam& original, const AxisSeam& seamless)
{
    const auto pair = [&](double (*of)(const AxisSeam&)) {
        return "{\"original\":" + jsonNumber(of(original)) + ",\"seamless\":" + jsonNumber(of(seamless)) + '}';
    };
    QByteArray both = pair([](const AxisSeam& a) { return a.reading(); });
    both.chop(1);
    return both + ",\"step\":" + pair([](const AxisSeam& a) { return a.ratio(); }) +
           ",\"mirror\":" + pair([](const AxisSeam& a) { return a.mirror; }) + '}';
}

// A period in pixels, or null where none was found.
QByteArray periodJson(const AxisPeriod& period)
{
    return period.found() ? jsonNumber(period.period) : QByteArray("null");
}

QString periodText(const AxisPeriod& period)
{
    return period.found() ? QString::number(period.period, 'f', 1) : QStringLiteral("none");
}

// The name users give the format ("png"), or empty for a job without one.
QString formatName(const BatchJob& job)
{
    return job.format ? QString::fromLatin1(job.format->names).section(QLatin1Char(' '), 0, 0) : QString();
}

} // namespace

QByteArray ReportLine(const BatchJob& job, const JobOutcome& outcome, TextureMethod method, SeamReport style)
{
    if (style == SeamReport::Json) {
        const auto side = [&](std::int64_t (*of)(const std::pair<std::int64_t, std::int64_t>&)) {
            return outcome.size ? QByteArray::number(of(*outcome.size)) : QByteArray("null");
        };
        QByteArray line = "{\"input\":" + jsonString(job.input) + ",\"output\":" + jsonString(job.output) +
                          ",\"method\":" + jsonString(QString::fromLatin1(MethodOf(method).name)) +
                          ",\"format\":" + jsonString(formatName(job)) +
                          ",\"width\":" + side([](const auto& s) { return s.first; }) +
                          ",\"height\":" + side([](const auto& s) { return s.second; });
        if (outcome.failed())
            line += ",\"error\":" + jsonString(outcome.error);
        else if (outcome.skipped)
            line += ",\"skipped\":true";
        else if (outcome.seams)
            line += ",\"topBottom\":" + axisJson(outcome.seams->original.topBottom, outcome.seams->seamless.topBottom) +
                    ",\"leftRight\":" + axisJson(outcome.seams->original.leftRight, outcome.seams->seamless.leftRight) +
                    ",\"repetition\":" + jsonNumber(Repetition(outcome.seams->original, outcome.seams->seamless));
        if (outcome.period && !outcome.failed() && !outcome.skipped)
            line += ",\"period\":{\"across\":" + periodJson(outcome.period->across) +
                    ",\"down\":" + periodJson(outcome.period->down) + '}';
        return line + '}';
    }
    const QString head = QStringLiteral("%1 -> %2").arg(job.input, job.output);
    if (outcome.failed())
        return local(head + QStringLiteral(": failed: ") + outcome.error);
    if (outcome.skipped)
        return local(head + QStringLiteral(": skipped, it exists"));
    const QString period =
        outcome.period
            ? QStringLiteral("; period %1 x %2").arg(periodText(outcome.period->across), periodText(outcome.period->down))
            : QString();
    if (!outcome.seams)
        return local(head + (period.isEmpty() ? QString() : QStringLiteral(":") + period.mid(1)));
    const TextureSeams& seams = *outcome.seams;
    return local(head + QStringLiteral(": seam top-bottom %1 -> %2, left-right %3 -> %4; mirror %5, %6; repetition %7")
                            .arg(seams.original.topBottom.reading(), 0, 'f', 2)
                            .arg(seams.seamless.topBottom.reading(), 0, 'f', 2)
                            .arg(seams.original.leftRight.reading(), 0, 'f', 2)
                            .arg(seams.seamless.leftRight.reading(), 0, 'f', 2)
                            .arg(seams.seamless.topBottom.mirror, 0, 'f', 2)
                            .arg(seams.seamless.leftRight.mirror, 0, 'f', 2)
                            .arg(Repetition(seams.original, seams.seamless), 0, 'f', 2) +
                 period);
}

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

void ConsoleProgress::reportTo(SeamReport report, std::FILE* stream, TextureMethod method)
{
    report_ = report;
    reportStream_ = stream;
    method_ = method;
}

void ConsoleProgress::finished(const BatchJob& job, const JobOutcome& outcome)
{
    ++done_;
    failed_ += outcome.failed() ? 1 : 0;
    skipped_ += outcome.skipped ? 1 : 0;
    const bool reporting = report_ != SeamReport::None && reportStream_;
    if (reporting) {
        clearBar();
        std::fprintf(reportStream_, "%s\n", ReportLine(job, outcome, method_, report_).constData());
        std::fflush(reportStream_);
    }
    if (outcome.failed() && !(reporting && reportStream_ == err_)) {
        clearBar();
        std::fprintf(err_, "tessellary-cli: %s: %s\n", local(job.input).constData(), local(outcome.error).constData());
    } else if (!outcome.failed() && !reporting && style_ == ProgressStyle::Lines && !std::ferror(out_)) {
        std::fprintf(out_, "%s\n", ReportLine(job, outcome, method_, SeamReport::Text).constData());
        std::fflush(out_);
    }
    if (style_ == ProgressStyle::Bar)
        drawBar();
}

void ConsoleProgress::clearBar()
{
    if (style_ == ProgressStyle::Bar)
        std::fputs("\r\033[K", err_);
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
    QString summary = plural(done_ - failed_ - skipped_, "texture written", "textures written");
    if (skipped_ > 0)
        summary += QStringLiteral(", %1 skipped").arg(skipped_);
    if (failed_ > 0)
        summary += QStringLiteral(", %1 failed").arg(failed_);
    std::fprintf(err_, "\r\033[K%s\n", local(summary).constData());
    std::fflush(err_);
}

} // namespace tess
