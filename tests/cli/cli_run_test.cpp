// tessellary-cli as users run it: the built program in a child process, on pictures the
// tests make. Its textures are held byte for byte against the window's way of making
// and saving one (the codec's decoder, the texture run over pictures, the codec's
// encoder); its failures against the exit status, the message and the files left.
#include "engine/engine_error.h"
#include "imageio/picture_codec.h"
#include "engine/seam_meter.h"
#include "imageio/run/picture_views.h"
#include "imageio/run/texture_pictures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace tess {
namespace {

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

CliRun RunCli(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(TESSELLARY_CLI), arguments);
    process.waitForFinished(-1);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()), QString::fromLocal8Bit(process.readAllStandardError())};
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

    // The texture file the window would save: the same steps the program takes there.
    QByteArray WindowSaves(const QString& input, const SelectionRect* region, const TextureSettings& settings,
                           const char* code)
    {
        const PictureResult picture = LoadPicture(input);
        EXPECT_TRUE(picture) << picture.error.toStdString();
        const SelectionRect whole{0, 0, double(picture.picture.width()), double(picture.picture.height())};
        const CapturePlan plan =
            PlanTexture(picture.picture.width(), picture.picture.height(), region ? *region : whole, settings);
        const TexturePictures made = MakeTexturePictures(picture.picture, plan, settings);
        EXPECT_TRUE(made) << made.error.toStdString();
        const QString path = Path(QStringLiteral("window-saved"));
        EXPECT_EQ(SavePicture(made.texture, path, *FindSaveFormat(QString::fromLatin1(code))), QString());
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

TextureSettings WithMethod(TextureSettings settings, TextureMethod method)
{
    settings.method = method;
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
    EXPECT_TRUE(written == WindowSaves(input, c.region ? &*c.region : nullptr, c.settings, c.code));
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
        SameCase{"Emf", "--vertical top:0 --horizontal left:100", "t.emf", "EMF", {}, Settings(0, T, 100, L)},
        SameCase{"FormatOverName", "--format png --region 100,100,64,64", "t.out", "PNG", SelectionRect{100, 100, 64, 64},
                 Settings(25, B, 25, R)},
        SameCase{"SmoothPng", "--method smooth --region 10,20,300,200", "t.png", "PNG", SelectionRect{10, 20, 300, 200},
                 WithMethod(Settings(25, B, 25, R), TextureMethod::Smooth)},
        SameCase{"CutTopLeftBmp", "--method=CUT --vertical top:40 --horizontal left:60", "t.bmp", "BMP", {},
                 WithMethod(Settings(40, T, 60, L), TextureMethod::Cut)}),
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
                    WindowSaves(arguments[i], nullptr, settings, "PNG"))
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
            const QImage picture = LoadPicture(input).picture;
            TextureSettings settings;
            settings.method = method == std::string("smooth") ? TextureMethod::Smooth
                              : method == std::string("cut")  ? TextureMethod::Cut
                                                              : TextureMethod::Mirror;
            const TexturePictures made = MakeTexturePictures(
                picture, PlanTexture(picture.width(), picture.height(), {0, 0, double(picture.width()), double(picture.height())}, settings),
                settings);
            const SeamMeasure original = MeasureSeams(viewOf(made.work)), seamless = MeasureSeams(viewOf(made.texture));
            const QJsonObject topBottom = report[QStringLiteral("topBottom")].toObject();
            const QJsonObject leftRight = report[QStringLiteral("leftRight")].toObject();
            EXPECT_DOUBLE_EQ(topBottom[QStringLiteral("original")].toDouble(), original.topBottom.ratio());
            EXPECT_DOUBLE_EQ(topBottom[QStringLiteral("seamless")].toDouble(), seamless.topBottom.ratio());
            EXPECT_DOUBLE_EQ(leftRight[QStringLiteral("original")].toDouble(), original.leftRight.ratio());
            EXPECT_DOUBLE_EQ(leftRight[QStringLiteral("seamless")].toDouble(), seamless.leftRight.ratio());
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
// Failures: each named with its reason, the other files still made

TEST_F(CliFolder, EachFailureIsReportedAndTheOthersAreStillWritten)
{
    const QString good = Photo(QStringLiteral("good.jpg"));
    const QString small = Photo(QStringLiteral("small.jpg"), 40, 30);
    QFile notPicture(Path(QStringLiteral("notes.png")));
    ASSERT_TRUE(notPicture.open(QIODevice::WriteOnly));
    notPicture.write("not a picture at all");
    notPicture.close();
    const QString missing = Path(QStringLiteral("missing.png"));

    const CliRun run = RunCli({good, small, notPicture.fileName(), missing, "--region", "0,0,64,48", "--out-dir",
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
    EXPECT_TRUE(lineFor(notPicture.fileName()).contains(QLatin1String("Unable to open notes.png: "))) << run.err.toStdString();
    EXPECT_TRUE(lineFor(missing).contains(QLatin1String("Unable to open missing.png: "))) << run.err.toStdString();
}

TEST_F(CliFolder, AnExistingOutputIsReplacedOnlyWhenForced)
{
    const QString input = Photo(QStringLiteral("in.jpg"));
    const QString output = Path(QStringLiteral("out.png"));
    QFile old(output);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the user's file");
    old.close();

    const CliRun refused = RunCli({input, "-o", output});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QLatin1String("exists; --force replaces it"))) << refused.err.toStdString();
    EXPECT_EQ(Bytes(output), QByteArray("the user's file"));

    const CliRun forced = RunCli({input, "-o", output, "--force"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err.toStdString();
    EXPECT_TRUE(Bytes(output) == WindowSaves(input, nullptr, TextureSettings{}, "PNG"));
}

#ifdef Q_OS_LINUX
// Killed while it writes the new file: the file it was replacing is still whole, since the
// new one only takes its name once it is complete.
TEST_F(CliFolder, AKillDuringTheSaveLeavesTheOldFileWhole)
{
    const QString input = Photo(QStringLiteral("big.jpg"), 4000, 3000);
    const QString output = Path(QStringLiteral("out.png"));
    QFile old(output);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the user's file");
    old.close();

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
    EXPECT_TRUE(run.err.contains(b + QStringLiteral(": Unable to save to TGA: "))) << run.err.toStdString();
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
    EXPECT_TRUE(run.err.contains(QLatin1String(": Output size is too large"))) << run.err.toStdString();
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
        {input, "-o", Path("t.webp")},
        {input, Path("in.jpg"), "--out-dir", Path("out")}, // both to out/in.png
    };
    for (const QStringList& arguments : cases) {
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.startsWith(QLatin1String("tessellary-cli: "))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String("--help")) || arguments.size() == 4) << run.err.toStdString();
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
    EXPECT_EQ(version.out, QStringLiteral("tessellary-cli " TESSELLARY_VERSION "\n"));
}

TEST_F(CliFolder, QuietPrintsNothingButFailures)
{
    const QString input = Photo(QStringLiteral("in.jpg"));
    const CliRun run = RunCli({input, Path("missing.jpg"), "--out-dir", Path("out"), "-q"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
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
