#include "imageio/magick_codec.h"

#include "imageio/atomic_save.h"
#include "imageio/emf_units.h"

#include <Magick++.h>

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
        // One thread: when memory is short, the OpenMP runtime cannot start its threads
        // and ends the whole program instead of failing the call.
        MagickLib::SetMagickResourceLimit(MagickLib::ThreadsResource, 1);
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

// Rows must be contiguous for GraphicsMagick; a picture wrapping padded memory is copied.
Magick::Image FromPicture(const QImage& picture)
{
    const QImage rgb32 = picture.convertToFormat(QImage::Format_RGB32);
    const QImage packed =
        rgb32.bytesPerLine() == qsizetype(rgb32.width()) * 4 ? rgb32 : rgb32.copy();
    return Magick::Image(packed.width(), packed.height(), "BGRP", Magick::CharPixel,
                         packed.constBits());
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
        QImage picture(int(image.columns()), int(image.rows()), QImage::Format_RGB32);
        if (picture.isNull())
            return PictureFailure(QStringLiteral("There is not enough memory for the picture."));
        image.matte(false); // RGB32 keeps no alpha: the colours stay, opaque
        image.write(0, 0, image.columns(), image.rows(), "BGRA", Magick::CharPixel, picture.bits());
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
        Magick::Image image = FromPicture(picture);
        // Depth 8 keeps every distinct colour apart, so a picture of up to 256 colours
        // comes back exactly; dithering spreads the error of a photo's reduction.
        image.quantizeColors(256);
        image.quantizeTreeDepth(8);
        image.quantizeDither(true);
        image.quantize();
        image.write(&blob, "GIF");
    } catch (const std::exception& e) {
        error = QStringLiteral("The GIF file cannot be encoded: %1.").arg(Reason(e));
        return false;
    }
    return WriteBytes(device, QByteArrayView(static_cast<const char*>(blob.data()), qsizetype(blob.length())),
                      error);
}

} // namespace tess
