#pragma once
// A decoded picture made into one of the held formats (picture_result.h), in sRGB, with
// the depth and the transparency it has.
//
// Input: a picture as a decoder gives it, in any QImage format, with the colour space
// of its embedded profile when it has one. Output, by the depth of its channels and by
// its alpha:
//   8 bits or fewer, every pixel opaque       Format_RGB32
//   8 bits or fewer, some pixel not opaque    Format_ARGB32 (straight)
//   wider, grey format, every pixel opaque    Format_Grayscale16
//   wider, colour, every pixel opaque         Format_RGBX64
//   wider, some pixel not opaque              Format_RGBA64 (straight)
// "Wider" is a format of more than 8 bits a channel (16-bit integer, half and single
// float, 10-bit). An alpha channel whose every value is the top one is no alpha.
// Premultiplied pictures are made straight. A colour space other than sRGB is converted
// to sRGB on 16-bit channels: by Qt, or by LittleCMS for the RGB profiles Qt does not
// read (lookup tables); an 8-bit picture then ends at 8 bits by round(v / 257) (eight_bit_copy.h), so the
// conversion adds no rounding of its own. A grey picture that a conversion leaves with
// unequal channels is colour. Without the memory for a conversion the result is a
// failure that says so. Orientation is the decoder's business. With Colours::Stored
// (picture_result.h) the colour space is set aside and no sample changes: the picture
// is only brought into its held format.
#include "imageio/picture_result.h"

#include <QImage>

namespace tess {

PictureResult AsViewersShow(QImage decoded, Colours colours = Colours::Shown);

} // namespace tess
