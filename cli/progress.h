#pragma once
// What the batch tells the user while it runs. Failures always go to standard error,
// one line each: the program's name, the input and the reason. Otherwise, by style: a
// bar on a terminal (files done, time left, the file last started, its name shortened
// to the terminal's width as it is at each redraw) on standard error, and at the end a
// summary ("12 textures written, 1 failed"); one line per written texture on standard
// output when that is not a terminal (scripts and logs); nothing when quiet.
//
// A stream that can no longer be written (a pipe whose reader has gone) is given up
// quietly: the batch goes on and ends by its textures, not by its reports. With a seam
// report, each written texture's line on standard output is its report instead,
// whatever the style.
#include "cli/batch.h"

#include <QElapsedTimer>

#include <cstdio>
#include <functional>

namespace tess {

enum class ProgressStyle { Bar, Lines, Quiet };

// The report line of one texture (see --report in the help).
QString SeamReportLine(const BatchJob& job, const TextureSeams& seams, SeamReport style);

class ConsoleProgress : public BatchProgress {
public:
    // `columns` tells the terminal's width at each redraw; by default it asks `err`'s terminal.
    ConsoleProgress(ProgressStyle style, std::size_t total, std::FILE* out = stdout, std::FILE* err = stderr,
                    std::function<int()> columns = {});
    void started(const BatchJob& job) override;
    void finished(const BatchJob& job, const QString& error) override;
    void measured(const BatchJob& job, const TextureSeams& seams) override;
    void reportSeams(SeamReport report) { report_ = report; }
    // Ends the bar's line with the summary once the batch is over.
    void close();

private:
    void drawBar();

    ProgressStyle style_;
    SeamReport report_ = SeamReport::None;
    std::size_t total_;
    std::size_t done_ = 0;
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
