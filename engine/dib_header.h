#pragma once
// DibHeader: the 40-byte information header of a device-independent bitmap (the
// header that also opens the pixel section of a BMP file), field for field and
// little-endian. The transfers keep it describing the pixels they move; a BMP writer
// or a clipboard hand-over can use its bytes as they stand.
#include <bit>
#include <cstdint>

namespace tess {

#pragma pack(push, 1)
struct DibHeaderRecord {
    std::uint32_t headerSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0; // positive: the rows run bottom-up
    std::uint16_t planes = 0;
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = 0; // 0: uncompressed red-green-blue
    std::uint32_t imageSize = 0;
    std::int32_t horizontalResolution = 0;
    std::int32_t verticalResolution = 0;
    std::uint32_t coloursUsed = 0;
    std::uint32_t coloursImportant = 0;
};
#pragma pack(pop)

static_assert(sizeof(DibHeaderRecord) == 40, "the bitmap information header is 40 bytes");
static_assert(std::endian::native == std::endian::little, "the header is laid out little-endian");

} // namespace tess
