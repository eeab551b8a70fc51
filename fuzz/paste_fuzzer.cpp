// libFuzzer target over Paste: arbitrary bytes on the clipboard under an image MIME type.
//
// The first byte of the input picks the type (modulo their count): the types of the
// formats the program lists, which the codec decodes itself, and types of formats it
// does not list, which only Qt's plug-ins read and which must be refused from their
// header. The rest is put on the clipboard under that type and pasted with
// PastePicture, and the outcome held to CheckOutcome (held_outcome.h).
#include "fuzz_application.h"
#include "held_outcome.h"
#include "imageio/picture_codec.h"

#include <QClipboard>
#include <QMimeData>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr const char* kTypes[] = {"image/png",  "image/jpeg",    "image/bmp",     "image/gif",
                                  "image/tiff", "image/x-tga",   "image/x-pcx",   "image/x-emf",
                                  "image/x-wmf", "image/webp",   "image/x-portable-pixmap", "image/svg+xml",
                                  "image/x-xpixmap", "image/x-icon", "image/vnd.wap.wbmp", "image/x-xbitmap"};
constexpr std::size_t kTypeCount = sizeof(kTypes) / sizeof(kTypes[0]);


} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    (void)argc;
    tess::fuzz::StartFuzzApplication((*argv)[0]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(kTypes[data[0] % kTypeCount]),
                  QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    QGuiApplication::clipboard()->setMimeData(mime);
    const tess::PictureResult pasted = tess::PastePicture();
    tess::fuzz::CheckOutcome(pasted);
    return 0;
}
