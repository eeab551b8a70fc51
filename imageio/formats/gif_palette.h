#pragma once
// The colours of a picture reduced to a GIF's palette of at most 256.
//
// Input: a picture in Format_RGB32. Output: the palette and one palette index a pixel,
// rows top-down. A picture of at most 256 colours keeps them exactly. Any other is
// reduced by median cut over its colours (5 bits a channel), each box's colour the
// mean of the pixels in it, and mapped with Floyd-Steinberg error diffusion, so that
// gradients keep their mean colour. The nearest palette colour is looked up by the
// colour's top 5 bits a channel, each looked up once. Runs in time linear in the
// pixels; throws std::bad_alloc when memory runs out.
#include <QImage>
#include <QList>

#include <cstdint>
#include <vector>

namespace tess {

struct IndexedPicture {
    QList<QRgb> palette;
    std::vector<std::uint8_t> indices;
};

IndexedPicture ReduceColours(const QImage& rgb32);

} // namespace tess
