// tessellary-cli as users run it: the built program in a child process, on pictures the
// tests make. Its textures are held byte for byte against the window's way of making
// and saving one (the codec's decoder, the texture run over pictures, the codec's
// encoder); its failures against the exit status, the message and the files left.
#include "address_space.h"
#include "common/licence.h"
#include "engine/blend_reference.h"
#include "engine/layout_pictures.h"
#include "engine/engine_error.h"
#include "engine/pattern_period.h"
#include "imageio/file_names.h"
#include "imageio/picture_codec.h"
#include "engine/seam_meter.h"
#include "imageio/run/picture_views.h"
#include "imageio/run/texture_pictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QColorSpace>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tiffio.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tess {
namespace {

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
    QByteArray outBytes;
};

// How a child is started besides its arguments: what its standard input reads, and a
// step run in the child before the program (a resource limit).
struct ChildSetup {
    QByteArray input;           // written to its standard input, then closed
    QString inputFile;          // or its standard input is this file
    std::function<void()> inChild;
    QStringList environment = {}; // NAME=VALUE added to the program's own
};

CliRun Run(const QString& program, const QStringList& arguments, const ChildSetup& setup = {})
{
    QProcess process;
    if (!setup.inputFile.isEmpty())
        process.setStandardInputFile(setup.inputFile);
    if (setup.inChild)
        process.setChildProcessModifier(setup.inChild);
    if (!setup.environment.isEmpty())
        process.setEnvironment(QProcess::systemEnvironment() + setup.environment);
    process.start(program, arguments);
    if (setup.inputFile.isEmpty()) {
        process.write(setup.input);
        process.closeWriteChannel();
    }
    process.waitForFinished(-1);
    const QByteArray out = process.readAllStandardOutput();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromLocal8Bit(out),
            QString::fromLocal8Bit(process.readAllStandardError()), out};
}

CliRun RunCli(const QStringList& arguments, const ChildSetup& setup = {})
{
    return Run(QStringLiteral(TESSELLARY_CLI), arguments, setup);
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Puts `bytes` into a new file at `path`; false when it cannot be written whole.
bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Something like a photo: soft light, texture noise at two scales, a few shapes with
// hard edges, saved as a JPEG so that the real decoder runs.
QImage PhotoLike(int width, int height, quint32 seed)
{
    QRandomGenerator random(seed);
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double light = 0.6 + 0.4 * std::sin(x * 0.013 + seed) * std::cos(y * 0.017);
            const int grain = int(random.bounded(40)) - 20;
            const int stone = ((x / 23 + y / 17) % 3) * 18;
            row[x] = qRgb(std::clamp(int(150 * light) + grain + stone, 0, 255),
                          std::clamp(int(120 * light) + grain, 0, 255),
                          std::clamp(int(90 * light) + grain - stone, 0, 255));
        }
    }
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 6; ++i) {
        painter.setBrush(QColor::fromRgb(random.generate() | 0xFF000000u));
        painter.drawEllipse(random.bounded(width), random.bounded(height), 20 + random.bounded(width / 3),
                            20 + random.bounded(height / 3));
    }
    return picture;
}

class CliFolder : public testing::Test {
protected:
    QString Path(const QString& name) const { return folder_.filePath(name); }

    QString Photo(const QString& name, int width = 320, int height = 240, quint32 seed = 1)
    {
        const QString path = Path(name);
        EXPECT_TRUE(PhotoLike(width, height, seed).save(path, nullptr, 92));
        return path;
    }

    // A batch where only one input makes a texture: a photo, one smaller than the tests'
    // region, a file that is no picture, and a name with no file.
    struct MixedInputs {
        QString good, small, notPicture, missing;
    };
    void Mixed(MixedInputs& inputs)
    {
        inputs = {Photo(QStringLiteral("good.jpg")), Photo(QStringLiteral("small.jpg"), 40, 30),
                  Path(QStringLiteral("notes.png")), Path(QStringLiteral("missing.png"))};
        ASSERT_TRUE(WriteBytes(inputs.notPicture, "not a picture at all"));
    }

    // The texture file the window saves, made without the program's run: the input read
    // by Qt's own reader, the region copied out of it (resampled by the engine's capture
    // when resizing, which the engine's tests hold against their own references), and
    // the mirror blend applied by the formula written out literally, pixel by pixel
    // (engine/blend_reference.h). The other methods come from the engine, each held
    // against its own oracle in the engine's tests. The file is the codec's encoding of
    // those pixels, which the codec's tests read back with other decoders.
    QByteArray ExpectedFile(const QString& input, const SelectionRect* region, const TextureSettings& settings,
                            const char* code, int quality = 0)
    {
        std::ifstream file(NativeFileName(input).toStdString(), std::ios::binary);
        const std::string encoded{std::istreambuf_iterator<char>(file), {}};
        const QImage picture = QImage::fromData(QByteArray::fromStdString(encoded)).convertToFormat(QImage::Format_RGB32);
        EXPECT_FALSE(picture.isNull()) << input.toStdString();
        const SelectionRect whole{0, 0, double(picture.width()), double(picture.height())};
        const CapturePlan plan = PlanTexture(picture.width(), picture.height(), region ? *region : whole, settings);
        QImage work = picture.copy(plan.left, plan.top, plan.width, plan.height);
        if (settings.resize) {
            work = QImage(plan.workWidth, plan.workHeight, QImage::Format_RGB32);
            CaptureSelection(viewOf(picture), plan, viewOf(work));
        }
        // A new picture, as the run makes: it carries no resolution of the input's.
        QImage texture(work.size(), QImage::Format_RGB32);
        if (settings.method == TextureMethod::Mirror) {
            test::BottomUpPixels pixels = test::bottomUpPixelsOf(viewOf(work));
            test::referenceBlend(pixels, settings.verticalStrength, settings.horizontalStrength,
                                 settings.verticalEdge, settings.horizontalEdge);
            const std::vector<test::Bgrx> topDown = test::topDownPixelsOf(pixels);
            for (int y = 0; y < texture.height(); ++y)
                for (int x = 0; x < texture.width(); ++x) {
                    const test::Bgrx& p = topDown[std::size_t(y) * std::size_t(texture.width()) + std::size_t(x)];
                    texture.setPixel(x, y, qRgb(p[2], p[1], p[0]));
                }
        } else {
            const Result<TexturePictures> made = MakeTexturePictures(picture, plan, settings);
            EXPECT_TRUE(made) << made.error.toStdString();
            texture = made.value.texture;
        }
        const QString path = Path(QStringLiteral("expected"));
        const SaveFormat& format = *FindSaveFormat(QString::fromLatin1(code));
        EXPECT_EQ(SavePicture(texture, path, format, {quality, 0}).error, QString());
        const QByteArray bytes = Bytes(path);
        QFile::remove(path);
        return bytes;
    }

private:
    QTemporaryDir folder_;
};

// ----------------------------------------------------------------------------------------
// The same texture as the window, byte for byte

struct SameCase {
    const char* name;
    const char* arguments; // besides the input and -o
    const char* output;    // its extension picks the format, unless --format says
    const char* code;
    std::optional<SelectionRect> region;
    TextureSettings settings;
};

void PrintTo(const SameCase& c, std::ostream* out) { *out << c.name; }

TextureSettings Settings(std::int32_t sv, VerticalEdge v, std::int32_t sh, HorizontalEdge h, int width = 0, int height = 0)
{
    return {sv, v, sh, h, width > 0, width, height};
}

TextureSettings WithMethod(TextureSettings settings, TextureMethod method, std::int32_t seed = kSeedRule.start)
{
    settings.method = method;
    settings.seed = seed;
    return settings;
}

TextureSettings WithEvenLight(TextureSettings settings, std::int32_t radius)
{
    settings.evenLight = true;
    settings.lightRadius = radius;
    return settings;
}

class SameAsWindow : public CliFolder, public testing::WithParamInterface<SameCase> {};

TEST_P(SameAsWindow, WritesTheWindowsBytes)
{
    const SameCase& c = GetParam();
    const QString input = Photo(QStringLiteral("photo.jpg"), 320, 240, 7);
    const QString output = Path(QString::fromLatin1(c.output));
    const CliRun run = RunCli(QStringList{input, QStringLiteral("-o"), output} +
                           QString::fromLatin1(c.arguments).split(QLatin1Char(' '), Qt::SkipEmptyParts));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QByteArray written = Bytes(output);
    ASSERT_FALSE(written.isEmpty());
    EXPECT_TRUE(written == ExpectedFile(input, c.region ? &*c.region : nullptr, c.settings, c.code));
}

constexpr auto B = VerticalEdge::Bottom, T = VerticalEdge::Top;
constexpr auto R = HorizontalEdge::Right, L = HorizontalEdge::Left;

INSTANTIATE_TEST_SUITE_P(
    Cli, SameAsWindow,
    testing::Values(
        SameCase{"StartSettingsPng", "", "t.png", "PNG", {}, Settings(25, B, 25, R)},
        SameCase{"TopLeftRegionJpg", "--region 37,21,201,157 --vertical top:60 --horizontal left:40", "t.jpg", "JPG",
                 SelectionRect{37, 21, 201, 157}, Settings(60, T, 40, L)},
        SameCase{"ResizedBmp", "--resize 256x192 --vertical bottom:100 --horizontal right:100", "t.bmp", "BMP", {},
                 Settings(100, B, 100, R, 256, 192)},
        SameCase{"TopRightTga", "--vertical top:33 --horizontal right:75", "t.tga", "TGA", {},
                 Settings(33, T, 75, R)},
        SameCase{"BottomLeftTif", "--vertical bottom:10 --horizontal left:90 --region 0,0,320,100", "t.tiff", "TIF",
                 SelectionRect{0, 0, 320, 100}, Settings(10, B, 90, L)},
        SameCase{"UpscaledGif", "--resize 500x77 --horizontal left", "t.gif", "GIF", {},
                 Settings(25, B, 25, L, 500, 77)},
        SameCase{"Emf", "--vertical top:1 --horizontal left:100", "t.emf", "EMF", {}, Settings(1, T, 100, L)},
        SameCase{"FormatOverName", "--format png --region 100,100,64,64", "t.out", "PNG", SelectionRect{100, 100, 64, 64},
                 Settings(25, B, 25, R)},
        SameCase{"SmoothPng", "--method smooth --region 10,20,300,200", "t.png", "PNG", SelectionRect{10, 20, 300, 200},
                 WithMethod(Settings(25, B, 25, R), TextureMethod::Smooth)},
        SameCase{"CutTopLeftBmp", "--method=CUT --vertical top:40 --horizontal left:60", "t.bmp", "BMP", {},
                 WithMethod(Settings(40, T, 60, L), TextureMethod::Cut)},
        SameCase{"PatchSeededPng", "--method patch --seed 77 --vertical top:30 --region 5,6,240,180", "t.png", "PNG",
                 SelectionRect{5, 6, 240, 180}, WithMethod(Settings(30, T, 25, R), TextureMethod::Patch, 77)},
        SameCase{"EvenLightCutPng", "--equalize=20 --method cut", "t.png", "PNG", {},
                 WithEvenLight(WithMethod(Settings(25, B, 25, R), TextureMethod::Cut), 20)},
        SameCase{"EvenLightSmoothTif", "--method smooth --equalize --region 10,20,300,200", "t.tif", "TIF",
                 SelectionRect{10, 20, 300, 200},
                 WithEvenLight(WithMethod(Settings(25, B, 25, R), TextureMethod::Smooth), kLightRadiusRule.start)}),
    [](const auto& info) { return info.param.name; });

// ----------------------------------------------------------------------------------------
// Real 16-bit and transparent files keep their depth and alpha through to PNG and TIF

struct DeepCase {
    const char* name;
    const char* file;   // under the corpus of real files
    const char* output; // its extension picks the format
    PixelLayout layout; // what the picture is held as, and the texture saved at
};

void PrintTo(const DeepCase& c, std::ostream* out) { *out << c.name; }

class DeepFiles : public CliFolder, public testing::WithParamInterface<DeepCase> {};

// The texture file read back (PNG by Qt's reader, not the program's) against the mirror
// formula written out at the picture's depth (engine/blend_reference.h) applied to the
// picture as the program opens it, whose decoding the codec's tests hold against libpng
// and libtiff.
TEST_P(DeepFiles, ComeOutAtTheirDepthWithTheFormulasSamples)
{
    const DeepCase& c = GetParam();
    const QString input = QStringLiteral(REAL_PICTURES_DIR "/") + QString::fromLatin1(c.file);
    const PictureResult opened = LoadPicture(input);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    ASSERT_EQ(viewOf(opened.value).layout, c.layout);

    const QString output = Path(QString::fromLatin1(c.output));
    const CliRun run = RunCli({input, QStringLiteral("-o"), output});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Qt's TIFF reader premultiplies 8-bit alpha on the way in and so cannot give the
    // samples back; TIF is read by the program's decoder, which the codec's tests hold
    // against libtiff and the format's definition.
    const bool tif = output.endsWith(QStringLiteral(".tif"));
    const QImage read = tif ? LoadPicture(output).value : QImage(output);
    ASSERT_FALSE(read.isNull());
    const LayoutFacts facts = FactsOf(c.layout);
    EXPECT_EQ(read.hasAlphaChannel(), facts.alpha >= 0);
    EXPECT_EQ(read.depth() > 32 || read.format() == QImage::Format_Grayscale16, facts.type == SampleType::Unsigned16)
        << read.format();

    test::SamplePicture expected = test::samplesOf(viewOf(opened.value));
    test::referenceLayoutBlend(expected, 25, 25, VerticalEdge::Bottom, HorizontalEdge::Right);
    const QImage written = read.convertToFormat(opened.value.format());
    EXPECT_TRUE(test::samplesOf(viewOf(written)) == expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, DeepFiles,
    testing::Values(DeepCase{"Grey16Png", "pngsuite/ibasn0g16.png", "t.png", PixelLayout::Grey16},
                    DeepCase{"Grey16Tif", "pngsuite/ibasn0g16.png", "t.tif", PixelLayout::Grey16},
                    DeepCase{"ScanGrey16Tif", "pillow/12bit.cropped.tif", "t.tif", PixelLayout::Grey16},
                    DeepCase{"PhotoRgb16Png", "pillow/tiff_16bit_RGB.tiff", "t.png", PixelLayout::Rgbx16},
                    DeepCase{"PhotoRgb16Tif", "pillow/tiff_16bit_RGB.tiff", "t.tif", PixelLayout::Rgbx16},
                    DeepCase{"PhotoRgba16Png", "pillow/tiff_tiled_planar_16bit_RGBa.tiff", "t.png", PixelLayout::Rgba16},
                    DeepCase{"Rgb16Png", "pngsuite/ibasn2c16.png", "t.png", PixelLayout::Rgbx16},
                    DeepCase{"Rgb16Tif", "pngsuite/ibasn2c16.png", "t.tif", PixelLayout::Rgbx16},
                    DeepCase{"Rgba16Png", "pngsuite/ibasn6a16.png", "t.png", PixelLayout::Rgba16},
                    DeepCase{"Rgba16Tif", "pngsuite/ibasn6a16.png", "t.tif", PixelLayout::Rgba16},
                    DeepCase{"Rgba8Png", "pngsuite/ibasn6a08.png", "t.png", PixelLayout::Bgra8},
                    DeepCase{"Rgba8Tif", "pngsuite/ibasn6a08.png", "t.tif", PixelLayout::Bgra8}),
    [](const auto& info) { return info.param.name; });

TEST_F(CliFolder, ABatchOnSeveralThreadsWritesEachPicturesOwnTexture)
{
    QStringList arguments;
    for (int i = 0; i < 6; ++i)
        arguments << Photo(QStringLiteral("in%1.jpg").arg(i), 160 + 16 * i, 120 - 8 * i, 100 + i);
    const CliRun run = RunCli(arguments + QStringList{"--out-dir", Path("out"), "-j", "3", "--vertical", "top:50"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const TextureSettings settings = Settings(50, T, 25, R);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(Bytes(Path(QStringLiteral("out/in%1.png").arg(i))) ==
                    ExpectedFile(arguments[i], nullptr, settings, "PNG"))
            << i;
    // Not a terminal: one plain line per texture.
    EXPECT_EQ(run.out.count(QLatin1String(" -> ")), 6) << run.out.toStdString();
}

// --report: one line per texture, the meter's numbers of the region and of the texture.
TEST_F(CliFolder, ReportsEachTexturesSeams)
{
    const QStringList inputs{Photo(QStringLiteral("a.jpg"), 200, 150, 3), Photo(QStringLiteral("b.jpg"), 120, 90, 4)};
    for (const char* method : {"mirror", "smooth", "cut"}) {
        const CliRun run = RunCli(inputs + QStringList{"--out-dir", Path(method), "--method", method, "--report=json",
                                                       "-j", "2"});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
        for (const QString& line : lines) {
            const QJsonObject report = QJsonDocument::fromJson(line.toUtf8()).object();
            const QString input = report[QStringLiteral("input")].toString();
            ASSERT_TRUE(inputs.contains(input)) << line.toStdString();
            const QImage picture = LoadPicture(input).value;
            TextureSettings settings;
            settings.method = method == std::string("smooth") ? TextureMethod::Smooth
                              : method == std::string("cut")  ? TextureMethod::Cut
                                                              : TextureMethod::Mirror;
            const TexturePictures made = MakeTexturePictures(
                picture, PlanTexture(picture.width(), picture.height(), {0, 0, double(picture.width()), double(picture.height())}, settings),
                settings).value;
            const SeamMeasure original = MeasureSeams(viewOf(made.work)), seamless = MeasureSeams(viewOf(made.texture));
            const QJsonObject topBottom = report[QStringLiteral("topBottom")].toObject();
            const QJsonObject leftRight = report[QStringLiteral("leftRight")].toObject();
            EXPECT_DOUBLE_EQ(topBottom[QStringLiteral("original")].toDouble(), original.topBottom.reading());
            EXPECT_DOUBLE_EQ(topBottom[QStringLiteral("seamless")].toDouble(), seamless.topBottom.reading());
            EXPECT_DOUBLE_EQ(leftRight[QStringLiteral("original")].toDouble(), original.leftRight.reading());
            EXPECT_DOUBLE_EQ(leftRight[QStringLiteral("seamless")].toDouble(), seamless.leftRight.reading());
            const QJsonObject mirror = leftRight[QStringLiteral("mirror")].toObject();
            EXPECT_DOUBLE_EQ(mirror[QStringLiteral("seamless")].toDouble(), seamless.leftRight.mirror);
            EXPECT_DOUBLE_EQ(report[QStringLiteral("repetition")].toDouble(), Repetition(original, seamless));
            // Every method hides the wrap.
            EXPECT_LE(seamless.leftRight.ratio(), 1.5) << method;
            EXPECT_LE(seamless.topBottom.ratio(), 1.5) << method;
        }
    }
    // Text: the same on one line a texture, quiet or not.
    const CliRun run = RunCli({inputs[0], "-o", Path("t.png"), "--report", "-q"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(inputs[0] + QStringLiteral(" -> ") + Path("t.png") +
                                   QStringLiteral(": seam top-bottom ")))
        << run.out.toStdString();
    EXPECT_EQ(run.out.count(QLatin1Char('\n')), 1);
}

// ----------------------------------------------------------------------------------------
// A whole picture's texture, made in the decoded picture's own memory, is the file the
// run over two new pictures saves, for every method and every layout

using WholeCase = std::tuple<TextureMethod, const char*>; // a method, a real file

class WholePicture : public CliFolder, public testing::WithParamInterface<WholeCase> {};

TEST_P(WholePicture, IsTheFileTheRunApartSaves)
{
    const auto& [method, file] = GetParam();
    const QString input = QStringLiteral(REAL_PICTURES_DIR "/") + QString::fromLatin1(file);
    const QString output = Path(QStringLiteral("t.png"));
    const CliRun run = RunCli({input, QStringLiteral("-o"), output, QStringLiteral("--method"),
                               QString::fromLatin1(MethodOf(method).name)});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    const PictureResult opened = LoadPicture(input);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    TextureSettings settings;
    settings.method = method;
    const QImage& picture = opened.value;
    const Result<CapturePlan> plan =
        PlanTexturePictures(picture, {0, 0, double(picture.width()), double(picture.height())}, settings);
    ASSERT_TRUE(plan);
    const Result<TexturePictures> apart = MakeTexturePictures(picture, plan.value, settings);
    ASSERT_TRUE(apart) << apart.error.toStdString();
    const QString expected = Path(QStringLiteral("expected.png"));
    ASSERT_EQ(SavePicture(apart.value.texture, expected, *FindSaveFormat(u"PNG"), {}).error, QString());
    EXPECT_TRUE(Bytes(output) == Bytes(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cli, WholePicture,
    testing::Combine(testing::Values(TextureMethod::Mirror, TextureMethod::Smooth, TextureMethod::Cut,
                                     TextureMethod::Patch),
                     testing::Values("pngsuite/ibasn2c08.png", "pngsuite/ibasn6a08.png", "pngsuite/ibasn2c16.png",
                                     "pngsuite/ibasn6a16.png", "pngsuite/ibasn0g16.png")),
    [](const testing::TestParamInfo<WholeCase>& info) {
        const QString file = QFileInfo(QString::fromLatin1(std::get<1>(info.param))).baseName();
        return std::string(MethodOf(std::get<0>(info.param)).name) + "_" + file.toStdString();
    });

// ----------------------------------------------------------------------------------------
// Failures: each named with its reason, the other files still made

TEST_F(CliFolder, EachFailureIsReportedAndTheOthersAreStillWritten)
{
    MixedInputs inputs;
    ASSERT_NO_FATAL_FAILURE(Mixed(inputs));
    const QString &good = inputs.good, &small = inputs.small, &notPicture = inputs.notPicture,
                  &missing = inputs.missing;

    const CliRun run = RunCli({good, small, notPicture, missing, "--region", "0,0,64,48", "--out-dir",
                            Path("out")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(Bytes(Path("out/good.png")).isEmpty());
    EXPECT_FALSE(QFile::exists(Path("out/small.png")));
    EXPECT_FALSE(QFile::exists(Path("out/notes.png")));
    EXPECT_FALSE(QFile::exists(Path("out/missing.png")));
    const QStringList lines = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << run.err.toStdString();
    auto lineFor = [&](const QString& input) {
        for (const QString& line : lines)
            if (line.startsWith(QStringLiteral("tessellary-cli: ") + input + QStringLiteral(": ")))
                return line;
        return QString();
    };
    EXPECT_TRUE(lineFor(small).contains(QLatin1String("0,0,64,48 does not lie on the picture (40 x 30 pixels)")))
        << run.err.toStdString();
    EXPECT_TRUE(lineFor(notPicture).contains(QLatin1String("Unable to open notes.png: "))) << run.err.toStdString();
    EXPECT_TRUE(lineFor(missing).contains(QLatin1String("Unable to open missing.png: "))) << run.err.toStdString();
}

TEST_F(CliFolder, AnExistingOutputIsReplacedOnlyWhenForced)
{
    const QString input = Photo(QStringLiteral("in.jpg"));
    const QString output = Path(QStringLiteral("out.png"));
    ASSERT_TRUE(WriteBytes(output, "the user's file"));

    const CliRun refused = RunCli({input, "-o", output});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QLatin1String("exists; --force replaces it"))) << refused.err.toStdString();
    EXPECT_EQ(Bytes(output), QByteArray("the user's file"));

    const CliRun forced = RunCli({input, "-o", output, "--force"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err.toStdString();
    EXPECT_TRUE(Bytes(output) == ExpectedFile(input, nullptr, TextureSettings{}, "PNG"));
}

#ifdef Q_OS_LINUX
// A link that names no file is the user's too: refused as an existing output, replaced
// (by the texture, the link itself) only when forced.
TEST_F(CliFolder, ADanglingLinkAsOutputIsReplacedOnlyWhenForced)
{
    const QString input = Photo(QStringLiteral("in.jpg"));
    const QString output = Path(QStringLiteral("link.png"));
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("nowhere.png")), output));

    const CliRun refused = RunCli({input, "-o", output});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QLatin1String("exists; --force replaces it"))) << refused.err.toStdString();
    EXPECT_TRUE(QFileInfo(output).isSymLink());

    const CliRun forced = RunCli({input, "-o", output, "--force"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err.toStdString();
}

// Names that differ only in a byte that is not UTF-8 are two files, with a texture each.
TEST_F(CliFolder, NamesThatAreNotUtf8StayApart)
{
    QByteArray list;
    for (const char* name : {"\xE9.jpg", "\xE8.jpg"}) {
        const QByteArray native = QFile::encodeName(Path(QStringLiteral("x"))).chopped(1) + name;
        ASSERT_TRUE(SavePicture(PhotoLike(64, 48, 1), FileNameFromNative(native), *FindSaveFormat(u"JPG")));
        list += native + '\0';
    }
    ASSERT_TRUE(WriteBytes(Path(QStringLiteral("list")), list));
    const CliRun run = RunCli({"--files-from", Path(QStringLiteral("list")), "-0", "--out-dir", Path("out")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    for (const char* name : {"\xE9.png", "\xE8.png"}) {
        struct stat written {};
        EXPECT_TRUE(FileStatus(FileNameFromNative(QFile::encodeName(Path(QStringLiteral("out/x"))).chopped(1) + name),
                               written))
            << name;
    }
}
#endif

// A region far off the picture is named as it was written, in whole numbers.
TEST_F(CliFolder, ARegionOffThePictureIsNamedInFull)
{
    const CliRun run = RunCli({Photo(QStringLiteral("in.jpg")), "--region", "2147483647,0,5,5", "-o", Path("t.png")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QLatin1String("The region 2147483647,0,5,5 does not lie on the picture")))
        << run.err.toStdString();
}

#ifdef Q_OS_LINUX
// Runs the program on arguments given as the system's bytes (QProcess would pass them
// through Qt's lossy conversion); its standard error goes to `errors`, and its standard
// output to `output` when one is named.
int RunCliWithBytes(const QList<QByteArray>& arguments, const QByteArray& errors, const QByteArray& output = {})
{
    QList<QByteArray> all{QByteArray(TESSELLARY_CLI)};
    all += arguments;
    std::vector<char*> argv;
    for (QByteArray& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(errors.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        if (!output.isEmpty())
            ::dup2(::open(output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Input and output named in Latin-1, as an older system wrote them: the same files are
// read and written, and an existing output is kept unless forced.
TEST_F(CliFolder, NamesThatAreNotUtf8NameTheirOwnFiles)
{
    const QString photo = Photo(QStringLiteral("photo.jpg"));
    const QByteArray folder = QFile::encodeName(Path({}));
    const QByteArray input = folder + "/caf\xE9.jpg", output = folder + "/r\xE9sultat.png";
    ASSERT_EQ(::rename(QFile::encodeName(photo).constData(), input.constData()), 0);
    const QByteArray errors = QFile::encodeName(Path(QStringLiteral("errors.txt")));
    {
        QFile old(Path(QStringLiteral("old")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the user's file");
    }
    ASSERT_EQ(::rename(QFile::encodeName(Path(QStringLiteral("old"))).constData(), output.constData()), 0);

    EXPECT_EQ(RunCliWithBytes({input, "-o", output}, errors), 1);
    EXPECT_TRUE(Bytes(QFile::decodeName(errors)).contains("exists; --force replaces it"))
        << Bytes(QFile::decodeName(errors)).toStdString();

    EXPECT_EQ(RunCliWithBytes({input, "-o", output, "--force"}, errors), 0)
        << Bytes(QFile::decodeName(errors)).toStdString();
    std::ifstream file(output.constData(), std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(file), {}};
    EXPECT_TRUE(QByteArray::fromStdString(written) ==
                ExpectedFile(FileNameFromNative(input), nullptr, TextureSettings{}, "PNG"));
    ::unlink(input.constData());
    ::unlink(output.constData());
}

// Killed while it writes the new file: the file it was replacing is still whole, since the
// new one only takes its name once it is complete.
TEST_F(CliFolder, AKillDuringTheSaveLeavesTheOldFileWhole)
{
    const QString input = Photo(QStringLiteral("big.jpg"), 4000, 3000);
    const QString output = Path(QStringLiteral("out.png"));
    ASSERT_TRUE(WriteBytes(output, "the user's file"));

    QProcess process;
    process.start(QStringLiteral(TESSELLARY_CLI), {input, "-o", output, "--force", "-q"});
    ASSERT_TRUE(process.waitForStarted());
    // Until the new file is being written beside the old one: a file the program holds
    // open in that folder (it may have no name yet).
    const QString folder = QFileInfo(output).absolutePath() + QLatin1Char('/');
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(process.processId()));
    const auto writingThere = [&] {
        for (const QFileInfo& descriptor : descriptors.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
            if (descriptor.symLinkTarget().startsWith(folder) && !descriptor.symLinkTarget().endsWith(QLatin1String(".jpg")))
                return true;
        return false;
    };
    bool writing = false;
    for (int wait = 0; wait < 60000 && !writing && process.state() == QProcess::Running; ++wait) {
        writing = writingThere();
        if (!writing)
            QThread::usleep(500);
    }
    ASSERT_TRUE(writing) << "the save ended before it could be interrupted";
    process.kill();
    process.waitForFinished();
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(Bytes(output), QByteArray("the user's file"));
}
#endif

TEST_F(CliFolder, AnOutputThatCannotBeWrittenFailsAloneAndLeavesNothing)
{
    const QString a = Photo(QStringLiteral("a.jpg")), b = Photo(QStringLiteral("b.jpg"));
    // A folder where b's texture would go: no file can replace it.
    ASSERT_TRUE(QDir().mkpath(Path("out/b.tga")));
    const CliRun run = RunCli({a, b, "--out-dir", Path("out"), "--format", "tga", "--force"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(Bytes(Path("out/a.tga")).isEmpty());
    EXPECT_TRUE(run.err.contains(b + QStringLiteral(": ") + Path("out/b.tga") +
                                 QStringLiteral(" is a folder; no texture can take its place")))
        << run.err.toStdString();
    EXPECT_EQ(QDir(Path("out")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList({"a.tga", "b.tga"}));

    // Below a file there is no folder at all.
    const CliRun below = RunCli({a, "-o", a + QStringLiteral("/t.png")});
    EXPECT_EQ(below.exitCode, 1);
    EXPECT_TRUE(below.err.contains(QLatin1String("Unable to save to PNG: "))) << below.err.toStdString();
}

TEST_F(CliFolder, AnOutputTooLargeIsRefusedInTheWindowsWords)
{
    const QString input = Photo(QStringLiteral("in.jpg"));
    const CliRun run = RunCli({input, "-o", Path("t.png"), "--resize", "30000x30000"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(
        QLatin1String(": Output size is too large: 30000 x 30000 pixels, more than the 536870911 a texture may have")))
        << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(Path("t.png")));
}

// ----------------------------------------------------------------------------------------
// Usage, help and version, as the program answers them

TEST_F(CliFolder, WrongUsageExitsWithTwoAndDoesNothing)
{
    const QString input = Photo(QStringLiteral("in.jpg"));
    const QStringList cases[] = {
        {},
        {input, "-o", Path("t.png"), "--region", "1,2,3"},
        {input, "-o", Path("t.heic")},
        {input, Path("in.jpg"), "--out-dir", Path("out")}, // both to out/in.png
        // Qt's own options are not taken from the program's arguments.
        {input, "-o", Path("t.png"), "-reverse"},
        {"-platform", "xcb", input, "-o", Path("t.png")},
        // The window's limits: a strength of at least 1, a side of at least 6.
        {input, "-o", Path("t.png"), "--vertical", "top:0"},
        {input, "-o", Path("t.png"), "--resize", "5x5"},
        {input, "-o", Path("t.png"), "--bogus"},
        {input, "-o", Path("t.png"), "--force", "--skip-existing"},
        {input, "-o", Path("t.png"), "--threads", "0"},
        {input, "-o", Path("t.tif"), "--compress", "lzw"},
        {input, "-o", Path("t.png"), "--compress", "none"},
        {"--files-from", Path("missing.txt"), "-o", Path("t.png")},
        {"-", "--files-from", "-", "-o", Path("t.png")},
        {input, "-o", Path("t.png"), "-0"},
    };
    for (const QStringList& arguments : cases) {
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.startsWith(QLatin1String("tessellary-cli: "))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String("--help")) || arguments.contains(Path("out")))
            << run.err.toStdString();
    }
    EXPECT_EQ(QDir(Path(".")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"in.jpg"});
}

TEST_F(CliFolder, HelpAndVersionGoToStandardOutput)
{
    const CliRun help = RunCli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(QLatin1String("Usage: tessellary-cli [options] INPUT..."))) << help.out.toStdString();
    const CliRun version = RunCli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QStringLiteral("tessellary-cli " TESSELLARY_VERSION "\n") +
                               QString::fromUtf8(kLicenceNotice) + QLatin1Char('\n'));
    EXPECT_TRUE(help.out.contains(QLatin1String("--skip-existing"))) << help.out.toStdString();
}

TEST_F(CliFolder, QuietPrintsNothingButFailures)
{
    const QString input = Photo(QStringLiteral("in.jpg"));
    const CliRun run = RunCli({input, Path("missing.jpg"), "--out-dir", Path("out"), "-q"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
}

// ----------------------------------------------------------------------------------------
// An input is never the output

TEST_F(CliFolder, AnInputIsNeverReplacedEvenWhenForced)
{
    const QString input = Photo(QStringLiteral("a.png"));
    const QString other = Photo(QStringLiteral("b.jpg"), 200, 150, 3);
    const QByteArray original = Bytes(input);
    ASSERT_TRUE(QFile::link(input, Path("link.png")));
    ASSERT_EQ(::link(QFile::encodeName(input).constData(), QFile::encodeName(Path("hard.png")).constData()), 0);
    struct Case {
        const char* name;
        QStringList arguments;
        QString inputFile; // standard input
    };
    const Case cases[] = {
        {"OutDirHoldingTheInputs", {input, other, "--out-dir", Path("."), "--force"}, {}},
        {"OutputNamedAsInput", {input, "-o", input, "--force"}, {}},
        {"OutputThroughAnotherPath", {input, "-o", Path("./sub/../a.png"), "--force"}, {}},
        {"SymbolicLink", {input, "-o", Path("link.png"), "--force"}, {}},
        {"HardLink", {input, "-o", Path("hard.png"), "--force"}, {}},
        {"StandardInputFromTheOutput", {"-", "-o", input, "--force"}, input},
    };
    ASSERT_TRUE(QDir().mkpath(Path("sub")));
    for (const Case& c : cases) {
        const CliRun run = RunCli(c.arguments, {{}, c.inputFile, {}});
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_TRUE(run.err.contains(QLatin1String("is the same file as the input"))) << c.name << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String("a texture never replaces an input"))) << c.name;
        EXPECT_TRUE(Bytes(input) == original) << c.name;
    }
    // The other input of the batch was still made, beside the originals.
    EXPECT_TRUE(Bytes(Path("b.png")) == ExpectedFile(other, nullptr, TextureSettings{}, "PNG"));
}

// ----------------------------------------------------------------------------------------
// Standard input and output

TEST_F(CliFolder, APipelineGivesTheWindowsTexture)
{
    const QString input = Photo(QStringLiteral("photo.jpg"), 300, 200, 11);
    const CliRun piped = RunCli({"-", "--format", "png", "-o", "-", "--vertical", "top:40"}, {Bytes(input), {}, {}});
    ASSERT_EQ(piped.exitCode, 0) << piped.err.toStdString();
    EXPECT_TRUE(piped.outBytes == ExpectedFile(input, nullptr, Settings(40, T, 25, R), "PNG"));
    EXPECT_EQ(piped.err, QString());

    // From a file to standard output: nothing but the texture there.
    const CliRun out = RunCli({input, "--format", "jpeg", "--quality", "95", "-o", "-"});
    ASSERT_EQ(out.exitCode, 0) << out.err.toStdString();
    EXPECT_TRUE(out.outBytes == ExpectedFile(input, nullptr, TextureSettings{}, "JPG", 95));

    // From standard input to a file.
    const CliRun in = RunCli({"-", "-o", Path("t.tga")}, {Bytes(input), {}, {}});
    ASSERT_EQ(in.exitCode, 0) << in.err.toStdString();
    EXPECT_TRUE(Bytes(Path("t.tga")) == ExpectedFile(input, nullptr, TextureSettings{}, "TGA"));

    const CliRun notPicture = RunCli({"-", "-o", Path("u.png")}, {QByteArray("no picture"), {}, {}});
    EXPECT_EQ(notPicture.exitCode, 1);
    EXPECT_TRUE(notPicture.err.startsWith(QLatin1String("tessellary-cli: -: Unable to open standard input: ")))
        << notPicture.err.toStdString();
    EXPECT_FALSE(QFile::exists(Path("u.png")));
}

#ifdef Q_OS_LINUX
// `tessellary-cli ... | head -1`: the reader of the progress lines goes away at once.
// The program must neither die of it nor stop: every texture is still written.
TEST_F(CliFolder, AClosedPipeCostsNoTexture)
{
    QStringList arguments{QStringLiteral(TESSELLARY_CLI), "-j1", "--out-dir", Path("out")};
    for (int i = 0; i < 4; ++i)
        arguments << Photo(QStringLiteral("p%1.jpg").arg(i), 160, 120, 20 + i);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ::close(pipeEnds[0]); // the reader is gone before the first line
    const QString errorFile = Path("stderr.txt");
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, pipeEnds[1], 1);
    posix_spawn_file_actions_addopen(&files, 2, QFile::encodeName(errorFile).constData(), O_WRONLY | O_CREAT, 0644);
    // The child starts with the signal's default action, as under a shell.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::vector<QByteArray> words;
    for (const QString& argument : arguments)
        words.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, argv[0], &files, &attributes, argv.data(), environ), 0);
    ::close(pipeEnds[1]);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(Bytes(Path(QStringLiteral("out/p%1.png").arg(i))).isEmpty()) << i;
    EXPECT_EQ(Bytes(errorFile), QByteArray());
}

// The window refuses a run whose pictures the memory there is cannot hold; so does the
// command line, with the sizes, rather than failing in the middle of the run.
TEST_F(CliFolder, ARunLargerThanTheMemoryIsRefusedWithItsSize)
{
    const QString input = Photo(QStringLiteral("in.jpg"));
    constexpr rlim_t kLimit = rlim_t(1) << 30;
    const auto limitAddressSpace = [] {
        const rlimit limit{kLimit, kLimit};
        ::setrlimit(RLIMIT_AS, &limit);
    };
    // 12000 x 12000 pixels: 8 bytes each for the work picture and the texture in the run,
    // and at its save the texture's 4 beside the PNG writer's 10: 1923 MiB.
    const CliRun run = RunCli({input, "-o", Path("t.png"), "--resize", "12000x12000"}, {{}, {}, limitAddressSpace});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String(": Not enough memory: a 12000 x 12000 texture needs 1923 MiB, ")))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("\uFF1A"))) << "the window's full-width colons";
    EXPECT_FALSE(QFile::exists(Path("t.png")));
}

// Standard input is read as a file is: its header first, and the rest only while the
// memory holds it beside the decode. A stream of 2 GiB under a 1 GiB address-space limit
// is refused once its first bytes are in: as no picture when they name none, as too
// large for the memory when they begin a picture and go on past what it can hold.
struct StreamCase {
    const char* name;
    QByteArray start;   // the stream's first bytes, zeros after them
    const char* reason; // in its refusal
};

class LongStandardInput : public CliFolder, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(LongStandardInput, IsRefusedWithoutReadingItWhole)
{
    const StreamCase& c = GetParam();
    const QString stream = Path("stream");
    {
        QFile file(stream);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(c.start), c.start.size());
        ASSERT_TRUE(file.resize(qint64(2) << 30)); // sparse: no disk taken
    }
    constexpr rlim_t kLimit = rlim_t(1) << 30;
    ChildSetup setup;
    setup.inputFile = stream;
    setup.inChild = [] {
        const rlimit limit{kLimit, kLimit};
        ::setrlimit(RLIMIT_AS, &limit);
    };
    const CliRun run = RunCli({"-", "-o", Path("t.png")}, setup);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String(c.reason))) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(Path("t.png")));
}

QByteArray PngStart()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage(64, 48, QImage::Format_RGB32).save(&buffer, "png");
    return bytes.left(bytes.size() - 12); // without its end chunk, so that the zeros go on
}

INSTANTIATE_TEST_SUITE_P(
    Streams, LongStandardInput,
    ::testing::Values(StreamCase{"Zeros", QByteArray(), "not a picture in any format this program opens"},
                      StreamCase{"PictureGoingOn", PngStart(),
                                 "There is not enough memory to open the picture: reading more than"}),
    [](const auto& info) { return std::string(info.param.name); });

// Memory that runs out inside the run itself, past the check before it (here the
// blend's weights, 64 bytes a column of a band 1000 wide): the picture fails by name,
// the batch exits 1 and writes nothing, and nothing aborts.
TEST_F(CliFolder, MemoryRunningOutInTheRunFailsThePictureByName)
{
    if (test::kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's runtime must come first in the libraries a program loads";
    const QString input = Photo(QStringLiteral("in.jpg"), 64, 48);
    ChildSetup failLarge;
    failLarge.environment = {QStringLiteral("LD_PRELOAD=" FAIL_ALLOCATIONS), QStringLiteral("FAIL_NEW_FROM=32768")};
    const CliRun run =
        RunCli({input, "-o", Path("t.png"), "--resize", "2000x2000", "--horizontal", "right:100"}, failLarge);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String("in.jpg: Not enough memory to make the texture")))
        << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(Path("t.png")));
}
#endif

// ----------------------------------------------------------------------------------------
// Sizes and quality as image tools give them

TEST_F(CliFolder, ResizeByShareOrOneSideAndQualityGiveTheWindowsBytes)
{
    const QString input = Photo(QStringLiteral("in.jpg"), 320, 240, 5);
    struct Case {
        QStringList arguments;
        TextureSettings settings;
        int quality;
    };
    const Case cases[] = {
        {{"--resize", "50%"}, Settings(25, B, 25, R, 160, 120), 0},
        {{"--resize", "100x"}, Settings(25, B, 25, R, 100, 75), 0},
        {{"--resize", "x7"}, Settings(25, B, 25, R, 9, 7), 0},
        {{"--quality", "30"}, Settings(25, B, 25, R), 30},
    };
    for (const Case& c : cases) {
        const QString output = Path(QStringLiteral("t.jpg"));
        const CliRun run = RunCli(QStringList{input, "-o", output, "--force"} + c.arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(Bytes(output) == ExpectedFile(input, nullptr, c.settings, "JPG", c.quality))
            << c.arguments.join(' ').toStdString();
    }
    const CliRun tiny = RunCli({input, "-o", Path("u.png"), "--resize", "1%"});
    EXPECT_EQ(tiny.exitCode, 1);
    EXPECT_TRUE(tiny.err.contains(QLatin1String("makes the region 0,0,320,240 into 3 x 2 pixels; a side is at least 6")))
        << tiny.err.toStdString();
}

// ----------------------------------------------------------------------------------------
// Messages that say what to do

TEST_F(CliFolder, MessagesNameWhatIsWrongAndTheWayOut)
{
    const QString input = Photo(QStringLiteral("in.jpg"));
    ASSERT_TRUE(QDir().mkpath(Path("adir")));
    const CliRun folder = RunCli({input, "-o", Path("adir")});
    EXPECT_EQ(folder.exitCode, 2);
    EXPECT_TRUE(folder.err.contains(QLatin1String("adir is a folder; -o names the texture's file, --out-dir DIR")))
        << folder.err.toStdString();
    EXPECT_FALSE(folder.err.contains(QLatin1String("--force"))) << folder.err.toStdString();

    // A folder that cannot be made, with the system's reason for the folder itself.
    const CliRun unmade = RunCli({input, "--out-dir", input + QStringLiteral("/textures")});
    EXPECT_EQ(unmade.exitCode, 1);
    EXPECT_EQ(unmade.err, QStringLiteral("tessellary-cli: The folder %1/textures cannot be made: Not a directory.\n")
                              .arg(input));

    ASSERT_TRUE(QDir().mkpath(Path("other")));
    const QString twin = Path(QStringLiteral("other/in.jpg"));
    ASSERT_TRUE(QFile::copy(input, twin));
    const CliRun twins = RunCli({input, twin, "--out-dir", Path("out")});
    EXPECT_EQ(twins.exitCode, 2);
    EXPECT_TRUE(twins.err.contains(QStringLiteral("%1 and %2 would both be written to ").arg(input, twin)))
        << twins.err.toStdString();

    const CliRun habit = RunCli({input, "-o", Path("t.png"), "-resize", "512x512"});
    EXPECT_EQ(habit.exitCode, 2);
    EXPECT_TRUE(habit.err.contains(QLatin1String("Unknown option -resize; did you mean --resize?")))
        << habit.err.toStdString();
    EXPECT_FALSE(QFile::exists(Path("t.png")));
}

// ----------------------------------------------------------------------------------------
// The command line in scripts: re-runs, a report for every input, lists of inputs

// The lines of a JSON Lines report, each parsed; a line that is not JSON fails the test.
std::vector<QJsonObject> JsonLines(const QString& text)
{
    std::vector<QJsonObject> records;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        EXPECT_TRUE(document.isObject()) << line.toStdString();
        records.push_back(document.object());
    }
    return records;
}

QJsonObject RecordOf(const std::vector<QJsonObject>& records, const QString& input)
{
    for (const QJsonObject& record : records)
        if (record[QStringLiteral("input")].toString() == input)
            return record;
    ADD_FAILURE() << "no record for " << input.toStdString();
    return {};
}

TEST_F(CliFolder, SkipExistingLeavesExistingOutputsAloneAndCountsThemDone)
{
    const QString a = Photo(QStringLiteral("a.jpg"), 200, 150, 3), b = Photo(QStringLiteral("b.jpg"), 120, 90, 4);
    ASSERT_TRUE(QDir().mkpath(Path("out")));
    ASSERT_TRUE(WriteBytes(Path("out/a.png"), "the user's file"));

    const CliRun first = RunCli({a, b, "--out-dir", Path("out"), "--skip-existing", "--report=json"});
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(first.err, QString());
    EXPECT_EQ(Bytes(Path("out/a.png")), QByteArray("the user's file"));
    EXPECT_TRUE(Bytes(Path("out/b.png")) == ExpectedFile(b, nullptr, TextureSettings{}, "PNG"));
    const std::vector<QJsonObject> records = JsonLines(first.out);
    ASSERT_EQ(records.size(), 2u) << first.out.toStdString();
    EXPECT_TRUE(RecordOf(records, a)[QStringLiteral("skipped")].toBool());
    EXPECT_FALSE(RecordOf(records, a).contains(QStringLiteral("error")));
    EXPECT_FALSE(RecordOf(records, b).contains(QStringLiteral("skipped")));
    EXPECT_TRUE(RecordOf(records, b).contains(QStringLiteral("topBottom")));

    // A re-run finds both made: nothing is written, every input is done, each said so.
    const QByteArray made = Bytes(Path("out/b.png"));
    const CliRun again = RunCli({a, b, "--out-dir", Path("out"), "--skip-existing"});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(again.out.count(QLatin1String(": skipped, it exists\n")), 2) << again.out.toStdString();
    EXPECT_EQ(Bytes(Path("out/b.png")), made);
    EXPECT_EQ(Bytes(Path("out/a.png")), QByteArray("the user's file"));

    // Without it each existing output is a failure, as before; a folder in an output's
    // place is one even with it.
    const CliRun plain = RunCli({a, b, "--out-dir", Path("out")});
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_EQ(plain.err.count(QLatin1String("exists; --force replaces it")), 2) << plain.err.toStdString();
    ASSERT_TRUE(QDir().mkpath(Path("out2/a.png")));
    const CliRun folder = RunCli({a, "--out-dir", Path("out2"), "--skip-existing"});
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_TRUE(folder.err.contains(QLatin1String("is a folder; no texture can take its place"))) << folder.err.toStdString();
}

// The region of a brick wall snapped to whole bricks and courses, as the engine fits
// it, and the period named in the report.
TEST_F(CliFolder, FitPeriodSnapsTheRegionToThePattern)
{
    const QString input = QStringLiteral(PHOTOS_DIR "/oa-streetbricks14.png");
    const QImage picture = LoadPicture(input).value;
    const SelectionRect asked{0, 0, 200, 170};
    const RegionFit fit = FitRegion(viewOf(picture), asked);
    ASSERT_TRUE(fit.period.down.found());
    EXPECT_NE(fit.region.height, asked.height);
    const CliRun run = RunCli({input, "--region", "0,0,200,170", "--fit-period", "--report=json", "-o", Path("t.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(Bytes(Path("t.png")) == ExpectedFile(input, &fit.region, TextureSettings{}, "PNG"));
    const QJsonObject report = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(report[QStringLiteral("height")].toInt(), int(fit.region.height));
    const QJsonObject period = report[QStringLiteral("period")].toObject();
    EXPECT_DOUBLE_EQ(period[QStringLiteral("down")].toDouble(), fit.period.down.period);
    EXPECT_EQ(period[QStringLiteral("across")].isNull(), !fit.period.across.found());
    // A picture without a pattern keeps its region, and says so.
    const QString plain = Photo(QStringLiteral("noise.png"), 96, 80, 3);
    const CliRun kept = RunCli({plain, "--fit-period", "--report", "-o", Path("n.png")});
    ASSERT_EQ(kept.exitCode, 0) << kept.err.toStdString();
    EXPECT_TRUE(kept.out.trimmed().endsWith(QStringLiteral("; period none x none"))) << kept.out.toStdString();
    EXPECT_EQ(QImage(Path("n.png")).size(), QSize(96, 80));
}

TEST_F(CliFolder, TheJsonReportHasARecordForEveryInput)
{
    MixedInputs inputs;
    ASSERT_NO_FATAL_FAILURE(Mixed(inputs));
    const QString &good = inputs.good, &small = inputs.small, &notPicture = inputs.notPicture,
                  &missing = inputs.missing;

    const CliRun run = RunCli({good, small, notPicture, missing, "--region", "0,0,64,48", "--resize", "50%",
                               "--method", "cut", "--out-dir", Path("out"), "--report=json"});
    EXPECT_EQ(run.exitCode, 1);
    const std::vector<QJsonObject> records = JsonLines(run.out);
    ASSERT_EQ(records.size(), 4u) << run.out.toStdString();
    for (const QJsonObject& record : records) {
        EXPECT_EQ(record[QStringLiteral("method")].toString(), QStringLiteral("cut"));
        EXPECT_EQ(record[QStringLiteral("format")].toString(), QStringLiteral("png"));
        // The region and the resize tell the size before any picture is read.
        EXPECT_EQ(record[QStringLiteral("width")].toInt(), 32);
        EXPECT_EQ(record[QStringLiteral("height")].toInt(), 24);
        EXPECT_NE(record.contains(QStringLiteral("error")), record.contains(QStringLiteral("topBottom")));
    }
    EXPECT_EQ(RecordOf(records, good)[QStringLiteral("output")].toString(), Path("out/good.png"));
    EXPECT_TRUE(RecordOf(records, good)[QStringLiteral("leftRight")].toObject().contains(QStringLiteral("seamless")));
    EXPECT_TRUE(RecordOf(records, small)[QStringLiteral("error")].toString().contains(
        QLatin1String("0,0,64,48 does not lie on the picture (40 x 30 pixels)")));
    EXPECT_TRUE(RecordOf(records, notPicture)[QStringLiteral("error")].toString().startsWith(
        QLatin1String("Unable to open notes.png: ")));
    EXPECT_TRUE(RecordOf(records, missing)[QStringLiteral("error")].toString().startsWith(
        QLatin1String("Unable to open missing.png: ")));
    // The failures are still named on standard error, one line each.
    EXPECT_EQ(run.err.count(QLatin1Char('\n')), 3) << run.err.toStdString();

    // Without a region, a picture that cannot be read has no size yet.
    const CliRun unread = RunCli({missing, "-o", Path("t.png"), "--report=json"});
    const std::vector<QJsonObject> one = JsonLines(unread.out);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(one[0][QStringLiteral("width")].isNull());
    EXPECT_TRUE(one[0][QStringLiteral("height")].isNull());

    // The text report gives a failure its line too.
    const CliRun text = RunCli({notPicture, good, "--out-dir", Path("text"), "--report"});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_TRUE(text.out.contains(notPicture + QStringLiteral(" -> ") + Path("text/notes.png") +
                                  QStringLiteral(": failed: Unable to open notes.png: ")))
        << text.out.toStdString();
    EXPECT_EQ(text.out.count(QLatin1Char('\n')), 2) << text.out.toStdString();
}

// With the texture on standard output, the report is on standard error, and there
// only: a failure's record stands for its plain line, so the stream stays JSON Lines.
TEST_F(CliFolder, WithTheTextureOnStandardOutputTheReportGoesToStandardError)
{
    const QString input = Photo(QStringLiteral("photo.jpg"), 300, 200, 11);
    const CliRun made = RunCli({input, "--format", "png", "-o", "-", "--report=json"});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_TRUE(made.outBytes == ExpectedFile(input, nullptr, TextureSettings{}, "PNG"));
    const std::vector<QJsonObject> records = JsonLines(made.err);
    ASSERT_EQ(records.size(), 1u) << made.err.toStdString();
    EXPECT_EQ(records[0][QStringLiteral("output")].toString(), QStringLiteral("-"));
    EXPECT_EQ(records[0][QStringLiteral("width")].toInt(), 300);
    EXPECT_TRUE(records[0].contains(QStringLiteral("topBottom")));

    const CliRun failed = RunCli({"-", "--format", "png", "-o", "-", "--report=json"}, {QByteArray("no picture"), {}, {}});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.outBytes.isEmpty());
    const std::vector<QJsonObject> failure = JsonLines(failed.err);
    ASSERT_EQ(failure.size(), 1u) << failed.err.toStdString();
    EXPECT_EQ(failure[0][QStringLiteral("input")].toString(), QStringLiteral("-"));
    EXPECT_TRUE(failure[0][QStringLiteral("error")].toString().startsWith(QLatin1String("Unable to open standard input: ")));
}

#ifdef Q_OS_LINUX
TEST_F(CliFolder, FilesFromAddsTheNamesItListsWithTheirBytes)
{
    const QString first = Photo(QStringLiteral("first.jpg"), 160, 120, 1);
    const QString spaced = Photo(QStringLiteral("a b.jpg"), 120, 90, 2);
    const QString lined = Photo(QStringLiteral("two\nlines.jpg"), 100, 80, 3);
    const QByteArray latin1 = QFile::encodeName(Path({})) + "/caf\xE9.jpg";
    ASSERT_EQ(::rename(QFile::encodeName(Photo(QStringLiteral("cafe.jpg"), 90, 60, 4)).constData(), latin1.constData()), 0);

    // One name a line, an empty line among them, after an input of the command line.
    const QString list = Path(QStringLiteral("list.txt"));
    ASSERT_TRUE(WriteBytes(list, QFile::encodeName(spaced) + "\n\n" + latin1 + "\n"));
    const CliRun run = RunCli({first, "--files-from", list, "--out-dir", Path("out"), "-q"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(Bytes(Path("out/first.png")) == ExpectedFile(first, nullptr, TextureSettings{}, "PNG"));
    EXPECT_TRUE(Bytes(Path("out/a b.png")) == ExpectedFile(spaced, nullptr, TextureSettings{}, "PNG"));
    const QByteArray latin1Texture = QFile::encodeName(Path("out")) + "/caf\xE9.png";
    EXPECT_EQ(::access(latin1Texture.constData(), F_OK), 0);

    // Names ending in NUL, from standard input: a new line is part of a name.
    const CliRun nul = RunCli({"--files-from", "-", "-0", "--out-dir", Path("nul"), "-q"},
                              {QFile::encodeName(lined) + '\0' + QFile::encodeName(first) + '\0', {}, {}});
    EXPECT_EQ(nul.exitCode, 0) << nul.err.toStdString();
    EXPECT_TRUE(Bytes(Path("nul/two\nlines.png")) == ExpectedFile(lined, nullptr, TextureSettings{}, "PNG"));
    EXPECT_FALSE(Bytes(Path("nul/first.png")).isEmpty());
    ::unlink(latin1.constData()); // names Qt cannot remove
    ::unlink(latin1Texture.constData());
}

// A report names every file by its bytes: a name that is not UTF-8 reads back from the
// JSON (with a reader that keeps lone surrogates, as Qt's and Python's do) as itself.
TEST_F(CliFolder, TheJsonReportGivesBackNamesThatAreNotUtf8)
{
    const QByteArray folder = QFile::encodeName(Path({}));
    const QByteArray input = folder + "/caf\xE9 \"1\".jpg";
    ASSERT_EQ(::rename(QFile::encodeName(Photo(QStringLiteral("photo.jpg"))).constData(), input.constData()), 0);
    const QByteArray report = QFile::encodeName(Path(QStringLiteral("report.json")));
    const QByteArray errors = QFile::encodeName(Path(QStringLiteral("errors.txt")));
    EXPECT_EQ(RunCliWithBytes({input, "--out-dir", folder + "/out", "--report=json"}, errors, report), 0)
        << Bytes(QFile::decodeName(errors)).toStdString();
    const QByteArray line = Bytes(QFile::decodeName(report));
    EXPECT_TRUE(line.contains("caf\\udce9 \\\"1\\\".jpg")) << line.toStdString();
    EXPECT_TRUE(QString::fromUtf8(line).toUtf8() == line) << "the report is UTF-8";
    const std::vector<QJsonObject> records = JsonLines(QString::fromUtf8(line));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(NativeFileName(records[0][QStringLiteral("input")].toString()), input);
    EXPECT_EQ(NativeFileName(records[0][QStringLiteral("output")].toString()), folder + "/out/caf\xE9 \"1\".png");
    ::unlink(input.constData());
}

// --threads bounds every thread of the run. Sampled while it runs, the process has at
// most the threads asked for and one more: Qt's pool thread, which converts a picture
// while that picture's own thread waits for it (cli/main.cpp). With two threads and one
// picture at a time, the PNG writer's helper must have been seen beside the main thread.
TEST_F(CliFolder, ThreadsBoundEveryThreadOfTheRun)
{
    QStringList inputs;
    for (int i = 0; i < 4; ++i)
        inputs << Photo(QStringLiteral("p%1.jpg").arg(i), 1600, 1200, 30 + i);
    struct Case {
        QStringList arguments;
        int threads;
    };
    const Case cases[] = {
        {{"--threads", "2", "-j1"}, 2},
        {{"--threads", "2", "-j1", "--format", "tif"}, 2},
        {{"--threads", "4", "-j2"}, 4},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(QDir(Path("out")).removeRecursively());
        QProcess process;
        process.start(QStringLiteral(TESSELLARY_CLI), inputs + c.arguments + QStringList{"--out-dir", Path("out"), "-q"});
        ASSERT_TRUE(process.waitForStarted());
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(process.processId()));
        qsizetype most = 0;
        while (process.state() == QProcess::Running && !process.waitForFinished(0))
            most = std::max(most, tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
        process.waitForFinished(-1);
        EXPECT_EQ(process.exitCode(), 0) << c.arguments.join(' ').toStdString() << process.readAllStandardError().toStdString();
        EXPECT_LE(most, c.threads + 1) << c.arguments.join(' ').toStdString();
        EXPECT_GE(most, 2) << c.arguments.join(' ').toStdString();
    }
}
#endif

// ----------------------------------------------------------------------------------------
// TIF textures: deflated unless told otherwise, read back as the uncompressed file by
// every reader, the same bytes for any number of threads

// The directory's fields that say what the samples are, and every sample, read by libtiff.
struct TiffContent {
    std::uint16_t compression = 0, predictor = 0, bits = 0, samples = 0, photometric = 0, extras = 0;
    QByteArray pixels;
};

TiffContent ReadTiff(const QString& path)
{
    TiffContent content;
    TIFF* tiff = TIFFOpen(NativeFileName(path).constData(), "r");
    if (!tiff) {
        ADD_FAILURE() << "libtiff cannot open " << path.toStdString();
        return content;
    }
    std::uint16_t* kinds = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &content.compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PREDICTOR, &content.predictor);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &content.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &content.samples);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &content.photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &content.extras, &kinds);
    std::uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    QByteArray line(qsizetype(TIFFScanlineSize(tiff)), '\0');
    for (std::uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tiff, line.data(), y, 0) != 1) {
            ADD_FAILURE() << "libtiff cannot read row " << y << " of " << path.toStdString();
            break;
        }
        content.pixels += line;
    }
    TIFFClose(tiff);
    return content;
}

// GraphicsMagick's reading: format, size, depth, whether it has alpha, and the
// signature of its pixels.
QString GmReading(const QString& path)
{
    QProcess gm;
    gm.start(QStringLiteral(GM_PROGRAM), {"identify", "-format", "%m %w %h %q %A %#", path});
    if (!gm.waitForFinished(60000) || gm.exitCode() != 0)
        return QStringLiteral("gm failed: ") + QString::fromLocal8Bit(gm.readAllStandardError());
    return QString::fromLocal8Bit(gm.readAllStandardOutput()).trimmed();
}

// A picture of noise and gradients at the depth and with the alpha of `format`, large
// enough for several strips.
QImage DeepPicture(QImage::Format format, int width, int height)
{
    QImage picture(width, height, format);
    QRandomGenerator random(format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto level = [&](int base) { return quint16(std::clamp(base + int(random.bounded(2048)), 0, 65535)); };
            picture.setPixelColor(x, y, QColor::fromRgba64(level(x * 40), level(y * 50), level(30000),
                                                           format == QImage::Format_RGBA64 || format == QImage::Format_ARGB32
                                                               ? level(20000 + x * 20)
                                                               : 65535));
        }
    return picture;
}

struct TiffCase {
    const char* name;
    QImage::Format made; // the input, saved as PNG; RGB32: a photo as JPEG
    PixelLayout layout;  // what the program holds it as
    std::uint16_t bits, samples, photometric, extras;
    bool smaller;        // deflate must shrink it (the photo)
};

void PrintTo(const TiffCase& c, std::ostream* out) { *out << c.name; }

class TiffCompression : public CliFolder, public testing::WithParamInterface<TiffCase> {};

TEST_P(TiffCompression, ReadsBackAsTheUncompressedFile)
{
    const TiffCase& c = GetParam();
    QString input;
    if (c.made == QImage::Format_RGB32) {
        input = Photo(QStringLiteral("in.jpg"), 1200, 900, 9);
    } else {
        input = Path(QStringLiteral("in.png"));
        const QImage picture = DeepPicture(c.made, 700, 500);
        ASSERT_TRUE(c.made == QImage::Format_Grayscale16 ? picture.convertToFormat(c.made).save(input)
                                                         : picture.save(input));
    }
    const PictureResult opened = LoadPicture(input);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    ASSERT_EQ(viewOf(opened.value).layout, c.layout);

    const QString deflated = Path("deflated.tif"), plain = Path("plain.tif");
    ASSERT_EQ(RunCli({input, "-o", deflated}).exitCode, 0);
    ASSERT_EQ(RunCli({input, "-o", plain, "--compress", "none"}).exitCode, 0);
    // The same bytes on one thread and on seven.
    ASSERT_EQ(RunCli({input, "-o", Path("one.tif"), "--threads", "1"}).exitCode, 0);
    ASSERT_EQ(RunCli({input, "-o", Path("seven.tif"), "--threads", "7", "--compress=deflate"}).exitCode, 0);
    EXPECT_TRUE(Bytes(Path("one.tif")) == Bytes(deflated));
    EXPECT_TRUE(Bytes(Path("seven.tif")) == Bytes(deflated));
    if (c.smaller) {
        EXPECT_LT(Bytes(deflated).size() * 4, Bytes(plain).size() * 3) << Bytes(deflated).size() << " of " << Bytes(plain).size();
    }

    const TiffContent d = ReadTiff(deflated), p = ReadTiff(plain);
    EXPECT_EQ(d.compression, COMPRESSION_ADOBE_DEFLATE);
    EXPECT_EQ(d.predictor, PREDICTOR_HORIZONTAL);
    EXPECT_EQ(p.compression, COMPRESSION_NONE);
    for (const TiffContent* t : {&d, &p}) {
        EXPECT_EQ(t->bits, c.bits);
        EXPECT_EQ(t->samples, c.samples);
        EXPECT_EQ(t->photometric, c.photometric);
        EXPECT_EQ(t->extras, c.extras);
    }
    EXPECT_FALSE(p.pixels.isEmpty());
    EXPECT_TRUE(d.pixels == p.pixels) << "libtiff reads other samples";

    const PictureResult ours = LoadPicture(deflated), theirs = LoadPicture(plain);
    ASSERT_TRUE(ours && theirs) << ours.error.toStdString() << theirs.error.toStdString();
    EXPECT_EQ(ours.value.format(), theirs.value.format());
    EXPECT_TRUE(ours.value == theirs.value) << "the program reads other pixels";

    const QString reading = GmReading(deflated);
    EXPECT_TRUE(reading.startsWith(QStringLiteral("TIFF %1 %2 ").arg(opened.value.width()).arg(opened.value.height())))
        << reading.toStdString();
    EXPECT_EQ(reading, GmReading(plain));
}

INSTANTIATE_TEST_SUITE_P(
    Cli, TiffCompression,
    testing::Values(TiffCase{"Photo8", QImage::Format_RGB32, PixelLayout::Bgrx8, 8, 3, PHOTOMETRIC_RGB, 0, true},
                    TiffCase{"Alpha8", QImage::Format_ARGB32, PixelLayout::Bgra8, 8, 4, PHOTOMETRIC_RGB, 1, false},
                    TiffCase{"Rgb16", QImage::Format_RGBX64, PixelLayout::Rgbx16, 16, 3, PHOTOMETRIC_RGB, 0, false},
                    TiffCase{"Alpha16", QImage::Format_RGBA64, PixelLayout::Rgba16, 16, 4, PHOTOMETRIC_RGB, 1, false},
                    TiffCase{"Grey16", QImage::Format_Grayscale16, PixelLayout::Grey16, 16, 1, PHOTOMETRIC_MINISBLACK, 0,
                             false}),
    [](const auto& info) { return info.param.name; });

// ----------------------------------------------------------------------------------------
// Materials: several maps, one decision, one output per map

class MaterialFolder : public CliFolder {
protected:
    // The maps of `stem`, as PNG files named for their roles: a photo as the colour, a
    // normal map of a rolling surface, and the colour again as a roughness mask.
    QStringList Maps(const QString& stem, int width = 96, int height = 80)
    {
        const QString colour = Path(stem + QStringLiteral("_basecolor.png"));
        const QString normal = Path(stem + QStringLiteral("_nor_gl.png"));
        const QString rough = Path(stem + QStringLiteral("_rough.png"));
        const QImage photo = PhotoLike(width, height, 3);
        EXPECT_TRUE(photo.save(colour) && photo.save(rough));
        QImage normals(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const double gx = 0.6 * std::cos(x * 0.21), gy = 0.5 * std::sin(y * 0.17);
                const double length = std::sqrt(gx * gx + gy * gy + 1);
                const auto level = [&](double n) { return int(std::lrint((n / length + 1) * 127.5)); };
                normals.setPixel(x, y, qRgb(level(-gx), level(-gy), level(1)));
            }
        EXPECT_TRUE(normals.save(normal));
        return {colour, normal, rough};
    }

    QImage Read(const QString& name) { return QImage(Path(name)).convertToFormat(QImage::Format_RGB32); }
};

// Every map is written under its role's name; the colour is the texture it makes on its
// own (no height to weigh in), the mask copy of it the same texture, and the normal
// map's pixels at the cut's mirrored edge the partner's with X negated.
TEST_F(MaterialFolder, EachMapIsWrittenUnderItsRoleAndAllTileAlike)
{
    const QStringList maps = Maps(QStringLiteral("stone"));
    const CliRun run = RunCli(QStringList{"--material", "--method", "cut", "--out-dir", Path("out")} + maps);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Bytes(Path("out/stone_basecolor.png")),
              ExpectedFile(maps[0], nullptr, WithMethod(Settings(25, VerticalEdge::Bottom, 25, HorizontalEdge::Right),
                                                         TextureMethod::Cut),
                           "PNG"));
    EXPECT_EQ(Read("out/stone_rough.png"), Read("out/stone_basecolor.png"));
    const QImage normal = Read("out/stone_nor_gl.png"), source = Read("stone_nor_gl.png");
    ASSERT_EQ(normal.size(), source.size());
    // The rightmost column away from the band of rows is its partner, the leftmost, mirrored.
    for (int y = 0; y < normal.height() - 20; ++y) {
        EXPECT_EQ(qRed(normal.pixel(normal.width() - 1, y)), 255 - qRed(source.pixel(0, y))) << y;
        EXPECT_EQ(qGreen(normal.pixel(normal.width() - 1, y)), qGreen(source.pixel(0, y))) << y;
    }
}

// A normal map whose file carries a colour profile (Adobe RGB, in an iCCP chunk) is data:
// its texture is the one of the same numbers in a file without one. The same file made
// into a texture as a picture is colour, shown as sRGB, so that texture differs.
TEST_F(MaterialFolder, ANormalMapsProfileChangesNoNumber)
{
    const QStringList plain = Maps(QStringLiteral("plain")), tagged = Maps(QStringLiteral("tagged"));
    QImage normal(tagged[1]);
    normal.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    ASSERT_TRUE(normal.save(tagged[1]));
    ASSERT_TRUE(Bytes(tagged[1]).contains("iCCP"));
    const CliRun run = RunCli(QStringList{"--material", "--method", "cut", "--out-dir", Path("out")} + plain + tagged);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Read("out/tagged_nor_gl.png"), Read("out/plain_nor_gl.png"));
    ASSERT_EQ(RunCli({tagged[1], "-o", Path("shown.png")}).exitCode, 0);
    ASSERT_EQ(RunCli({plain[1], "-o", Path("plain_shown.png")}).exitCode, 0);
    EXPECT_NE(Read("shown.png"), Read("plain_shown.png"));
}

// --map names the roles; -o's name takes each map's ending.
TEST_F(MaterialFolder, MapsNamedWithTheirRolesAreWrittenAfterTheOutput)
{
    const QStringList maps = Maps(QStringLiteral("wall"));
    const CliRun run = RunCli({"--map", "albedo=" + maps[0], "--map", "normal=" + maps[1], "-o", Path("tile.tif")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(Path("tile_albedo.tif")));
    EXPECT_TRUE(QFile::exists(Path("tile_normal.tif")));
    EXPECT_FALSE(QFile::exists(Path("tile.tif")));
}

// A map of another size is named with its size; nothing of the material is written.
TEST_F(MaterialFolder, AMapOfAnotherSizeIsRefusedByNameAndSize)
{
    QStringList maps = Maps(QStringLiteral("stone"));
    ASSERT_TRUE(PhotoLike(90, 80, 4).save(maps[2]));
    const CliRun run = RunCli(QStringList{"--material", "--out-dir", Path("out")} + maps);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QLatin1String("stone_rough.png is 90 x 80 pixels, not 96 x 80 as stone_basecolor.png")))
        << run.err.toStdString();
    EXPECT_TRUE(QDir(Path("out")).isEmpty());
}

TEST_F(MaterialFolder, NamesAndRolesThatCannotBeToldApartAreWrongUsage)
{
    const QStringList maps = Maps(QStringLiteral("stone"));
    const QString plain = Photo(QStringLiteral("plain.png"));
    struct Case {
        QStringList arguments;
        const char* says;
    };
    const Case cases[] = {
        {{"--material", maps[0], plain, "--out-dir", Path("out")}, "plain.png does not end in a map's role"},
        {{"--map", "shine=" + maps[0], "-o", Path("t.png")}, "--map wants ROLE=FILE"},
        {{"--map", "normal=" + maps[1], maps[0], "-o", Path("t.png")}, "name the others with --map too"},
        {{"--material", maps[0], Maps(QStringLiteral("brick"))[0], "-o", Path("t.png")},
         "-o names the outputs of one material"},
        {{"--material", maps[0], "-o", "-", "--format", "png"}, "standard output (-o -) takes one"},
    };
    for (const Case& c : cases) {
        const CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.says;
        EXPECT_TRUE(run.err.contains(QLatin1String(c.says))) << run.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(Path("out")));
}

// --skip-existing leaves the maps already made alone and writes the others; a material
// whose every output exists is skipped. No map's output ever replaces an input.
TEST_F(MaterialFolder, ExistingOutputsAndInputsAreLeftAlone)
{
    const QStringList maps = Maps(QStringLiteral("stone"));
    ASSERT_TRUE(QDir().mkpath(Path("out")));
    ASSERT_TRUE(WriteBytes(Path("out/stone_nor_gl.png"), "made before"));
    const QStringList material = QStringList{"--material", "--out-dir", Path("out"), "--skip-existing"} + maps;
    const CliRun first = RunCli(material);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(Bytes(Path("out/stone_nor_gl.png")), "made before");
    EXPECT_TRUE(QFile::exists(Path("out/stone_basecolor.png")));
    EXPECT_TRUE(QFile::exists(Path("out/stone_rough.png")));
    const QByteArray colour = Bytes(Path("out/stone_basecolor.png"));
    const CliRun again = RunCli(material);
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains(QLatin1String("skipped"))) << again.out.toStdString();
    EXPECT_EQ(Bytes(Path("out/stone_basecolor.png")), colour);

    const QByteArray input = Bytes(maps[0]);
    const CliRun onInput = RunCli({"--map", "basecolor=" + maps[0], "--map", "rough=" + maps[2], "-o",
                                   Path("stone.png"), "--force"});
    EXPECT_EQ(onInput.exitCode, 1);
    EXPECT_TRUE(onInput.err.contains(QLatin1String("a texture never replaces an input"))) << onInput.err.toStdString();
    EXPECT_EQ(Bytes(maps[0]), input);
}

// --fit-period fits the region to the pattern of the colour and makes every map of it:
// the colour is the texture its picture makes alone with --fit-period, the mask of the
// same size, and the report names the period.
TEST_F(MaterialFolder, FitPeriodFitsEveryMapToTheColoursPattern)
{
    const QString brick = QStringLiteral(PHOTOS_DIR "/oa-streetbricks14.png");
    const QString mask = Path(QStringLiteral("mask.png"));
    ASSERT_TRUE(QFile::copy(brick, mask));
    const SelectionRect asked{0, 0, 200, 170};
    const RegionFit fit = FitRegion(viewOf(LoadPicture(brick).value), asked);
    ASSERT_NE(fit.region.height, asked.height);
    const CliRun run = RunCli({"--map", "rough=" + mask, "--map", "albedo=" + brick, "--region", "0,0,200,170",
                               "--fit-period", "--report=json", "-o", Path("t.png")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(Bytes(Path("t_albedo.png")) == ExpectedFile(brick, &fit.region, TextureSettings{}, "PNG"));
    EXPECT_EQ(QImage(Path("t_rough.png")).size(), QSize(int(fit.region.width), int(fit.region.height)));
    const QJsonObject report = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(report[QStringLiteral("height")].toInt(), int(fit.region.height));
    EXPECT_DOUBLE_EQ(report[QStringLiteral("period")].toObject()[QStringLiteral("down")].toDouble(),
                     fit.period.down.period);
}

#ifdef Q_OS_LINUX
// The memory check counts every map: three maps that do not fit together are refused
// with what the three need, though one alone would fit.
TEST_F(MaterialFolder, TheMemoryCheckCountsEveryMap)
{
    const QStringList maps = Maps(QStringLiteral("stone"));
    constexpr rlim_t kLimit = rlim_t(1) << 30;
    const auto limitAddressSpace = [] {
        const rlimit limit{kLimit, kLimit};
        ::setrlimit(RLIMIT_AS, &limit);
    };
    // 8000 x 8000 pixels, 8 bytes each for a map's work picture and texture: 489 MiB a map.
    const CliRun run = RunCli(QStringList{"--material", "--resize", "8000x8000", "--out-dir", Path("out")} + maps,
                              {{}, {}, limitAddressSpace});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String("Not enough memory: 3 maps of 8000 x 8000 need 1465 MiB, ")))
        << run.err.toStdString();
}
#endif

// ----------------------------------------------------------------------------------------
// Bash completion

// The completion file sourced in bash, its function asked for `words` (the last is being
// completed, as bash splits them): the words it offers, one a line.
QStringList Completions(const QStringList& words, const QString& folder = {})
{
    QProcess bash;
    if (!folder.isEmpty())
        bash.setWorkingDirectory(folder);
    const QString script = QStringLiteral(
        "source \"$1\"; shift\n"
        "function=$(complete -p tessellary-cli | sed -n 's/.* -F \\([^ ]*\\) .*/\\1/p')\n"
        "COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1))\n"
        "\"$function\" tessellary-cli \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD - 1]}\"\n"
        "printf '%s\\n' \"${COMPREPLY[@]}\"\n");
    bash.start(QStringLiteral(BASH_PROGRAM),
               QStringList{"--norc", "--noprofile", "-c", script, "bash", QStringLiteral(COMPLETION_FILE)} + words);
    bash.waitForFinished(30000);
    EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
    return QString::fromLocal8Bit(bash.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QSet<QString> SetOf(const QStringList& words) { return QSet<QString>(words.begin(), words.end()); }

TEST(BashCompletion, OffersTheOptionsTheirValuesAndFiles)
{
    struct Case {
        const char* name;
        QStringList words;
        QStringList offered; // exactly these, in any order
    };
    const Case cases[] = {
        {"OptionByItsStart", {"tessellary-cli", "--me"}, {"--method"}},
        {"Methods", {"tessellary-cli", "in.jpg", "--method", ""}, {"mirror", "smooth", "cut", "patch"}},
        {"MethodAfterEquals", {"tessellary-cli", "--method", "=", "sm"}, {"smooth"}},
        {"Formats", {"tessellary-cli", "--format", ""}, {"jpg", "jpeg", "bmp", "png", "tga", "tif", "tiff", "gif", "emf", "webp", "exr", "jxl", "avif"}},
        {"VerticalEdges", {"tessellary-cli", "--vertical", ""}, {"top", "bottom"}},
        {"HorizontalEdges", {"tessellary-cli", "--horizontal", "l"}, {"left"}},
        {"Compressions", {"tessellary-cli", "--compress", ""}, {"none", "deflate"}},
        {"ReportStyle", {"tessellary-cli", "--report", "=", ""}, {"json"}},
        {"NumbersHaveNone", {"tessellary-cli", "--threads", ""}, {}},
        {"SeedIsANumber", {"tessellary-cli", "--method", "patch", "--seed", ""}, {}},
        {"SeedByItsStart", {"tessellary-cli", "--se"}, {"--seed"}},
        {"InputsAreFiles", {"tessellary-cli", "su"}, {"sub", "subfile.jpg"}},
        {"AfterAReportInputs", {"tessellary-cli", "--report", "su"}, {"sub", "subfile.jpg"}},
        {"OutDirIsAFolder", {"tessellary-cli", "--out-dir", "su"}, {"sub"}},
        {"ListIsAFile", {"tessellary-cli", "--files-from", "su"}, {"sub", "subfile.jpg"}},
        {"AfterDashesFiles", {"tessellary-cli", "--", "-"}, {"-odd.jpg"}},
        {"MapRoles", {"tessellary-cli", "--map", "nor_"}, {"nor_gl=", "nor_dx="}},
        {"MapFileAfterItsRole", {"tessellary-cli", "--map", "normal", "=", "su"}, {"sub", "subfile.jpg"}},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("sub")));
    for (const char* file : {"subfile.jpg", "-odd.jpg"}) {
        QFile made(folder.filePath(QString::fromLatin1(file)));
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    for (const Case& c : cases)
        EXPECT_EQ(SetOf(Completions(c.words, folder.path())), SetOf(c.offered)) << c.name;
}

// Every option --help lists is offered after a dash, and nothing else.
TEST(BashCompletion, KnowsEveryOptionOfTheHelp)
{
    const CliRun help = RunCli({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    // An option whose value may be left out ("--report[=json]") is offered with "=" too.
    QSet<QString> options;
    const QRegularExpression name(QStringLiteral("(?:^  |, )(--?[0-9A-Za-z][-0-9A-Za-z]*)(\\[=)?"));
    for (const QString& line : help.out.split(QLatin1Char('\n')))
        for (const QRegularExpressionMatch& match : name.globalMatch(line.left(25))) {
            options.insert(match.captured(1));
            if (match.hasCaptured(2))
                options.insert(match.captured(1) + QLatin1Char('='));
        }
    EXPECT_GE(options.size(), 25) << "the help's options were not found";
    EXPECT_EQ(SetOf(Completions({"tessellary-cli", "-"})), options);
}

} // namespace
} // namespace tess

int main(int argc, char** argv)
{
    // Drawing the metafile of an EMF texture needs a GUI application; no display is used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
