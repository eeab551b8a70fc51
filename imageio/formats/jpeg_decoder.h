#pragma once
// JPEG files, read by libjpeg row by row, so that the thread's stop check (loop_pool.h)
// ends a decode within a row, even in a progressive file's scans: grey and colour
// pictures into the pixels Qt's reader would give, and a CMYK picture with an embedded
// CMYK profile (as print work leaves them) as CMYK, converted to sRGB through its
// profile by LittleCMS (perceptual intent), with the Adobe marker's inverted samples
// taken as such; Qt's reader turns CMYK into RGB by the plain formula, ignoring the
// profile, which leaves such photos darker and duller than viewers show them. Qt's
// reader decodes the other kinds. The EXIF orientation is applied as libexif reads the
// first EXIF block (Qt's reader misses one that another APP1 block comes before). A
// JPEG of 12-bit samples is refused with that reason: the system's libjpeg reads 8-bit
// ones.
//
// Input: the whole file; the caller has checked the signature and completeness.
// Output: RGB32 (viewer_colours.h), or a reason.
#include "imageio/picture_result.h"

#include <QByteArray>

namespace tess {

PictureResult DecodeJpeg(const QByteArray& bytes, Colours colours = Colours::Shown);

} // namespace tess
