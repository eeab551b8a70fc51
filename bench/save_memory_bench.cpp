// What each save format's encoder takes beside the picture it is handed, at its peak,
// for each held layout: the figures behind the format table's encoder memory column.
//
// For every layout a picture of noise (the worst case for run-length and dictionary
// coders) is made; for every format its peak resident memory while SavePicture writes
// it into a temporary folder is read from the kernel (VmHWM, reset before each save
// through /proc/self/clear_refs), less the memory resident just before. Printed: the
// bytes a pixel that took, and what the table counts for it.
//
// Run (Release build; a few seconds for the default 4 megapixels; Linux only):
//   build/bench/save_memory_bench [megapixels]
#include "imageio/picture_codec.h"
#include "imageio/picture_formats.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <cstdlib>
#include <cmath>
#include <random>

namespace {

// A field of /proc/self/status in bytes.
long long StatusBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').front().toLongLong() * 1024;
    return -1;
}

void ResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

QImage Noise(int side, QImage::Format format)
{
    QImage picture(side, side, format);
    std::mt19937 random(7);
    for (int y = 0; y < side; ++y) {
        auto* bytes = reinterpret_cast<std::uint32_t*>(picture.scanLine(y));
        for (qsizetype i = 0; i < picture.bytesPerLine() / 4; ++i)
            bytes[i] = random();
    }
    if (format == QImage::Format_RGB32 || format == QImage::Format_RGBX64)
        return picture.convertToFormat(format == QImage::Format_RGB32 ? QImage::Format_RGB32 : QImage::Format_RGBX64);
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    const double megapixels = argc > 1 ? std::atof(argv[1]) : 4;
    const int side = int(std::sqrt(megapixels * 1e6));
    const QTemporaryDir folder;
    const struct {
        const char* name;
        QImage::Format format;
    } layouts[] = {{"RGB32", QImage::Format_RGB32},   {"ARGB32", QImage::Format_ARGB32},
                   {"RGBX64", QImage::Format_RGBX64}, {"RGBA64", QImage::Format_RGBA64},
                   {"Grey16", QImage::Format_Grayscale16}};
    std::printf("%-7s %-4s %10s %10s\n", "layout", "fmt", "measured", "counted");
    for (const auto& layout : layouts) {
        const QImage picture = Noise(side, layout.format);
        const double pixels = double(side) * side;
        for (const tess::SaveFormat& format : tess::SaveFormats()) {
            const QString path = folder.filePath(QStringLiteral("t") + QString::fromLatin1(format.extension));
            malloc_trim(0); // what earlier saves freed must not count as resident before
            const long long before = StatusBytes("VmRSS:");
            ResetPeak();
            const tess::Done saved = tess::SavePicture(picture, path, format);
            const long long peak = StatusBytes("VmHWM:");
            QFile::remove(path);
            std::printf("%-7s %-4s %10.2f %10.2f%s\n", layout.name, format.code, double(peak - before) / pixels,
                        double(tess::SaveMemoryBytes(format, side, side, layout.format)) / pixels,
                        saved ? "" : "  (failed)");
        }
    }
    return 0;
}
