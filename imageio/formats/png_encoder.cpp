#include "imageio/formats/png_encoder.h"

#include "engine/sample_loops.h"
#include "imageio/atomic_save.h"
#include "imageio/formats/deflate_blocks.h"
#include "imageio/formats/file_samples.h"
#include "imageio/formats/ordered_strips.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace tess {
namespace {

// libdeflate's levels, by sample size. 8 bits: level 5; on three 6000 x 4000 mosaics
// of real photos the file comes to 1.004-1.026 x Pillow's, where level 6 gives
// 0.998-1.015 and level 4 1.021-1.042, for 0.60-0.68 s of a whole 2-core file to file
// run against 0.69-0.78 and 0.51-0.59 s (zlib's level 6 took 5.7 s of one core on a
// photo-like picture). Strips of 0.5, 2 or 4 MiB change neither by more than the
// noise. 16 bits: level 1, whose fast matcher copes best with the low bytes' noise: on
// a 4096 x 4096 picture of 16-bit RGBA its file is 1 % smaller than level 6's, in 0.58
// x the time. libdeflate keeps no history between calls, so strips share none.
constexpr int kDeflateLevel8 = 5;
constexpr int kDeflateLevel16 = 1;

using Bytes = std::vector<std::uint8_t>;

void PutU32(std::uint8_t* at, std::uint32_t value)
{
    at[0] = std::uint8_t(value >> 24);
    at[1] = std::uint8_t(value >> 16);
    at[2] = std::uint8_t(value >> 8);
    at[3] = std::uint8_t(value);
}

// A chunk around `data`: length, type, data, and the CRC of type and data.
void AppendChunk(Bytes& out, const char (&type)[5], const std::uint8_t* data, std::uint32_t size)
{
    const std::size_t start = out.size();
    out.resize(start + 12 + size);
    PutU32(&out[start], size);
    std::memcpy(&out[start + 4], type, 4);
    if (size)
        std::memcpy(&out[start + 8], data, size);
    PutU32(&out[start + 8 + size], std::uint32_t(libdeflate_crc32(0, &out[start + 4], 4 + std::size_t(size))));
}

// ---- Filtering: the five filters of PNG over one row of the file's bytes, `above` the
// row before (zeros for the first row). Each byte's neighbours, Bpp bytes (one whole
// pixel) apart: a to the left, b above, c above-left, all zero off the picture.

std::uint8_t PaethOf(int a, int b, int c)
{
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return std::uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

enum class Filter : std::uint8_t { None, Sub, Up, Average, Paeth };

// The filtered byte i of the row, for i >= Bpp (the first pixel has no left).
template <Filter F, std::size_t Bpp>
std::uint8_t Filtered(const std::uint8_t* row, const std::uint8_t* above, std::size_t i)
{
    const int x = row[i], a = row[i - Bpp], b = above[i], c = above[i - Bpp];
    switch (F) {
    case Filter::None: return std::uint8_t(x);
    case Filter::Sub: return std::uint8_t(x - a);
    case Filter::Up: return std::uint8_t(x - b);
    case Filter::Average: return std::uint8_t(x - ((a + b) >> 1));
    case Filter::Paeth: return std::uint8_t(x - PaethOf(a, b, c));
    }
    return 0;
}

template <Filter F>
std::uint8_t FilteredFirst(const std::uint8_t* row, const std::uint8_t* above, std::size_t i)
{
    const int x = row[i], b = above[i];
    switch (F) {
    case Filter::None:
    case Filter::Sub: return std::uint8_t(x);
    case Filter::Up:
    case Filter::Paeth: return std::uint8_t(x - b); // Paeth of (0, b, 0) is b
    case Filter::Average: return std::uint8_t(x - (b >> 1));
    }
    return 0;
}

// libpng's measure of a filtered row: the sum of the bytes read as signed, made positive.
inline unsigned Weight(std::uint8_t v) { return v < 128 ? v : 256 - v; }

// The filters run over every byte of the picture: compiled for AVX2 beside the baseline.
template <Filter F, std::size_t Bpp>
TESS_SAMPLE_LOOP std::uint64_t RowWeight(const std::uint8_t* row, const std::uint8_t* above, std::size_t size)
{
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < Bpp; ++i)
        sum += Weight(FilteredFirst<F>(row, above, i));
    // In runs short enough for a 32-bit sum, which the compiler can keep in vectors.
    for (std::size_t from = Bpp; from < size;) {
        const std::size_t to = std::min(size, from + (std::size_t(1) << 23));
        std::uint32_t part = 0;
        for (std::size_t i = from; i < to; ++i)
            part += Weight(Filtered<F, Bpp>(row, above, i));
        sum += part;
        from = to;
    }
    return sum;
}

template <Filter F, std::size_t Bpp>
TESS_SAMPLE_LOOP void FilterRow(const std::uint8_t* row, const std::uint8_t* above, std::size_t size, std::uint8_t* out)
{
    for (std::size_t i = 0; i < Bpp; ++i)
        out[i] = FilteredFirst<F>(row, above, i);
    for (std::size_t i = Bpp; i < size; ++i)
        out[i] = Filtered<F, Bpp>(row, above, i);
}

struct FilterEntry {
    std::uint64_t (*weight)(const std::uint8_t*, const std::uint8_t*, std::size_t);
    void (*apply)(const std::uint8_t*, const std::uint8_t*, std::size_t, std::uint8_t*);
};
using Filters = std::array<FilterEntry, 5>;

// In PNG's order: on a tie the earlier filter is kept, as libpng keeps it.
template <std::size_t Bpp>
constexpr Filters kFiltersOf{{
    {RowWeight<Filter::None, Bpp>, FilterRow<Filter::None, Bpp>},
    {RowWeight<Filter::Sub, Bpp>, FilterRow<Filter::Sub, Bpp>},
    {RowWeight<Filter::Up, Bpp>, FilterRow<Filter::Up, Bpp>},
    {RowWeight<Filter::Average, Bpp>, FilterRow<Filter::Average, Bpp>},
    {RowWeight<Filter::Paeth, Bpp>, FilterRow<Filter::Paeth, Bpp>},
}};

// How a picture of one layout is written: IHDR's bit depth and colour type, a pixel's
// bytes in the file, the row conversion and the filters that step by that many bytes.
struct PngForm {
    PixelLayout layout;
    std::uint8_t bitDepth;
    std::uint8_t colourType; // 0 grey, 2 RGB, 6 RGBA
    int deflateLevel;
    std::size_t pixelBytes;
    void (*toFile)(const std::uint8_t*, int, std::uint8_t*);
    const Filters* filters;
};

template <PixelLayout L, std::uint8_t ColourType>
constexpr PngForm FormOf()
{
    constexpr std::size_t bytes = kFileSamples<L> * std::size_t(FactsOf(L).sampleBytes());
    constexpr int sampleBytes = FactsOf(L).sampleBytes();
    return {L,     std::uint8_t(8 * sampleBytes), ColourType, sampleBytes == 1 ? kDeflateLevel8 : kDeflateLevel16,
            bytes, ToFileRow<L>,                 &kFiltersOf<bytes>};
}

constexpr PngForm kForms[] = {
    FormOf<PixelLayout::Bgrx8, 2>(),  FormOf<PixelLayout::Bgra8, 6>(),  FormOf<PixelLayout::Rgbx16, 2>(),
    FormOf<PixelLayout::Rgba16, 6>(), FormOf<PixelLayout::Grey16, 0>(),
};

const PngForm& FormFor(PixelLayout layout)
{
    for (const PngForm& form : kForms)
        if (form.layout == layout)
            return form;
    return kForms[0];
}

// ---- Joining: each strip is deflated alone into a raw stream whose last block is
// final. To continue it with the next strip, that block's BFINAL bit is cleared and an
// empty stored block appended, which ends on a byte (the bytes of a zlib sync flush).
// libdeflate does not say where its last block starts or at which bit the stream ends,
// so the stream's block headers and codes are read to find out (deflate_blocks.h,
// without inflating); the reading also proves the strip stands for exactly its bytes'
// count.

// Makes the stream at `stream` a non-final part as above; returns its new size in
// bytes: at most one more than libdeflate wrote, and the stored block's four.
std::size_t EndAsPart(std::uint8_t* stream, DeflateBounds bounds)
{
    stream[bounds.lastBlock / 8] &= std::uint8_t(~(1u << (bounds.lastBlock % 8)));
    // The stored block's header is three zero bits (not final, type 0) at the end, then
    // zeros to the byte, LEN 0 and NLEN 0xFFFF.
    const std::size_t endByte = bounds.end / 8;
    if (const unsigned bit = bounds.end % 8)
        stream[endByte] &= std::uint8_t((1u << bit) - 1);
    const std::size_t aligned = (bounds.end + 3 + 7) / 8;
    for (std::size_t i = (bounds.end + 7) / 8; i < aligned; ++i)
        stream[i] = 0;
    const std::uint8_t emptyStored[4] = {0x00, 0x00, 0xFF, 0xFF};
    std::memcpy(stream + aligned, emptyStored, 4);
    return aligned + 4;
}

// ---- Strips.

struct Layout {
    ConstPictureView picture;
    const PngForm& form;
    std::size_t rowBytes;   // filter type byte and the file's bytes
    int stripRows;
    int strips;
};

struct Strip {
    Bytes chunk;             // one whole IDAT chunk
    std::uint32_t adler = 1; // of the strip's filtered bytes
    std::size_t rawBytes = 0;
};

// One thread's tools: the compressor and the buffers, kept from strip to strip.
class StripEncoder {
public:
    explicit StripEncoder(const Layout& layout)
        : layout_(layout), compressor_(libdeflate_alloc_compressor(layout.form.deflateLevel), libdeflate_free_compressor),
          above_(layout.rowBytes - 1), row_(layout.rowBytes - 1),
          filtered_(layout.rowBytes * std::size_t(layout.stripRows))
    {
        if (!compressor_)
            throw std::bad_alloc();
    }

    // False only when the stream fails its reading, which would be a fault of the library.
    bool encode(int index, Strip& strip)
    {
        const int top = index * layout_.stripRows;
        const int rows = std::min(layout_.stripRows, layout_.picture.height - top);
        const std::size_t samples = layout_.rowBytes - 1;
        if (top == 0)
            std::fill(above_.begin(), above_.end(), 0);
        else
            layout_.form.toFile(layout_.picture.row(top - 1), layout_.picture.width, above_.data());
        std::uint8_t* out = filtered_.data();
        for (int y = top; y < top + rows; ++y, out += layout_.rowBytes) {
            layout_.form.toFile(layout_.picture.row(y), layout_.picture.width, row_.data());
            const Filters& filters = *layout_.form.filters;
            std::size_t best = 0;
            std::uint64_t bestWeight = UINT64_MAX;
            for (std::size_t f = 0; f < filters.size(); ++f) {
                const std::uint64_t weight = filters[f].weight(row_.data(), above_.data(), samples);
                if (weight < bestWeight)
                    bestWeight = weight, best = f;
            }
            out[0] = std::uint8_t(best);
            filters[best].apply(row_.data(), above_.data(), samples, out + 1);
            std::swap(row_, above_);
        }
        strip.rawBytes = layout_.rowBytes * std::size_t(rows);
        strip.adler = std::uint32_t(libdeflate_adler32(1, filtered_.data(), strip.rawBytes));

        // Chunk header, the zlib header before the first strip, the part, room for the
        // stored block and the CRC.
        const bool first = index == 0, last = index == layout_.strips - 1;
        const std::size_t head = 8 + (first ? 2 : 0);
        const std::size_t bound = libdeflate_deflate_compress_bound(compressor_.get(), strip.rawBytes);
        strip.chunk.resize(head + bound + 5 + 4);
        std::uint8_t* part = strip.chunk.data() + head;
        std::size_t size = libdeflate_deflate_compress(compressor_.get(), filtered_.data(), strip.rawBytes, part, bound);
        if (size == 0)
            return false;
        if (!last) {
            const std::optional<DeflateBounds> bounds = FindDeflateBounds(part, size, strip.rawBytes);
            if (!bounds)
                return false;
            size = EndAsPart(part, *bounds);
        }
        if (first) {
            // Deflate with a 32 KiB window; FLEVEL as zlib names its levels (0 fastest:
            // 1, 1 fast: 2-5, 2 default: 6, 3 best: 7-9, here also 10-12), with the
            // check bits.
            static constexpr std::uint8_t kFlags[4] = {0x01, 0x5E, 0x9C, 0xDA};
            const int level = layout_.form.deflateLevel;
            strip.chunk[8] = 0x78;
            strip.chunk[9] = kFlags[level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3];
        }
        // A strip holds one row at most when a row passes kPngStripBytes, and such a
        // row is at most kPngRowBytes, so its chunk fits the 31-bit length.
        const std::uint32_t length = std::uint32_t(head - 8 + size);
        strip.chunk.resize(8 + length + 4);
        PutU32(strip.chunk.data(), length);
        std::memcpy(strip.chunk.data() + 4, "IDAT", 4);
        PutU32(strip.chunk.data() + 8 + length, std::uint32_t(libdeflate_crc32(0, strip.chunk.data() + 4, 4 + length)));
        return true;
    }

private:
    const Layout& layout_;
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor_;
    Bytes above_, row_, filtered_;
};

const QString kNoMemory = QStringLiteral("There is not enough memory to encode the PNG file.");
const QString kLibraryFault = QStringLiteral("The PNG file's compressed data could not be made.");

} // namespace

Done WritePngOnThreads(ConstPictureView picture, int dotsPerMeterX, int dotsPerMeterY, int threads,
                       QIODevice& device)
{
    const PngForm& form = FormFor(picture.layout);
    Layout layout{picture, form, 1 + std::size_t(picture.width) * form.pixelBytes, 0, 0};
    if (layout.rowBytes > std::size_t(kPngRowBytes))
        return Failure{QStringLiteral("A PNG file holds at most %1 bytes a row; the picture's rows take %2.")
                           .arg(kPngRowBytes)
                           .arg(layout.rowBytes)};
    layout.stripRows = int(std::clamp<std::size_t>(kPngStripBytes / layout.rowBytes, 1, std::size_t(picture.height)));
    layout.strips = (picture.height + layout.stripRows - 1) / layout.stripRows;

    Bytes head = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::uint8_t header[13] = {};
    PutU32(header, std::uint32_t(picture.width));
    PutU32(header + 4, std::uint32_t(picture.height));
    header[8] = form.bitDepth;
    header[9] = form.colourType; // compression, filter method and interlace stay 0
    AppendChunk(head, "IHDR", header, sizeof header);
    if (dotsPerMeterX > 0 && dotsPerMeterY > 0) {
        std::uint8_t physical[9] = {};
        PutU32(physical, std::uint32_t(dotsPerMeterX));
        PutU32(physical + 4, std::uint32_t(dotsPerMeterY));
        physical[8] = 1; // the unit is the metre
        AppendChunk(head, "pHYs", physical, sizeof physical);
    }
    if (Done written = WriteBytes(device, QByteArrayView(head.data(), qsizetype(head.size()))); !written)
        return written;

    std::uint32_t adler = 1;
    bool firstStrip = true;
    const auto put = [&](const Strip& strip) {
        adler = firstStrip ? strip.adler : std::uint32_t(adler32_combine(adler, strip.adler, z_off_t(strip.rawBytes)));
        firstStrip = false;
        return WriteBytes(device, QByteArrayView(strip.chunk.data(), qsizetype(strip.chunk.size())));
    };
    try {
        const auto encoder = [&layout] { return StripEncoder(layout); };
        if (Done written = EncodeInOrder<Strip>(layout.strips, threads, encoder, put, kNoMemory, kLibraryFault);
            !written)
            return written;
    } catch (const std::bad_alloc&) {
        return Failure{kNoMemory};
    }
    // The zlib stream's check value closes the data in a last IDAT of its own.
    Bytes tail;
    std::uint8_t check[4];
    PutU32(check, adler);
    AppendChunk(tail, "IDAT", check, 4);
    AppendChunk(tail, "IEND", nullptr, 0);
    return WriteBytes(device, QByteArrayView(tail.data(), qsizetype(tail.size())));
}

} // namespace tess
