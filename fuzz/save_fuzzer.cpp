// libFuzzer target over Save: random pictures of random sizes through every encoder,
// each file read back through the codec.
//
// The input gives the format (first byte, modulo the seven codes), the width and height
// (1 to 96 each), the held format of the picture (fourth byte, modulo the five held
// formats: 8-bit, 8-bit with alpha, 16-bit, 16-bit with alpha, 16-bit grey) and its
// samples (the remaining bytes, repeated to fill the picture).
// The save must succeed and leave one file; the file must open again at the same size,
// and for the lossless formats (BMP, PNG, TIF, TGA, EMF; GIF when what it keeps has at
// most 256 colours) as exactly what the format keeps of the picture (EightBitCopy), as
// the codec holds it (AsViewersShow: an alpha channel wholly opaque is no alpha; a TGA
// wholly clear opens opaque, ReadBack). Then the same picture is saved again over that file
// on a disk that fills up at a byte the input chooses (its width and height bytes, as a
// share of the file): the save must fail with the system's reason, keep the first file
// byte for byte and leave nothing behind. Anything else aborts.
#include "fuzz_application.h"
#include "imageio/atomic_save.h"
#include "imageio/eight_bit_copy.h"
#include "imageio/picture_codec.h"
#include "imageio/viewer_colours.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <unistd.h>

namespace {

constexpr const char* kCodes[] = {"JPG", "BMP", "PNG", "TGA", "TIF", "GIF", "EMF", "WEBP"};
constexpr int kMaxSide = 96;

QTemporaryDir* g_folder = nullptr;

// The disk for the second save: room for g_room bytes, then no more.
std::size_t g_room = 0;

ssize_t WriteUntilFull(int fd, const void* data, size_t length)
{
    if (g_room == 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t written = ::write(fd, data, std::min(length, g_room));
    if (written > 0)
        g_room -= std::size_t(written);
    return written;
}

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}


constexpr QImage::Format kLayouts[] = {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGBX64,
                                       QImage::Format_RGBA64, QImage::Format_Grayscale16};

// The samples' bytes repeated row by row, the alpha lane of an opaque layout at its top value.
QImage PictureFrom(const std::uint8_t* data, std::size_t size, int width, int height, QImage::Format layout)
{
    QImage picture(width, height, layout);
    const int rowBytes = width * picture.depth() / 8;
    std::size_t at = 0;
    for (int y = 0; y < height; ++y) {
        uchar* row = picture.scanLine(y);
        for (int i = 0; i < rowBytes; ++i, ++at)
            row[i] = size == 0 ? uchar(at * 7 + y) : data[at % size];
        for (int x = 0; x < width; ++x) {
            if (layout == QImage::Format_RGB32)
                reinterpret_cast<QRgb*>(row)[x] |= 0xff000000u;
            else if (layout == QImage::Format_RGBX64)
                reinterpret_cast<quint16*>(row)[4 * x + 3] = 0xffff;
        }
    }
    return picture;
}

// What the file opens as when it holds `kept`: as kept, except that a TGA whose every
// pixel is wholly clear opens opaque - the reader takes a 32-bit TGA with every alpha
// 0 for one whose writer left the alpha unset (tga_decoder.cpp).
QImage ReadBack(const QImage& kept, const char* code)
{
    if (std::strcmp(code, "TGA") != 0 || kept.format() != QImage::Format_ARGB32)
        return kept;
    QImage opaque = kept;
    for (int y = 0; y < opaque.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(opaque.scanLine(y));
        for (int x = 0; x < opaque.width(); ++x) {
            if (qAlpha(row[x]) != 0)
                return kept;
            row[x] |= 0xff000000u;
        }
    }
    opaque.reinterpretAsFormat(QImage::Format_RGB32);
    return opaque;
}

bool FewColours(const QImage& picture)
{
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.pixel(x, y));
    return colours.size() <= 256;
}

[[noreturn]] void Fail(const char* code, const QString& why)
{
    std::fprintf(stderr, "%s: %s\n", code, qPrintable(why));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    (void)argc;
    tess::fuzz::StartFuzzApplication((*argv)[0]);
    g_folder = new QTemporaryDir;
    std::atexit([] { delete g_folder; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const char* code = kCodes[data[0] % std::size(kCodes)];
    const int width = 1 + data[1] % kMaxSide;
    const int height = 1 + data[2] % kMaxSide;
    const QImage picture = PictureFrom(data + 4, size - 4, width, height, kLayouts[data[3] % std::size(kLayouts)]);
    const tess::SaveFormat& format = *tess::FindSaveFormat(QString::fromLatin1(code));
    const tess::PictureResult kept = tess::AsViewersShow(tess::EightBitCopy(picture, format.keeps));
    if (!kept)
        Fail(code, kept.error);
    const QString path = g_folder->filePath(QStringLiteral("saved") + QLatin1String(format.extension));

    if (const tess::Done saved = tess::SavePicture(picture, path, format); !saved)
        Fail(code, saved.error);
    if (QDir(g_folder->path()).entryList(QDir::Files).size() != 1)
        Fail(code, QStringLiteral("a temporary file stayed behind"));
    const tess::PictureResult opened = tess::LoadPicture(path);
    if (!opened)
        Fail(code, opened.error);
    if (opened.value.size() != picture.size())
        Fail(code, QStringLiteral("read back at another size"));
    const bool lossless =
        std::strcmp(code, "JPG") != 0 && (std::strcmp(code, "GIF") != 0 || FewColours(kept.value));
    if (lossless && opened.value != ReadBack(kept.value, code))
        Fail(code, QStringLiteral("read back with other pixels"));

    const QByteArray first = Contents(path);
    g_room = std::size_t(first.size()) * (std::size_t(data[1]) << 8 | data[2]) / 65536;
    tess::SaveSystem& calls = tess::SaveSystemCalls();
    const tess::SaveSystem saved = calls;
    calls.write = WriteUntilFull;
    const QString error = tess::SavePicture(picture, path, format).error;
    calls = saved;
    if (!error.contains(QStringLiteral("No space left on device")))
        Fail(code, QStringLiteral("a save on a full disk said: ") + error);
    if (Contents(path) != first)
        Fail(code, QStringLiteral("a failed save changed the file"));
    if (QDir(g_folder->path()).entryList(QDir::Files | QDir::Hidden).size() != 1)
        Fail(code, QStringLiteral("a failed save left a file behind"));
    QFile::remove(path);
    return 0;
}
