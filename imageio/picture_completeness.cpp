#include "imageio/picture_completeness.h"

#include "imageio/byte_fields.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tess {
namespace {

// BI_RLE8 and BI_RLE4 streams: two-byte codes, where a zero count starts an escape:
// end of line, end of bitmap, a move (two more bytes), or a literal run padded to
// an even length.
bool RunLengthEnds(QByteArrayView b, qsizetype at, bool fourBit)
{
    while (at + 2 <= b.size()) {
        const std::uint32_t count = U8(b, at), code = U8(b, at + 1);
        at += 2;
        if (count != 0 || code == 0)
            continue;
        if (code == 1)
            return true;
        if (code == 2) {
            at += 2;
            continue;
        }
        const qsizetype literal = fourBit ? (code + 1) / 2 : code;
        at += literal + (literal & 1);
    }
    return false;
}

// A GIF's data sub-blocks: a length byte and that many bytes, until a zero length.
bool SkipSubBlocks(QByteArrayView b, qsizetype& at)
{
    while (at < b.size()) {
        const qsizetype length = U8(b, at++);
        if (length == 0)
            return true;
        at += length;
    }
    return false;
}

// The entropy-coded data after a JPEG scan header runs to the next marker that is not
// a stuffed 0xFF 0x00 or a restart marker.
qsizetype SkipScan(QByteArrayView b, qsizetype at)
{
    while (true) {
        const void* ff = std::memchr(b.data() + at, 0xFF, std::size_t(b.size() - at));
        if (!ff)
            return b.size();
        at = static_cast<const char*>(ff) - b.data();
        if (at + 1 >= b.size())
            return b.size();
        const std::uint32_t next = U8(b, at + 1);
        if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7))
            return at;
        at += 2;
    }
}

} // namespace

bool BmpComplete(QByteArrayView b)
{
    if (b.size() < 18)
        return false;
    const qsizetype offBits = U32(b, 10);
    const std::uint32_t infoSize = U32(b, 14);
    std::int64_t width, height;
    std::uint32_t bits, compression = 0;
    if (infoSize == 12) { // OS/2 core header
        if (b.size() < 26)
            return false;
        width = U16(b, 18);
        height = std::int16_t(U16(b, 20));
        bits = U16(b, 24);
    } else if (infoSize >= 40) {
        if (b.size() < 34)
            return false;
        width = std::int32_t(U32(b, 18));
        height = std::int32_t(U32(b, 22));
        bits = U16(b, 28);
        compression = U32(b, 30);
    } else {
        return true;
    }
    if (offBits < 14 + qsizetype(infoSize))
        return true; // a damaged header: the decoder refuses it
    switch (compression) {
    case 0: // BI_RGB
    case 3: // BI_BITFIELDS
    case 6: // BI_ALPHABITFIELDS
        if (width <= 0 || bits == 0 || bits > 64)
            return true;
        return b.size() >= offBits &&
               std::abs(height) <= (b.size() - offBits) / ((width * bits + 31) / 32 * 4);
    case 1: // BI_RLE8
    case 2: // BI_RLE4
        return RunLengthEnds(b, offBits, compression == 2);
    default: // a JPEG or PNG inside: its decoder judges it
        return true;
    }
}

bool GifComplete(QByteArrayView b)
{
    if (b.size() < 13)
        return false;
    const std::uint32_t screenFlags = U8(b, 10);
    qsizetype at = 13 + (screenFlags & 0x80 ? 3 << ((screenFlags & 7) + 1) : 0);
    while (true) {
        if (at == b.size())
            return true; // every block complete; only the trailer is missing
        if (at > b.size())
            return false;
        switch (U8(b, at)) {
        case 0x3B: // trailer
            return true;
        case 0x21: // extension: introducer, label, sub-blocks
            at += 2;
            if (!SkipSubBlocks(b, at))
                return false;
            break;
        case 0x2C: { // image: descriptor, local colour table, code size, sub-blocks
            if (at + 10 > b.size())
                return false;
            const std::uint32_t flags = U8(b, at + 9);
            at += 10 + (flags & 0x80 ? 3 << ((flags & 7) + 1) : 0) + 1;
            if (!SkipSubBlocks(b, at))
                return false;
            break;
        }
        default:
            return false;
        }
    }
}

bool JpegComplete(QByteArrayView b)
{
    qsizetype at = 2; // after SOI
    while (true) {
        while (at < b.size() && U8(b, at) != 0xFF) // stray bytes: the decoder resyncs too
            ++at;
        while (at < b.size() && U8(b, at) == 0xFF) // fill bytes
            ++at;
        if (at >= b.size())
            return false;
        const std::uint32_t marker = U8(b, at++);
        if (marker == 0xD9) // EOI
            return true;
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) // no length field
            continue;
        if (at + 2 > b.size())
            return false;
        at += BigU16(b, at);
        if (at > b.size())
            return false;
        if (marker == 0xDA) // SOS
            at = SkipScan(b, at);
    }
}

bool PcxComplete(QByteArrayView b)
{
    if (b.size() < 128)
        return false;
    const std::uint32_t bitsPerPlane = U8(b, 3), planes = U8(b, 65);
    const std::int64_t rows = std::int64_t(U16(b, 10)) - U16(b, 6) + 1;
    const std::int64_t needed = std::int64_t(planes) * U16(b, 66) * rows;
    qsizetype at = 128;
    if (U8(b, 2) == 0) {
        at += needed;
    } else {
        for (std::int64_t produced = 0; produced < needed;) {
            if (at >= b.size())
                return false;
            const std::uint32_t c = U8(b, at++);
            if ((c & 0xC0) != 0xC0) {
                ++produced;
                continue;
            }
            if (at >= b.size())
                return false;
            ++at;
            produced += c & 0x3F;
        }
    }
    if (at > b.size())
        return false;
    const bool paletteAtEnd = bitsPerPlane == 8 && planes == 1; // 0x0C and 256 RGB triples
    return !paletteAtEnd || (b.size() - at >= 769 && U8(b, b.size() - 769) == 0x0C);
}

} // namespace tess
