#pragma once
// What the batch tells the user while it runs. Failures go to standard error, one line
// each: the program's name, the input and the reason. Otherwise, by style: a bar on a
// terminal (files done, time left, the file last started, its name shortened to the
// terminal's width as it is at each redraw) on standard error, and at the end a summary
// ("12 textures written, 2 skipped, 1 failed"); one line per written or skipped texture
// on standard output when that is not a terminal (scripts and logs); nothing when quiet.
//
// With a report (--report), every input gets its line on the report's stream instead
// of the plain line, whatever the style: a written texture its seam reading, a skipped
// one that it was skipped, a failed one its reason (see ReportLine). When the report
// goes to standard error (the texture is on standard output), it carries the failures:
// their plain lines are left out, so that a JSON report stays JSON Lines.
//
// A stream that can no longer be written (a pipe whose reader has gone) is given up
// quietly: the batch goes on and ends by its textures, not by its reports.
#include "cli/batch.h"

#include <QElapsedTimer>

#include <cstdio>
#include <functional>

namespace tess {

enum class ProgressStyle { Bar, Lines, Quiet };

// The report line of one input, without its end of line, as the bytes written.
// Text: "IN -> OUT: seam top-bottom 6.90 -> 1.00, left-right 13.10 -> 0.90", or
// "IN -> OUT: skipped, it exists", or "IN -> OUT: failed: REASON", names as the
// system's bytes. JSON: one object, {"input", "output", "method", "format", "width",
// "height"} (the size null where it is not known) and then "topBottom" and "leftRight",
// each {"original", "seamless"}; or "skipped": true; or "error": the reason. The
// text is UTF-8 with JSON's escapes for quotes, backslashes and control characters; a
// name's byte that is not UTF-8 (held as U+DC80..U+DCFF, file_names.h) is written
// \udcXX, XX the byte, as Python's "surrogateescape" keeps it, so that os.fsencode()
// of the string read back gives the name's bytes.
QByteArray ReportLine(const BatchJob& job, const JobOutcome& outcome, TextureMethod method, SeamReport style);

class ConsoleProgress : public BatchProgress {
public:
    // `columns` tells the terminal's width at each redraw; by default it asks `err`'s terminal.
    ConsoleProgress(ProgressStyle style, std::size_t total, std::FILE* out = stdout, std::FILE* err = stderr,
                    std::function<int()> columns = {});
    void started(const BatchJob& job) override;
    void finished(const BatchJob& job, const JobOutcome& outcome) override;
    // A report line for each input on `stream` (out or err), for textures of `method`.
    void reportTo(SeamReport report, std::FILE* stream, TextureMethod method);
    // Ends the bar's line with the summary once the batch is over.
    void close();

private:
    void drawBar();
    void clearBar();

    ProgressStyle style_;
    SeamReport report_ = SeamReport::None;
    std::FILE* reportStream_ = nullptr;
    TextureMethod method_ = TextureMethod::Mirror;
    std::size_t total_;
    std::size_t done_ = 0;
    std::size_t skipped_ = 0;
    std::size_t failed_ = 0;
    QString current_;
    QElapsedTimer clock_;
    std::FILE* out_;
    std::FILE* err_;
    std::function<int()> columns_;
};

// The terminal's width where `stream` is one (COLUMNS, else 80, where it cannot be asked).
int TerminalColumns(std::FILE* stream);

} // namespace tess
