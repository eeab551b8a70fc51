#include "cli/cli_options.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <array>
#include <limits>

namespace tess {
namespace {

struct FormatName {
    const char* name; // an extension or a --format value, lower case
    const char* code;
};

constexpr std::array kFormatNames{
    FormatName{"jpg", "JPG"}, FormatName{"jpeg", "JPG"}, FormatName{"bmp", "BMP"}, FormatName{"png", "PNG"},
    FormatName{"tga", "TGA"}, FormatName{"tif", "TIF"},  FormatName{"tiff", "TIF"}, FormatName{"gif", "GIF"},
    FormatName{"emf", "EMF"},
};

QString codeFor(const QString& name)
{
    const QString lower = name.toLower();
    for (const FormatName& entry : kFormatNames)
        if (lower == QLatin1String(entry.name))
            return QString::fromLatin1(entry.code);
    return {};
}

// A whole number within [low, high], written in decimal digits only.
std::optional<int> wholeNumber(const QString& text, int low, int high)
{
    for (const QChar c : text)
        if (!c.isDigit())
            return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

constexpr std::array<std::pair<const char*, TextureMethod>, 3> kMethodNames{{
    {"mirror", TextureMethod::Mirror}, {"smooth", TextureMethod::Smooth}, {"cut", TextureMethod::Cut}}};

constexpr std::array<std::pair<const char*, SeamReport>, 2> kReportNames{
    {{"text", SeamReport::Text}, {"json", SeamReport::Json}}};

template <typename Value, std::size_t N>
std::optional<Value> named(const QString& text, const std::array<std::pair<const char*, Value>, N>& names)
{
    for (const auto& [name, value] : names)
        if (text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

template <typename Edge, std::size_t N>
using EdgeNames = std::array<std::pair<const char*, Edge>, N>;

// "bottom" or "bottom:40": an edge of the axis and, optionally, a strength in percent.
template <typename Edge, std::size_t N>
bool readEdge(const QString& text, const EdgeNames<Edge, N>& names, Edge& edge, std::int32_t& strength)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() > 2)
        return false;
    bool named = false;
    for (const auto& [name, value] : names)
        if (parts[0].compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            edge = value;
            named = true;
        }
    if (!named)
        return false;
    if (parts.size() == 2) {
        const std::optional<int> percent = wholeNumber(parts[1], 0, 100);
        if (!percent)
            return false;
        strength = *percent;
    }
    return true;
}

std::optional<SelectionRect> readRegion(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return std::nullopt;
    constexpr int kMax = std::numeric_limits<int>::max();
    const std::optional<int> left = wholeNumber(parts[0], 0, kMax), top = wholeNumber(parts[1], 0, kMax),
                             width = wholeNumber(parts[2], 1, kMax), height = wholeNumber(parts[3], 1, kMax);
    if (!left || !top || !width || !height)
        return std::nullopt;
    return SelectionRect{double(*left), double(*top), double(*width), double(*height)};
}

bool readSize(const QString& text, std::int32_t& width, std::int32_t& height)
{
    const QStringList parts = text.split(QLatin1Char('x'), Qt::KeepEmptyParts, Qt::CaseInsensitive);
    if (parts.size() != 2)
        return false;
    constexpr int kMax = std::numeric_limits<std::int32_t>::max();
    const std::optional<int> w = wholeNumber(parts[0], 1, kMax), h = wholeNumber(parts[1], 1, kMax);
    if (!w || !h)
        return false;
    width = *w;
    height = *h;
    return true;
}

ParsedCommandLine usage(const QString& error) { return {CliAction::Usage, {}, error}; }

} // namespace

QString FormatCodeForName(const QString& name) { return codeFor(QFileInfo(name).suffix()); }

ParsedCommandLine ParseArguments(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Descriptions stay empty: the help text is written out in HelpText.
    auto valued = [](QStringList names) { return QCommandLineOption(names, QString(), QStringLiteral("value")); };
    auto flag = [](QStringList names) { return QCommandLineOption(names); };
    const QCommandLineOption output = valued({"o", "output"}), outDir = valued({"out-dir"}), region = valued({"region"}),
                             vertical = valued({"vertical"}), horizontal = valued({"horizontal"}),
                             resize = valued({"resize"}), format = valued({"format"}), jobs = valued({"j", "jobs"}),
                             force = flag({"force"}), quiet = flag({"q", "quiet"}), help = flag({"h", "help"}),
                             version = flag({"V", "version"}), method = valued({"method"}),
                             report = valued({"report"});
    parser.addOptions({output, outDir, region, vertical, horizontal, resize, format, jobs, force, quiet, help, version,
                       method, report});
    // "--report" alone is the text report; the parser wants every valued option to have its value.
    QStringList words = arguments;
    const qsizetype endOfOptions = words.indexOf(QStringLiteral("--"));
    for (qsizetype i = 0; i < (endOfOptions < 0 ? words.size() : endOfOptions); ++i)
        if (words[i] == QLatin1String("--report"))
            words[i] = QStringLiteral("--report=text");
    if (!parser.parse(QStringList{QStringLiteral("tessellary-cli")} + words))
        return usage(parser.errorText());
    if (parser.isSet(help))
        return {CliAction::Help, {}, {}};
    if (parser.isSet(version))
        return {CliAction::Version, {}, {}};

    ParsedCommandLine parsed{CliAction::Run, {}, {}};
    CliOptions& options = parsed.options;
    options.inputs = parser.positionalArguments();
    options.output = parser.value(output);
    options.outDir = parser.value(outDir);
    options.force = parser.isSet(force);
    options.quiet = parser.isSet(quiet);

    if (options.inputs.isEmpty())
        return usage(QStringLiteral("No input file given."));
    if (parser.isSet(output) == parser.isSet(outDir))
        return usage(QStringLiteral("Give either -o OUTPUT or --out-dir DIR."));
    if (parser.isSet(output) && options.inputs.size() > 1)
        return usage(QStringLiteral("-o names one output; for several inputs use --out-dir."));
    if ((parser.isSet(output) && options.output.isEmpty()) || (parser.isSet(outDir) && options.outDir.isEmpty()))
        return usage(QStringLiteral("The output name is empty."));
    if (parser.isSet(region)) {
        options.region = readRegion(parser.value(region));
        if (!options.region)
            return usage(QStringLiteral("--region wants X,Y,W,H in whole pixels, W and H at least 1: ") +
                         parser.value(region));
    }
    TextureSettings& settings = options.settings;
    static constexpr EdgeNames<VerticalEdge, 2> kVertical{{{"top", VerticalEdge::Top}, {"bottom", VerticalEdge::Bottom}}};
    static constexpr EdgeNames<HorizontalEdge, 2> kHorizontal{
        {{"left", HorizontalEdge::Left}, {"right", HorizontalEdge::Right}}};
    if (parser.isSet(vertical) &&
        !readEdge(parser.value(vertical), kVertical, settings.verticalEdge, settings.verticalStrength))
        return usage(QStringLiteral("--vertical wants top or bottom, optionally :STRENGTH from 0 to 100: ") +
                     parser.value(vertical));
    if (parser.isSet(horizontal) &&
        !readEdge(parser.value(horizontal), kHorizontal, settings.horizontalEdge, settings.horizontalStrength))
        return usage(QStringLiteral("--horizontal wants left or right, optionally :STRENGTH from 0 to 100: ") +
                     parser.value(horizontal));
    if (parser.isSet(resize)) {
        settings.resize = readSize(parser.value(resize), settings.outputWidth, settings.outputHeight);
        if (!settings.resize)
            return usage(QStringLiteral("--resize wants WIDTHxHEIGHT, each at least 1: ") + parser.value(resize));
    }
    if (parser.isSet(format)) {
        options.formatCode = codeFor(parser.value(format));
        if (options.formatCode.isEmpty())
            return usage(QStringLiteral("Unknown format: ") + parser.value(format) +
                         QStringLiteral(" (jpg, bmp, png, tga, tif, gif or emf)"));
    } else if (parser.isSet(output) && FormatCodeForName(options.output).isEmpty()) {
        return usage(QStringLiteral("Cannot tell the format from the name ") + options.output +
                     QStringLiteral("; give --format."));
    }
    if (parser.isSet(method)) {
        const std::optional<TextureMethod> chosen = named(parser.value(method), kMethodNames);
        if (!chosen)
            return usage(QStringLiteral("--method wants mirror, smooth or cut: ") + parser.value(method));
        settings.method = *chosen;
    }
    if (parser.isSet(report)) {
        const std::optional<SeamReport> style = named(parser.value(report), kReportNames);
        if (!style)
            return usage(QStringLiteral("--report wants nothing or =json: ") + parser.value(report));
        options.report = *style;
    }
    if (parser.isSet(jobs)) {
        const std::optional<int> count = wholeNumber(parser.value(jobs), 1, 1024);
        if (!count)
            return usage(QStringLiteral("-j wants a number of jobs from 1 to 1024: ") + parser.value(jobs));
        options.jobs = *count;
    }
    return parsed;
}

QString HelpText()
{
    return QStringLiteral(
        "Usage: tessellary-cli [options] INPUT... (-o OUTPUT | --out-dir DIR)\n"
        "Turns a region of each picture into a seamless texture.\n"
        "\n"
        "  -o, --output FILE      write the texture of the one INPUT to FILE\n"
        "  --out-dir DIR          write one texture per INPUT into DIR, named after it\n"
        "  --region X,Y,W,H       the region in pixels (default: the whole picture)\n"
        "  --vertical EDGE[:N]    top or bottom, strength N in percent (default: bottom:25)\n"
        "  --horizontal EDGE[:N]  left or right, strength N in percent (default: right:25)\n"
        "  --resize WxH           resample the region to W x H pixels first\n"
        "  --method METHOD        how the edges are made to meet (default: mirror):\n"
        "                           mirror  a band along one edge of each axis is cross-faded\n"
        "                                   with the mirror image of the opposite side\n"
        "                           smooth  the slow variation that makes opposite edges\n"
        "                                   disagree is removed; no bands, every detail stays\n"
        "                           cut     inside each band the pixels switch to the mirror\n"
        "                                   side along the path where the two differ least\n"
        "  --report[=json]        print one line per texture with its seams: per axis the\n"
        "                         mean step across the wrap over the mean step inside,\n"
        "                         before -> after (1.0: as invisible as any row or column)\n"
        "  --format CODE          jpg, bmp, png, tga, tif, gif or emf (default: from the\n"
        "                         output's name; png with --out-dir)\n"
        "  -j, --jobs N           pictures made at once (default: one per core)\n"
        "  --force                replace existing output files\n"
        "  -q, --quiet            no progress, only errors\n"
        "  -h, --help             show this help\n"
        "  -V, --version          show the version\n"
        "\n"
        "Exit status: 0 when every texture was written, 1 when some failed (each named on\n"
        "standard error, the others still written), 2 for wrong usage.\n");
}

} // namespace tess
