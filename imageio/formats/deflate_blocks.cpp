#include "imageio/formats/deflate_blocks.h"

#include <array>
#include <bit>
#include <cstring>

namespace tess {
namespace {

// The stream's bits, least significant first, from a 64-bit buffer. Past the end it
// reads zeros and says so.
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // At least 56 bits in the buffer: enough for a length and a distance, each code
    // with its extra bits. Away from the end, one load of eight bytes; the bits it
    // puts past the count are the next byte's, ORed again where that byte is loaded.
    void refill()
    {
        if constexpr (std::endian::native == std::endian::little) {
            if (next_ + 8 <= size_) {
                std::uint64_t word;
                std::memcpy(&word, data_ + next_, 8);
                buffer_ |= word << count_;
                next_ += std::size_t(63 - count_) >> 3;
                count_ |= 56;
                return;
            }
        }
        while (count_ <= 56) {
            const std::uint64_t byte = next_ < size_ ? data_[next_] : 0;
            buffer_ |= byte << count_;
            count_ += 8;
            ++next_;
        }
    }
    std::uint32_t peek(int bits) const { return std::uint32_t(buffer_ & ((std::uint64_t(1) << bits) - 1)); }
    void drop(int bits)
    {
        buffer_ >>= bits;
        count_ -= bits;
    }
    std::uint32_t take(int bits)
    {
        const std::uint32_t value = peek(bits);
        drop(bits);
        return value;
    }
    std::uint64_t position() const { return std::uint64_t(next_) * 8 - std::uint64_t(count_); }
    bool overrun() const { return position() > std::uint64_t(size_) * 8; }
    // Skips to the byte `at`, as a stored block's bytes are passed over.
    void seekByte(std::size_t at)
    {
        next_ = at;
        buffer_ = 0;
        count_ = 0;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t next_ = 0;
    std::uint64_t buffer_ = 0;
    int count_ = 0;
};

constexpr int kMaxBits = 15;

// A canonical Huffman code: a table of kFastBits bits for the short codes, and the
// counts and symbols in code order for the rest (decoded bit by bit, as RFC 1951
// reads them).
class HuffmanCode {
public:
    // False for lengths that over-subscribe the code.
    bool build(const std::uint8_t* lengths, int symbols)
    {
        count_.fill(0);
        fast_.fill(0);
        for (int s = 0; s < symbols; ++s)
            ++count_[lengths[s]];
        count_[0] = 0;
        int left = 1;
        for (int bits = 1; bits <= kMaxBits; ++bits) {
            left = 2 * left - count_[std::size_t(bits)];
            if (left < 0)
                return false;
        }
        std::array<int, kMaxBits + 2> offset{};
        std::array<std::uint32_t, kMaxBits + 1> code{};
        for (int bits = 1; bits <= kMaxBits; ++bits) {
            offset[std::size_t(bits + 1)] = offset[std::size_t(bits)] + count_[std::size_t(bits)];
            code[std::size_t(bits)] = (code[std::size_t(bits - 1)] + count_[std::size_t(bits - 1)]) << 1;
        }
        for (int s = 0; s < symbols; ++s) {
            const int bits = lengths[s];
            if (bits == 0)
                continue;
            symbols_[std::size_t(offset[std::size_t(bits)]++)] = std::uint16_t(s);
            const std::uint32_t value = code[std::size_t(bits)]++;
            if (bits > kFastBits)
                continue;
            // The stream holds a code's bits from its most significant one on.
            std::uint32_t reversed = 0;
            for (int i = 0; i < bits; ++i)
                reversed |= ((value >> i) & 1) << (bits - 1 - i);
            for (std::uint32_t at = reversed; at < fast_.size(); at += std::uint32_t(1) << bits)
                fast_[at] = std::uint16_t(s << 4 | bits);
        }
        return true;
    }

    // The next symbol, or -1 for bits that are no code. The reader holds kMaxBits bits.
    int decode(BitReader& in) const
    {
        if (const std::uint16_t entry = fast_[in.peek(kFastBits)]) {
            in.drop(entry & 15);
            return entry >> 4;
        }
        const std::uint32_t bits = in.peek(kMaxBits);
        int code = 0, first = 0, index = 0;
        for (int length = 1; length <= kMaxBits; ++length) {
            code |= int((bits >> (length - 1)) & 1);
            const int count = count_[std::size_t(length)];
            if (code - count < first) {
                in.drop(length);
                return symbols_[std::size_t(index + code - first)];
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }

private:
    static constexpr int kFastBits = 10;
    std::array<std::uint16_t, 1 << kFastBits> fast_{}; // symbol << 4 | length; 0: a longer code
    std::array<std::uint16_t, kMaxBits + 1> count_{};
    std::array<std::uint16_t, 288> symbols_{};
};

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,    65,    97,    129,
                                             193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The codes of a dynamic block's header; false where they are not well formed.
bool ReadDynamicCodes(BitReader& in, HuffmanCode& literals, HuffmanCode& distances)
{
    static constexpr std::uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    in.refill();
    const int literalCount = int(in.take(5)) + 257, distanceCount = int(in.take(5)) + 1, lengthCount = int(in.take(4)) + 4;
    if (literalCount > 286 || distanceCount > 30)
        return false;
    std::uint8_t lengths[286 + 30] = {};
    for (int i = 0; i < lengthCount; ++i) {
        in.refill();
        lengths[kOrder[i]] = std::uint8_t(in.take(3));
    }
    HuffmanCode lengthCode;
    if (!lengthCode.build(lengths, 19))
        return false;
    const int total = literalCount + distanceCount;
    std::uint8_t codeLengths[286 + 30] = {};
    for (int i = 0; i < total;) {
        in.refill();
        const int symbol = lengthCode.decode(in);
        if (symbol < 0)
            return false;
        if (symbol < 16) {
            codeLengths[i++] = std::uint8_t(symbol);
            continue;
        }
        std::uint8_t value = 0;
        int repeat = 0;
        if (symbol == 16) {
            if (i == 0)
                return false;
            value = codeLengths[i - 1];
            repeat = 3 + int(in.take(2));
        } else if (symbol == 17) {
            repeat = 3 + int(in.take(3));
        } else {
            repeat = 11 + int(in.take(7));
        }
        if (i + repeat > total)
            return false;
        while (repeat-- > 0)
            codeLengths[i++] = value;
    }
    if (codeLengths[256] == 0)
        return false; // no end-of-block code
    return literals.build(codeLengths, literalCount) && distances.build(codeLengths + literalCount, distanceCount);
}

// The symbols of one Huffman block up to its end-of-block code, adding the bytes they
// stand for to `bytes`; false where they are not well formed.
bool SkipSymbols(BitReader& in, const HuffmanCode& literals, const HuffmanCode& distances, std::uint64_t& bytes)
{
    for (;;) {
        in.refill();
        if (in.overrun())
            return false;
        const int symbol = literals.decode(in);
        if (symbol < 0)
            return false;
        if (symbol < 256) {
            ++bytes;
            continue;
        }
        if (symbol == 256)
            return true;
        const int lengthIndex = symbol - 257;
        if (lengthIndex >= 29)
            return false;
        const std::uint64_t length = kLengthBase[lengthIndex] + in.take(kLengthExtra[lengthIndex]);
        const int distanceIndex = distances.decode(in);
        if (distanceIndex < 0 || distanceIndex >= 30)
            return false;
        const std::uint64_t distance = kDistanceBase[distanceIndex] + in.take(kDistanceExtra[distanceIndex]);
        if (distance > bytes)
            return false;
        bytes += length;
    }
}

} // namespace

std::optional<DeflateBounds> FindDeflateBounds(const std::uint8_t* stream, std::size_t size, std::size_t rawSize)
{
    BitReader in(stream, size);
    HuffmanCode literals, distances;
    std::uint64_t bytes = 0;
    for (;;) {
        in.refill();
        const std::uint64_t start = in.position();
        const bool final = in.take(1) != 0;
        const std::uint32_t type = in.take(2);
        if (type == 0) {
            // Stored: from the next byte, LEN and its complement, then LEN bytes.
            in.drop(int((8 - in.position() % 8) % 8));
            in.refill();
            const std::uint32_t length = in.take(16), complement = in.take(16);
            if ((length ^ 0xFFFF) != complement)
                return std::nullopt;
            const std::uint64_t at = in.position() / 8 + length;
            if (in.overrun() || at > size)
                return std::nullopt;
            in.seekByte(std::size_t(at));
            bytes += length;
        } else if (type == 1 || type == 2) {
            if (type == 1) {
                std::uint8_t lengths[288 + 30];
                for (int s = 0; s < 288; ++s)
                    lengths[s] = std::uint8_t(s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8);
                for (int s = 288; s < 288 + 30; ++s)
                    lengths[s] = 5;
                literals.build(lengths, 288);
                distances.build(lengths + 288, 30);
            } else if (!ReadDynamicCodes(in, literals, distances)) {
                return std::nullopt;
            }
            if (!SkipSymbols(in, literals, distances, bytes))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
        if (in.overrun())
            return std::nullopt;
        if (final) {
            const DeflateBounds bounds{start, in.position()};
            if (bytes != rawSize || (bounds.end + 7) / 8 != size)
                return std::nullopt;
            return bounds;
        }
    }
}

} // namespace tess
