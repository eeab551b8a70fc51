#pragma once
// Where the blocks of a raw deflate stream (RFC 1951) lie, found by reading their
// headers and codes without inflating: no window, no output, only the count of bytes
// the stream stands for.
//
// Input: the stream's bytes and the number of bytes it must inflate to. Output: the
// bit at which its final block's header starts and the bit just past that block's
// end-of-block code (bits count from bit 0 of byte 0, least significant first, as
// deflate packs them), or nothing when the stream is not well formed, ends early,
// has bytes past the final block's byte, or stands for another number of bytes. A
// stream that is well formed but refers back further than the bytes before it is
// also refused.
//
// The PNG writer uses it to turn each strip's stream into a part of one zlib stream
// (it clears the final block's BFINAL bit and appends an empty stored block).
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tess {

struct DeflateBounds {
    std::uint64_t lastBlock = 0; // bit at which the final block's header starts
    std::uint64_t end = 0;       // bit just past its end-of-block code
};

std::optional<DeflateBounds> FindDeflateBounds(const std::uint8_t* stream, std::size_t size, std::size_t rawSize);

} // namespace tess
