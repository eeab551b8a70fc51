#include "imageio/formats/emf_decoder.h"

#include "imageio/byte_fields.h"
#include "imageio/formats/emf_units.h"

#include <QPainter>
#include <QSvgRenderer>

#include <emf2svg.h>
#include <uemf.h>
#include <uemf_endian.h>
#include <uemf_safe.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

// libemf2svg calls FcFini after it looks up the font file of glyph-index text. That
// tears down fontconfig's state under Qt, which still holds it: Qt's next font lookup
// reads freed state, and the process aborts when it ends. Fontconfig's state lives as
// long as the process here, so the program's own FcFini, which the dynamic linker finds
// before fontconfig's for every library, does nothing.
extern "C" void FcFini() {}

namespace tess {
namespace {

struct Record {
    const char* data;
    std::uint32_t size;
    std::uint32_t type;
};

struct Records {
    U_EMRHEADER header{};
    std::vector<Record> drawing; // every record but the header, EOF and the neutral ones
};

// A record's fixed part, or a structure in it at `at`, copied out; the caller has
// checked the record is that large.
template <class T> T Fixed(const Record& record, std::size_t at = 0)
{
    T value;
    std::memcpy(&value, record.data + at, sizeof(T));
    return value;
}

// Records that set state no bitmap copy depends on, so an EMF holding them next to its
// one bitmap still shows that bitmap unchanged.
constexpr std::uint32_t kNeutral[] = {
    U_EMR_SETBKMODE,         U_EMR_SETBKCOLOR,  U_EMR_SETTEXTCOLOR, U_EMR_SETTEXTALIGN,
    U_EMR_SETPOLYFILLMODE,   U_EMR_SETROP2,     U_EMR_SETICMMODE,   U_EMR_SAVEDC,
    U_EMR_SETSTRETCHBLTMODE, U_EMR_RESTOREDC,   U_EMR_COMMENT,
};

// Where a record keeps the offset and size of a bitmap's header and of its bits, as
// four consecutive fields. libUEMF checks these with 32-bit sums that can wrap, so they
// are checked again here.
struct DibFields {
    std::uint32_t type;
    std::size_t at;
};

constexpr DibFields kDibFields[] = {
    {U_EMR_BITBLT, offsetof(U_EMRBITBLT, offBmiSrc)},
    {U_EMR_STRETCHBLT, offsetof(U_EMRSTRETCHBLT, offBmiSrc)},
    {U_EMR_MASKBLT, offsetof(U_EMRMASKBLT, offBmiSrc)},
    {U_EMR_MASKBLT, offsetof(U_EMRMASKBLT, offBmiMask)},
    {U_EMR_PLGBLT, offsetof(U_EMRPLGBLT, offBmiSrc)},
    {U_EMR_PLGBLT, offsetof(U_EMRPLGBLT, offBmiMask)},
    {U_EMR_SETDIBITSTODEVICE, offsetof(U_EMRSETDIBITSTODEVICE, offBmiSrc)},
    {U_EMR_STRETCHDIBITS, offsetof(U_EMRSTRETCHDIBITS, offBmiSrc)},
    {U_EMR_ALPHABLEND, offsetof(U_EMRALPHABLEND, offBmiSrc)},
    {U_EMR_TRANSPARENTBLT, offsetof(U_EMRTRANSPARENTBLT, offBmiSrc)},
    {U_EMR_CREATEMONOBRUSH, offsetof(U_EMRCREATEMONOBRUSH, offBmi)},
    {U_EMR_CREATEDIBPATTERNBRUSHPT, offsetof(U_EMRCREATEDIBPATTERNBRUSHPT, offBmi)},
};

// The offset and size of a bitmap's header, then the offset and size of its bits, as
// the record holds them; the caller has checked they are in the record.
struct DibPlace {
    std::uint32_t offBmi, cbBmi, offBits, cbBits;
};

DibPlace ReadDibPlace(const Record& record, const DibFields& dib)
{
    const QByteArrayView f(record.data + dib.at, 16);
    return {U32(f, 0), U32(f, 4), U32(f, 8), U32(f, 12)};
}

bool BitmapsInside(const Record& record)
{
    for (const DibFields& dib : kDibFields) {
        if (dib.type != record.type)
            continue;
        if (dib.at + 16 > record.size)
            return false;
        const DibPlace place = ReadDibPlace(record, dib);
        if (std::uint64_t(place.offBmi) + place.cbBmi > record.size ||
            std::uint64_t(place.offBits) + place.cbBits > record.size)
            return false;
    }
    return true;
}

// Where a record keeps the size of a region and the region itself.
struct RegionFields {
    std::uint32_t type;
    std::size_t size, at;
};

constexpr RegionFields kRegionFields[] = {
    {U_EMR_FILLRGN, offsetof(U_EMRFILLRGN, cbRgnData), offsetof(U_EMRFILLRGN, RgnData)},
    {U_EMR_FRAMERGN, offsetof(U_EMRFRAMERGN, cbRgnData), offsetof(U_EMRFRAMERGN, RgnData)},
    {U_EMR_INVERTRGN, offsetof(U_EMRINVERTRGN, cbRgnData), offsetof(U_EMRINVERTRGN, RgnData)},
    {U_EMR_PAINTRGN, offsetof(U_EMRPAINTRGN, cbRgnData), offsetof(U_EMRPAINTRGN, RgnData)},
    {U_EMR_EXTSELECTCLIPRGN, offsetof(U_EMREXTSELECTCLIPRGN, cbRgnData), offsetof(U_EMREXTSELECTCLIPRGN, RgnData)},
};

constexpr std::int64_t kIntMax = std::numeric_limits<std::int32_t>::max();

// A difference of two coordinates that plain int holds, and its absolute value too.
bool IntSpan(std::int32_t from, std::int32_t to)
{
    const std::int64_t span = std::int64_t(to) - from;
    return span >= -kIntMax && span <= kIntMax;
}

// A region: its header and the rectangles it counts inside the size the record gives
// it, and that size inside the record. An empty region only where it means "no clip".
bool RegionSound(const Record& record, const RegionFields& region)
{
    const QByteArrayView r(record.data, qsizetype(record.size));
    if (region.at > record.size)
        return true; // too short for the record's fixed part: the library refuses it
    const std::uint32_t size = U32(r, region.size);
    if (size == 0 && record.type == U_EMR_EXTSELECTCLIPRGN &&
        U32(r, offsetof(U_EMREXTSELECTCLIPRGN, iMode)) == U_RGN_COPY)
        return true;
    constexpr std::uint32_t kHeader = sizeof(U_RGNDATAHEADER), kRectangle = sizeof(U_RECTL);
    if (size < kHeader || size > record.size - region.at)
        return false;
    const std::uint32_t rectangles = U32(r, region.at + offsetof(U_RGNDATAHEADER, nCount));
    return rectangles <= (size - kHeader) / kRectangle;
}

// Fields libUEMF's and libemf2svg's code computes with in plain int, which a damaged
// file can make overflow (undefined behaviour, found by fuzzing), or reads as a
// structure at an address it cannot have: a bitmap whose width times height does not
// fit 32 bits, or whose width or height times 4 does not, or whose header lies at an
// offset that is no multiple of 4; an end record declaring more palette entries than
// it holds; a header whose description starts at an odd offset, or whose bounds are
// wider or taller than int holds; a region counting more rectangles than it holds.
// Checked before those checks run; the record's size is whole (sizeok), and the file
// ends at `end`.
bool SafeForLibrary(const Record& record, const char* end)
{
    const QByteArrayView r(record.data, qsizetype(record.size));
    if (record.type == U_EMR_EOF)
        return record.size >= sizeof(U_EMREOF) && U32(r, offsetof(U_EMREOF, cbPalEntries)) <= (record.size - 20) / 4;
    if (record.type == U_EMR_HEADER) {
        const std::size_t at = offsetof(U_EMRHEADER, offDescription);
        if (record.size >= offsetof(U_EMRHEADER, rclFrame)) {
            const U_RECTL bounds = Fixed<U_RECTL>(record, offsetof(U_EMRHEADER, rclBounds));
            if (!IntSpan(bounds.left, bounds.right) || !IntSpan(bounds.top, bounds.bottom))
                return false;
        }
        return record.size < at + 4 || U32(r, at) % 2 == 0; // read even when nDescription is 0
    }
    for (const RegionFields& region : kRegionFields)
        if (region.type == record.type && !RegionSound(record, region))
            return false;
    for (const DibFields& dib : kDibFields) {
        if (dib.type != record.type)
            continue;
        // libemf2svg reads a bitmap header at the offset even where the size says the
        // record has none, and wherever in the file it lies, so it is checked there.
        const DibPlace place = ReadDibPlace(record, dib); // the offset is inside the record: BitmapsInside
        if (place.offBmi % 4 != 0)
            return false;
        const QByteArrayView header(record.data + place.offBmi, end - (record.data + place.offBmi));
        if (header.size() < 12)
            continue;
        const std::int64_t width = std::abs(std::int64_t(std::int32_t(U32(header, 4))));
        const std::int64_t height = std::abs(std::int64_t(std::int32_t(U32(header, 8))));
        if (width > kIntMax / 4 || height > kIntMax / 4 || width * height > kIntMax)
            return false;
    }
    return true;
}

Result<Records> ReadRecords(const QByteArray& bytes)
{
    const char* const end = bytes.constData() + bytes.size();
    Records records;
    for (const char* at = bytes.constData();;) {
        Record record{at, 0, 0};
        // torev = 1 reads the size and type as they are stored: this machine is little-endian
        // like the file. Both checks need the record to be complete, which sizeok ensures.
        if (end - at < qsizetype(sizeof(U_EMR)) ||
            !U_emf_record_sizeok(at, end, &record.size, &record.type, 1) || record.size < 8 ||
            record.size % 4 != 0)
            return Failure{QStringLiteral("The EMF file is truncated or damaged.")};
        if (!BitmapsInside(record) || !SafeForLibrary(record, end) || !U_emf_record_safe(at))
            return Failure{QStringLiteral("The EMF file is damaged.")};
        const bool first = at == bytes.constData();
        if (first != (record.type == U_EMR_HEADER))
            return Failure{QStringLiteral("The EMF file is damaged: its header is missing or repeated.")};
        if (first) // older files end the header early; the fields read here are all present
            std::memcpy(&records.header, at, std::min<std::size_t>(record.size, sizeof records.header));
        else if (record.type == U_EMR_EOF)
            return records;
        else if (std::find(std::begin(kNeutral), std::end(kNeutral), record.type) == std::end(kNeutral))
            records.drawing.push_back(record);
        at += record.size;
    }
}

// One bitmap copied 1:1: its offsets and sizes are inside the record (BitmapsInside).
struct Blit {
    U_POINTL dest, destSize, src, srcSize;
    std::uint32_t usage, rop;
    std::uint32_t offBmi, cbBmi, offBits, cbBits;
};

std::optional<Blit> AsBlit(const Record& r)
{
    if (r.type == U_EMR_STRETCHDIBITS && r.size >= sizeof(U_EMRSTRETCHDIBITS)) {
        const auto s = Fixed<U_EMRSTRETCHDIBITS>(r);
        return Blit{s.Dest,      s.cDest,    s.Src,        s.cSrc,     s.iUsageSrc,
                    s.dwRop,     s.offBmiSrc, s.cbBmiSrc, s.offBitsSrc, s.cbBitsSrc};
    }
    if (r.type == U_EMR_SETDIBITSTODEVICE && r.size >= sizeof(U_EMRSETDIBITSTODEVICE)) {
        const auto s = Fixed<U_EMRSETDIBITSTODEVICE>(r);
        if (s.iStartScan != 0 || std::int64_t(s.cScans) != s.cSrc.y)
            return std::nullopt;
        return Blit{s.Dest,    s.cSrc,      s.Src,       s.cSrc,       s.iUsageSrc,
                    U_SRCCOPY, s.offBmiSrc, s.cbBmiSrc, s.offBitsSrc, s.cbBitsSrc};
    }
    return std::nullopt;
}

bool SamePoint(U_POINTL a, U_POINTL b) { return a.x == b.x && a.y == b.y; }

// The EMF's one bitmap when it covers the bounds exactly, unstretched and uncombined.
std::optional<Blit> SoleBitmap(const Records& records)
{
    if (records.drawing.size() != 1)
        return std::nullopt;
    const std::optional<Blit> blit = AsBlit(records.drawing.front());
    if (!blit)
        return std::nullopt;
    const U_RECTL bounds = records.header.rclBounds;
    const U_POINTL boundsSize{std::int32_t(std::int64_t(bounds.right) - bounds.left + 1),
                              std::int32_t(std::int64_t(bounds.bottom) - bounds.top + 1)};
    const bool covers = blit->usage == U_DIB_RGB_COLORS && blit->rop == U_SRCCOPY &&
                        SamePoint(blit->src, {0, 0}) && SamePoint(blit->destSize, blit->srcSize) &&
                        SamePoint(blit->dest, {bounds.left, bounds.top}) &&
                        SamePoint(blit->srcSize, boundsSize);
    return covers ? blit : std::nullopt;
}

// The bitmap's pixels when it is a DIB of a kind copied exactly and matches the blit;
// otherwise a null picture, and the EMF is drawn instead.
QImage CopyBitmap(const Record& record, const Blit& blit)
{
    U_BITMAPINFOHEADER info;
    if (blit.cbBmi < sizeof info)
        return {};
    std::memcpy(&info, record.data + blit.offBmi, sizeof info);
    const std::int64_t width = info.biWidth, height = std::abs(std::int64_t(info.biHeight));
    const int bytesPerPixel = info.biBitCount / 8;
    if (info.biSize < sizeof info || info.biSize > blit.cbBmi || info.biPlanes != 1 ||
        info.biCompression != U_BI_RGB || (info.biBitCount != 24 && info.biBitCount != 32) ||
        width != blit.srcSize.x || height != blit.srcSize.y)
        return {};
    const std::int64_t stride = (width * bytesPerPixel + 3) / 4 * 4;
    if (std::int64_t(blit.cbBits) < stride * height)
        return {};
    QImage picture(int(width), int(height), QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    const auto* bits = reinterpret_cast<const std::uint8_t*>(record.data + blit.offBits);
    const bool bottomUp = info.biHeight > 0;
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t* in = bits + stride * (bottomUp ? height - 1 - y : y);
        QRgb* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x, in += bytesPerPixel)
            out[x] = qRgb(in[2], in[1], in[0]);
    }
    return picture;
}

// The picture is the frame, whatever the drawing's bounds: a drawing may reach past
// its frame, or not fill it. libemf2svg places the reference device's pixels with the
// bounds' corner at the SVG's origin; the header tells how many of those pixels a
// millimetre holds. Nothing when it does not.
std::optional<QRectF> FrameInSvg(const U_EMRHEADER& header)
{
    const U_SIZEL device = header.szlDevice, millimetres = header.szlMillimeters;
    if (device.cx <= 0 || device.cy <= 0 || millimetres.cx <= 0 || millimetres.cy <= 0)
        return std::nullopt;
    const double sx = double(device.cx) / (100.0 * millimetres.cx), sy = double(device.cy) / (100.0 * millimetres.cy);
    const U_RECTL frame = header.rclFrame, bounds = header.rclBounds;
    return QRectF(frame.left * sx - bounds.left, frame.top * sy - bounds.top,
                  (double(frame.right) - frame.left + 1) * sx, (double(frame.bottom) - frame.top + 1) * sy);
}

// In a 32-bit BI_RGB bitmap the fourth byte of a pixel is unused, whatever it holds;
// libemf2svg would take it as alpha and draw the bitmap faded or not at all. Only an
// EMR_ALPHABLEND bitmap carries alpha.
void MakeOpaque(QByteArray& copy, const QByteArray& original, const std::vector<Record>& drawing)
{
    for (const Record& record : drawing) {
        if (record.type == U_EMR_ALPHABLEND)
            continue;
        for (const DibFields& dib : kDibFields) {
            if (dib.type != record.type)
                continue;
            const DibPlace place = ReadDibPlace(record, dib); // inside the record (BitmapsInside)
            if (place.cbBmi < sizeof(U_BITMAPINFOHEADER))
                continue;
            const QByteArrayView info(record.data + place.offBmi, place.cbBmi);
            if (U16(info, offsetof(U_BITMAPINFOHEADER, biBitCount)) != 32 ||
                U32(info, offsetof(U_BITMAPINFOHEADER, biCompression)) != U_BI_RGB)
                continue;
            char* bits = copy.data() + (record.data - original.constData()) + place.offBits;
            for (std::uint32_t i = 3; i < place.cbBits; i += 4)
                bits[i] = char(0xFF);
        }
    }
}

PictureResult Draw(const QByteArray& bytes, const Records& records)
{
    const U_EMRHEADER& header = records.header;
    const std::int64_t width = FramePixels(header.rclFrame.left, header.rclFrame.right);
    const std::int64_t height = FramePixels(header.rclFrame.top, header.rclFrame.bottom);
    if (QString refusal = SizeRefusal(width, height, kMaxDrawnPixels); !refusal.isEmpty())
        return Failure{refusal};
    char noNamespace[] = "";
    generatorOptions options{}; // no image size: SVG units are the reference device's pixels
    options.nameSpace = noNamespace;
    options.svgDelimiter = true;
    QByteArray input = bytes; // emf2svg takes a writable buffer; this makes our own copy
    MakeOpaque(input, bytes, records.drawing);
    char* svg = nullptr;
    std::size_t svgLength = 0;
    const int converted = emf2svg(input.data(), std::size_t(input.size()), &svg, &svgLength, &options);
    const std::unique_ptr<char, decltype(&std::free)> owned(svg, &std::free);
    if (!converted || !svg)
        return Failure{QStringLiteral("The EMF drawing cannot be converted.")};
    QSvgRenderer renderer(QByteArray(svg, qsizetype(svgLength)));
    if (!renderer.isValid())
        return Failure{QStringLiteral("The EMF drawing cannot be drawn.")};
    QImage picture(int(width), int(height), QImage::Format_RGB32);
    if (picture.isNull())
        return Failure{QStringLiteral("There is not enough memory for the picture.")};
    picture.fill(Qt::white);
    QPainter painter(&picture);
    if (const std::optional<QRectF> frame = FrameInSvg(header))
        renderer.setViewBox(*frame);
    renderer.render(&painter, QRectF(0, 0, double(width), double(height)));
    painter.end();
    return picture;
}

} // namespace

PictureResult DecodeEmf(const QByteArray& bytes, Colours)
{
    const Result<Records> read = ReadRecords(bytes);
    if (!read)
        return Failure{read.error};
    const Records& records = read.value;
    if (const std::optional<Blit> blit = SoleBitmap(records)) {
        if (QString refusal = SizeRefusal(blit->srcSize.x, blit->srcSize.y); !refusal.isEmpty())
            return Failure{refusal};
        if (QImage picture = CopyBitmap(records.drawing.front(), *blit); !picture.isNull())
            return picture;
    }
    return Draw(bytes, records);
}

} // namespace tess
