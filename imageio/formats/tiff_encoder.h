#pragma once
// A TIFF writer that compresses on every core it is given.
//
// Input: a well-formed view of the picture in any of the engine's layouts, what the
// file records besides the pixels (the dots per metre, written when both are above zero;
// a colour profile, embedded when not empty), how the samples are compressed, and the
// number of threads to compress on (at least 1). Output: a classic big-endian TIFF, one
// image, rows top-down in strips, of the picture's depth and channels on `device`:
// Bgrx8 as 8-bit RGB, Bgra8 as 8-bit RGBA, Rgbx16 as 16-bit RGB, Rgba16 as 16-bit RGBA,
// Grey16 as 16-bit grey, alpha unassociated (straight), as Qt's TIFF writer gave them.
// The resolution is per centimetre (dots per metre / 100, exactly). Compression::None
// stores the samples as they are; Deflate stores each strip's samples, each minus the
// one of the pixel to its left (TIFF's horizontal predictor), as a zlib stream (Adobe
// deflate, compression 8). Done, or the reason when a write fails, memory runs out, or
// the compressed file would pass the 4 GiB a classic TIFF's offsets reach; what was
// already put on the device is then the caller's to discard.
//
// How: the rows are cut into strips of about kTiffStripBytes of samples, their number
// and bounds fixed by the picture alone, and each strip is compressed on its own
// (libdeflate), so the same bytes come out for any number of threads. Strips are written
// in order as they are done (ordered_strips.h), then the tags; the device must be able
// to seek back to the header (a file or a buffer), which says where the tags are.
#include "engine/picture_view.h"
#include "imageio/picture_formats.h"
#include "imageio/result.h"

#include <QByteArray>
#include <QIODevice>

#include <cstddef>

namespace tess {

// Samples a strip holds at most, unless one row alone is longer.
constexpr std::size_t kTiffStripBytes = std::size_t(1) << 20;

struct TiffFields {
    int dotsPerMeterX = 0;
    int dotsPerMeterY = 0;
    QByteArray iccProfile;
    Compression compression = Compression::Deflate;
};

Done WriteTiffOnThreads(ConstPictureView picture, const TiffFields& fields, int threads, QIODevice& device);

} // namespace tess
