#include "imageio/magick_codec.h"

#include "imageio/atomic_save.h"
#include "imageio/emf_units.h"
#include "imageio/gif_palette.h"
#include "imageio/viewer_colours.h"

#include <QColorSpace>

#include <Magick++.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

namespace tess {
namespace {

void InitialiseMagick()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        MagickLib::SetMagickResourceLimit(MagickLib::PixelsResource, kMaxTransferPixels);
    });
}

// GraphicsMagick's messages read "Magick: Improper image header () reported by
// coders/pcx.c:316 (ReadPCXImage)"; the user is shown "Improper image header".
QString Reason(const std::exception& e)
{
    QString text = QString::fromLocal8Bit(e.what());
    text.remove(QStringLiteral("Magick: "));
    const qsizetype end = text.indexOf(QStringLiteral(" ("));
    return end > 0 ? text.left(end) : text;
}

Magick::Image Reader(const char* coder, unsigned subImage)
{
    Magick::Image image;
    image.magick(coder);
    // Metafiles are drawn at 96 dpi, as EMFs are (emf_units.h); raster coders ignore it.
    image.density(Magick::Geometry(unsigned(kEmfDotsPerInch), unsigned(kEmfDotsPerInch)));
    if (subImage != 0) {
        image.subImage(subImage);
        image.subRange(1);
    }
    // The "CODER:" prefix affirms the format. Without it GraphicsMagick looks at the
    // bytes itself and may pick another coder, even a script interpreter. Set last:
    // setting the format rewrites the file name.
    image.fileName(std::string(coder) + ':');
    return image;
}

// The reduced picture as a GraphicsMagick palette image, which its GIF writer stores
// as it is: palette and indices unchanged.
Magick::Image PaletteImage(const IndexedPicture& reduced, int width, int height)
{
    Magick::Image image(Magick::Geometry(unsigned(width), unsigned(height)), Magick::Color(0, 0, 0));
    image.modifyImage();
    image.classType(Magick::PseudoClass);
    image.colorMapSize(unsigned(reduced.palette.size()));
    for (qsizetype i = 0; i < reduced.palette.size(); ++i) {
        const QRgb c = reduced.palette[i];
        image.colorMap(unsigned(i), Magick::ColorRGB(qRed(c) / 255.0, qGreen(c) / 255.0, qBlue(c) / 255.0));
    }
    Magick::Pixels view(image);
    for (int y = 0; y < height; ++y) {
        Magick::PixelPacket* pixels = view.get(0, y, unsigned(width), 1);
        MagickLib::IndexPacket* indexes = view.indexes();
        for (int x = 0; x < width; ++x) {
            const std::uint8_t index = reduced.indices[std::size_t(y) * std::size_t(width) + x];
            indexes[x] = index;
            pixels[x] = image.colorMap(index);
        }
        view.sync();
    }
    return image;
}

} // namespace

PictureResult DecodeWithMagick(const QByteArray& bytes, const char* coder, unsigned subImage)
{
    InitialiseMagick();
    const qint64 maxPixels = std::strcmp(coder, "WMF") == 0 ? kMaxDrawnPixels : kMaxTransferPixels;
    try {
        const Magick::Blob blob(bytes.constData(), std::size_t(bytes.size()));
        Magick::Image header = Reader(coder, subImage);
        header.ping(blob);
        if (QString refusal = SizeRefusal(header.columns(), header.rows(), maxPixels); !refusal.isEmpty())
            return PictureFailure(refusal);
        Magick::Image image = Reader(coder, subImage);
        image.read(blob);
        if (QString refusal = SizeRefusal(image.columns(), image.rows()); !refusal.isEmpty())
            return PictureFailure(refusal);
        // GraphicsMagick scales 16-bit samples to 8 bits by round(v / 257). Without a
        // matte its alpha is not defined, so only a picture with one is read with alpha.
        const bool alpha = image.matte();
        QImage picture(int(image.columns()), int(image.rows()),
                       alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (picture.isNull())
            return PictureFailure(QStringLiteral("There is not enough memory for the picture."));
        image.write(0, 0, image.columns(), image.rows(), alpha ? "BGRA" : "BGRP", Magick::CharPixel,
                    picture.bits());
        const Magick::Blob profile = image.iccColorProfile();
        if (profile.length() > 0)
            picture.setColorSpace(QColorSpace::fromIccProfile(
                QByteArray(static_cast<const char*>(profile.data()), qsizetype(profile.length()))));
        picture = AsViewersShow(std::move(picture));
        if (picture.isNull())
            return PictureFailure(QStringLiteral("There is not enough memory for the picture."));
        return {picture, {}};
    } catch (const Magick::ErrorResourceLimit& e) { // its pixel limit, or memory
        return PictureFailure(QStringLiteral("The %1 picture is too large to open: %2.").arg(coder, Reason(e)));
    } catch (const std::exception& e) {
        return PictureFailure(QStringLiteral("The %1 picture cannot be decoded: %2.").arg(coder, Reason(e)));
    }
}

bool WriteGif(const QImage& picture, QIODevice& device, QString& error)
{
    InitialiseMagick();
    Magick::Blob blob;
    try {
        const QImage rgb32 = picture.convertToFormat(QImage::Format_RGB32);
        Magick::Image image = PaletteImage(ReduceColours(rgb32), rgb32.width(), rgb32.height());
        image.write(&blob, "GIF");
    } catch (const std::exception& e) {
        error = QStringLiteral("The GIF file cannot be encoded: %1.").arg(Reason(e));
        return false;
    }
    return WriteBytes(device, QByteArrayView(static_cast<const char*>(blob.data()), qsizetype(blob.length())),
                      error);
}

} // namespace tess
