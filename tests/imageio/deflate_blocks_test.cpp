// The block reader against zlib's own walk of the same streams (inflate with
// Z_BLOCK), on streams of every block type from libdeflate and zlib, and its refusals.
#include "imageio/formats/deflate_blocks.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace tess {
namespace {

using Bytes = std::vector<std::uint8_t>;

// zlib's answer: where the final block starts and where it ends, in bits.
std::optional<DeflateBounds> ZlibBounds(const Bytes& stream, std::size_t rawSize)
{
    z_stream z{};
    // Negative window bits select raw deflate, with no zlib header or trailer, and 15 means a 32
    // KiB window.
    if (inflateInit2(&z, -15) != Z_OK)
        return std::nullopt;
    // The spare byte gives inflate a valid output pointer when rawSize is 0, and lets a stream
    // that holds too much show itself as total_out above rawSize.
    Bytes out(rawSize + 1);
    z.next_in = const_cast<std::uint8_t*>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    DeflateBounds bounds;
    for (;;) {
        // Z_BLOCK makes inflate return at block boundaries. Input that ends too early gives
        // Z_BUF_ERROR, which leaves through the failure branch, so the loop cannot spin.
        const int status = inflate(&z, Z_BLOCK);
        if (status != Z_OK && status != Z_STREAM_END) {
            inflateEnd(&z);
            return std::nullopt;
        }
        // total_in counts whole bytes, and the low three bits of data_type tell how many bits of
        // the last one are still unused: 10 bytes with 3 unused bits make 77.
        const std::uint64_t bits = std::uint64_t(z.total_in) * 8 - unsigned(z.data_type & 7);
        // 128 marks the end of a block and 64 that it was the final one. Each earlier boundary
        // overwrites lastBlock, so the start of the final block is what remains; with a single
        // block it keeps its initial value.
        if (z.data_type & 128) {
            if (z.data_type & 64) {
                bounds.end = bits;
                break;
            }
            bounds.lastBlock = bits;
        }
        if (status == Z_STREAM_END) {
            bounds.end = bits;
            break;
        }
    }
    const bool whole = z.total_out == rawSize && z.avail_in == 0;
    inflateEnd(&z);
    return whole ? std::optional(bounds) : std::nullopt;
}

// Bytes that compress in every way: runs, text-like repeats, noise, filtered-photo-like
// small differences.
Bytes Mixed(std::size_t size, std::uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        // Parts of 20000 bytes take turns, so 300 bytes hold only the slow runs, while 70000 reach
        // all four kinds.
        const std::size_t part = (i / 20000) % 4;
        bytes[i] = part == 0   ? std::uint8_t(i / 700)
                   : part == 1 ? std::uint8_t("the quick brown fox "[i % 20])
                   : part == 2 ? std::uint8_t(random())
                               : std::uint8_t(int(random() % 9) - 4);
    }
    return bytes;
}

// Returns a raw deflate stream, trimmed from the worst-case bound to the size the compressor
// reports.
Bytes WithLibdeflate(const Bytes& raw, int level)
{
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> c(libdeflate_alloc_compressor(level),
                                                                                 libdeflate_free_compressor);
    Bytes out(libdeflate_deflate_compress_bound(c.get(), raw.size()));
    out.resize(libdeflate_deflate_compress(c.get(), raw.data(), raw.size(), out.data(), out.size()));
    return out;
}

// zlib at a level and strategy: 0 gives stored blocks, Z_FIXED fixed-code ones.
Bytes WithZlib(const Bytes& raw, int level, int strategy)
{
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
    // Room for the worst case lets the single Z_FINISH call below write the whole stream.
    Bytes out(deflateBound(&z, uLong(raw.size())) + 16);
    z.next_in = const_cast<std::uint8_t*>(raw.data());
    z.avail_in = uInt(raw.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Each size gives nine streams, five from libdeflate and four from zlib, and both bit positions
// must match zlib's for each.
TEST(DeflateBlocks, FindsWhatZlibFindsOnStreamsOfEveryBlockType)
{
    for (const std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(300), std::size_t(70000), std::size_t(400000)}) {
        const Bytes raw = Mixed(size, std::uint32_t(size));
        std::vector<Bytes> streams;
        for (const int level : {1, 3, 6, 9, 12})
            streams.push_back(WithLibdeflate(raw, level));
        streams.push_back(WithZlib(raw, 0, Z_DEFAULT_STRATEGY));
        streams.push_back(WithZlib(raw, 6, Z_FIXED));
        streams.push_back(WithZlib(raw, 6, Z_DEFAULT_STRATEGY));
        streams.push_back(WithZlib(raw, 1, Z_HUFFMAN_ONLY));
        for (std::size_t i = 0; i < streams.size(); ++i) {
            const std::optional<DeflateBounds> want = ZlibBounds(streams[i], raw.size());
            ASSERT_TRUE(want) << size << " bytes, stream " << i;
            const std::optional<DeflateBounds> got = FindDeflateBounds(streams[i].data(), streams[i].size(), raw.size());
            ASSERT_TRUE(got) << size << " bytes, stream " << i;
            EXPECT_EQ(got->lastBlock, want->lastBlock) << size << " bytes, stream " << i;
            EXPECT_EQ(got->end, want->end) << size << " bytes, stream " << i;
        }
    }
}

// Starts from one stream that is accepted, so each refusal after it comes from the single thing
// changed.
TEST(DeflateBlocks, RefusesStreamsThatAreCutShortLongerOrWrong)
{
    const Bytes raw = Mixed(100000, 7);
    const Bytes stream = WithLibdeflate(raw, 6);
    ASSERT_TRUE(FindDeflateBounds(stream.data(), stream.size(), raw.size()));
    EXPECT_FALSE(FindDeflateBounds(stream.data(), stream.size(), raw.size() + 1)) << "another byte count";
    EXPECT_FALSE(FindDeflateBounds(stream.data(), stream.size() - 1, raw.size())) << "cut short";
    Bytes longer = stream;
    longer.push_back(0);
    EXPECT_FALSE(FindDeflateBounds(longer.data(), longer.size(), raw.size())) << "a byte past the end";
    Bytes reserved = stream;
    // Bit 0 of a block's header is the final flag and bits 1 and 2 are the type, so 0x06 sets the
    // type to 3 and leaves the flag alone.
    reserved[0] |= 0x06; // block type 3
    EXPECT_FALSE(FindDeflateBounds(reserved.data(), reserved.size(), raw.size())) << "the reserved block type";
    // Flipped bits anywhere never read past the end or hang.
    std::mt19937 random(3);
    for (int i = 0; i < 200; ++i) {
        Bytes broken = stream;
        broken[random() % broken.size()] ^= std::uint8_t(1u << (random() % 8));
        const std::optional<DeflateBounds> got = FindDeflateBounds(broken.data(), broken.size(), raw.size());
        // A flipped bit may still leave a readable stream, so acceptance is allowed, but the end,
        // rounded up to bytes (77 bits to 10), must lie inside the input.
        if (got) {
            EXPECT_LE((got->end + 7) / 8, broken.size());
        }
    }
    // Zero bits read as a stored block that isn't final, whose length 0 lacks the complement
    // 0xFFFF that must follow it.
    const Bytes zeros(64, 0);
    EXPECT_FALSE(FindDeflateBounds(zeros.data(), zeros.size(), 10));
    // Even empty content needs one block, so no input is refused although the expected size is 0.
    EXPECT_FALSE(FindDeflateBounds(nullptr, 0, 0)) << "no bytes at all";
}

} // namespace
} // namespace tess
