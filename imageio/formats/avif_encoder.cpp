#include "imageio/formats/avif_encoder.h"

#include "imageio/atomic_save.h"

#include <QSysInfo>

#include <avif/avif.h>

#include <memory>

namespace tess {
namespace {

// AVIF's encoder effort, 0 (slowest) to 10 (fastest); lossless files differ little in
// size across it.
constexpr int kSpeed = 8;

Done Failed(avifResult result)
{
    return Failure{QStringLiteral("The AVIF file cannot be encoded: %1.").arg(QString::fromUtf8(avifResultToString(result)))};
}

} // namespace

Done WriteAvif(const QImage& picture, QIODevice& device)
{
    const std::unique_ptr<avifImage, decltype(&avifImageDestroy)> image(
        avifImageCreate(std::uint32_t(picture.width()), std::uint32_t(picture.height()), 8, AVIF_PIXEL_FORMAT_YUV444),
        avifImageDestroy);
    if (!image)
        return Failure{QStringLiteral("There is not enough memory to encode the AVIF file.")};
    image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_IDENTITY; // the planes are R, G and B themselves
    image->colorPrimaries = AVIF_COLOR_PRIMARIES_BT709;
    image->transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_SRGB;
    image->yuvRange = AVIF_RANGE_FULL;

    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image.get());
    // ARGB32 and RGB32 in memory: B, G, R, A (or an unused byte) on a little-endian machine.
    rgb.format = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? AVIF_RGB_FORMAT_BGRA : AVIF_RGB_FORMAT_ARGB;
    rgb.depth = 8;
    rgb.ignoreAlpha = picture.hasAlphaChannel() ? AVIF_FALSE : AVIF_TRUE;
    rgb.pixels = const_cast<std::uint8_t*>(picture.constBits()); // read, never written
    rgb.rowBytes = std::uint32_t(picture.bytesPerLine());
    if (const avifResult made = avifImageRGBToYUV(image.get(), &rgb); made != AVIF_RESULT_OK)
        return Failed(made);

    const std::unique_ptr<avifEncoder, decltype(&avifEncoderDestroy)> encoder(avifEncoderCreate(), avifEncoderDestroy);
    if (!encoder)
        return Failure{QStringLiteral("There is not enough memory to encode the AVIF file.")};
    encoder->codecChoice = AVIF_CODEC_CHOICE_AOM;
    encoder->maxThreads = 1;
    encoder->speed = kSpeed;
    encoder->minQuantizer = encoder->maxQuantizer = AVIF_QUANTIZER_LOSSLESS;
    encoder->minQuantizerAlpha = encoder->maxQuantizerAlpha = AVIF_QUANTIZER_LOSSLESS;
    avifRWData file = AVIF_DATA_EMPTY;
    const avifResult written = avifEncoderWrite(encoder.get(), image.get(), &file);
    const std::unique_ptr<avifRWData, decltype(&avifRWDataFree)> owned(&file, avifRWDataFree);
    if (written != AVIF_RESULT_OK)
        return Failed(written);
    return WriteBytes(device, QByteArrayView(reinterpret_cast<const char*>(file.data), qsizetype(file.size)));
}

} // namespace tess
