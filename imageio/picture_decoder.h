#pragma once
// Decodes a picture held in memory: picks its format from the content (picture_formats.h)
// and hands the bytes to that format's decoder: the program's own when the row names
// one (JPEG, PNG, BMP, DIB, TGA, TIFF, EMF, WebP, OpenEXR), else Qt's reader when it has
// one that takes them, else GraphicsMagick's coder.
//
// Input: the bytes, and the suffix of the name they came under (empty when they have
// none, as on the clipboard), and what to do with a colour profile (`colours`,
// picture_result.h). Output: the picture in a held format (picture_result.h),
// or the reason there is none. Never throws: running out of memory is reported
// like any failure. The decoders ask the thread's stop check (loop_pool.h) between
// rows, strips or tiles, and where a library decodes in one call (stb_image, and
// GraphicsMagick), after it; told to stop, the decode ends with DecodeStopped
// (picture_result.h), a Cancelled failure, its picture freed.
#include "imageio/picture_result.h"

#include <QByteArray>
#include <QStringView>

namespace tess {

PictureResult DecodePicture(const QByteArray& bytes, QStringView suffix, Colours colours = Colours::Shown);

} // namespace tess
