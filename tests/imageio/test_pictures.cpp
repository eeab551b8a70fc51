/*
 * Makes known pictures from formulas over pixel coordinates, so that a test can build the same
 * picture twice, and turns them into image files through Qt, GraphicsMagick, OpenEXR and libUEMF
 * or byte by byte. The hand-written TGA and WMF files go through Put16 and Put32, while EMF
 * records are gathered by EmfBuilder, which completes the header last. Code that uses
 * GraphicsMagick in-process first passes through InitialiseGm, directly or by way of ToGm. The
 * comparisons reduce two pictures to their worst channel difference, and the rest reads files
 * back, lists folders or asks the gm program what it sees.
 */
#include <ImfRgbaFile.h>
#include <ImfIO.h>
#include "test_pictures.h"

#include "imageio/byte_fields.h"
#include "imageio/formats/emf_units.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>

#include <Magick++.h>
#include <uemf.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>

namespace tess::test {
namespace {

// Low byte first, whatever the host's byte order: 0x020B goes out as 0B 02. Bits above the
// sixteenth are dropped.
void Put16(QByteArray& out, quint32 value)
{
    out.append(char(value & 0xFF)).append(char(value >> 8 & 0xFF));
}

// The low word goes first, so 0x9AC6CDD7 is written as D7 CD C6 9A.
void Put32(QByteArray& out, quint32 value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// The initialiser of a function's static runs once, even with several threads, so each user can
// call this first at no cost. It has to come before the first Magick::Image is made.
void InitialiseGm()
{
    // As the codec starts it: without signal handlers, which a test checks are absent.
    static const bool done = [] {
        MagickLib::ExceptionInfo exception;
        MagickLib::GetExceptionInfo(&exception);
        MagickLib::InitializeMagickEx(nullptr, MAGICK_OPT_NO_SIGNAL_HANDER, &exception);
        MagickLib::DestroyExceptionInfo(&exception);
        return true;
    }();
    (void)done;
}

Magick::Image ToGm(const QImage& picture)
{
    InitialiseGm();
    // A picture with alpha keeps it (straight, not premultiplied).
    const bool alpha = picture.hasAlphaChannel();
    // The Magick::Image constructor takes no row stride, so the pixels must follow each other
    // without gaps. The copy has rows of exactly width * 4 bytes, whatever stride the caller's
    // picture had.
    const QImage packed = picture.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32).copy();
    // A 32-bit QRgb lies in little-endian memory as blue, green, red, alpha. The P stands for a
    // padding byte, which is skipped when the picture has no alpha.
    return Magick::Image(packed.width(), packed.height(), alpha ? "BGRA" : "BGRP", Magick::CharPixel,
                         packed.constBits());
}

// EMF records from libUEMF, gathered into one file with the header's totals filled in.
class EmfBuilder {
public:
    // The header must be the first record, since Finish patches it at the start of the bytes. Its
    // bounds are inclusive, hence the - 1. The device is 1920 x 1440 pixels on 508 x 381 mm, which
    // is 20 x 15 inches and so 96 dpi both ways.
    EmfBuilder(int width, int height)
    {
        const U_RECTL bounds{0, 0, width - 1, height - 1};
        const U_RECTL frame{0, 0, FrameEdge(width), FrameEdge(height)};
        Add(U_EMRHEADER_set(bounds, frame, nullptr, 0, nullptr, U_SIZEL{1920, 1440}, U_SIZEL{508, 381}, 0));
        // The records that create, select or delete objects take their handle numbers from this
        // table, so one table has to serve the whole file.
        emf_htable_create(64, 64, &handles_);
    }
    ~EmfBuilder() { emf_htable_free(&handles_); }

    EMFHANDLES* Handles() { return handles_; }

    // Takes over a record that libUEMF allocated with malloc: its bytes are copied and the record
    // is freed, so the caller must not use it again. The length is the second 32-bit field of an
    // EMF record, at offset 4, so the first 8 bytes are enough to find it.
    void Add(char* record)
    {
        const std::uint32_t size = U32(QByteArrayView(record, 8), 4);
        bytes_.append(record, size);
        ++records_;
        std::free(record);
    }

    // Call once, after the last record. The end record goes in before the totals are taken, so
    // that size and count include it.
    QByteArray Finish()
    {
        EMFTRACK untracked{};
        Add(U_EMREOF_set(0, nullptr, &untracked));
        // Taken only after the last append, because growing the array could move its bytes and
        // leave this pointer dangling.
        auto* header = reinterpret_cast<U_EMRHEADER*>(bytes_.data());
        header->nBytes = std::uint32_t(bytes_.size());
        header->nRecords = records_;
        // One more than the highest handle used, because handle 0 is reserved for the metafile
        // itself.
        header->nHandles = std::uint16_t(handles_->peak + 1);
        return bytes_;
    }

private:
    QByteArray bytes_;
    std::uint32_t records_ = 0;
    EMFHANDLES* handles_ = nullptr;
};

// A sample of `bits` bits for lane `lane` of pixel (x, y): mostly spread over the whole
// range, every seventh one a value next to a rounding boundary.
unsigned SampleAt(int x, int y, int lane, int bits)
{
    // The pairs straddle the points where v / 257 rounds up to the next 8-bit level: 128 / 257 =
    // 0.498 gives 0 and 129 / 257 = 0.502 gives 1. A conversion that truncates or rounds
    // differently shows up here.
    static constexpr unsigned kEdges16[] = {0, 1, 128, 129, 385, 386, 32767, 32768, 65406, 65407, 65535};
    static constexpr unsigned kEdges8[] = {0, 1, 127, 128, 254, 255};
    const unsigned i = unsigned(x) * 7919u + unsigned(y) * 104729u + unsigned(lane) * 40503u;
    // The lane shifts the pattern, so the channels of one pixel do not all take an edge value
    // together. For x = 7, y = 0, lane 0 the sum is 7 and i is 55433; 55433 % 11 = 4 picks 385 at
    // 16 bits, and 55433 % 6 = 5 picks 255 at 8.
    if ((x + 3 * y + lane) % 7 == 0)
        return bits == 16 ? kEdges16[i % std::size(kEdges16)] : kEdges8[i % std::size(kEdges8)];
    // A multiplicative hash in wrapping unsigned arithmetic. The shift leaves out the lowest bits,
    // which such a product mixes least.
    return (i * 2654435761u >> 7) & (bits == 16 ? 0xFFFFu : 0xFFu);
}

} // namespace

// Red alone tells neighbours apart: modulo 256 it moves by 37 a column and 11 a row, and by 48 or
// 26 along the diagonals.
QImage Detailed(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) & 255, (x * 13 ^ y * 29) & 255, (x * y * 7 + 5) & 255));
    return image;
}

QImage Smooth(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The last column and row reach exactly 255. A side of one pixel would divide by zero
            // without the max, and its channel stays 0.
            const int r = 255 * x / std::max(1, width - 1), g = 255 * y / std::max(1, height - 1);
            image.setPixel(x, y, qRgb(r, g, (r + g) / 2));
        }
    return image;
}

QImage FortyColours(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Blocks are 5 pixels wide and 3 high, and each row of blocks starts 7 colours further
            // on. Pixel (12, 4) gives 2 + 7 = 9, so red 54, green 210 and blue 639 & 255 = 127.
            // Red differs for each of the 40 indices; a small picture holds fewer of them.
            const int i = (x / 5 + y / 3 * 7) % 40;
            image.setPixel(x, y, qRgb(i * 6, 255 - i * 5, (i * 71) & 255));
        }
    return image;
}

QImage TwoTone(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, (x / 4 + y / 3) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return image;
}

// The 1000 for unequal sizes lies above 255, the largest difference two pixels can have, so it
// fails any sensible tolerance.
int MaxDifferenceWithAlpha(const QImage& expected, const QImage& actual)
{
    if (expected.size() != actual.size())
        return 1000;
    const QImage e = expected.convertToFormat(QImage::Format_ARGB32);
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int y = 0; y < e.height(); ++y)
        for (int x = 0; x < e.width(); ++x) {
            const QRgb p = e.pixel(x, y), q = a.pixel(x, y);
            worst = std::max(worst, std::abs(qAlpha(p) - qAlpha(q)));
            // Where just one of the two pixels is clear, the alpha difference above still counts;
            // only the colours are passed over.
            if (qAlpha(p) > 0 && qAlpha(q) > 0)
                worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                  std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// Pixels less than two away from the border have no full neighbourhood and are skipped. The result
// is therefore also 0 when nothing was compared, as for a picture under 5 pixels wide or one
// without any even area. Alpha is not looked at.
int MaxDifferenceInsideAreas(const QImage& expected, const QImage& actual)
{
    if (expected.size() != actual.size())
        return 1000;
    int worst = 0;
    for (int y = 2; y + 2 < expected.height(); ++y)
        for (int x = 2; x + 2 < expected.width(); ++x) {
            const QRgb p = expected.pixel(x, y);
            bool uniform = true;
            for (int dy = -2; dy <= 2 && uniform; ++dy)
                for (int dx = -2; dx <= 2 && uniform; ++dx)
                    uniform = expected.pixel(x + dx, y + dy) == p;
            if (!uniform)
                continue;
            const QRgb q = actual.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

QByteArray EncodeWithQt(const QImage& picture, const char* format, int quality, int compression)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setCompression(compression);
    // A failed write marks the test as failed but does not stop it; the caller then gets whatever
    // bytes were written.
    EXPECT_TRUE(writer.write(picture)) << format << ": " << writer.errorString().toStdString();
    return bytes;
}

// Writes at the current position, which seekp may have moved back, so existing bytes are
// overwritten and the array grows only past its end. With 10 bytes held and the position at 8,
// writing 4 replaces two and extends the array to 12.
void ExrBytes::write(const char c[], int n)
{
    if (at_ + qsizetype(n) > bytes.size())
        bytes.resize(at_ + n);
    std::memcpy(bytes.data() + at_, c, std::size_t(n));
    at_ += n;
}

QByteArray ExrFile(const QImage& picture)
{
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    std::vector<Imf::Rgba> pixels(std::size_t(argb.width()) * std::size_t(argb.height()));
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            const float a = float(qAlpha(p)) / 255;
            // OpenEXR expects colours premultiplied, while ARGB32 holds them straight: red 255 at
            // alpha 128 is stored as 1 * 0.502.
            pixels[std::size_t(y) * std::size_t(argb.width()) + std::size_t(x)] =
                Imf::Rgba(float(qRed(p)) / 255 * a, float(qGreen(p)) / 255 * a, float(qBlue(p)) / 255 * a, a);
        }
    ExrBytes stream;
    {
        // The inner block destroys the file before the bytes are returned, because its destructor
        // seeks back to write the final table of line offsets.
        Imf::RgbaOutputFile file(stream, Imf::Header(argb.width(), argb.height()),
                                 picture.hasAlphaChannel() ? Imf::WRITE_RGBA : Imf::WRITE_RGB);
        // The strides count pixels, not bytes: 1 to the next column, the width to the next row.
        file.setFrameBuffer(pixels.data(), 1, std::size_t(argb.width()));
        file.writePixels(argb.height());
    }
    return stream.bytes;
}

QByteArray ExrDeclaring(int right, int bottom)
{
    QByteArray exr = ExrFile(Detailed(4, 3));
    // The attribute is stored as its name, its type and a 4-byte size, then the value. The search
    // text is 10 + 1 + 5 + 1 = 17 bytes, and the length is given because it contains NULs.
    const qsizetype at = exr.indexOf(QByteArrayView("dataWindow\0box2i\0", 17)) + 17 + 4;
    const qint32 window[] = {0, 0, right, bottom};
    // The four numbers are replaced in place, so the file keeps its length and the pixel data of a
    // 4 x 3 picture.
    std::memcpy(exr.data() + at, window, sizeof(window));
    return exr;
}

// Each side must be 1 to 16384 to fit its 14 bits. For 300 x 200 the packed value is 299 + 199 *
// 16384 = 3260715.
QByteArray WebpDeclaring(int width, int height)
{
    // VP8L: its signature byte, then width - 1 and height - 1 in 14 bits each, the alpha
    // hint and the version, least significant bit first.
    const quint32 bits = quint32(width - 1) | quint32(height - 1) << 14;
    // The chunk size of 5 counts the signature byte and the four packed bytes, but not the padding
    // byte added below.
    QByteArray chunk = QByteArray("VP8L") + QByteArray::fromHex("05000000") + char(0x2F);
    chunk.append(reinterpret_cast<const char*>(&bits), 4);
    chunk += '\0'; // pads the chunk to an even size
    QByteArray webp = QByteArray("RIFF") + QByteArray(4, '\0') + "WEBP" + chunk;
    // The RIFF size leaves out the first 8 bytes: the file has 12 + 8 + 5 + 1 = 26 bytes, so 18 is
    // written.
    const quint32 size = quint32(webp.size() - 8);
    std::memcpy(webp.data() + 4, &size, 4);
    return webp;
}

QByteArray EncodeWithGm(const QImage& picture, const char* coder, bool rle)
{
    Magick::Image image = ToGm(picture);
    if (rle) {
        // A palette holds at most 256 colours, so a picture with more of them does not come back
        // exactly.
        image.type(Magick::PaletteType);
        image.compressType(Magick::RLECompression);
    }
    Magick::Blob blob;
    image.write(&blob, coder);
    // The bytes are copied, so they outlive the blob.
    return QByteArray(static_cast<const char*>(blob.data()), qsizetype(blob.length()));
}

QImage DecodeWithGm(const QByteArray& bytes, const char* coder)
{
    InitialiseGm();
    Magick::Image image;
    // A name that is only a prefix, such as "TGA:", selects the decoder without naming a file.
    if (coder)
        image.fileName(std::string(coder) + ':');
    image.read(Magick::Blob(bytes.constData(), std::size_t(bytes.size())));
    QImage picture(int(image.columns()), int(image.rows()), QImage::Format_RGB32);
    image.matte(false);
    // The BGRA byte order is that of Format_RGB32 in little-endian memory, and 32-bit rows have no
    // padding, so the export can fill the picture in one go.
    image.write(0, 0, image.columns(), image.rows(), "BGRA", Magick::CharPixel, picture.bits());
    return picture;
}

QByteArray TgaFile(const QImage& picture, const QByteArray& id, bool version2)
{
    QByteArray out;
    // The first byte is the length of the ID, so an ID can have at most 255 bytes.
    out.append(char(id.size())).append(char(0)).append(char(2)); // no colour map, true colour
    out.append(5, char(0));                              // colour map fields
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, quint32(picture.width()));
    Put16(out, quint32(picture.height()));
    out.append(char(24)).append(char(0x20)); // 24 bits, top row first
    out += id;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            out.append(char(qBlue(p))).append(char(qGreen(p))).append(char(qRed(p)));
        }
    if (!version2)
        return out;
    // The footer is 4 + 4 + 17 + 1 = 26 bytes and must end the file, as readers look for it at a
    // fixed distance from the end.
    Put32(out, 0); // no extension area
    Put32(out, 0); // no developer area
    out.append("TRUEVISION-XFILE.");
    out.append(char(0));
    return out;
}

QImage BoxesPicture(int width, int height, const std::vector<Box>& boxes)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // QRect built from two points includes both corners, hence the - 1: left 10 and right 20 fill
    // columns 10 to 19. Later boxes cover earlier ones, as in the metafiles.
    for (const Box& box : boxes)
        painter.fillRect(QRect(QPoint(box.left, box.top), QPoint(box.right - 1, box.bottom - 1)), box.colour);
    return image;
}

QByteArray BoxesWmf(int width, int height, const std::vector<Box>& boxes, const QByteArray& text)
{
    // The records are built first because the header written in front of them needs their total
    // size.
    QByteArray records;
    // A record's size is in 16-bit words and counts its own two words and the function number:
    // SELECTOBJECT with one parameter is 3 + 1 = 4.
    auto record = [&records](quint32 function, std::initializer_list<quint32> words) {
        Put32(records, quint32(3 + words.size()));
        Put16(records, function);
        for (quint32 word : words)
            Put16(records, word);
    };
    record(0x020B, {0, 0});                           // SETWINDOWORG y, x
    record(0x020C, {quint32(height), quint32(width)}); // SETWINDOWEXT y, x
    // The null pen keeps the rectangles free of outlines, which BoxesPicture does not draw.
    record(0x02FA, {5, 0, 0, 0, 0});                   // CREATEPENINDIRECT: null pen, object 0
    record(0x012D, {0});                               // SELECTOBJECT 0
    for (const Box& box : boxes) {
        const QColor c = box.colour;
        // A new object takes the lowest free slot. Since each brush is deleted after its box, the
        // next one is object 1 again, and so is the font. The colour takes two words, red with
        // green above it and then blue: (255, 128, 0) becomes 0x80FF, 0.
        record(0x02FC, {0, quint32(c.red() | c.green() << 8), quint32(c.blue()), 0}); // solid brush, object 1
        record(0x012D, {1});
        record(0x041B, {quint32(box.bottom), quint32(box.right), quint32(box.top), quint32(box.left)});
        record(0x01F0, {1}); // DELETEOBJECT 1
    }
    if (!text.isEmpty()) {
        // CREATEFONTINDIRECT: 24 pixels high, normal weight, face "Arial"; object 1.
        std::vector<quint32> font = {0xFFE8, 0, 0, 0, 400, 0, 0, 0, 0};
        QByteArray face("Arial");
        face.resize(32, '\0');
        for (int i = 0; i < 32; i += 2)
            font.push_back(quint8(face[i]) | quint8(face[i + 1]) << 8);
        // Written out by hand, since the lambda takes only a fixed list of words and this one is
        // built at run time: 9 words of metrics and 16 of face name.
        Put32(records, quint32(3 + font.size()));
        Put16(records, 0x02FB);
        for (quint32 word : font)
            Put16(records, word);
        record(0x012D, {1});
        // TEXTOUT: length, the string padded to whole words, y, x.
        QByteArray padded = text;
        padded.resize(text.size() + text.size() % 2, '\0');
        // Three words of record head, one for the length, the padded string, then y and x. A text
        // of 5 bytes is padded to 6 and makes 3 + 1 + 3 + 2 = 9 words, while the length field
        // still says 5.
        Put32(records, quint32(3 + 1 + padded.size() / 2 + 2));
        Put16(records, 0x0521);
        Put16(records, quint32(text.size()));
        records += padded;
        Put16(records, 10);
        Put16(records, 10);
    }
    record(0x0000, {}); // EOF

    QByteArray file;
    Put32(file, 0x9AC6CDD7); // placeable key
    Put16(file, 0);          // handle
    Put16(file, 0);          // bounding box left, top, right, bottom
    Put16(file, 0);
    Put16(file, quint32(width));
    Put16(file, quint32(height));
    Put16(file, 96); // units an inch
    Put32(file, 0);
    // The checksum is the XOR of the ten words before it, so it can be taken only once exactly
    // those 20 bytes are in place.
    quint32 checksum = 0;
    for (int i = 0; i < 20; i += 2)
        checksum ^= quint8(file[i]) | quint8(file[i + 1]) << 8;
    Put16(file, checksum);
    // Counts the 18-byte standard header and the records, but not the 22 bytes of the placeable
    // header.
    const quint32 words = (18 + quint32(records.size())) / 2;
    Put16(file, 1);      // in a file
    Put16(file, 9);      // header words
    Put16(file, 0x0300); // version
    Put32(file, words);
    Put16(file, 2); // objects: the pen and one brush or font at a time
    // Without text the longest is the pen's record, 3 + 5 = 8 words. With it the font's has 3 + 25
    // = 28, which TEXTOUT does not exceed for texts of up to 44 bytes (3 + 1 + 22 + 2).
    Put32(file, text.isEmpty() ? 8 : 28); // largest record, in words: a brush, or the font
    Put16(file, 0);
    return file + records;
}

QByteArray BoxesEmf(int width, int height, const std::vector<Box>& boxes)
{
    EmfBuilder emf(width, height);
    std::uint32_t pen = 0;
    emf.Add(createpen_set(&pen, emf.Handles(), U_LOGPEN{U_PS_NULL, U_POINT{0, 0}, U_COLORREF{0, 0, 0, 0}}));
    emf.Add(selectobject_set(pen, emf.Handles()));
    for (const Box& box : boxes) {
        std::uint32_t brush = 0;
        const U_COLORREF colour{std::uint8_t(box.colour.red()), std::uint8_t(box.colour.green()),
                                std::uint8_t(box.colour.blue()), 0};
        emf.Add(createbrushindirect_set(&brush, emf.Handles(), U_LOGBRUSH{U_BS_SOLID, colour, 0}));
        emf.Add(selectobject_set(brush, emf.Handles()));
        emf.Add(U_EMRRECTANGLE_set(U_RECTL{box.left, box.top, box.right, box.bottom}));
        // A stock brush is selected first, so that the box's own brush is no longer in use when it
        // is deleted.
        emf.Add(selectobject_set(U_WHITE_BRUSH | U_STOCK_OBJECT, emf.Handles()));
        emf.Add(deleteobject_set(&brush, emf.Handles()));
    }
    return emf.Finish();
}

QByteArray BitmapEmf(const QImage& picture, EmfBitmap kind)
{
    const int width = picture.width(), height = picture.height();
    const int bytesPerPixel = kind == EmfBitmap::StretchBottomUp32 ? 4 : 3;
    const bool topDown = kind == EmfBitmap::StretchTopDown24;
    // Bitmap rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes and get
    // 16.
    const int stride = (width * bytesPerPixel + 3) / 4 * 4;
    std::vector<char> bits(std::size_t(stride) * height, 0);
    for (int y = 0; y < height; ++y) {
        // A bottom-up bitmap stores the picture's last row first, so row 0 lands at height - 1.
        char* out = bits.data() + std::size_t(stride) * (topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x, out += bytesPerPixel) {
            const QRgb p = picture.pixel(x, y);
            out[0] = char(qBlue(p));
            out[1] = char(qGreen(p));
            out[2] = char(qRed(p));
        }
    }
    // A negative height marks the rows as running top down, and must agree with the order they
    // were stored in above. 3780 pixels a metre is 96 dpi.
    const U_BITMAPINFOHEADER info = bitmapinfoheader_set(width, topDown ? -height : height, 1,
                                                         std::uint16_t(bytesPerPixel * 8), U_BI_RGB,
                                                         std::uint32_t(bits.size()), 3780, 3780, 0, 0);
    // This header is only lent to the record builders, unlike the records themselves, which Add
    // frees; it is released when the function returns.
    const std::unique_ptr<U_BITMAPINFO, decltype(&std::free)> bmi(bitmapinfo_set(info, nullptr), &std::free);
    const U_RECTL bounds{0, 0, width - 1, height - 1};
    const U_POINTL origin{0, 0}, size{width, height};
    EmfBuilder emf(width, height);
    if (kind == EmfBitmap::SetDibitsBottomUp24) {
        emf.Add(U_EMRSETDIBITSTODEVICE_set(bounds, origin, origin, size, U_DIB_RGB_COLORS, 0, std::uint32_t(height),
                                           bmi.get(), std::uint32_t(bits.size()), bits.data()));
    } else {
        // State records that leave a plain copy as it is, as other programs write them.
        emf.Add(U_EMRSETSTRETCHBLTMODE_set(U_STRETCH_DELETESCANS));
        emf.Add(U_EMRSAVEDC_set());
        emf.Add(U_EMRSTRETCHDIBITS_set(bounds, origin, size, origin, size, U_DIB_RGB_COLORS, U_SRCCOPY, bmi.get(),
                                       std::uint32_t(bits.size()), bits.data()));
        // -1 means the state saved last, which pairs this with the SAVEDC record above.
        emf.Add(U_EMRRESTOREDC_set(-1));
    }
    return emf.Finish();
}

QByteArray MvgScript()
{
    return "push graphic-context\nviewbox 0 0 9 9\nfill red\nrectangle 0,0 9,9\npop graphic-context\n";
}

QByteArray SvgDrawing()
{
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="9" height="9"><rect width="9" height="9"/></svg>)";
}

// The path goes into the XML unescaped, so it must not contain a double quote, & or <.
QByteArray MslScript(const QString& written)
{
    return R"(<?xml version="1.0"?><image size="1x1"><read filename="xc:red"/><write filename=")" +
           written.toUtf8() + R"("/></image>)";
}

// Padding the drawing with spaces to 2048 bytes puts the tag exactly at offset 0x800.
QByteArray SvgWithPcdTag() { return SvgDrawing().leftJustified(0x800, ' ') + "PCD_IPI" + QByteArray(0x1000, '\0'); }

QString GmIdentify(const QString& path)
{
    QProcess gm;
    gm.start(QStringLiteral(GM_PROGRAM), {QStringLiteral("identify"), QStringLiteral("-format"),
                                          QStringLiteral("%m %w %h\\n"), path});
    // This is also false when the program could not be started, so a missing gm gives the same
    // answer as one that takes over a minute.
    if (!gm.waitForFinished(60000))
        return QStringLiteral("gm did not finish");
    const QString out = QString::fromLocal8Bit(gm.readAllStandardOutput()).trimmed();
    if (gm.exitStatus() != QProcess::NormalExit || gm.exitCode() != 0)
        return QStringLiteral("gm failed: ") + QString::fromLocal8Bit(gm.readAllStandardError());
    // identify prints a line for each picture in a file, and only the first is returned.
    return out.section(QLatin1Char('\n'), 0, 0);
}

// A file that cannot be opened fails the test without stopping it, and an empty array is returned.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// A failed ASSERT leaves only this function, so the calling test runs on unless it checks for the
// failure itself.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList FolderEntries(const QString& folder)
{
    // Hidden and system entries are included so that a leftover temporary file is counted too.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Each pixel is written straight into the row in the format's own layout, without a conversion
// that could round the samples. A format that reaches the default branch must have 4 bytes a
// pixel.
QImage Held(QImage::Format format, int width, int height)
{
    QImage picture(width, height, format);
    const bool alpha = picture.hasAlphaChannel();
    for (int y = 0; y < height; ++y) {
        uchar* row = picture.scanLine(y);
        for (int x = 0; x < width; ++x) {
            switch (format) {
            case QImage::Format_Grayscale16:
                reinterpret_cast<quint16*>(row)[x] = quint16(SampleAt(x, y, 0, 16));
                break;
            case QImage::Format_RGBX64:
            case QImage::Format_RGBA64:
                // Four 16-bit lanes a pixel: red, green, blue, alpha. In RGBX64 the fourth is
                // unused, but Qt expects it to be opaque, so it gets 65535; the 255 below does the
                // same for RGB32.
                for (int lane = 0; lane < 4; ++lane)
                    reinterpret_cast<quint16*>(row)[4 * x + lane] =
                        quint16(lane == 3 && !alpha ? 65535 : SampleAt(x, y, lane, 16));
                break;
            default:
                reinterpret_cast<QRgb*>(row)[x] = qRgba(int(SampleAt(x, y, 0, 8)), int(SampleAt(x, y, 1, 8)),
                                                        int(SampleAt(x, y, 2, 8)), alpha ? int(SampleAt(x, y, 3, 8)) : 255);
            }
        }
    }
    return picture;
}

} // namespace tess::test
