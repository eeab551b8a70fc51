#include "imageio/formats/tiff_encoder.h"

#include "imageio/atomic_save.h"
#include "imageio/formats/file_samples.h"
#include "imageio/formats/ordered_strips.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace tess {
namespace {

using Bytes = std::vector<std::uint8_t>;

// libdeflate's level 3, as the PNG writer's. With the predictor, on a 5120 x 2880
// photo-like texture (bench/tiff_save_bench.cpp): 24.0 MB of 44.2, in 0.42 s of one
// core; level 1 gives 25.2 MB in 0.37 s, levels 6 and 9 no more than 0.1 % less for
// 0.5 s and more.
constexpr int kDeflateLevel = 3;

// How a compression is written: TIFF's compression and predictor fields, and the
// deflate level (0: the samples are stored as they are).
struct Scheme {
    Compression compression;
    std::uint16_t tag;
    std::uint16_t predictor; // 1: none, 2: horizontal differencing
    int level;
};

constexpr Scheme kSchemes[] = {
    {Compression::None, 1, 1, 0},
    {Compression::Deflate, 8, 2, kDeflateLevel},
};

const Scheme& SchemeFor(Compression compression)
{
    for (const Scheme& scheme : kSchemes)
        if (scheme.compression == compression)
            return scheme;
    return kSchemes[0];
}

void PutU16(std::uint8_t* at, std::uint32_t value)
{
    at[0] = std::uint8_t(value >> 8);
    at[1] = std::uint8_t(value);
}

void PutU32(std::uint8_t* at, std::uint32_t value)
{
    PutU16(at, value >> 16);
    PutU16(at + 2, value);
}

std::uint32_t GetU16(const std::uint8_t* at) { return std::uint32_t(at[0]) << 8 | at[1]; }

// TIFF's horizontal predictor over one row of the file's samples, in place: each sample
// minus the same sample of the pixel to its left, modulo its size; the first pixel stays.
void Difference(std::uint8_t* row, std::size_t samples, int perPixel, int sampleBytes)
{
    const std::size_t step = std::size_t(perPixel);
    if (sampleBytes == 1) {
        for (std::size_t i = samples; i-- > step;)
            row[i] = std::uint8_t(row[i] - row[i - step]);
        return;
    }
    for (std::size_t i = samples; i-- > step;)
        PutU16(row + 2 * i, (GetU16(row + 2 * i) - GetU16(row + 2 * (i - step))) & 0xFFFF);
}

struct Layout {
    ConstPictureView picture;
    const FileSamples& samples;
    const Scheme& scheme;
    std::size_t rowBytes;
    int stripRows;
    int strips;
};

struct Strip {
    Bytes bytes; // as the file holds them
};

// One thread's tools: the compressor and the samples' buffer, kept from strip to strip.
class StripEncoder {
public:
    explicit StripEncoder(const Layout& layout)
        : layout_(layout),
          compressor_(layout.scheme.level ? libdeflate_alloc_compressor(layout.scheme.level) : nullptr,
                      libdeflate_free_compressor),
          samples_(layout.scheme.level ? layout.rowBytes * std::size_t(layout.stripRows) : 0)
    {
        if (layout.scheme.level && !compressor_)
            throw std::bad_alloc();
    }

    // False only when libdeflate fails with room for its bound, a fault of the library.
    bool encode(int index, Strip& strip)
    {
        const int top = index * layout_.stripRows;
        const int rows = std::min(layout_.stripRows, layout_.picture.height - top);
        const std::size_t size = layout_.rowBytes * std::size_t(rows);
        if (!compressor_)
            strip.bytes.resize(size);
        std::uint8_t* out = compressor_ ? samples_.data() : strip.bytes.data();
        const FileSamples& f = layout_.samples;
        for (int y = top; y < top + rows; ++y, out += layout_.rowBytes) {
            f.toFile(layout_.picture.row(y), layout_.picture.width, out);
            if (layout_.scheme.predictor == 2)
                Difference(out, std::size_t(layout_.picture.width) * std::size_t(f.samples), f.samples, f.sampleBytes);
        }
        if (!compressor_)
            return true;
        const std::size_t bound = libdeflate_zlib_compress_bound(compressor_.get(), size);
        strip.bytes.resize(bound);
        const std::size_t made = libdeflate_zlib_compress(compressor_.get(), samples_.data(), size, strip.bytes.data(), bound);
        strip.bytes.resize(made);
        return made > 0;
    }

private:
    const Layout& layout_;
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor_;
    Bytes samples_;
};

// The image file directory and the values that do not fit in its entries, as one block
// that starts at a known offset.
class Directory {
public:
    enum Type : std::uint16_t { Short = 3, Long = 4, Rational = 5, Undefined = 7 };

    void add(std::uint16_t tag, Type type, std::uint32_t count, Bytes value)
    {
        entries_.push_back({tag, type, count, std::move(value)});
    }
    void addShort(std::uint16_t tag, std::uint32_t value) { add(tag, Short, 1, {std::uint8_t(value >> 8), std::uint8_t(value)}); }
    void addLong(std::uint16_t tag, std::uint32_t value)
    {
        Bytes bytes(4);
        PutU32(bytes.data(), value);
        add(tag, Long, 1, std::move(bytes));
    }

    // Gives a value added before its final bytes (the strips' offsets and sizes).
    void replace(std::uint16_t tag, Bytes value)
    {
        for (Entry& e : entries_)
            if (e.tag == tag)
                e.value = std::move(value);
    }

    // The block, for a directory at `at` (even): entries in the order of their tags, as
    // the format asks, each value longer than four bytes after them at an even offset.
    // The next directory's offset, the last four bytes before the values, stays 0.
    Bytes block(std::uint32_t at)
    {
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
        Bytes out(2 + 12 * entries_.size() + 4);
        PutU16(out.data(), std::uint32_t(entries_.size()));
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const Entry& e = entries_[i];
            const std::size_t entry = 2 + 12 * i;
            PutU16(&out[entry], e.tag);
            PutU16(&out[entry + 2], e.type);
            PutU32(&out[entry + 4], e.count);
            if (e.value.size() <= 4) {
                std::copy(e.value.begin(), e.value.end(), &out[entry + 8]);
                continue;
            }
            if (out.size() % 2)
                out.push_back(0);
            PutU32(&out[entry + 8], at + std::uint32_t(out.size()));
            out.insert(out.end(), e.value.begin(), e.value.end());
        }
        return out;
    }

    // What block() will take, at most: a byte of padding before each value moved out.
    std::uint64_t sizeBound() const
    {
        std::uint64_t size = 2 + 12 * std::uint64_t(entries_.size()) + 4;
        for (const Entry& e : entries_)
            if (e.value.size() > 4)
                size += e.value.size() + 1;
        return size;
    }

private:
    struct Entry {
        std::uint16_t tag;
        Type type;
        std::uint32_t count;
        Bytes value;
    };
    std::vector<Entry> entries_;
};

Bytes LongValues(const std::vector<std::uint32_t>& values)
{
    Bytes bytes(4 * values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        PutU32(bytes.data() + 4 * i, values[i]);
    return bytes;
}

// A resolution per centimetre: dots per metre over 100, exactly.
Bytes PerCentimetre(int dotsPerMeter)
{
    Bytes bytes(8);
    PutU32(bytes.data(), std::uint32_t(dotsPerMeter));
    PutU32(bytes.data() + 4, 100);
    return bytes;
}

constexpr std::uint64_t kLargestFile = 0xFFFFFFFFu;

const QString kNoMemory = QStringLiteral("There is not enough memory to encode the TIF file.");
const QString kLibraryFault = QStringLiteral("The TIF file's compressed data could not be made.");

QString TooLarge()
{
    return QStringLiteral("Compressed, the texture would take more than the %1 bytes a TIF file holds; "
                          "save it as PNG, or as a TIF uncompressed.")
        .arg(kLargestFile);
}

} // namespace

Done WriteTiffOnThreads(ConstPictureView picture, const TiffFields& fields, int threads, QIODevice& device)
{
    const FileSamples& samples = FileSamplesOf(picture.layout);
    const Scheme& scheme = SchemeFor(fields.compression);
    Layout layout{picture, samples, scheme, std::size_t(picture.width) * samples.pixelBytes(), 0, 0};
    layout.stripRows = int(std::clamp<std::size_t>(kTiffStripBytes / layout.rowBytes, 1, std::size_t(picture.height)));
    layout.strips = (picture.height + layout.stripRows - 1) / layout.stripRows;

    // The header names the directory's offset once the strips are written: 0 for now.
    const std::uint8_t header[8] = {'M', 'M', 0, 42, 0, 0, 0, 0};
    if (Done written = WriteBytes(device, QByteArrayView(header, sizeof header)); !written)
        return written;

    Directory directory;
    directory.addLong(256, std::uint32_t(picture.width));
    directory.addLong(257, std::uint32_t(picture.height));
    Bytes bits(2 * std::size_t(samples.samples));
    for (int s = 0; s < samples.samples; ++s)
        PutU16(bits.data() + 2 * s, std::uint32_t(8 * samples.sampleBytes));
    directory.add(258, Directory::Short, std::uint32_t(samples.samples), std::move(bits));
    directory.addShort(259, scheme.tag);
    directory.addShort(262, samples.grey ? 1 : 2); // min-is-black, RGB
    directory.addShort(277, std::uint32_t(samples.samples));
    directory.addLong(278, std::uint32_t(layout.stripRows));
    directory.addShort(284, 1); // samples of a pixel together
    if (scheme.predictor != 1)
        directory.addShort(317, scheme.predictor);
    if (samples.alpha)
        directory.addShort(338, 2); // unassociated alpha
    if (fields.dotsPerMeterX > 0 && fields.dotsPerMeterY > 0) {
        directory.add(282, Directory::Rational, 1, PerCentimetre(fields.dotsPerMeterX));
        directory.add(283, Directory::Rational, 1, PerCentimetre(fields.dotsPerMeterY));
        directory.addShort(296, 3); // centimetre
    }
    if (!fields.iccProfile.isEmpty())
        directory.add(34675, Directory::Undefined, std::uint32_t(fields.iccProfile.size()),
                      Bytes(fields.iccProfile.begin(), fields.iccProfile.end()));
    // The strips' offsets and sizes: one long a strip each, known once they are written.
    directory.add(273, Directory::Long, std::uint32_t(layout.strips), Bytes(4 * std::size_t(layout.strips)));
    directory.add(279, Directory::Long, std::uint32_t(layout.strips), Bytes(4 * std::size_t(layout.strips)));
    const std::uint64_t tags = 1 + directory.sizeBound(); // and a byte to bring the directory to an even offset

    std::vector<std::uint32_t> offsets, sizes;
    std::uint64_t at = sizeof header;
    const auto put = [&](const Strip& strip) -> Done {
        if (at + strip.bytes.size() + tags > kLargestFile)
            return Failure{TooLarge()};
        offsets.push_back(std::uint32_t(at));
        sizes.push_back(std::uint32_t(strip.bytes.size()));
        at += strip.bytes.size();
        return WriteBytes(device, QByteArrayView(strip.bytes.data(), qsizetype(strip.bytes.size())));
    };
    try {
        const auto encoder = [&layout] { return StripEncoder(layout); };
        if (Done written = EncodeInOrder<Strip>(layout.strips, threads, encoder, put, kNoMemory, kLibraryFault);
            !written)
            return written;
        directory.replace(273, LongValues(offsets));
        directory.replace(279, LongValues(sizes));
        Bytes tail(at % 2); // the directory starts on an even offset
        const Bytes block = directory.block(std::uint32_t(at + tail.size()));
        tail.insert(tail.end(), block.begin(), block.end());
        if (Done written = WriteBytes(device, QByteArrayView(tail.data(), qsizetype(tail.size()))); !written)
            return written;
        std::uint8_t where[4];
        PutU32(where, std::uint32_t(at + (at % 2)));
        const qint64 end = device.pos();
        if (!device.seek(4))
            return Failure{QStringLiteral("The file cannot be written: %1.").arg(device.errorString())};
        if (Done written = WriteBytes(device, QByteArrayView(where, 4)); !written)
            return written;
        if (!device.seek(end))
            return Failure{QStringLiteral("The file cannot be written: %1.").arg(device.errorString())};
    } catch (const std::bad_alloc&) {
        return Failure{kNoMemory};
    }
    return {};
}

} // namespace tess
