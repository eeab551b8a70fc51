#include "imageio/libraries/magick_codec.h"

#include "engine/loop_pool.h"
#include "imageio/atomic_save.h"
#include "imageio/formats/emf_units.h"
#include "imageio/formats/gif_palette.h"
#include "imageio/eight_bit_copy.h"
#include "imageio/viewer_colours.h"

#include <QColorSpace>
#include <QFile>
#include <QTemporaryDir>

#include <Magick++.h>
#include <cstdlib>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

namespace tess {
namespace {

// The fonts metafile text is drawn with. GraphicsMagick names the PostScript base
// fonts (a WMF's "Arial" becomes Helvetica) and finds their files through its type
// map, which in Debian 12 points at a font package no longer shipped. These are the
// metric-compatible Liberation fonts (fonts-liberation2) and DejaVu for symbols
// (fonts-dejavu-core).
struct FontFile {
    const char* family; // as a metafile may name it, then GraphicsMagick's PostScript name
    const char* name;
    int weight;
    const char* style;
    const char* file;
};

constexpr const char* kLiberation = "/usr/share/fonts/truetype/liberation2/";
constexpr FontFile kFonts[] = {
    {"Helvetica", "Helvetica", 400, "normal", "LiberationSans-Regular.ttf"},
    {"Helvetica", "Helvetica-Bold", 700, "normal", "LiberationSans-Bold.ttf"},
    {"Helvetica", "Helvetica-Oblique", 400, "oblique", "LiberationSans-Italic.ttf"},
    {"Helvetica", "Helvetica-BoldOblique", 700, "oblique", "LiberationSans-BoldItalic.ttf"},
    {"Arial", "Arial", 400, "normal", "LiberationSans-Regular.ttf"},
    {"Arial", "Arial-Bold", 700, "normal", "LiberationSans-Bold.ttf"},
    {"Arial", "Arial-Italic", 400, "italic", "LiberationSans-Italic.ttf"},
    {"Arial", "Arial-BoldItalic", 700, "italic", "LiberationSans-BoldItalic.ttf"},
    {"Times", "Times-Roman", 400, "normal", "LiberationSerif-Regular.ttf"},
    {"Times", "Times-Bold", 700, "normal", "LiberationSerif-Bold.ttf"},
    {"Times", "Times-Italic", 400, "italic", "LiberationSerif-Italic.ttf"},
    {"Times", "Times-BoldItalic", 700, "italic", "LiberationSerif-BoldItalic.ttf"},
    {"Times New Roman", "TimesNewRoman", 400, "normal", "LiberationSerif-Regular.ttf"},
    {"Times New Roman", "TimesNewRoman-Bold", 700, "normal", "LiberationSerif-Bold.ttf"},
    {"Times New Roman", "TimesNewRoman-Italic", 400, "italic", "LiberationSerif-Italic.ttf"},
    {"Times New Roman", "TimesNewRoman-BoldItalic", 700, "italic", "LiberationSerif-BoldItalic.ttf"},
    {"Courier", "Courier", 400, "normal", "LiberationMono-Regular.ttf"},
    {"Courier", "Courier-Bold", 700, "normal", "LiberationMono-Bold.ttf"},
    {"Courier", "Courier-Oblique", 400, "oblique", "LiberationMono-Italic.ttf"},
    {"Courier", "Courier-BoldOblique", 700, "oblique", "LiberationMono-BoldItalic.ttf"},
    {"Courier New", "CourierNew", 400, "normal", "LiberationMono-Regular.ttf"},
    {"Courier New", "CourierNew-Bold", 700, "normal", "LiberationMono-Bold.ttf"},
    {"Courier New", "CourierNew-Italic", 400, "italic", "LiberationMono-Italic.ttf"},
    {"Courier New", "CourierNew-BoldItalic", 700, "italic", "LiberationMono-BoldItalic.ttf"},
    {"Symbol", "Symbol", 400, "normal", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
};

QByteArray TypeMap()
{
    QByteArray map = "<?xml version=\"1.0\"?>\n<typemap>\n";
    for (const FontFile& font : kFonts) {
        const QByteArray file = font.file[0] == '/' ? QByteArray(font.file) : QByteArray(kLiberation) + font.file;
        map += QStringLiteral("<type name=\"%1\" fullname=\"%1\" family=\"%2\" weight=\"%3\" style=\"%4\" "
                              "stretch=\"normal\" format=\"truetype\" glyphs=\"%5\"/>\n")
                   .arg(QLatin1StringView(font.name), QLatin1StringView(font.family))
                   .arg(font.weight)
                   .arg(QLatin1StringView(font.style), QString::fromLocal8Bit(file))
                   .toUtf8();
    }
    return map + "</typemap>\n";
}

// GraphicsMagick reads its type map from the first folder of MAGICK_CONFIGURE_PATH that
// has one, and its other settings from its own folder as before. The folder is made
// once, before the library starts, and lives as long as the process.
void PointFontMapAtDebianFonts()
{
    static QTemporaryDir folder;
    QFile map(folder.filePath(QStringLiteral("type.mgk")));
    if (!folder.isValid() || !map.open(QIODevice::WriteOnly) || map.write(TypeMap()) < 0)
        return; // text then fails to draw, with GraphicsMagick's own reason
    map.close();
    QByteArray path = QFile::encodeName(folder.path());
    if (const QByteArray before = qgetenv("MAGICK_CONFIGURE_PATH"); !before.isEmpty())
        path += ':' + before;
    qputenv("MAGICK_CONFIGURE_PATH", path);
}

// GraphicsMagick's coders report their progress row by row through one monitor for
// the whole process, and stop when it fails. Ours asks the calling thread's stop check
// (a thread without one goes on) and notes a stop for the decode to hand back; a monitor
// set before it is still told.
MagickLib::MonitorHandler previousMonitor = nullptr;
thread_local bool monitorHeardStop = false;

MagickPassFail HearStop(const char* text, const MagickLib::magick_int64_t quantum,
                      const MagickLib::magick_uint64_t span, MagickLib::ExceptionInfo* exception)
{
    if (!RunGoesOn()) {
        monitorHeardStop = true;
        return MagickFail;
    }
    return previousMonitor ? previousMonitor(text, quantum, span, exception) : MagickPass;
}

void InitialiseMagick()
{
    static std::once_flag once;
    std::call_once(once, [] {
        PointFontMapAtDebianFonts();
        // Without its signal handlers: they print "Magick: quitting due to signal ..." on
        // standard error at Ctrl+C or a kill, before (or instead of) the program's own
        // words, and the program keeps no temporary files of GraphicsMagick's to remove.
        MagickLib::ExceptionInfo exception;
        MagickLib::GetExceptionInfo(&exception);
        MagickLib::InitializeMagickEx(nullptr, MAGICK_OPT_NO_SIGNAL_HANDER, &exception);
        MagickLib::DestroyExceptionInfo(&exception);
        MagickLib::SetMagickResourceLimit(MagickLib::PixelsResource, kMaxTransferPixels);
        // One thread: when memory is short, the OpenMP runtime cannot start its threads
        // and ends the whole program instead of failing the call.
        MagickLib::SetMagickResourceLimit(MagickLib::ThreadsResource, 1);
        previousMonitor = MagickLib::SetMonitorHandler(&HearStop);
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

// GraphicsMagick++ ends the program, rather than throwing, when it cannot allocate its
// small records (an image's settings) - so it is started only with room to spare: its
// pixels, their palette indices and the encoded file, and a few MiB besides.
bool RoomToEncode(const QImage& picture)
{
    constexpr std::size_t kRecords = std::size_t(4) << 20;
    const std::size_t pixels = std::size_t(picture.width()) * std::size_t(picture.height());
    void* probe = std::malloc(pixels * (sizeof(MagickLib::PixelPacket) + 1 + 4) + kRecords);
    std::free(probe);
    return probe != nullptr;
}

} // namespace

PictureResult DecodeWithMagickAsStored(const QByteArray& bytes, const char* coder, unsigned subImage)
{
    InitialiseMagick();
    monitorHeardStop = false;
    const qint64 maxPixels = std::strcmp(coder, "WMF") == 0 ? kMaxDrawnPixels : kMaxTransferPixels;
    try {
        const Magick::Blob blob(bytes.constData(), std::size_t(bytes.size()));
        Magick::Image header = Reader(coder, subImage);
        header.ping(blob);
        if (QString refusal = SizeRefusal(header.columns(), header.rows(), maxPixels); !refusal.isEmpty())
            return Failure{refusal};
        Magick::Image image = Reader(coder, subImage);
        image.read(blob);
        if (monitorHeardStop) // what was read before the stop is dropped
            return DecodeStopped();
        if (QString refusal = SizeRefusal(image.columns(), image.rows()); !refusal.isEmpty())
            return Failure{refusal};
        // Samples of more than 8 bits are taken as 16-bit ones, the rest as 8-bit; a
        // drawing is rendered at the library's own depth, which adds nothing to it. Without
        // a matte the alpha GraphicsMagick hands out is not defined, so such a picture is
        // read without it (8 bits: the fourth byte padding, 16: the top value).
        const bool drawing = std::strcmp(coder, "WMF") == 0;
        const bool alpha = image.matte();
        const bool wide = image.depth() > 8 && !drawing;
        const QImage::Format format = wide ? QImage::Format_RGBA64
                                           : alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        QImage picture(int(image.columns()), int(image.rows()), format);
        if (picture.isNull())
            return Failure{QStringLiteral("There is not enough memory for the picture.")};
        if (wide)
            image.write(0, 0, image.columns(), image.rows(), "RGBA", Magick::ShortPixel, picture.bits());
        else
            image.write(0, 0, image.columns(), image.rows(), alpha ? "BGRA" : "BGRP", Magick::CharPixel,
                        picture.bits());
        // A drawing is shown on white paper, as the metafiles the program draws itself are.
        if (drawing && alpha)
            picture = EightBitCopy(picture, Keeps::Neither);
        if (picture.isNull())
            return Failure{QStringLiteral("There is not enough memory for the picture.")};
        if (wide && !alpha)
            for (int y = 0; y < picture.height(); ++y) {
                auto* row = reinterpret_cast<quint16*>(picture.scanLine(y));
                for (int x = 0; x < picture.width(); ++x)
                    row[4 * x + 3] = 0xFFFF;
            }
        const Magick::Blob profile = image.iccColorProfile();
        if (profile.length() > 0)
            picture.setColorSpace(QColorSpace::fromIccProfile(
                QByteArray(static_cast<const char*>(profile.data()), qsizetype(profile.length()))));
        return picture;
    } catch (const Magick::ErrorResourceLimit& e) { // its pixel limit, or memory
        if (monitorHeardStop)
            return DecodeStopped();
        return Failure{QStringLiteral("The %1 picture is too large to open: %2.").arg(coder, Reason(e))};
    } catch (const std::exception& e) {
        if (monitorHeardStop) // a coder may fail its read when told to stop
            return DecodeStopped();
        return Failure{QStringLiteral("The %1 picture cannot be decoded: %2.").arg(coder, Reason(e))};
    }
}

std::optional<std::pair<qint64, qint64>> MagickDeclaredSize(const QByteArray& bytes, const char* coder)
{
    InitialiseMagick();
    try {
        Magick::Image header = Reader(coder, 0);
        header.ping(Magick::Blob(bytes.constData(), std::size_t(bytes.size())));
        return std::pair{qint64(header.columns()), qint64(header.rows())};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

PictureResult DecodeWithMagick(const QByteArray& bytes, const char* coder, unsigned subImage, Colours colours)
{
    PictureResult decoded = DecodeWithMagickAsStored(bytes, coder, subImage);
    if (!decoded)
        return decoded;
    return AsViewersShow(std::move(decoded.value), colours);
}

Done WriteGif(const QImage& picture, QIODevice& device)
{
    InitialiseMagick();
    if (!RoomToEncode(picture))
        return Failure{QStringLiteral("There is not enough memory to encode the GIF file.")};
    Magick::Blob blob;
    try {
        const QImage rgb32 = picture.convertToFormat(QImage::Format_RGB32);
        Magick::Image image = PaletteImage(ReduceColours(rgb32), rgb32.width(), rgb32.height());
        image.write(&blob, "GIF");
    } catch (const std::exception& e) {
        return Failure{QStringLiteral("The GIF file cannot be encoded: %1.").arg(Reason(e))};
    }
    return WriteBytes(device, QByteArrayView(static_cast<const char*>(blob.data()), qsizetype(blob.length())));
}

} // namespace tess
