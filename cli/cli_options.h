#pragma once
// The command line of tessellary-cli, read into one value.
//
// ParseArguments takes the arguments after the program's name. It either gives the
// options of a batch, or says that help or the version was asked for, or gives the
// reason the command line cannot be used (wrong usage: the program exits with 2).
// It checks only what the command line itself says; whether a region lies on a
// picture, or an output may be written, is found out per file by the batch.
#include "engine/capture_selection.h"
#include "engine/texture_run.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tess {

enum class CliAction { Run, Help, Version, Usage };

// --report: one line per texture with its seam meter's numbers, as text or as JSON.
enum class SeamReport { None, Text, Json };

struct CliOptions {
    QStringList inputs;
    QString output;                      // -o: the one output file, or empty
    QString outDir;                      // --out-dir: a folder for one output per input, or empty
    std::optional<SelectionRect> region; // none: the whole picture
    TextureSettings settings;            // the window's start settings unless told otherwise
    QString formatCode;                  // "PNG"; empty: from the output's name
    int jobs = 0;                        // 0: one per core
    bool force = false;                  // replace existing outputs
    bool quiet = false;
    SeamReport report = SeamReport::None;
};

struct ParsedCommandLine {
    CliAction action = CliAction::Usage;
    CliOptions options; // for Run
    QString error;      // for Usage: what is wrong, one line
};

ParsedCommandLine ParseArguments(const QStringList& arguments);

// The save code for a file name's extension ("brick.JPEG" -> "JPG"), or empty.
QString FormatCodeForName(const QString& name);

QString HelpText();

} // namespace tess
