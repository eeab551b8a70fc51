#include "imageio/formats/emf_encoder.h"

#include "imageio/atomic_save.h"
#include "imageio/byte_fields.h"
#include "imageio/formats/emf_units.h"

#include <uemf.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace tess {
namespace {

using Owned = std::unique_ptr<char, decltype(&std::free)>;

Owned Own(void* memory) { return Owned(static_cast<char*>(memory), &std::free); }

std::uint32_t RecordSize(const char* record)
{
    return U32(QByteArrayView(record, sizeof(U_EMR)), offsetof(U_EMR, nSize));
}

constexpr U_SIZEL kDevicePixels{1920, 1440};
constexpr U_SIZEL kDeviceMillimetres{508, 381};
const std::int32_t kPixelsPerMetre = std::int32_t(std::rint(kEmfDotsPerInch / 0.0254));

// libUEMF sizes its records in int, and an EMF record must fit 32 bits anyway; keep
// room for the record's fixed part and the bitmap header.
constexpr std::int64_t kMaxBitmapBytes = std::numeric_limits<std::int32_t>::max() - 4096;

} // namespace

Done WriteEmf(const QImage& picture, QIODevice& device)
{
    const QImage rgb32 = picture.convertToFormat(QImage::Format_RGB32);
    const std::int32_t width = rgb32.width(), height = rgb32.height();
    const std::int64_t stride = (std::int64_t(width) * 3 + 3) / 4 * 4;
    const std::int64_t bitsSize = stride * height;
    if (bitsSize > kMaxBitmapBytes)
        return Failure{QStringLiteral("The picture is too large for an EMF file.")};
    std::vector<char> bits(std::size_t(bitsSize), 0);
    for (std::int32_t y = 0; y < height; ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
        char* out = bits.data() + stride * (height - 1 - y);
        for (std::int32_t x = 0; x < width; ++x) {
            *out++ = char(qBlue(in[x]));
            *out++ = char(qGreen(in[x]));
            *out++ = char(qRed(in[x]));
        }
    }

    const U_BITMAPINFOHEADER info =
        bitmapinfoheader_set(width, height, 1, U_BCBM_COLOR24, U_BI_RGB, std::uint32_t(bitsSize),
                             kPixelsPerMetre, kPixelsPerMetre, 0, 0);
    const Owned bitmapInfo = Own(bitmapinfo_set(info, nullptr));
    const U_RECTL bounds{0, 0, width - 1, height - 1};
    const U_POINTL origin{0, 0}, size{width, height};
    const Owned blit = Own(bitmapInfo ? U_EMRSTRETCHDIBITS_set(bounds, origin, size, origin, size,
                                                               U_DIB_RGB_COLORS, U_SRCCOPY,
                                                               reinterpret_cast<PU_BITMAPINFO>(bitmapInfo.get()),
                                                               std::uint32_t(bitsSize), bits.data())
                                      : nullptr);
    const U_RECTL frame{0, 0, FrameEdge(width), FrameEdge(height)};
    const Owned header =
        Own(U_EMRHEADER_set(bounds, frame, nullptr, 0, nullptr, kDevicePixels, kDeviceMillimetres, 0));
    // EMR_EOF ends with its own size again, which libUEMF works out as the record's size
    // plus the bytes already tracked; tracking none gives the right value.
    EMFTRACK untracked{};
    const Owned end = Own(U_EMREOF_set(0, nullptr, &untracked));
    if (!blit || !header || !end)
        return Failure{QStringLiteral("There is not enough memory to write the EMF file.")};

    const char* const records[] = {header.get(), blit.get(), end.get()};
    auto* fields = reinterpret_cast<U_EMRHEADER*>(header.get());
    fields->nBytes = 0;
    for (const char* record : records)
        fields->nBytes += RecordSize(record);
    fields->nRecords = std::size(records);
    fields->nHandles = 1; // handle 0 is the metafile's own, and no object is created
    fields->nPalEntries = 0;
    for (const char* record : records)
        if (Done written = WriteBytes(device, QByteArrayView(record, RecordSize(record))); !written)
            return written;
    return {};
}

} // namespace tess
