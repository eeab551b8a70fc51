#pragma once
// The image codec: loading, pasting and saving are functions over a picture, and keep
// no state of their own. Who reads and writes each format is the format table's column
// (picture_formats.h): the program's own decoders read JPEG, PNG, BMP and DIB, TGA,
// TIFF, EMF, WebP and OpenEXR (over libjpeg, libpng, libtiff, libUEMF, libemf2svg,
// libwebp and the OpenEXR library), Qt's image I/O reads GIF and WBMP, and
// GraphicsMagick PCX, PCD, WMF, JPEG XL, AVIF and run-length BMPs. PNG, TIF, EMF, WEBP,
// EXR, JXL and AVIF are written by the program's own encoders, TGA through stb_image_write, JPG
// and BMP by Qt's writers, GIF by GraphicsMagick's.
//
// LoadPicture decodes a file; its format is decided from its content among the formats
// the program lists, never from outside input alone. The file is read with ordinary
// reads, its header first: a picture too large for the pixel transfers, or whose decode
// the available memory cannot hold beside the file's own bytes (decode_budget.h), is
// refused before its body is read. A file that another program shortens meanwhile fails
// with that reason; it is never mapped, so nothing it does can end the program. Paths
// are the program's text for the system's bytes (file_names.h). PastePicture takes the
// picture on the system clipboard, held to the same checks before anything on it is decoded; it needs a QGuiApplication and its thread.
// Both give a picture in one of the held formats (picture_result.h: its depth and its
// transparency kept) or the reason there is none; drawing an EMF (its
// text needs fonts) needs a QGuiApplication too.
//
// SavePicture writes `picture` (a held format, picture_result.h) in `format` to `path`
// with what the format keeps of it (SaveFormat::keeps, eight_bit_copy.h): EXR its float
// samples and alpha, PNG, TIF and JXL its depth (float at 16 bits) and alpha, TGA, WEBP
// and AVIF its alpha at 8 bits, the others 8 bits over white. The file
// is written whole or not at all: an existing file is replaced only once the new one is
// complete and on the disk, a target that is not a regular file (a folder, a pipe, a
// device) is refused before anything is written, and a failure leaves the folder as it
// was (atomic_save.h). Done, or the reason (result.h), with the system's words where
// the system refused. Its options: the `quality` (1..100) for formats that
// have one (0: the window's, SaveFormat::quality; the others ignore it), at most how
// many `threads` the encoder may use (0: every usable core, usable_cores.h; PNG and TIF
// share their work, for callers that save several pictures at once), and the
// `compression` of a format that offers a choice (none, or one it does not offer: its
// default, DefaultCompression; TIF is deflated unless told otherwise). The bytes
// written are the same whatever the number of threads.
//
// `colours` says what the decode does with a colour profile, gamma or colour space tag
// (picture_result.h): the pixels as viewers show them, or as the file stores them for a
// map whose numbers are data (ColoursOf, material_names.h).
//
// `claim`, when given, is told what the decode will take once the header is read and
// before the body is (decode_budget.h, DecodeNeedOf): a caller that decodes several
// pictures at once sets that memory aside there, waiting for others if it must; its
// failure ends the load with its reason. The memory checks come after it.
//
// A load stops when the thread's stop check (loop_pool.h, ScopedStopCheck) says so,
// between reads of the file and between the rows of its decode (picture_decoder.h): it
// ends soon after with a Cancelled failure (DecodeStopped), and the memory it took is
// given back. A caller that may abandon a load (the window's Esc) names a check for
// the thread that loads.
//
// LoadStandardInput is LoadPicture for the bytes on standard input, read as a stream
// (its size is not known before): the header first, so that what is not a picture in a
// listed format is refused before the rest is read, then the rest only as long as its
// bytes and the decode the header declares fit in the memory there is. There is no file
// name to help tell a format without a signature (TGA, WBMP).
// EncodePicture is SavePicture into memory: the whole file's bytes, or the reason.
//
// Load and save may run on any thread, several at once.
#include "imageio/decode_budget.h"
#include "imageio/picture_formats.h"
#include "imageio/picture_result.h"
#include "imageio/result.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

namespace tess {

using DecodeClaim = std::function<Done(const DecodeNeed& need)>;

PictureResult LoadPicture(const QString& path, const DecodeClaim& claim = {}, Colours colours = Colours::Shown);
PictureResult LoadStandardInput(const DecodeClaim& claim = {}, Colours colours = Colours::Shown);
PictureResult PastePicture();
struct SaveOptions {
    int quality = 0;
    int threads = 0;
    std::optional<Compression> compression = std::nullopt; // none: the format's default
};
Done SavePicture(const QImage& picture, const QString& path, const SaveFormat& format,
                 const SaveOptions& options = {});
Result<QByteArray> EncodePicture(const QImage& picture, const SaveFormat& format, const SaveOptions& options);

} // namespace tess
