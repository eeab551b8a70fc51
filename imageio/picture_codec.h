#pragma once
// The image codec: loading, pasting and saving are functions over a picture, and keep
// no state of their own. Pictures are read and written through real libraries: Qt's
// image I/O for the common formats, GraphicsMagick for the rest, libUEMF and libemf2svg
// for metafiles, as the format table says (picture_formats.h).
//
// LoadPicture decodes a file; its format is decided from its content among the formats
// the program lists, never from outside input alone, and a picture too large for the
// pixel transfers is refused before it is decoded. PastePicture takes the picture on
// the system clipboard; it needs a QGuiApplication and its thread. Both give a picture
// in Format_RGB32 or the reason there is none; drawing an EMF (its text needs fonts)
// needs a QGuiApplication too.
//
// SavePicture writes `picture` in `format` to `path`, whole or not at all: an existing
// file is replaced only once the new one is complete, and a failure leaves the folder
// as it was. Empty text on success, otherwise the reason.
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

} // namespace tess
