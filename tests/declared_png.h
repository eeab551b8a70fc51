#pragma once
// A PNG whose header declares any size and sample layout, with correct checksums and
// almost no pixels: what a hostile or damaged file looks like before its body is read.
#include <QByteArray>
#include <QByteArrayView>

namespace tess::test {

inline void Put32BigEndian(QByteArray& out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char(value >> shift & 0xFF));
}

inline quint32 Crc32(QByteArrayView bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

// `depth` bits a sample; `colourType` as PNG numbers it (2 RGB, 6 RGBA).
inline QByteArray PngDeclaring(quint32 width, quint32 height, int depth = 8, int colourType = 2)
{
    QByteArray png("\x89PNG\r\n\x1A\n");
    const auto chunk = [&png](const char* type, const QByteArray& data) {
        const QByteArray body = QByteArray(type) + data;
        Put32BigEndian(png, quint32(data.size()));
        png += body;
        Put32BigEndian(png, Crc32(body));
    };
    QByteArray header;
    Put32BigEndian(header, width);
    Put32BigEndian(header, height);
    header.append(char(depth)).append(char(colourType)).append(3, char(0)); // deflate, no filter, no interlace
    chunk("IHDR", header);
    chunk("IDAT", QByteArray::fromHex("789c030000000001")); // an empty zlib stream
    chunk("IEND", {});
    return png;
}

} // namespace tess::test
