// libFuzzer target over Save: random pictures of random sizes through every encoder,
// each file read back through the codec.
//
// The input gives the format (first byte, modulo the seven codes), the width and height
// (1 to 96 each), and the pixels (the remaining bytes, repeated to fill the picture).
// The save must succeed and leave one file; the file must open again at the same size,
// with the same pixels for the lossless formats (BMP, PNG, TIF, TGA, EMF; GIF when the
// picture has at most 256 colours). Then the same picture is saved again over that file
// on a disk that fills up at a byte the input chooses (its width and height bytes, as a
// share of the file): the save must fail with the system's reason, keep the first file
// byte for byte and leave nothing behind. Anything else aborts.
#include "fuzz_application.h"
#include "imageio/atomic_save.h"
#include "imageio/picture_codec.h"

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


QImage PictureFrom(const std::uint8_t* data, std::size_t size, int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    std::size_t at = 0;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x, at += 3)
            row[x] = size == 0 ? qRgb(x, y, x ^ y)
                               : qRgb(data[at % size], data[(at + 1) % size], data[(at + 2) % size]);
    }
    return picture;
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
    if (size < 3)
        return 0;
    const char* code = kCodes[data[0] % (sizeof(kCodes) / sizeof(kCodes[0]))];
    const int width = 1 + data[1] % kMaxSide;
    const int height = 1 + data[2] % kMaxSide;
    const QImage picture = PictureFrom(data + 3, size - 3, width, height);
    const tess::SaveFormat& format = *tess::FindSaveFormat(QString::fromLatin1(code));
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
    const bool lossless = std::strcmp(code, "JPG") != 0 && (std::strcmp(code, "GIF") != 0 || FewColours(picture));
    if (lossless && opened.value != picture)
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
