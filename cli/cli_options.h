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
//
// --files-from names a list of more inputs, read with `readList` (ReadList: the file,
// or standard input for "-"): one name a line, or with -0 each ending in NUL, each
// name's bytes as they are (file_names.h), empty ones skipped; they follow the inputs
// on the command line. A list that cannot be read is wrong usage, with the system's
// reason. ListedNames splits a list's bytes so.
//
// A material is given as its maps: --material makes the INPUTs maps, grouped into
// materials by their names' stems with each role read from the name's end
// (imageio/material_names.h; the batch groups them), or --map ROLE=FILE, again for each
// map, names the maps of one material with their roles. A material writes one output
// per map, named for the material and the map's role.
#include "engine/capture_selection.h"
#include "engine/texture_run.h"
#include "engine/map_roles.h"
#include "imageio/picture_formats.h"
#include "imageio/result.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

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

// A map named with --map: its file, the ending its output's name takes ("_normal") and its role.
struct MapOption {
    QString file;
    QString ending;
    MapRole role = MapRole::Colour;
};

struct CliOptions {
    QStringList inputs;                  // those of the command line, then those --files-from lists
    QString output;                      // -o: the one output file, "-" for standard output, or empty
    QString outDir;                      // --out-dir: a folder for one output per input, or empty
    std::optional<SelectionRect> region; // none: the whole picture
    TextureSettings settings;            // the window's start settings unless told otherwise
    ResizeRequest resize;                // settings' output size once the region is known
    QString formatCode;                  // "PNG"; empty: from the output's name
    int quality = 0;                     // 1..100 for formats with a quality; 0: the format's own
    std::optional<Compression> compression; // --compress; none: the format's default
    int jobs = 0;                        // pictures at once; 0: as many as the threads and inputs allow
    int threads = 0;                     // the most threads of the run; 0: every usable core
    bool force = false;                  // replace existing outputs
    bool skipExisting = false;           // leave existing outputs alone, counted as done
    QString filesFrom;                   // --files-from: the list's file, "-" for standard input, or empty
    bool nulSeparated = false;           // -0: the list's names end in NUL
    bool quiet = false;
    SeamReport report = SeamReport::None;
    bool material = false;               // --material: the inputs are maps of materials
    std::vector<MapOption> maps;         // --map, in their order: the maps of one material
    bool fitPeriod = false;              // snap the region's size to whole periods of its pattern
};

struct ParsedCommandLine {
    CliAction action = CliAction::Usage;
    CliOptions options; // for Run
    QString error;      // for Usage: what is wrong, one line
};

using ListReader = std::function<Result<QByteArray>(const QString& source)>;

Result<QByteArray> ReadList(const QString& source);
QStringList ListedNames(const QByteArray& list, bool nulSeparated);

ParsedCommandLine ParseArguments(const QStringList& arguments, const ListReader& readList = ReadList);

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
