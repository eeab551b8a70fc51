#pragma once
// A PNG writer that deflates on every core it is given.
//
// Input: a well-formed view of the picture in any of the engine's layouts
// (bytesPerLine may be negative for bottom-up rows), the dots per metre to record (a
// pHYs chunk is written when both are above zero, as Qt's writer does), and the number
// of threads to deflate on (at least 1). Output: a PNG, not interlaced, of the
// picture's depth and channels on `device`: Bgrx8 as 8-bit RGB, Bgra8 as 8-bit RGBA,
// Rgbx16 as 16-bit RGB, Rgba16 as 16-bit RGBA, Grey16 as 16-bit grey (16-bit samples
// big-endian, alpha straight, as PNG keeps them); IHDR, pHYs, the IDAT chunks, IEND.
// Done, or the reason when a write fails or memory runs out; what was already put on
// the device is then the caller's to discard.
//
// How: the rows are cut into strips of about kPngStripBytes of filtered data, their
// number and bounds fixed by the picture alone. Each strip is filtered row by row with
// the filter that leaves the least sum of absolute differences over the file's bytes
// (libpng's default choice at any depth), deflated on its own (libdeflate, no history
// shared between strips), and turned into a non-final part of one zlib stream ending on
// a byte; the strips' Adler-32 sums are combined. So the same bytes come out for any
// number of threads. Strips are written in order as they are done, with only a few
// more in flight than there are threads, so memory beyond the picture stays a few
// megabytes a thread.
#include "engine/picture_view.h"
#include "imageio/result.h"

#include <QIODevice>
#include <QString>

#include <cstddef>

namespace tess {

// Filtered bytes a strip holds at most, unless one row alone is longer.
constexpr std::size_t kPngStripBytes = std::size_t(1) << 20;

// The longest row the writer takes, in the file's bytes: a row longer than a strip is
// deflated on its own into one IDAT chunk, whose length field holds 2^31 - 1 bytes.
// Deflate adds at most 5 bytes a block of 5000 or more (libdeflate's bound, about 2.2
// MB at this size), the zlib header and the joining stored block a few more; 4 MiB is
// left for them. A longer row is refused with a reason; the save table refuses it first.
constexpr long long kPngRowBytes = (1LL << 31) - 1 - (1LL << 22);

Done WritePngOnThreads(ConstPictureView picture, int dotsPerMeterX, int dotsPerMeterY, int threads,
                       QIODevice& device);

} // namespace tess
