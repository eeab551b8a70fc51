// libFuzzer target over the codec's decoding of every input format the program opens.
//
// The first byte of the input picks the name's suffix (one of the listed suffixes,
// modulo their count); the rest is written to a temporary file under that suffix and
// opened with LoadPicture. Most formats are recognised from their content
// alone; the suffix matters for TGA and WBMP, which have no signature, and lets the
// fuzzer steer between them. The seeds in fuzz/corpus/ carry that first byte.
// With TESSELLARY_FUZZ_VERBOSE set, each input's outcome is printed (for checking seeds).
#include "fuzz_application.h"
#include "held_outcome.h"
#include "imageio/picture_codec.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Keep in step with make_seeds.sh, which prefixes each seed with its index here.
constexpr const char* kSuffixes[] = {"bmp", "dib", "rle", "wbmp", "gif", "jpeg", "jpg", "pcd",
                                     "pcx", "png", "tga", "targa", "tif", "tiff", "emf", "wmf", "webp", "exr", "jxl", "avif"};
constexpr std::size_t kSuffixCount = sizeof(kSuffixes) / sizeof(kSuffixes[0]);

QString g_folder;

// Qt's readers warn on stderr about every odd header; at fuzzing speed that is noise.

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    (void)argc;
    tess::fuzz::StartFuzzApplication((*argv)[0]);
    g_folder = QDir::tempPath() + QStringLiteral("/tessellary-fuzz-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(g_folder);
    std::atexit([] { QDir(g_folder).removeRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const char* suffix = kSuffixes[data[0] % kSuffixCount];
    const QString path = g_folder + QStringLiteral("/input.") + QLatin1String(suffix);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        const qint64 length = static_cast<qint64>(size - 1);
        if (length > 0 && file.write(reinterpret_cast<const char*>(data + 1), length) != length)
            std::abort();
    }
    const tess::PictureResult opened = tess::LoadPicture(path);
    if (std::getenv("TESSELLARY_FUZZ_VERBOSE")) {
        const QImage& picture = opened.value;
        const QString outcome =
            opened ? QStringLiteral("%1 x %2").arg(picture.width()).arg(picture.height()) : opened.error;
        std::fprintf(stderr, "%s: %s\n", suffix, qPrintable(outcome));
    }
    tess::fuzz::CheckOutcome(opened);
    return 0;
}
