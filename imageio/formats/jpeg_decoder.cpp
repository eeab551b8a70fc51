#include "imageio/formats/jpeg_decoder.h"

#include "engine/loop_pool.h"
#include "imageio/byte_fields.h"
#include "imageio/libraries/lcms_handles.h"
#include "imageio/libraries/qt_codec.h"
#include "imageio/run/block_pictures.h"
#include "imageio/viewer_colours.h"

#include <QColorSpace>
#include <QImageReader>
#include <QTransform>

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <map>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <libexif/exif-data.h>

namespace tess {
namespace {

// What the markers before the first scan say: the number of components, and the ICC
// profile when its APP2 chunks are all there.
struct JpegHeader {
    int components = 0;
    int precision = 8; // bits a sample
    QByteArray profile;
    QByteArrayView exif; // the first APP1 body that starts "Exif\0\0", header included
};

JpegHeader ReadHeader(QByteArrayView b)
{
    JpegHeader header;
    std::map<std::uint32_t, QByteArrayView> chunks; // by sequence number, from 1
    std::uint32_t chunkCount = 0;
    for (qsizetype at = 2; at + 4 <= b.size();) {
        if (U8(b, at) != 0xFF)
            break;
        const std::uint32_t marker = U8(b, at + 1);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) // the first scan, or the end
            break;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) { // no length
            at += 2;
            continue;
        }
        const qsizetype length = BigU16(b, at + 2);
        if (length < 2 || at + 2 + length > b.size())
            break;
        const QByteArrayView body = b.sliced(at + 4, length - 2);
        if (marker == 0xE1 && header.exif.isEmpty() && body.startsWith(QByteArrayView("Exif\0\0", 6)))
            header.exif = body;
        if (marker == 0xE2 && body.size() > 14 && body.startsWith(QByteArrayView("ICC_PROFILE\0", 12))) {
            chunks[U8(body, 12)] = body.sliced(14);
            chunkCount = U8(body, 13);
        }
        // SOF0 to SOF15; C4, C8 and CC are other markers.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC &&
            body.size() >= 6) {
            header.precision = int(U8(body, 0));
            header.components = int(U8(body, 5));
        }
        at += 2 + length;
    }
    if (chunkCount > 0 && chunks.size() == chunkCount && chunks.begin()->first == 1 &&
        chunks.rbegin()->first == chunkCount)
        for (const auto& [sequence, data] : chunks)
            header.profile += data;
    return header;
}

// Format_RGB32 as bytes in memory: B G R A on a little-endian machine.
constexpr cmsUInt32Number kRgb32Layout = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TYPE_BGRA_8 : TYPE_ARGB_8;

LcmsProfile CmykProfile(const QByteArray& icc)
{
    LcmsProfile profile = OpenProfile(icc.constData(), cmsUInt32Number(icc.size()));
    if (profile && cmsGetColorSpace(profile.get()) != cmsSigCmykData)
        profile.reset();
    return profile;
}

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps
// back to the phase that called libjpeg. Each phase keeps only plain locals, so the jump
// skips no destructor.
// A stop told by the thread's check (loop_pool.h) ends the decode the same way.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool stopped = false;
};

void OnFatalError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void IgnoreMessage(j_common_ptr, int) {}

// libjpeg asks this once for each band of blocks it reads from the scans (a progressive
// file's every scan is read before the first row comes out) and for each row it hands
// out, so a stop ends the decode within a row.
void OnProgress(j_common_ptr info)
{
    if (RunGoesOn())
        return;
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    errors->stopped = true;
    std::longjmp(errors->jump, 1);
}

// A decompressor that reports to `errors` and asks the stop check as it goes; the
// handle destroys it.
struct JpegReader {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    jpeg_progress_mgr progress{};

    JpegReader()
    {
        info.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = OnFatalError;
        errors.manager.emit_message = IgnoreMessage;
        jpeg_create_decompress(&info);
        progress.progress_monitor = OnProgress;
        info.progress = &progress;
    }
    ~JpegReader() { jpeg_destroy_decompress(&info); }
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    Failure failure() const
    {
        if (errors.stopped)
            return DecodeStopped();
        return Failure{
            QStringLiteral("The JPEG picture cannot be decoded: %1.").arg(QString::fromLocal8Bit(errors.message))};
    }
};

bool ReadJpegHeader(jpeg_decompress_struct* info, JpegErrors* errors, const QByteArray& bytes)
{
    if (setjmp(errors->jump))
        return false;
    jpeg_mem_src(info, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(info, TRUE);
    info->out_color_space = JCS_CMYK;
    return true;
}

// Every row read as CMYK, then through the transform into the picture; or, without a
// transform, straight into the picture's rows.
bool ReadJpegRows(jpeg_decompress_struct* info, JpegErrors* errors, cmsHTRANSFORM transform, JSAMPLE* row,
                  QImage* picture)
{
    if (setjmp(errors->jump))
        return false;
    jpeg_start_decompress(info);
    while (info->output_scanline < info->output_height) {
        const int y = int(info->output_scanline);
        JSAMPROW into = transform ? row : picture->scanLine(y);
        jpeg_read_scanlines(info, &into, 1);
        if (transform)
            cmsDoTransform(transform, row, picture->scanLine(y), info->output_width);
    }
    jpeg_finish_decompress(info);
    return true;
}

// The EXIF orientation tag of the first IFD, read by libexif; none when there is no
// such tag or its value is not one of the eight.
QImageIOHandler::Transformations ExifTurn(QByteArrayView exif)
{
    if (exif.isEmpty())
        return QImageIOHandler::TransformationNone;
    const std::unique_ptr<ExifData, decltype(&exif_data_unref)> data(exif_data_new(), exif_data_unref);
    if (!data)
        return QImageIOHandler::TransformationNone;
    // As stored: libexif would otherwise add the tags the standard asks for, and fix others.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data.get(), reinterpret_cast<const unsigned char*>(exif.data()), unsigned(exif.size()));
    const ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (!entry || entry->components != 1 || !entry->data)
        return QImageIOHandler::TransformationNone;
    const ExifByteOrder order = exif_data_get_byte_order(data.get());
    unsigned value = 0;
    if (entry->format == EXIF_FORMAT_SHORT && entry->size >= 2)
        value = exif_get_short(entry->data, order);
    else if (entry->format == EXIF_FORMAT_LONG && entry->size >= 4) // some writers store it so
        value = exif_get_long(entry->data, order);
    // Orientation 1 to 8 by where the stored first row and column go, as Qt names them.
    static constexpr QImageIOHandler::Transformations kTurns[] = {
        QImageIOHandler::TransformationNone,          QImageIOHandler::TransformationMirror,
        QImageIOHandler::TransformationRotate180,     QImageIOHandler::TransformationFlip,
        QImageIOHandler::TransformationFlipAndRotate90, QImageIOHandler::TransformationRotate90,
        QImageIOHandler::TransformationMirrorAndRotate90, QImageIOHandler::TransformationRotate270};
    return value >= 1 && value <= 8 ? kTurns[value - 1] : QImageIOHandler::TransformationNone;
}

QImage Turned(QImage picture, QImageIOHandler::Transformations turn)
{
    if (turn == QImageIOHandler::TransformationRotate270)
        return picture.transformed(QTransform().rotate(270));
    if (turn & (QImageIOHandler::TransformationMirror | QImageIOHandler::TransformationFlip))
        picture = picture.mirrored(turn & QImageIOHandler::TransformationMirror,
                                   turn & QImageIOHandler::TransformationFlip);
    if (turn & QImageIOHandler::TransformationRotate90)
        picture = picture.transformed(QTransform().rotate(90));
    return picture;
}

// The orientation is libexif's reading of the EXIF block, wherever among the APP1
// blocks it lies and whatever comes before it (a JFIF block, XMP), for every JPEG that
// carries one; Qt's reader, which looks only at the start of the APP1 blocks taken
// together, is asked for the pixels as stored.
PictureResult DecodeUprightWithQt(const QByteArray& bytes, const JpegHeader& header, Colours colours)
{
    PictureResult decoded = DecodeWithQt(bytes, "jpeg", Orientation::AsStored, colours);
    if (!decoded)
        return decoded;
    if (const QImageIOHandler::Transformations turn = ExifTurn(header.exif); turn != QImageIOHandler::TransformationNone)
        decoded.value = Turned(std::move(decoded.value), turn);
    if (decoded.value.isNull())
        return Failure{QStringLiteral("There is not enough memory for the picture.")};
    return decoded;
}

// Grey and colour (YCbCr or RGB) pictures, read by libjpeg as Qt's reader reads them
// (its default decoding: the accurate transform, smooth upsampling) into 8-bit grey or
// RGB32, with the embedded profile as the picture's colour space; for the viewer's
// colours (viewer_colours.h) and the EXIF turn the caller sees to. Other kinds of file
// are Qt's reader's.
PictureResult DecodeGreyOrColour(const QByteArray& bytes, const JpegHeader& header, Colours colours)
{
    JpegReader reader;
    jpeg_decompress_struct& info = reader.info;
    if (!ReadJpegHeader(&info, &reader.errors, bytes))
        return reader.failure();
    const bool grey = info.num_components == 1 && info.jpeg_color_space == JCS_GRAYSCALE;
    const bool colour =
        info.num_components == 3 && (info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB);
    if (!grey && !colour)
        return DecodeUprightWithQt(bytes, header, colours);
    if (QString refusal = SizeRefusal(info.image_width, info.image_height); !refusal.isEmpty())
        return Failure{refusal};
    // Format_RGB32's bytes in memory, as kRgb32Layout says them.
    constexpr J_COLOR_SPACE kRgb32 = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    info.out_color_space = grey ? JCS_GRAYSCALE : kRgb32;
    QImage picture = NewBlockPicture(int(info.image_width), int(info.image_height),
                                     grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (picture.isNull())
        return Failure{QStringLiteral("There is not enough memory for the picture.")};
    if (!ReadJpegRows(&info, &reader.errors, nullptr, nullptr, &picture))
        return reader.failure();
    if (!header.profile.isEmpty())
        picture.setColorSpace(QColorSpace::fromIccProfile(header.profile));
    picture = Turned(std::move(picture), ExifTurn(header.exif));
    if (picture.isNull())
        return Failure{QStringLiteral("There is not enough memory for the picture.")};
    return AsViewersShow(std::move(picture), colours);
}

PictureResult DecodeCmyk(const QByteArray& bytes, const JpegHeader& header, const LcmsProfile& profile,
                         Colours colours)
{
    JpegReader reader;
    jpeg_decompress_struct& info = reader.info;
    JpegErrors& errors = reader.errors;
    const auto failure = [&reader] { return reader.failure(); };
    if (!ReadJpegHeader(&info, &errors, bytes))
        return failure();
    if (info.jpeg_color_space != JCS_CMYK && info.jpeg_color_space != JCS_YCCK)
        return DecodeUprightWithQt(bytes, header, colours); // four components of some other kind: Qt's reader judges
    if (QString refusal = SizeRefusal(info.image_width, info.image_height); !refusal.isEmpty())
        return Failure{refusal};
    // Adobe's files, and so most CMYK JPEGs, store each sample inverted (255 is no ink).
    const LcmsTransform transform = MakeTransform(profile, info.saw_Adobe_marker ? TYPE_CMYK_8_REV : TYPE_CMYK_8,
                                                  SrgbProfile(), kRgb32Layout, 0);
    if (!transform) // a damaged profile: shown without it, as viewers do
        return DecodeUprightWithQt(bytes, header, colours);
    QImage picture(int(info.image_width), int(info.image_height), QImage::Format_RGB32);
    std::vector<JSAMPLE> row;
    try {
        row.resize(std::size_t(info.image_width) * 4);
    } catch (const std::bad_alloc&) {
        picture = QImage();
    }
    if (picture.isNull())
        return Failure{QStringLiteral("There is not enough memory for the picture.")};
    picture.fill(0xFFFFFFFF); // the transform writes blue, green and red; the fourth byte stays opaque
    if (!ReadJpegRows(&info, &errors, transform.get(), row.data(), &picture))
        return failure();
    picture = Turned(std::move(picture), ExifTurn(header.exif));
    if (picture.isNull())
        return Failure{QStringLiteral("There is not enough memory for the picture.")};
    return picture;
}

} // namespace

PictureResult DecodeJpeg(const QByteArray& bytes, Colours colours)
{
    const JpegHeader header = ReadHeader(bytes);
    // The system's libjpeg reads 8-bit samples only; its own message names no reason.
    if (header.precision != 8)
        return Failure{
            QStringLiteral("The JPEG picture has %1-bit samples; only 8-bit JPEGs can be opened.").arg(header.precision)};
    if (header.components == 4)
        if (const LcmsProfile profile = CmykProfile(header.profile))
            return DecodeCmyk(bytes, header, profile, colours);
    if (header.components == 1 || header.components == 3)
        return DecodeGreyOrColour(bytes, header, colours);
    return DecodeUprightWithQt(bytes, header, colours);
}

} // namespace tess
