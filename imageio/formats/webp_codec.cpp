#include "imageio/formats/webp_codec.h"

#include "engine/loop_pool.h"
#include "imageio/atomic_save.h"
#include "imageio/run/block_pictures.h"
#include "imageio/viewer_colours.h"

#include <QColorSpace>
#include <QSysInfo>

#include <algorithm>
#include <memory>

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>

namespace tess {
namespace {

constexpr bool kLittleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
// At 2 a file is a little smaller than a PNG and written in a fraction of the time of
// libwebp's default, 6.
constexpr int kLosslessLevel = 2;

QString StatusReason(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return QStringLiteral("there is not enough memory");
    case VP8_STATUS_UNSUPPORTED_FEATURE: return QStringLiteral("it uses a feature libwebp does not read");
    case VP8_STATUS_NOT_ENOUGH_DATA: return QStringLiteral("the file ends early");
    default: return QStringLiteral("its data is damaged");
    }
}

QString EncodingReason(WebPEncodingError error)
{
    switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY: return QStringLiteral("there is not enough memory");
    case VP8_ENC_ERROR_BAD_DIMENSION: return QStringLiteral("the picture's size does not fit the format");
    case VP8_ENC_ERROR_FILE_TOO_BIG: return QStringLiteral("the file would be larger than 4 GiB");
    default: return QStringLiteral("libwebp's error %1").arg(int(error));
    }
}

// The ICC profile chunk, when there is one.
QByteArray Profile(const QByteArray& bytes)
{
    const WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())};
    const std::unique_ptr<WebPDemuxer, decltype(&WebPDemuxDelete)> demux(WebPDemux(&data), WebPDemuxDelete);
    if (!demux || !(WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS) & ICCP_FLAG))
        return {};
    WebPChunkIterator chunk;
    QByteArray profile;
    if (WebPDemuxGetChunk(demux.get(), "ICCP", 1, &chunk))
        profile = QByteArray(reinterpret_cast<const char*>(chunk.chunk.bytes), qsizetype(chunk.chunk.size));
    WebPDemuxReleaseChunkIterator(&chunk);
    return profile;
}

} // namespace

bool IsWebp(QByteArrayView b) { return b.size() >= 16 && b.startsWith("RIFF") && b.sliced(8, 4) == "WEBP"; }

std::optional<std::pair<qint64, qint64>> WebpDeclaredSize(QByteArrayView b)
{
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(reinterpret_cast<const std::uint8_t*>(b.data()), std::size_t(b.size()), &features) != VP8_STATUS_OK)
        return std::nullopt;
    return std::pair{qint64(features.width), qint64(features.height)};
}

PictureResult DecodeWebp(const QByteArray& bytes, Colours colours)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const auto size = std::size_t(bytes.size());
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return Failure{QStringLiteral("The WebP picture cannot be decoded: libwebp is not the version built against.")};
    if (const VP8StatusCode status = WebPGetFeatures(data, size, &config.input); status != VP8_STATUS_OK)
        return Failure{QStringLiteral("The WebP picture's header cannot be read: %1.").arg(StatusReason(status))};
    if (config.input.has_animation)
        return Failure{QStringLiteral("The WebP file is an animation; only still pictures can be opened.")};
    if (QString refusal = SizeRefusal(config.input.width, config.input.height); !refusal.isEmpty())
        return Failure{refusal};
    // Straight BGRA in memory is ARGB32 on a little-endian machine: decoded in place.
    QImage picture = NewBlockPicture(config.input.width, config.input.height, QImage::Format_ARGB32);
    if (picture.isNull())
        return Failure{QStringLiteral("There is not enough memory for the picture.")};
    config.output.colorspace = kLittleEndian ? MODE_BGRA : MODE_ARGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = picture.bits();
    config.output.u.RGBA.stride = int(picture.bytesPerLine());
    config.output.u.RGBA.size = std::size_t(picture.sizeInBytes());
    // Decoded as the file's bytes are handed over a part at a time, with the thread's
    // stop check (loop_pool.h) asked between the parts; the pixels are those of a
    // decode in one call. A part is a 64th of the file (32 KiB at least): a lossless
    // decoder whose part ends mid-row goes back to the last row it kept, so that small
    // parts of a big file cost it twice its time.
    const std::size_t part = std::max(std::size_t(32) << 10, size / 64);
    const std::unique_ptr<WebPIDecoder, decltype(&WebPIDelete)> decoder(WebPIDecode(nullptr, 0, &config),
                                                                       WebPIDelete);
    if (!decoder)
        return Failure{QStringLiteral("There is not enough memory for the picture.")};
    VP8StatusCode status = VP8_STATUS_SUSPENDED;
    for (std::size_t given = 0; status == VP8_STATUS_SUSPENDED && given < size;) {
        if (!RunGoesOn())
            return DecodeStopped();
        given = std::min(size, given + part);
        status = WebPIUpdate(decoder.get(), data, given); // the bytes so far, all in one buffer
    }
    if (status == VP8_STATUS_SUSPENDED)
        status = VP8_STATUS_NOT_ENOUGH_DATA;
    if (status != VP8_STATUS_OK)
        return Failure{QStringLiteral("The WebP picture cannot be decoded: %1.").arg(StatusReason(status))};
    if (const QByteArray profile = Profile(bytes); !profile.isEmpty())
        picture.setColorSpace(QColorSpace::fromIccProfile(profile));
    return AsViewersShow(std::move(picture), colours);
}

Done WriteWebp(const QImage& picture, QIODevice& device)
{
    WebPConfig config;
    WebPPicture pixels;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&pixels))
        return Failure{QStringLiteral("The WebP file cannot be encoded: libwebp is not the version built against.")};
    // Lossless, at libwebp's preset kLosslessLevel of 0 (fastest) to 9 (smallest).
    if (!WebPConfigLosslessPreset(&config, kLosslessLevel))
        return Failure{QStringLiteral("The WEBP file cannot be encoded: libwebp refuses its lossless preset.")};
    config.exact = 1; // keep the colours under transparent pixels, which libwebp would otherwise simplify
    pixels.use_argb = 1;
    pixels.width = picture.width();
    pixels.height = picture.height();
    const std::unique_ptr<WebPPicture, decltype(&WebPPictureFree)> owned(&pixels, WebPPictureFree);
    const auto* bits = picture.constBits();
    const int stride = int(picture.bytesPerLine());
    const bool alpha = picture.hasAlphaChannel();
    const int imported = kLittleEndian ? (alpha ? WebPPictureImportBGRA(&pixels, bits, stride)
                                                : WebPPictureImportBGRX(&pixels, bits, stride))
                                       : (alpha ? WebPPictureImportRGBA(&pixels, bits, stride)
                                                : WebPPictureImportRGBX(&pixels, bits, stride));
    if (!imported)
        return Failure{QStringLiteral("There is not enough memory to encode the WEBP file.")};
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    const std::unique_ptr<WebPMemoryWriter, decltype(&WebPMemoryWriterClear)> written(&writer, WebPMemoryWriterClear);
    pixels.writer = WebPMemoryWrite;
    pixels.custom_ptr = &writer;
    if (!WebPEncode(&config, &pixels))
        return Failure{QStringLiteral("The WEBP file cannot be encoded: %1.").arg(EncodingReason(pixels.error_code))};
    return WriteBytes(device, QByteArrayView(reinterpret_cast<const char*>(writer.mem), qsizetype(writer.size)));
}

} // namespace tess
