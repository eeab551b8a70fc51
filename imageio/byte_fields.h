#pragma once
// Reading the numeric fields of a file held in memory: little-endian unless named Big.
// Every caller has checked that the bytes reach that far; nothing here checks bounds.
#include <QByteArrayView>

#include <cstdint>

namespace tess {

inline std::uint32_t U8(QByteArrayView b, qsizetype at) { return std::uint8_t(b[at]); }
inline std::uint32_t U16(QByteArrayView b, qsizetype at) { return U8(b, at) | U8(b, at + 1) << 8; }
inline std::uint32_t U32(QByteArrayView b, qsizetype at) { return U16(b, at) | U16(b, at + 2) << 16; }
inline std::uint32_t BigU16(QByteArrayView b, qsizetype at) { return U8(b, at) << 8 | U8(b, at + 1); }
inline std::uint32_t BigU32(QByteArrayView b, qsizetype at) { return BigU16(b, at) << 16 | BigU16(b, at + 2); }

} // namespace tess
