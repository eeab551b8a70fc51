#pragma once
// What the batch tells the user while it runs. Failures always go to standard error,
// one line each: the program's name, the input and the reason. Otherwise, by style: a
// bar on a terminal (files done, the file last started, time left) redrawn in place on
// standard error; one line per written texture on standard output when that is not a
// terminal (scripts and logs); nothing when quiet. With a seam report, each written
// texture's line on standard output is its report instead, whatever the style.
#include "cli/batch.h"

#include <QElapsedTimer>

#include <cstdio>

namespace tess {

enum class ProgressStyle { Bar, Lines, Quiet };

// The report line of one texture (see --report in the help).
QString SeamReportLine(const BatchJob& job, const TextureSeams& seams, SeamReport style);

class ConsoleProgress : public BatchProgress {
public:
    ConsoleProgress(ProgressStyle style, std::size_t total, std::FILE* out = stdout, std::FILE* err = stderr);
    void started(const BatchJob& job) override;
    void finished(const BatchJob& job, const QString& error) override;
    void measured(const BatchJob& job, const TextureSeams& seams) override;
    void reportSeams(SeamReport report) { report_ = report; }
    // Ends the bar's line once the batch is over.
    void close();

private:
    void drawBar();

    ProgressStyle style_;
    SeamReport report_ = SeamReport::None;
    std::size_t total_;
    std::size_t done_ = 0;
    QString current_;
    QElapsedTimer clock_;
    std::FILE* out_;
    std::FILE* err_;
};

} // namespace tess
