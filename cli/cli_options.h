#pragma once
// The command line of tessellary-cli, read into one value.
//
// ParseArguments takes the arguments after the program's name, before any library has
// seen them. It either gives the options of a batch, or says that help or the version
// was asked for, or gives the reason the command line cannot be used (wrong usage: the
// program exits with 2). It checks only what the command line itself says; whether a
// region lies on a picture, or an output may be written, is found out per file by the
// batch. The options are one table (kOptionRows in the .cpp): a row names an option,
// its value, its line of help and how it sets CliOptions; the help text is made from it.
//
// "-" as an input is standard input, as -o the texture goes to standard output.
#include "engine/capture_selection.h"
#include "engine/texture_run.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tess {

enum class CliAction { Run, Help, Version, Usage };

// How --resize gives the output size: exactly (512x384), as a share of the region
// (50%), or one side with the other in the region's proportion (512x, x384).
enum class ResizeKind { None, Exact, Percent, Width, Height };

struct ResizeRequest {
    ResizeKind kind = ResizeKind::None;
    std::int32_t width = 0, height = 0; // Exact: both; Width, Height: that side
    std::int32_t percent = 0;           // Percent
    bool operator==(const ResizeRequest&) const = default;
};
// --report: one line per texture with its seam meter's numbers, as text or as JSON.
enum class SeamReport { None, Text, Json };

struct CliOptions {
    QStringList inputs;
    QString output;                      // -o: the one output file, "-" for standard output, or empty
    QString outDir;                      // --out-dir: a folder for one output per input, or empty
    std::optional<SelectionRect> region; // none: the whole picture
    TextureSettings settings;            // the window's start settings unless told otherwise
    ResizeRequest resize;                // settings' output size once the region is known
    QString formatCode;                  // "PNG"; empty: from the output's name
    int quality = 0;                     // 1..100 for formats with a quality; 0: the format's own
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

// Whether a name on the command line means standard input or output.
bool IsStandardStream(const QString& name);

// The save code for a file name's extension ("brick.JPEG" -> "JPG"), or empty.
QString FormatCodeForName(const QString& name);

// The output size `resize` gives a region of this size, rounded half to even; for
// ResizeKind::None the region's own size.
std::pair<std::int64_t, std::int64_t> ResizedSize(const ResizeRequest& resize, std::int64_t regionWidth,
                                                  std::int64_t regionHeight);

QString HelpText();

} // namespace tess
