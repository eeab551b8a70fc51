#pragma once
// ModBitmap: the engine's working pixels and the two bulk transfers between a picture
// and a pixel buffer.
//
// ReadPixels(picture, buffer): sets BufMaxX = W - 1 and BufMaxY = H - 1 first, then
// replaces the buffer with a zero-filled W x H one, sets DibHeader to describe it
// (the image size field is left as it was), and copies the picture in whole rows:
// buffer row y is picture row H - 1 - y. The picture's X bytes land in the reserved
// channel as they are.
//
// WritePixels(buffer, picture): takes W and H from the buffer's own bounds, never from
// BufMaxX/BufMaxY, sets DibHeader's width, height and image size, and paints the buffer
// into the top-left W x H area of the picture (clipped to the picture), buffer row y on
// picture row H - 1 - y. The X byte of every painted pixel is set to 0xFF, since the
// picture format keeps that byte opaque. Nothing outside that area is touched.
//
// Errors: each transfer ends at its first failure and hands one text to the message
// sink: the read "Error：" + number + "：" + description, the write the description
// alone. The caller is not told otherwise and goes on; what to show is the sink's job.
#include "engine/bgrx_views.h"
#include "engine/dib_header.h"
#include "engine/pixel_buffer.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tess {

class ModBitmap {
public:
    using MessageSink = std::function<void(const std::string& text)>;

    explicit ModBitmap(MessageSink sink) : sink_(std::move(sink)) {}

    void ReadPixels(ConstTopDownBgrxView picture, BottomUpBgrxBuffer& buffer);
    void WritePixels(const BottomUpBgrxBuffer& buffer, TopDownBgrxView picture);

    BottomUpBgrxBuffer PixelBuffer; // the texture run's working pixels
    std::int32_t BufMaxX = 0;       // W - 1 of the picture read last
    std::int32_t BufMaxY = 0;       // H - 1 of the picture read last
    DibHeaderRecord DibHeader;

private:
    MessageSink sink_;
};

} // namespace tess
