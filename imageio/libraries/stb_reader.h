#pragma once
// stb_image's decoders for the formats whose variants it reads right (BMP and TGA).
//
// Input: the whole file, and the format's name for messages. Output: the pixels as
// Format_RGBA8888 (straight alpha, 255 where the file has none), or the reason there are
// none (result.h). The declared size is checked against SizeRefusal before any pixel is
// decoded. Making the picture what the program holds (viewer_colours.h) is the
// caller's job, since only it knows what the file's alpha means.
#include "imageio/result.h"

#include <QByteArray>
#include <QImage>

namespace tess {

Result<QImage> ReadWithStb(const QByteArray& bytes, const char* name);

} // namespace tess
