#pragma once
// The image codec: loading, pasting and saving are functions over a picture, and keep
// no state of their own. Pictures are read and written through real libraries: Qt's
// image I/O for the common formats, GraphicsMagick for the rest, libUEMF and libemf2svg
// for metafiles, as the format table says (picture_formats.h).
//
// LoadPicture decodes a file; its format is decided from its content among the formats
// the program lists, never from outside input alone. The file is mapped, not copied,
// and its header read first: a picture too large for the pixel transfers, or whose
// decode the available memory cannot hold (decode_budget.h), is refused before its body
// is decoded. PastePicture takes the picture on the system clipboard, held to the same
// checks before anything on it is decoded; it needs a QGuiApplication and its thread.
// Both give a picture in Format_RGB32 or the reason there is none; drawing an EMF (its
// text needs fonts) needs a QGuiApplication too.
//
// SavePicture writes `picture` in `format` to `path`, whole or not at all: an existing
// file is replaced only once the new one is complete and on the disk, a target that is
// not a regular file (a folder, a pipe, a device) is refused before anything is
// written, and a failure leaves the folder as it was (atomic_save.h). Empty text on
// success, otherwise the reason, with the system's words where the system refused.
// The encoder may use every core (PNG does); SavePictureOnThreads gives it at most
// `threads` (0: every core), for callers that save several pictures at once. The bytes
// written are the same whatever the number.
//
// Load and save may run on any thread, several at once.
#include "imageio/picture_formats.h"
#include "imageio/picture_result.h"

#include <QImage>
#include <QString>

namespace tess {

PictureResult LoadPicture(const QString& path);
PictureResult PastePicture();
QString SavePicture(const QImage& picture, const QString& path, const SaveFormat& format);
QString SavePictureOnThreads(const QImage& picture, const QString& path, const SaveFormat& format, int threads);

} // namespace tess
