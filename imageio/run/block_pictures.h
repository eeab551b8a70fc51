#pragma once
// Pictures whose pixels live in picture blocks (engine/picture_blocks.h): the QImage
// wraps the block without a copy and gives it back when the last QImage sharing it
// goes. A null picture when memory is short or the size is not positive.
#include <QImage>

namespace tess {

QImage NewBlockPicture(int width, int height, QImage::Format format = QImage::Format_RGB32);

} // namespace tess
