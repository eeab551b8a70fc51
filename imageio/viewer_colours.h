#pragma once
// A decoded picture made into what the program holds, the way picture viewers show it.
//
// Input: a picture as a decoder gives it, in any QImage format, with the colour space
// of its embedded profile when it has one. Output: Format_RGB32 in sRGB:
//   - a picture with a colour space other than sRGB is converted to sRGB: by Qt, or
//     by LittleCMS for the RGB profiles Qt does not read (lookup tables);
//   - 16-bit channels become 8-bit by round(v / 257);
//   - alpha is composited over white, round((c·a + 255·(255 − a)) / 255) per channel.
// A null picture when there is not enough memory for the conversion; the caller words
// the failure. Orientation is the decoder's business: it is read with the picture.
#include <QImage>

namespace tess {

QImage AsViewersShow(QImage decoded);

// The two roundings above, on whole numbers (no halves can occur: 257 and 255 are odd).
constexpr unsigned EightBit(unsigned sixteenBit) { return (sixteenBit + 128) / 257; }
constexpr unsigned OverWhite(unsigned colour, unsigned alpha)
{
    return (colour * alpha + 255 * (255 - alpha) + 127) / 255;
}

} // namespace tess
