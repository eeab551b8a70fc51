#pragma once
// A held picture made into what a save format keeps of it.
//
// Input: a picture in one of the held formats (picture_result.h); a picture in any
// other QImage format is first taken to the held format of its depth and alpha by Qt.
// Output, by what the format keeps:
//   - float and alpha (EXR): the picture itself, shared, not copied;
//   - depth and alpha (PNG, TIF): the picture itself, shared, not copied, unless its
//     samples are float: then RGBA64 or RGBX64;
//   - alpha (TGA): 8 bits a sample, alpha kept: RGBA64 becomes ARGB32, RGBX64 and
//     Grayscale16 become RGB32 (grey as equal red, green and blue);
//   - neither (JPG, BMP, GIF, EMF): RGB32, 8 bits a sample with alpha composited over
//     white.
// An 8-bit picture the format holds as it is comes back shared. A null picture when
// there is not enough memory for the copy; the caller words the failure.
//
// The numeric rules, on whole numbers (no halves can occur, as 257 and 255 are odd):
//   8-bit sample of a 16-bit one v:   round(v / 257)            = (v + 128) / 257
//   over white, colour c and alpha a: round((c·a + 255·(255 − a)) / 255)
//   16-bit sample of a float one v:   round(clamp(v, 0, 1) · 65535), halves to even
//   8-bit sample of a float one v:    round(clamp(v, 0, 1) · 255), halves to even
// A 16-bit or float picture is brought to 8 bits first, alpha included, then composited.
#include <QImage>

#include <algorithm>
#include <cmath>

namespace tess {

enum class Keeps {
    FloatAndAlpha, // float, 16-bit and 8-bit samples and alpha, as held
    DepthAndAlpha, // 16-bit samples and alpha, as held; float ones at 16 bits
    AlphaOnly,     // 8-bit samples with alpha
    Neither,       // 8-bit samples, opaque
};

QImage EightBitCopy(const QImage& picture, Keeps keeps);

// The two roundings above.
constexpr unsigned EightBit(unsigned sixteenBit) { return (sixteenBit + 128) / 257; }
inline unsigned FromFloat(float value, unsigned max)
{
    return unsigned(std::lrint(std::clamp(double(value), 0.0, 1.0) * max));
}
constexpr unsigned OverWhite(unsigned colour, unsigned alpha)
{
    return (colour * alpha + 255 * (255 - alpha) + 127) / 255;
}

} // namespace tess
