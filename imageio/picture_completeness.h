#pragma once
// Whether a picture file holds all the data its own structure announces.
//
// Qt's BMP, GIF and JPEG readers and GraphicsMagick's PCX reader fill in a picture whose
// file was cut short instead of refusing it, so these checks run first. Each walks the
// file's structure without decoding pixels and answers false only when data is provably
// missing: a header it cannot make sense of is left for the decoder to refuse.
//   BMP: the rows an uncompressed bitmap needs, or a run-length stream up to its
//        end-of-bitmap code.
//   GIF: every block the file starts, complete.
//   JPEG: the markers and scans up to the end-of-image marker.
//   PCX: the run-length rows the header announces, and an 8-bit picture's palette.
#include <QByteArrayView>

namespace tess {

bool BmpComplete(QByteArrayView bytes);
bool GifComplete(QByteArrayView bytes);
bool JpegComplete(QByteArrayView bytes);
bool PcxComplete(QByteArrayView bytes);

} // namespace tess
