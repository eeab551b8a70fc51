// Damaged, truncated, oversized and disguised files: each fails with a reason and no
// picture, or opens by its real content when that is a format the program lists. None
// reaches a decoder that would interpret it as a script.
#include "format_fixtures.h"
#include "imageio/byte_fields.h"
#include "imageio/libraries/qt_codec.h"
#include "imageio/libraries/library_messages.h"
#include "imageio/decode_budget.h"
#include "imageio/picture_codec.h"
#include "test_pictures.h"


#include <QDir>
#include <QFile>
#include <QProcess>

#include <chrono>
#include <csignal>
#include <cstring>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tess::test {
namespace {

struct TruncatedCase {
    FormatFixture fixture;
    double keep; // the share of the file left
};

void PrintTo(const TruncatedCase& c, std::ostream* out) { *out << c.fixture.suffix << " " << c.keep; }

std::vector<TruncatedCase> TruncatedCases()
{
    std::vector<TruncatedCase> cases;
    for (const FormatFixture& fixture : FormatFixtures())
        for (double keep : {0.02, 0.3, 0.6, 0.85}) // every cut lands in the picture's data
            cases.push_back({fixture, keep});
    return cases;
}

class Truncated : public InTempFolder<::testing::TestWithParam<TruncatedCase>> {};

TEST_P(Truncated, FailsAndSaysWhy)
{
    const TruncatedCase& c = GetParam();
    const QByteArray whole = c.fixture.file(c.fixture.picture());
    const QByteArray cut = whole.left(qsizetype(double(whole.size()) * c.keep));
    const QString path = Path(QStringLiteral("cut.") + QLatin1String(c.fixture.suffix));
    WriteFile(path, cut);

    const PictureResult opened = LoadPicture(path);
    EXPECT_FALSE(opened) << cut.size() << " of " << whole.size() << " bytes";
    EXPECT_FALSE(opened.error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, Truncated, ::testing::ValuesIn(TruncatedCases()),
                         [](const auto& info) {
                             return std::string(info.param.fixture.suffix) + "_" +
                                    std::to_string(int(info.param.keep * 1000));
                         });

void Put32(QByteArray& bytes, qsizetype at, quint32 value) { std::memcpy(bytes.data() + at, &value, 4); }

// A TGA that declares 65535 x 65535 run-length pixels and holds a few: the header is
// read first, and the picture is refused before decoding.
QByteArray HugeTga(const QString&)
{
    QByteArray tga(18, '\0');
    tga[2] = 10;
    tga[12] = tga[13] = tga[14] = tga[15] = char(0xFF);
    tga[16] = 24;
    return tga + QByteArray::fromHex("ff102030");
}

// A one-bitmap EMF whose bitmap offset and size wrap around 32 bits, so that a 32-bit
// bounds check would pass them.
QByteArray WrappingBitmapEmf(const QString&)
{
    QByteArray emf = BitmapEmf(Detailed(4, 3), EmfBitmap::SetDibitsBottomUp24);
    const quint32 headerSize = U32(emf, 4);
    Put32(emf, headerSize + 48, 0xFFFFFF00); // offBmiSrc
    Put32(emf, headerSize + 52, 0x200);      // cbBmiSrc
    return emf;
}

// An extended WebP header (VP8X) that declares a canvas of 16383 x 16383 and holds no
// picture data.
QByteArray HollowWebp(const QString&)
{
    QByteArray webp = QByteArray("RIFF") + QByteArray(4, '\0') + "WEBPVP8X" + QByteArray::fromHex("0a000000") +
                      QByteArray(4, '\0') + QByteArray::fromHex("fe3f00fe3f00");
    Put32(webp, 4, quint32(webp.size() - 8));
    return webp;
}

struct FailCase {
    const char* name;
    const char* fileName; // null: the file does not exist
    QByteArray (*bytes)(const QString& folder);
    const char* reason;   // a part of the reason given
};

void PrintTo(const FailCase& c, std::ostream* out) { *out << c.name; }

const FailCase kFailCases[] = {
    {"png_of_100000_by_100000", "huge.png", [](const QString&) { return PngDeclaring(100000, 100000); }, "too large"},
    {"png_of_no_pixels", "empty.png", [](const QString&) { return PngDeclaring(0, 0); }, "PNG"},
    {"tga_of_65535_by_65535", "huge.tga", HugeTga, "too large"},
    {"emf_framed_80000_by_80000", "huge.emf", [](const QString&) { return BoxesEmf(80000, 80000, {}); }, "too large"},
    {"emf_framed_empty", "none.emf", [](const QString&) { return BoxesEmf(0, 0, {}); }, "no pixels"},
    {"emf_bitmap_offsets_wrapping", "wrap.emf", WrappingBitmapEmf, "damaged"},
    {"text_named_bmp", "words.bmp", [](const QString&) { return QByteArray("Not a bitmap.\n"); }, "not a picture"},
    {"mvg_named_tga", "script.tga", [](const QString&) { return MvgScript(); }, "not a picture"},
    {"svg_named_tga", "drawing.tga", [](const QString&) { return SvgDrawing(); }, "not a picture"},
    {"msl_named_tga", "script.tga", [](const QString& folder) { return MslScript(folder + "/written.png"); },
     "not a picture"},
    {"svg_with_pcd_tag_named_pcd", "drawing.pcd", [](const QString&) { return SvgWithPcdTag(); }, "PCD"},
    {"exr_of_100000_by_100000", "huge.exr", [](const QString&) { return ExrDeclaring(99999, 99999); }, "too large"},
    {"exr_window_upside_down", "none.exr", [](const QString&) { return ExrDeclaring(-5, 2); }, "no pixels"},
    {"webp_canvas_without_picture", "hollow.webp", HollowWebp, "WebP"},
    {"tga_named_bmp", "picture.bmp", [](const QString&) { return TgaFile(Detailed(5, 4)); }, "not a picture"},
    {"empty_file", "nothing.png", [](const QString&) { return QByteArray(); }, "empty"},
    {"missing_file", nullptr, nullptr, "does not exist"},
};

class FailsCleanly : public InTempFolder<::testing::TestWithParam<FailCase>> {};

TEST_P(FailsCleanly, SaysWhy)
{
    const FailCase& c = GetParam();
    const QString path = Path(QLatin1String(c.fileName ? c.fileName : "missing.png"));
    if (c.bytes)
        WriteFile(path, c.bytes(Folder()));

    const PictureResult opened = LoadPicture(path);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(opened.error.contains(QLatin1String(c.reason))) << opened.error.toStdString();
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("written.png")))) << "a script was run";
}

INSTANTIATE_TEST_SUITE_P(Files, FailsCleanly, ::testing::ValuesIn(kFailCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A TGA with a 40-byte image ID starts with the bytes a headerless DIB starts with. It
// opens as the TGA it is: a DIB is taken only under its own suffix.
class TgaWithLongId : public InTempFolder<> {};

TEST_F(TgaWithLongId, OpensAsTga)
{
    const QImage picture = Detailed(13, 7);
    const QString path = Path(QStringLiteral("long_id.tga"));
    WriteFile(path, TgaFile(picture, QByteArray(40, 'i'), false));
    const PictureResult opened = LoadPicture(path);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    EXPECT_EQ(MaxDifference(picture, opened.value), 0);
}

// The script above is live: run by GraphicsMagick, it writes its file.
class ScriptFixture : public InTempFolder<> {};

TEST_F(ScriptFixture, MslWritesItsFileWhenRun)
{
    const QString script = Path(QStringLiteral("script.msl"));
    WriteFile(script, MslScript(Path(QStringLiteral("written.png"))));
    QProcess gm;
    gm.start(QStringLiteral(GM_PROGRAM), {QStringLiteral("conjure"), script});
    ASSERT_TRUE(gm.waitForFinished(60000));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("written.png"))));
}

class FolderAsFile : public InTempFolder<> {};

TEST_F(FolderAsFile, FailsAndSaysWhy)
{
    ASSERT_TRUE(QDir(Folder()).mkdir(QStringLiteral("folder.png")));
    const PictureResult opened = LoadPicture(Path(QStringLiteral("folder.png")));
    EXPECT_FALSE(opened);
    EXPECT_TRUE(opened.error.contains(QLatin1String("not a file"))) << opened.error.toStdString();
}

// A file named for one format that holds another listed format opens by its content.
struct DisguisedCase {
    const char* name;
    const char* fileName;
    QImage (*picture)();
    QByteArray (*bytes)(const QImage& picture);
    int tolerance;
};

void PrintTo(const DisguisedCase& c, std::ostream* out) { *out << c.name; }

QImage Picture() { return Detailed(21, 13); }

const DisguisedCase kDisguisedCases[] = {
    {"png_named_jpg", "photo.jpg", Picture, [](const QImage& p) { return EncodeWithQt(p, "png"); }, 0},
    {"jpeg_named_png", "photo.png", [] { return Smooth(32, 24); },
     [](const QImage& p) { return EncodeWithQt(p, "jpeg", 95); }, 8},
    {"bmp_named_tga", "photo.tga", Picture, [](const QImage& p) { return EncodeWithQt(p, "bmp"); }, 0},
    {"pcx_named_gif", "photo.gif", Picture, [](const QImage& p) { return EncodeWithGm(p, "PCX"); }, 0},
    {"tiff_named_wbmp", "photo.wbmp", Picture, [](const QImage& p) { return EncodeWithQt(p, "tiff"); }, 0},
    {"png_named_txt", "photo.txt", Picture, [](const QImage& p) { return EncodeWithQt(p, "png"); }, 0},
};

class Disguised : public InTempFolder<::testing::TestWithParam<DisguisedCase>> {};

TEST_P(Disguised, OpensByContent)
{
    const DisguisedCase& c = GetParam();
    const QImage picture = c.picture();
    const QString path = Path(QLatin1String(c.fileName));
    WriteFile(path, c.bytes(picture));
    const PictureResult opened = LoadPicture(path);
    ASSERT_TRUE(opened) << opened.error.toStdString();
    EXPECT_LE(MaxDifference(picture, opened.value), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Files, Disguised, ::testing::ValuesIn(kDisguisedCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
#ifdef Q_OS_LINUX
// Another program shortens and restores a picture while it is opened, again and again:
// every open gives the whole picture or a reason, never a signal. The opener runs in a
// child process, so a fault ends only the child and shows as its signal.
class ChangedWhileOpened : public InTempFolder<> {};

TEST_F(ChangedWhileOpened, ShortenedFileIsAReasonNeverASignal)
{
    const QImage picture = Detailed(1600, 1200);
    const QByteArray bytes = EncodeWithQt(picture, "bmp"); // about 5.8 MB, read to the last row
    const QString path = Path(QStringLiteral("changing.bmp"));
    WriteFile(path, bytes);
    constexpr auto kDuration = std::chrono::milliseconds(1500);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int exitCode = 0;
        for (const auto end = std::chrono::steady_clock::now() + kDuration; std::chrono::steady_clock::now() < end;) {
            const PictureResult opened = LoadPicture(path);
            if (opened ? opened.value.size() != picture.size() : opened.error.isEmpty())
                exitCode = 3;
        }
        ::_exit(exitCode);
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    for (const auto end = std::chrono::steady_clock::now() + kDuration; std::chrono::steady_clock::now() < end;) {
        ASSERT_EQ(::ftruncate(fd, 4096), 0);
        ::usleep(1000);
        ASSERT_EQ(::pwrite(fd, bytes.constData(), std::size_t(bytes.size()), 0), bytes.size());
        ::usleep(3000);
    }
    ::close(fd);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(WIFSIGNALED(status)) << "the opener died of signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an open gave a wrong picture or no reason";
}

// Rewritten to the same size between its header and its body - another picture now, of
// the same size - an uncompressed TIFF would be read half old and half new; it is
// refused instead, and opened whole once it is left alone.
TEST_F(ChangedWhileOpened, RewrittenToTheSameSizeIsRefused)
{
    const QByteArray first = EncodeWithQt(Detailed(800, 600), "tiff"); // about 1.9 MB, uncompressed
    const QByteArray second = EncodeWithQt(Smooth(800, 600), "tiff");
    ASSERT_EQ(first.size(), second.size());
    const QString path = Path(QStringLiteral("rewritten.tif"));
    WriteFile(path, first);
    const auto rewrite = [&](const DecodeNeed&) -> Done {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
        EXPECT_EQ(::pwrite(fd, second.constData(), std::size_t(second.size()), 0), second.size());
        const timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 10, 0}};
        ::futimens(fd, later);
        ::close(fd);
        return {};
    };
    const PictureResult opened = LoadPicture(path, rewrite);
    EXPECT_EQ(opened.error.toStdString(),
              (path + QStringLiteral(" cannot be read: it changed while it was read (another program wrote it)."))
                  .toStdString());
    EXPECT_TRUE(LoadPicture(path)) << "left alone, it opens";
}
#endif

// libpng's and libtiff's own words become the reason, not lines on standard error.
class LibraryWords : public InTempFolder<> {
protected:
    // Standard error for the duration of `run`, caught in a file.
    template <class Run> QByteArray StandardError(Run run)
    {
        const QString caught = Path(QStringLiteral("stderr.txt"));
        std::fflush(stderr);
        const int saved = ::dup(2);
        const int file = ::open(QFile::encodeName(caught).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, 2);
        run();
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        ::close(file);
        return ReadFile(caught);
    }
};

// Open for writing, and every write fails.
class RefusingDevice final : public QIODevice {
public:
    RefusingDevice() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64) override { return -1; }
};

TEST_F(LibraryWords, TiffWriterErrorIsTheReason)
{
    RefusingDevice device;
    QString error;
    const QByteArray printed = StandardError([&] { error = WriteWithQt(Detailed(8, 8), device, "tiff", -1).error; });
    EXPECT_TRUE(error.contains(QStringLiteral("TIFF header"))) << error.toStdString();
    EXPECT_EQ(printed.toStdString(), "");
}

// Qt's readers warn through Qt's log: the header of a TIFF whose directory lies past the
// bytes read so far makes its reader seek beyond them. Inside the codec such words are
// the library's, caught, never lines on standard error; nor does reading a header ask a
// reader that prints on its own.
TEST_F(LibraryWords, QtsWarningsStayOffStandardError)
{
    const QString path = Path(QStringLiteral("directory-at-end.tif"));
    SaveOptions uncompressed;
    uncompressed.compression = Compression::None;
    ASSERT_TRUE(SavePicture(Detailed(1200, 1000), path, *FindSaveFormat(u"TIF"), uncompressed));
    const QByteArray bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), qsizetype(1) << 20);
    const QByteArray printed = StandardError([&] {
        EXPECT_EQ(HeaderRefusal(bytes.left(qsizetype(1) << 20), u"tif", std::uint64_t(1) << 40, bytes.size())
                      .toStdString(),
                  "");
        // A damaged PNG's header is read by the budget field by field: Qt's PNG reader
        // leaves libpng printing its errors itself.
        QFile damaged(QStringLiteral(REAL_PICTURES_DIR "/malformed/invalid.1.png"));
        EXPECT_TRUE(damaged.open(QIODevice::ReadOnly));
        DecodeMemoryRefusal(damaged.readAll(), u"png", std::uint64_t(1) << 40);
        const LibraryMessages caught;
        qWarning("QBuffer::seek: Invalid pos: 5");
        EXPECT_EQ(caught.first().toStdString(), "QBuffer::seek: Invalid pos: 5");
    });
    EXPECT_EQ(printed.toStdString(), "");
}

// A PNG whose chunks break off or carry no name is refused with libpng's words, and
// nothing is printed: Qt's reader, which leaves libpng printing, never sees it.
TEST_F(LibraryWords, BrokenPngChunksAreRefusedInSilence)
{
    for (const char* name : {"invalid.1.png", "bug696331.png"}) {
        SCOPED_TRACE(name);
        PictureResult opened = Failure{};
        const QByteArray printed = StandardError(
            [&] { opened = LoadPicture(QStringLiteral(REAL_PICTURES_DIR "/malformed/") + QLatin1String(name)); });
        EXPECT_TRUE(opened.error.startsWith(QStringLiteral("The PNG picture cannot be decoded: ")))
            << opened.error.toStdString();
        EXPECT_EQ(printed.toStdString(), "");
    }
}

// GraphicsMagick, once used, leaves the signals as they were: its handlers would print
// "Magick: quitting due to signal" at Ctrl+C or a kill, before the program's own words.
TEST_F(LibraryWords, GraphicsMagickLeavesTheSignalsAlone)
{
    const QString path = Path(QStringLiteral("picture.gif"));
    ASSERT_TRUE(SavePicture(FortyColours(40, 30), path, *FindSaveFormat(u"GIF"))); // GraphicsMagick's writer
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction now {};
        ASSERT_EQ(::sigaction(signal, nullptr, &now), 0);
        EXPECT_TRUE(now.sa_handler == SIG_DFL || now.sa_handler == SIG_IGN) << "signal " << signal;
    }
}

TEST_F(LibraryWords, DamagedPngSaysWhatLibpngFound)
{
    QByteArray png = EncodeWithQt(Detailed(64, 64), "png");
    const qsizetype data = png.indexOf("IDAT") + 4;
    for (qsizetype i = data + 2; i < data + 40; ++i) // the compressed stream, past its header
        png[i] = char(png[i] ^ 0x5A);
    // The chunk's check sum would stop libpng before the stream: it is made to match.
    const qsizetype length = qsizetype(BigU32(png, data - 8));
    quint32 crc = 0xFFFFFFFF; // PNG's CRC-32, bit by bit
    for (qsizetype i = data - 4; i < data + length; ++i) {
        crc ^= quint8(png[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    crc ^= 0xFFFFFFFF;
    for (int i = 0; i < 4; ++i)
        png[data + length + i] = char(crc >> (24 - 8 * i));
    const QString path = Path(QStringLiteral("damaged.png"));
    WriteFile(path, png);
    const PictureResult opened = LoadPicture(path);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(opened.error.contains(QStringLiteral("Unable to read image data"))) << opened.error.toStdString();
    EXPECT_TRUE(opened.error.contains(QStringLiteral("PNG"))) << opened.error.toStdString();
}

} // namespace tess::test
