/*
 * Turns the words of the command line into a CliOptions, or into the text of the first thing wrong
 * with them, and builds the help from the same table. Each row of optionRows() holds an option's
 * names, its help and the function that checks its value and stores it. ParseArguments first
 * refuses long names written with one dash, then lets QCommandLineParser split the words, runs the
 * rows' functions in table order, adds the names listed by --files-from, and last has
 * combinedRefusal judge the options together. That order matters, because the later checks count
 * on values already read and tidied by the earlier ones.
 */
#include "cli/cli_options.h"

#include "engine/texture_rules.h"
#include "imageio/file_names.h"
#include "imageio/material_names.h"
#include "imageio/picture_formats.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace tess {
namespace {

// The upper bound where an option has no limit of its own; wholeNumber works in int, so nothing
// larger could be returned anyway.
constexpr int kMaxInt = std::numeric_limits<int>::max();

// A whole number within [low, high], written in decimal digits only.
std::optional<int> wholeNumber(const QString& text, int low, int high)
{
    // toInt alone would take a sign or surrounding spaces, so "-1", "+5" and " 5" are turned away
    // here first.
    for (const QChar c : text)
        if (!c.isDigit())
            return std::nullopt;
    // An empty text passes the loop above and is refused by toInt, as is a number too large for an
    // int, such as 99999999999. The range test therefore sees only values that were really read.
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<TextureMethod> methodNamed(const QString& text)
{
    for (const MethodRow& row : TextureMethods())
        if (text.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return row.id;
    return std::nullopt;
}

QString methodNameList()
{
    QStringList names;
    for (const MethodRow& row : TextureMethods())
        names << QLatin1String(row.name);
    return JoinedWithOr(names);
}

// Each method's name and its description (the window's tooltip, begun in lower case after
// the colon), the lines at most kHelpWidth wide and the follow-on lines indented.
QString methodHelp()
{
    // A line may take 54 characters, and the ";" that joins two entries can make it 55. That is
    // the width HelpText wraps to (80 - 25), so Wrapped has no reason to break these lines a
    // second time. Change the three numbers together.
    constexpr int kHelpWidth = 54;
    QStringList entries;
    for (const MethodRow& row : TextureMethods()) {
        QString entry, line = QLatin1String(row.name) + QLatin1Char(':');
        QString tip = QString::fromLatin1(row.tip);
        // Writing through tip[0] needs a tip of at least one character, so every method's row must
        // have one.
        tip[0] = tip[0].toLower();
        for (const QString& word : tip.split(QLatin1Char(' '))) {
            // The 1 is the space put before the word: a line of 48 takes a word of 5 (54 in all),
            // while a word of 6 would make 55 and starts the next line.
            if (line.size() + 1 + word.size() > kHelpWidth) {
                entry += line + QLatin1Char('\n');
                line = QStringLiteral(" ");
            }
            line += QLatin1Char(' ') + word;
        }
        entries << entry + line;
    }
    // Both texts go into one arg call, which fills the two places in a single pass, so a "%"
    // followed by a digit in a tip is not taken for a place to fill.
    return QStringLiteral("how the edges are made to meet (default: %1):\n%2")
        .arg(QLatin1String(TextureMethods()[0].name), entries.join(QStringLiteral(";\n")));
}

// "text" is accepted as well as "json", so --report=text means the same as --report alone.
constexpr std::array<std::pair<const char*, SeamReport>, 2> kReportNames{
    {{"text", SeamReport::Text}, {"json", SeamReport::Json}}};

// Compares without regard to case and returns the first match, or nothing. The value type is a
// parameter so that the report styles and the edges of both axes share one lookup.
template <typename Value, std::size_t N>
std::optional<Value> named(const QString& text, const std::array<std::pair<const char*, Value>, N>& names)
{
    for (const auto& [name, value] : names)
        if (text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

// Each axis has its own enum, so a table of this type cannot mix them, and --vertical has no way
// to accept "left".
template <typename Edge, std::size_t N>
using EdgeNames = std::array<std::pair<const char*, Edge>, N>;

// "bottom" or "bottom:40": an edge of the axis and, optionally, a strength in percent.
template <typename Edge, std::size_t N>
bool readEdge(const QString& text, const EdgeNames<Edge, N>& names, Edge& edge, std::int32_t& strength)
{
    // split returns at least one part even for an empty text, so parts[0] exists. "bottom:40:1"
    // makes three parts and is refused.
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() > 2)
        return false;
    const std::optional<Edge> chosen = named(parts[0], names);
    if (!chosen)
        return false;
    // The edge is stored before the strength is checked, so after "bottom:400" the edge has
    // changed although the result is false. The caller must then drop the options, as
    // ParseArguments does by returning usage(error).
    edge = *chosen;
    // Without a colon the strength keeps the value it came with, which is the settings' default.
    // "bottom:" has an empty second part, which wholeNumber refuses.
    if (parts.size() == 2) {
        const std::optional<int> percent = wholeNumber(parts[1], kStrengthRule.smallest, kStrengthRule.largest);
        if (!percent)
            return false;
        strength = *percent;
    }
    return true;
}

constexpr EdgeNames<VerticalEdge, 2> kVerticalEdges{{{"top", VerticalEdge::Top}, {"bottom", VerticalEdge::Bottom}}};
constexpr EdgeNames<HorizontalEdge, 2> kHorizontalEdges{
    {{"left", HorizontalEdge::Left}, {"right", HorizontalEdge::Right}}};

// "top or bottom"
template <typename Edge>
QString eitherEdge(const EdgeNames<Edge, 2>& names)
{
    return QStringLiteral("%1 or %2").arg(QLatin1String(names[0].first), QLatin1String(names[1].first));
}

// "top or bottom, strength N in percent, 1 to 100\n(default: bottom:25)"
template <typename Edge>
QString edgeHelp(const EdgeNames<Edge, 2>& names, Edge start)
{
    // With just two edges in the table, a start that is not the first must be the second; a third
    // edge would need a real search here.
    const char* startName = names[0].second == start ? names[0].first : names[1].first;
    // Each arg call fills the lowest-numbered places still open, so the calls must stay in the
    // order of the numbers: three texts for %1 to %3, then one value each for %4 to %7.
    return QStringLiteral("%1, %2 in %3, %4 to %5\n(default: %6:%7)")
        .arg(eitherEdge(names), QLatin1String(kStrengthRule.help), QLatin1String(kStrengthRule.unit))
        .arg(kStrengthRule.smallest)
        .arg(kStrengthRule.largest)
        .arg(QLatin1String(startName))
        .arg(kStrengthRule.start);
}

QString edgeError(const char* option, const QString& edges, const QString& value)
{
    // The user's value goes in last: a "%1" typed in it would otherwise be filled by a following
    // arg call. Other messages append the value with + or pass it in a single arg call, to the
    // same effect.
    return QStringLiteral("--%1 wants %2, optionally :STRENGTH from %3 to %4: %5")
        .arg(QLatin1String(option), edges)
        .arg(kStrengthRule.smallest)
        .arg(kStrengthRule.largest)
        .arg(value);
}

// Checks the form only, since no picture is known yet. "0,0,64,32" is left 0, top 0, width 64,
// height 32; "0, 0,64,32" fails on its space, and a width or height of 0 is refused.
std::optional<SelectionRect> readRegion(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    const std::optional<int> left = wholeNumber(parts[0], 0, kMaxInt), top = wholeNumber(parts[1], 0, kMaxInt),
                             width = wholeNumber(parts[2], 1, kMaxInt), height = wholeNumber(parts[3], 1, kMaxInt);
    if (!left || !top || !width || !height)
        return std::nullopt;
    // The numbers go on as doubles, so adding a left and a width that are both near the largest
    // int does not overflow.
    return SelectionRect{double(*left), double(*top), double(*width), double(*height)};
}

// "512x384", "512x", "x384" or "50%".
std::optional<ResizeRequest> readResize(const QString& text)
{
    // 10000 percent is a hundred times the side; 0 percent is refused by the lower bound of 1.
    constexpr int kLargestPercent = 10000;
    if (text.endsWith(QLatin1Char('%'))) {
        const std::optional<int> percent = wholeNumber(text.chopped(1), 1, kLargestPercent);
        return percent ? std::optional(ResizeRequest{ResizeKind::Percent, 0, 0, *percent}) : std::nullopt;
    }
    // KeepEmptyParts is what tells "512x" (second part empty) from "x384" (first part empty). "x"
    // alone has two empty parts and "512" has only one part, so both are refused. A capital X
    // works too.
    const QStringList parts = text.split(QLatin1Char('x'), Qt::KeepEmptyParts, Qt::CaseInsensitive);
    if (parts.size() != 2 || (parts[0].isEmpty() && parts[1].isEmpty()))
        return std::nullopt;
    // Only sides that were typed are held to the rule's range. A side that follows from the
    // proportions is unknown until ResizedSize is given the region's size.
    const auto side = [](const QString& part) {
        return wholeNumber(part, kOutputSideRule.smallest, kOutputSideRule.largest);
    };
    if (parts[1].isEmpty()) {
        const std::optional<int> w = side(parts[0]);
        return w ? std::optional(ResizeRequest{ResizeKind::Width, *w, 0, 0}) : std::nullopt;
    }
    if (parts[0].isEmpty()) {
        const std::optional<int> h = side(parts[1]);
        return h ? std::optional(ResizeRequest{ResizeKind::Height, 0, *h, 0}) : std::nullopt;
    }
    const std::optional<int> w = side(parts[0]), h = side(parts[1]);
    return w && h ? std::optional(ResizeRequest{ResizeKind::Exact, *w, *h, 0}) : std::nullopt;
}

using Apply = QString (*)(const QString& value, CliOptions& options);

// One option: its names (one letter for the short form), the name of its value (null for
// a flag), its help ("{formats}" stands for the format table's names), what it sets
// (empty text, or why the value is wrong), the action it asks for instead of a run, and
// whether it may be given again, each value applied in turn.
struct OptionRow {
    QStringList names;
    // A name that starts with '[' marks a value that may be left out. ParseArguments,
    // singleDashRefusal and HelpText all test that first character, so it is more than decoration
    // in the help.
    const char* value;
    QString help;
    // Null for the rows that ask for an action instead of a run. A function must not rely on what
    // other options have set, because rows run in table order, not in the order typed; such rules
    // belong in combinedRefusal.
    Apply apply;
    CliAction action = CliAction::Run;
    // When false, the last value given wins: "--seed 1 --seed 2" applies 2 only.
    bool repeated = false;
};

// "normal=stone_n.png": the role's word, then the file.
QString readMap(const QString& text, CliOptions& o)
{
    // Only the first '=' separates, so a file name may contain more of them: "normal=a=b.png"
    // names the file "a=b.png". A missing '=' gives -1 and a leading one gives 0; neither reaches
    // the lookup.
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    const RoleWord* word = equals > 0 ? RoleWordNamed(text.left(equals)) : nullptr;
    if (!word || equals + 1 >= text.size())
        return QStringLiteral("--map wants ROLE=FILE, ROLE one of %1: %2").arg(RoleWordList(), text);
    // The ending is an underscore and the word from the role table, not the text the user typed.
    o.maps.push_back({text.mid(equals + 1), QLatin1Char('_') + QLatin1String(word->word), word->role});
    return {};
}

// Built once, on the first call, and unchanged after that. The pointers rowNamed returns therefore
// stay valid, and ParseArguments can match its options to the rows by index. The order of the rows
// is also the order of the help.
const std::vector<OptionRow>& optionRows()
{
    static const std::vector<OptionRow> rows{
        {{"o", "output"}, "FILE", "write the texture of the one INPUT to FILE\n(-: to standard output)",
         [](const QString& v, CliOptions& o) {
             // An empty name is refused here because combinedRefusal takes an empty output to mean
             // that -o was not given. The same holds for --out-dir, and for --files-from, where an
             // empty name would mean that no list is read.
             o.output = v;
             return v.isEmpty() ? QStringLiteral("The output name is empty.") : QString();
         }},
        {{"out-dir"}, "DIR", "write one texture per INPUT into DIR, named after it",
         [](const QString& v, CliOptions& o) {
             o.outDir = v;
             return v.isEmpty() ? QStringLiteral("The output folder's name is empty.") : QString();
         }},
        {{"files-from"}, "FILE", "read more INPUT names from FILE, one a line\n(-: from standard input)",
         [](const QString& v, CliOptions& o) {
             o.filesFrom = v;
             return v.isEmpty() ? QStringLiteral("The name of the list (--files-from) is empty.") : QString();
         }},
        {{"0", "null"}, nullptr, "--files-from's names each end in NUL, not a new line",
         [](const QString&, CliOptions& o) {
             o.nulSeparated = true;
             return QString();
         }},
        {{"region"}, "X,Y,W,H", "the region in pixels (default: the whole picture)",
         [](const QString& v, CliOptions& o) {
             o.region = readRegion(v);
             return o.region ? QString() : QStringLiteral("--region wants X,Y,W,H in whole pixels, W and H at least 1: ") + v;
         }},
        {{"vertical"}, "EDGE[:N]", edgeHelp(kVerticalEdges, TextureSettings{}.verticalEdge),
         [](const QString& v, CliOptions& o) {
             return readEdge(v, kVerticalEdges, o.settings.verticalEdge, o.settings.verticalStrength)
                        ? QString()
                        : edgeError("vertical", eitherEdge(kVerticalEdges), v);
         }},
        {{"horizontal"}, "EDGE[:N]", edgeHelp(kHorizontalEdges, TextureSettings{}.horizontalEdge),
         [](const QString& v, CliOptions& o) {
             return readEdge(v, kHorizontalEdges, o.settings.horizontalEdge, o.settings.horizontalStrength)
                        ? QString()
                        : edgeError("horizontal", eitherEdge(kHorizontalEdges), v);
         }},
        {{"resize"}, "SIZE", "resample the region first: WxH exactly, Wx or xH\n"
                             "keeping its proportions, or N% of its size",
         [](const QString& v, CliOptions& o) {
             const std::optional<ResizeRequest> resize = readResize(v);
             if (!resize)
                 return QStringLiteral("--resize wants WIDTHxHEIGHT, WIDTHx, xHEIGHT or PERCENT%, %1 at least %2: ")
                            .arg(QLatin1String(kOutputSideRule.help))
                            .arg(kOutputSideRule.smallest) +
                        v;
             o.resize = *resize;
             o.settings.resize = true;
             // The settings get a size only when both sides were typed. For "512x", "x384" and
             // "50%" both stay 0, because the other side depends on the region; o.resize keeps the
             // request for ResizedSize to work out.
             o.settings.outputWidth = resize->kind == ResizeKind::Exact ? resize->width : 0;
             o.settings.outputHeight = resize->kind == ResizeKind::Exact ? resize->height : 0;
             return QString();
         }},
        {{"method"}, "METHOD", methodHelp(),
         [](const QString& v, CliOptions& o) {
             const std::optional<TextureMethod> chosen = methodNamed(v);
             // The fallback only keeps the field defined: when the name is unknown, the text
             // returned below ends the parse and the options are dropped. The numeric options do
             // the same with value_or.
             o.settings.method = chosen.value_or(TextureMethods()[0].id);
             return chosen ? QString() : QStringLiteral("--method wants %1: ").arg(methodNameList()) + v;
         }},
        {{"seed"}, "N", QStringLiteral("the patch method's random choices, %1 to %2:\n"
                                       "the same seed makes the same texture (default: %3)")
                            .arg(kSeedRule.smallest)
                            .arg(kSeedRule.largest)
                            .arg(kSeedRule.start),
         [](const QString& v, CliOptions& o) {
             const std::optional<int> seed = wholeNumber(v, kSeedRule.smallest, kSeedRule.largest);
             o.settings.seed = seed.value_or(kSeedRule.start);
             return seed ? QString()
                         : QStringLiteral("--seed wants a whole number from %1 to %2: ")
                                   .arg(kSeedRule.smallest)
                                   .arg(kSeedRule.largest) +
                               v;
         }},
        {{"equalize"}, "[=R]",
         QStringLiteral("even out the light before the method: divide each\n"
                        "colour by its low-pass, a Gaussian of %1\nin %2, %3 to %4 (default: %5)")
             .arg(QLatin1String(kLightRadiusRule.help), QLatin1String(kLightRadiusRule.unit))
             .arg(kLightRadiusRule.smallest)
             .arg(kLightRadiusRule.largest)
             .arg(kLightRadiusRule.start),
         [](const QString& v, CliOptions& o) {
             // A bare --equalize arrives as an empty value, because ParseArguments appends "=" to
             // it, and so takes the default radius. Given text must be a number in range.
             const std::optional<int> radius =
                 v.isEmpty() ? kLightRadiusRule.start
                             : wholeNumber(v, kLightRadiusRule.smallest, kLightRadiusRule.largest);
             o.settings.evenLight = true;
             o.settings.lightRadius = radius.value_or(kLightRadiusRule.start);
             return radius ? QString()
                           : QStringLiteral("--equalize wants a radius from %1 to %2 (percent of the shorter side): ")
                                     .arg(kLightRadiusRule.smallest)
                                     .arg(kLightRadiusRule.largest) +
                                 v;
         }},
        {{"fit-period"}, nullptr,
         "snap the region's width and height to whole periods\n"
         "of its pattern (bricks, tiles, fabric), so courses\n"
         "and grid lines go on across the seam; its left and\n"
         "top stay; an axis without a pattern keeps its size",
         [](const QString&, CliOptions& o) {
             o.fitPeriod = true;
             return QString();
         }},
        {{"report"}, "[=json]",
         "one line per input: a texture's seams, per axis the\n"
         "mean step across the wrap over the mean step inside,\n"
         "before -> after (1.0: as invisible as any row or\n"
         "column), or why it failed, or that it was skipped;\n"
         "json: JSON Lines; on standard error with -o -",
         [](const QString& v, CliOptions& o) {
             // An empty value is the bare --report, which means the text style; any other value
             // must be in kReportNames.
             const std::optional<SeamReport> style = v.isEmpty() ? SeamReport::Text : named(v, kReportNames);
             o.report = style.value_or(SeamReport::None);
             return style ? QString() : QStringLiteral("--report wants nothing or =json: ") + v;
         }},
        {{"format"}, "NAME", "{formats}\n(default: from the output's name; png with --out-dir)",
         [](const QString& v, CliOptions& o) {
             const SaveFormat* format = SaveFormatNamed(v);
             // Keeps the code as the format table spells it rather than as it was typed, so that
             // combinedRefusal can look it up again.
             o.formatCode = format ? QString::fromLatin1(format->code) : QString();
             return format ? QString() : QStringLiteral("Unknown format: %1 (%2)").arg(v, SaveFormatNameList());
         }},
        {{"quality"}, "N", QStringLiteral("the quality of a JPEG texture, 1 to 100\n(default: the window's, %1)")
                                 .arg(FindSaveFormat(u"JPG")->quality),
         [](const QString& v, CliOptions& o) {
             const std::optional<int> quality = wholeNumber(v, 1, 100);
             // 0 stands for "not given", which is why the smallest quality accepted is 1;
             // combinedRefusal looks at the quality only when it is above 0.
             o.quality = quality.value_or(0);
             return quality ? QString() : QStringLiteral("--quality wants a number from 1 to 100: ") + v;
         }},
        {{"compress"}, "NAME", "how a tif texture's samples are stored:\n{compressions} (default: deflate)",
         [](const QString& v, CliOptions& o) {
             // Whether the chosen format offers this compression is left to combinedRefusal, since
             // the format may come from the output's name.
             o.compression = CompressionNamed(v);
             return o.compression ? QString()
                                  : QStringLiteral("--compress wants %1: %2").arg(CompressionNameList(), v);
         }},
        {{"j", "jobs"}, "N", "pictures made at once, at most the threads\n(default: as many as threads and inputs allow)",
         [](const QString& v, CliOptions& o) {
             const std::optional<int> count = wholeNumber(v, 1, 1024);
             o.jobs = count.value_or(0);
             return count ? QString() : QStringLiteral("-j wants a number of jobs from 1 to 1024: ") + v;
         }},
        {{"threads"}, "N", "the most threads the run uses, 1 to 1024, shared\nby the pictures made at once (default: every core\nthis process may run on)",
         [](const QString& v, CliOptions& o) {
             const std::optional<int> count = wholeNumber(v, 1, 1024);
             o.threads = count.value_or(0);
             return count ? QString() : QStringLiteral("--threads wants a number from 1 to 1024: ") + v;
         }},
        {{"material"}, nullptr,
         "the INPUTs are the maps of materials, grouped by\n"
         "the name before the role its end names\n"
         "(stone_basecolor.png, stone_nor_gl.png, ...): each\n"
         "map tiles as the others, one output per map",
         [](const QString&, CliOptions& o) {
             o.material = true;
             return QString();
         }},
        {{"map"}, "ROLE=FILE",
         "a map of the one material and its role, again for\n"
         "each map; ROLE as a name ends: basecolor, diff,\n"
         "albedo, normal, nor_gl, nor_dx, height, disp,\n"
         "rough, ao, metal, ...",
         readMap, CliAction::Run, true},
        {{"force"}, nullptr, "replace existing output files (never an input)",
         [](const QString&, CliOptions& o) {
             o.force = true;
             return QString();
         }},
        {{"skip-existing"}, nullptr, "leave existing output files alone and count them\nas done (without it or --force, as failures)",
         [](const QString&, CliOptions& o) {
             o.skipExisting = true;
             return QString();
         }},
        {{"q", "quiet"}, nullptr, "no progress, only errors",
         [](const QString&, CliOptions& o) {
             o.quiet = true;
             return QString();
         }},
        {{"h", "help"}, nullptr, "show this help", nullptr, CliAction::Help},
        {{"V", "version"}, nullptr, "show the version", nullptr, CliAction::Version},
    };
    return rows;
}

// The options are handed back empty, so values applied before the error was met never reach a run.
ParsedCommandLine usage(const QString& error) { return {CliAction::Usage, {}, error}; }

// Names are given without dashes and must match in case: "V" finds the version row, "v" finds
// none. Returns null for an unknown name.
const OptionRow* rowNamed(const QString& name)
{
    for (const OptionRow& row : optionRows())
        if (row.names.contains(name))
            return &row;
    return nullptr;
}

// A word with one dash that is not a group of short options: another tool's habit
// (-resize) or a library's option (-platform, -reverse). Named whole, with the long
// option it may mean. Values of options ("--region -1,0,1,1") are not looked at.
QString singleDashRefusal(const QStringList& arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Words after "--" are file names and may begin with a dash.
        if (argument == QLatin1String("--"))
            break;
        // Tells whether the next word is this option's value. "--region" takes it,
        // "--region=0,0,8,8" already carries its own, and "--report" never does. A short option
        // takes it only when it stands alone, as "-o" does; "-j4" has its value attached. The
        // short form has no test for '[' because no row with an optional value has a one-letter
        // name.
        const bool takesNext = [&] {
            if (argument.startsWith(QLatin1String("--")) && !argument.contains(QLatin1Char('='))) {
                const OptionRow* row = rowNamed(argument.mid(2));
                return row && row->value && row->value[0] != '['; // an optional value is never the next word
            }
            return argument.size() == 2 && argument[0] == QLatin1Char('-') && rowNamed(argument.mid(1)) &&
                   rowNamed(argument.mid(1))->value;
        }();
        if (takesNext) {
            ++i;
            continue;
        }
        // Left to the parser: "-" itself, two-character words such as "-q", long options, and
        // words whose second character is not a letter.
        if (argument.size() <= 2 || !argument.startsWith(QLatin1Char('-')) || argument.startsWith(QLatin1String("--")) ||
            !argument[1].isLetter())
            continue;
        // Cuts off an attached value, so "-resize=50%" is looked up as "resize" and answered with
        // --resize.
        const QString word = argument.mid(1).section(QLatin1Char('='), 0, 0);
        if (word.size() > 1 && rowNamed(word))
            return QStringLiteral("Unknown option %1; did you mean --%2?").arg(argument, word);
        // A known first letter is let through as a short option with its value or a group: "-j4",
        // "-ofile.png". "-platform" is refused because no row is named "p".
        if (!rowNamed(argument.mid(1, 1)))
            return QStringLiteral("Unknown option %1.").arg(argument);
    }
    return {};
}

// What the options say together, once each has been read.
QString combinedRefusal(const CliOptions& o)
{
    // The first rule broken is the one reported, and later tests build on earlier ones. Past the
    // test for exactly one of -o and --out-dir, for example, an unset output means that a folder
    // was given.
    const bool outputSet = !o.output.isEmpty();
    if (o.force && o.skipExisting)
        return QStringLiteral("--force replaces existing outputs, --skip-existing leaves them alone; give one of them.");
    if (o.nulSeparated && o.filesFrom.isEmpty())
        return QStringLiteral("-0 says how the names of --files-from end; give --files-from FILE.");
    if (o.inputs.isEmpty() && o.maps.empty())
        return QStringLiteral("No input file given.");
    if (!o.maps.empty() && !o.inputs.isEmpty())
        return QStringLiteral("--map names every map of the one material; name the others with --map too, or give "
                              "the INPUTs with --material.");
    // --map makes the run a material even without --material.
    const bool material = o.material || !o.maps.empty();
    const bool mapFromStream = std::any_of(o.maps.begin(), o.maps.end(), [](const MapOption& m) {
        return IsStandardStream(m.file);
    });
    if (material && (o.inputs.contains(QStringLiteral("-")) || mapFromStream))
        return QStringLiteral("A map's role is read from its name; standard input (-) has none.");
    if (material && IsStandardStream(o.output))
        return QStringLiteral("A material writes one file per map; standard output (-o -) takes one.");
    // Counts the readers of standard input: an INPUT of "-" together with --files-from - makes 2.
    // The stream cannot be rewound for a second reader, so more than one is refused.
    if (o.inputs.count(QStringLiteral("-")) + (IsStandardStream(o.filesFrom) ? 1 : 0) > 1)
        return IsStandardStream(o.filesFrom)
                   ? QStringLiteral("Standard input (-) can be read only once; it holds the list of --files-from -.")
                   : QStringLiteral("Standard input (-) can be read only once.");
    // True when both are given and also when neither is.
    if (outputSet == !o.outDir.isEmpty())
        return QStringLiteral("Give either -o OUTPUT or --out-dir DIR.");
    // A material may have several inputs with -o, because each map's output name is derived from
    // it.
    if (outputSet && o.inputs.size() > 1 && !material)
        return QStringLiteral("-o names one output; for several inputs use --out-dir.");
    if (!o.outDir.isEmpty() && o.inputs.contains(QStringLiteral("-")))
        return QStringLiteral("Standard input (-) has no name for a file in --out-dir; use -o FILE or -o -.");
    if (outputSet && QFileInfo(o.output).isDir())
        return QStringLiteral("%1 is a folder; -o names the texture's file, --out-dir DIR writes into a folder.")
            .arg(o.output);
    const bool toStream = IsStandardStream(o.output);
    // Tested before the name's ending, since "-" has none and would otherwise get the message
    // about an untellable name.
    if (o.formatCode.isEmpty() && toStream)
        return QStringLiteral("Writing to standard output (-o -) needs --format (%1).").arg(SaveFormatNameList());
    if (o.formatCode.isEmpty() && outputSet && FormatCodeForName(o.output).isEmpty())
        return QStringLiteral("Cannot tell the format from the name %1; give --format (%2).")
            .arg(o.output, SaveFormatNameList());
    // --format wins over the ending of the output's name, and PNG is what remains for --out-dir.
    // The test above has already returned if the name's ending tells no format, so the code is
    // never empty.
    const QString code = !o.formatCode.isEmpty() ? o.formatCode : outputSet ? FormatCodeForName(o.output) : "PNG";
    // The lookup is not tested for null: the code is either one taken from the format table or
    // "PNG", which must therefore stay in that table.
    const SaveFormat& format = *FindSaveFormat(code);
    // A format whose own quality is 0 has no such setting; that value is the marker, not a very
    // low quality.
    if (o.quality > 0 && format.quality == 0)
        return QStringLiteral("--quality is for %1 textures, not %2.")
            .arg(SaveFormatNameList([](const SaveFormat& f) { return f.quality > 0; }), code);
    // Two messages for two cases: a format with some compressions but not this one lists its own,
    // and a format with none names those that have them.
    if (o.compression && !Offers(format, *o.compression))
        return format.compressions
                   ? QStringLiteral("--compress for %1 textures wants %2.").arg(code, CompressionNameList(&format))
                   : QStringLiteral("--compress is for %1 textures, not %2.")
                         .arg(SaveFormatNameList([](const SaveFormat& f) { return f.compressions != nullptr; }), code);
    return {};
}

} // namespace

// Only the bare dash counts, so a file that is really called "-" can still be given as "./-".
bool IsStandardStream(const QString& name) { return name == QLatin1String("-"); }

// Goes by what follows the last dot, so "stone.v2.png" is judged by "png". Returns an empty text
// when the format table does not know the ending.
QString FormatCodeForName(const QString& name)
{
    const SaveFormat* format = SaveFormatNamed(QFileInfo(name).suffix());
    return format ? QString::fromLatin1(format->code) : QString();
}

// The Width and Height kinds divide by the region's own width or height, which must not be 0. For
// a 300 by 200 region, "512x" gives 512 by 341, as 200 * 512 / 300 is 341.33.
std::pair<std::int64_t, std::int64_t> ResizedSize(const ResizeRequest& r, std::int64_t width, std::int64_t height)
{
    // Half to even, as every real-to-integer step of the program; the products are exact
    // in a double (below 2^53).
    const auto scaled = [](std::int64_t side, std::int64_t numerator, std::int64_t denominator) {
        // Multiplies before dividing, so the division is the only step that rounds before
        // nearbyint does. 50 percent of 101 is 50.5 and gives 50; of 103 it is 51.5 and gives 52.
        // The result is not clamped: 1 percent of 20 gives 0.
        return std::int64_t(std::nearbyint(double(side) * double(numerator) / double(denominator)));
    };
    switch (r.kind) {
    case ResizeKind::None: return {width, height};
    case ResizeKind::Exact: return {r.width, r.height};
    case ResizeKind::Percent: return {scaled(width, r.percent, 100), scaled(height, r.percent, 100)};
    case ResizeKind::Width: return {r.width, scaled(height, r.width, width)};
    case ResizeKind::Height: return {scaled(width, r.height, height), r.height};
    }
    // Reached only by a value that is none of the kinds above; it keeps the function from ending
    // without a return.
    return {width, height};
}

Result<QByteArray> ReadList(const QString& source)
{
    const bool standard = IsStandardStream(source);
    // Descriptor 0 is standard input, already open, and so is neither opened nor closed here.
    const int fd = standard ? 0 : ::open(NativeFileName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Failure{QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char('.')};
    QByteArray bytes;
    char chunk[1 << 16];
    ssize_t got = 0;
    // A read may return fewer bytes than asked for, as pipes often do, so the loop runs until 0
    // marks the end. A call interrupted by a signal (EINTR) is tried again; any other error leaves
    // the loop with `got` still negative.
    while ((got = ::read(fd, chunk, sizeof chunk)) != 0) {
        if (got > 0)
            bytes.append(chunk, got);
        else if (errno != EINTR)
            break;
    }
    // Saved before close, which may itself change errno.
    const int error = errno;
    if (!standard)
        ::close(fd);
    // A list that failed partway is given up whole, so that a batch does not run on only some of
    // its names.
    if (got < 0)
        return Failure{QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.')};
    return bytes;
}

// Splits the bytes before turning them into names. With NUL as the end, a name may contain a new
// line.
QStringList ListedNames(const QByteArray& list, bool nulSeparated)
{
    QStringList names;
    // The end mark after the last name leaves an empty piece, as "a.png\nb.png\n" splits into
    // three; that piece and blank lines are skipped.
    for (const QByteArray& name : list.split(nulSeparated ? '\0' : '\n'))
        if (!name.isEmpty())
            names << FileNameFromNative(name);
    return names;
}

// Returns Run with the options filled in, Help or Version with none, or Usage with the reason.
// `readList` is called only when --files-from was given.
ParsedCommandLine ParseArguments(const QStringList& arguments, const ListReader& readList)
{
    // Must come before the parser, which by default reads "-resize" as the short options r, e, s
    // and so on, and would complain about single letters.
    if (const QString refusal = singleDashRefusal(arguments); !refusal.isEmpty())
        return usage(refusal);
    QCommandLineParser parser;
    // Kept in step with optionRows(): options[i] belongs to row i, and the loops below rely on it.
    std::vector<QCommandLineOption> options;
    for (const OptionRow& row : optionRows()) {
        // Descriptions stay empty: the help text is made in HelpText.
        options.push_back(row.value ? QCommandLineOption(row.names, QString(), QString::fromLatin1(row.value))
                                    : QCommandLineOption(row.names));
        parser.addOption(options.back());
    }
    // An option whose value may be left out ("--report", "--equalize") is given it
    // empty, which its row reads as its default; the parser wants every valued option to
    // have its value.
    QStringList words = arguments;
    // The first "--", or -1 when there is none, in which case every word is looked at.
    const qsizetype endOfOptions = words.indexOf(QStringLiteral("--"));
    // "--report" becomes "--report=", which the parser takes as an empty value instead of using up
    // the next word. "--report=json" stays as it is, since "report=json" is not the name of a row.
    for (qsizetype i = 0; i < (endOfOptions < 0 ? words.size() : endOfOptions); ++i)
        if (const OptionRow* row = words[i].startsWith(QLatin1String("--")) ? rowNamed(words[i].mid(2)) : nullptr;
            row && row->value && row->value[0] == '[')
            words[i] += QLatin1Char('=');
    // parse takes the program's name as the first word, so one is put in front. Unlike process, it
    // reports an error by returning false and does not end the program.
    if (!parser.parse(QStringList{QStringLiteral("tessellary-cli")} + words))
        return usage(parser.errorText());
    // Looked at before any value is checked, so "--help --seed x" still shows the help. With both
    // --help and --version, the row that comes first in the table decides.
    for (std::size_t i = 0; i < options.size(); ++i)
        if (optionRows()[i].action != CliAction::Run && parser.isSet(options[i]))
            return {optionRows()[i].action, {}, {}};

    ParsedCommandLine parsed{CliAction::Run, {}, {}};
    CliOptions& o = parsed.options;
    o.inputs = parser.positionalArguments();
    // If two values are wrong, the one whose row comes first is reported, whatever order they were
    // typed in.
    for (std::size_t i = 0; i < options.size(); ++i) {
        const OptionRow& row = optionRows()[i];
        if (!parser.isSet(options[i]) || !row.apply)
            continue;
        const QStringList values = row.repeated ? parser.values(options[i]) : QStringList{parser.value(options[i])};
        for (const QString& value : values)
            if (const QString error = row.apply(value, o); !error.isEmpty())
                return usage(error);
    }
    if (!o.filesFrom.isEmpty()) {
        const Result<QByteArray> list = readList(o.filesFrom);
        if (!list)
            return usage(QStringLiteral("The list of inputs %1 (--files-from) cannot be read: %2")
                             .arg(IsStandardStream(o.filesFrom) ? QStringLiteral("on standard input") : o.filesFrom,
                                  list.error));
        // Listed names follow those given on the command line.
        o.inputs += ListedNames(list.value, o.nulSeparated);
    }
    // Runs after the list has been added, so that its names count as inputs: a run with
    // --files-from alone needs no INPUT, and an empty list is reported as no input.
    if (const QString refusal = combinedRefusal(parsed.options); !refusal.isEmpty())
        return usage(refusal);
    return parsed;
}

namespace {

// Each line of `text` broken at spaces so that none is longer than `width` (a word longer
// than that stands alone): the format table's names grow with the table.
QString Wrapped(const QString& text, int width)
{
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString current;
        for (const QString& word : line.split(QLatin1Char(' '))) {
            // At a width of 55, a line of 50 takes a word of 4 (55 with the space) but not one of
            // 5. The test for an empty line keeps a word that is too long from leaving a blank
            // line before it.
            if (!current.isEmpty() && current.size() + 1 + word.size() > width) {
                lines << current;
                current.clear();
            }
            current += (current.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        // Added even when empty, so blank lines in the text are kept.
        lines << current;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString HelpText()
{
    // The column where the help texts begin; they have the remaining 55 of the 80 characters.
    constexpr int kColumn = 25;
    constexpr int kWidth = 80;
    QString options;
    for (const OptionRow& row : optionRows()) {
        QStringList names;
        for (const QString& name : row.names)
            names << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString left = QStringLiteral("  ") + names.join(QStringLiteral(", "));
        // Without the space the help shows that such a value must be joined on with "=".
        if (row.value) // an optional value follows its option at once: --report[=json]
            left += (row.value[0] == '[' ? QString() : QStringLiteral(" ")) + QLatin1String(row.value);
        // The lists of names are put in before wrapping, since their length decides where the
        // lines break.
        const QString help = Wrapped(QString(row.help)
                                         .replace(QStringLiteral("{formats}"), SaveFormatNameList())
                                         .replace(QStringLiteral("{compressions}"), CompressionNameList()),
                                     kWidth - kColumn);
        // Pads the names to 24 characters and adds a space, so the help begins at column 25. "
        // --horizontal EDGE[:N]" is 23 long and fits; leftJustified does not cut longer names,
        // which would push their first help line to the right.
        options += left.leftJustified(kColumn - 1) + QLatin1Char(' ') +
                   QString(help).replace(QLatin1Char('\n'), QLatin1Char('\n') + QString(kColumn, QLatin1Char(' '))) +
                   QLatin1Char('\n');
    }
    return QStringLiteral(
               "Usage: tessellary-cli [options] INPUT... (-o OUTPUT | --out-dir DIR)\n"
               "       tessellary-cli [options] (--material MAP... | --map ROLE=FILE...)\n"
               "                      (-o OUTPUT | --out-dir DIR)\n"
               "Turns a region of each picture into a seamless texture. An INPUT or OUTPUT of -\n"
               "is standard input or output. The maps of a material (colour, normal, height,\n"
               "masks) all tile alike; each map's output is named after OUTPUT, or in DIR after\n"
               "the material, with the map's role: -o out.png gives out_normal.png and so on.\n"
               "\n") +
           options +
           QStringLiteral("\n"
                          "Exit status: 0 when every texture was written or, with --skip-existing, left\n"
                          "alone; 1 when some failed (each named on standard error, the others still\n"
                          "written); 2 for wrong usage.\n");
}

} // namespace tess
