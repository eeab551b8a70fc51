#pragma once
// JPEG files. Qt's reader decodes them, except a CMYK picture with an embedded CMYK
// profile (as print work leaves them): Qt's reader turns CMYK into RGB by the plain
// formula, ignoring the profile, which leaves such photos darker and duller than
// viewers show them. Those are read by libjpeg as CMYK and converted to sRGB through
// their profile by LittleCMS (perceptual intent), with the Adobe marker's inverted
// samples taken as such. The EXIF orientation is applied as Qt's reader reads it, and
// where that reader finds none, as libexif reads the first EXIF block (Qt's misses one
// that another APP1 block comes before). A JPEG of 12-bit samples is refused with that
// reason: the system's libjpeg reads 8-bit ones.
//
// Input: the whole file; the caller has checked the signature and completeness.
// Output: RGB32 (viewer_colours.h), or a reason.
#include "imageio/picture_result.h"

#include <QByteArray>

namespace tess {

PictureResult DecodeJpeg(const QByteArray& bytes, Colours colours = Colours::Shown);

} // namespace tess
