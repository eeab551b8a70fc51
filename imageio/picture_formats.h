#pragma once
// Every picture format the program knows, as one table: how a file of it is recognised
// and decoded, and for the seven formats a texture is saved in, how it is written.
//
// IdentifyPicture. Input: a file's bytes and its name's suffix (without the dot; any
// case). Output: the row whose signature the bytes carry, or null when they carry none
// of them. Most formats begin with a signature of their own, and for those the suffix
// plays no part: a PNG named "photo.bmp" is a PNG. TGA and WBMP have no signature; their
// header is only checked for sense, so they count only when the suffix names them as
// well. Nothing here decodes pixels: the row says which decoder the caller hands the
// bytes to.
//
// FindSaveFormat. Input: a save code ("JPG", "BMP", "PNG", "TGA", "TIF", "GIF", "EMF"),
// compared exactly, letter case included. Output: that format's save columns, or null
// for any other text. Writing a picture with them is SavePicture's job
// (picture_codec.h).
//
// OpenFilter: the open dialog's filter, all supported formats first, then one entry per
// kind of file, in the "description|patterns|" form of file_dialog.h.
#include "imageio/picture_result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QImage>
#include <QString>
#include <QStringView>

namespace tess {

// Writes a picture onto an open device, with the format's settings fixed, on up to
// `threads` threads (at least 1; writers that cannot share the work use one); false
// with a reason. Opening, committing or discarding the device is the caller's job.
using PictureWriter = bool (*)(const QImage& picture, QIODevice& device, int threads, QString& error);

// How a texture is saved in one format. All null in the rows of formats only opened.
struct SaveFormat {
    const char* code;      // "JPG": what the save commands name the format
    const char* extension; // ".jpg": given to a name typed without one
    const char* filter;    // the save dialog's filter: "JPG image (*.jpg)|*.jpg"
    PictureWriter write;
    int maxSide;           // the longest side the format's size fields hold
};

struct PictureFormat {
    // For messages: "PNG".
    const char* name;
    // The signature, or for TGA and WBMP the check that the header makes sense.
    bool (*matches)(QByteArrayView bytes);
    // Whether all the data is there, for the formats whose decoders fill a short file
    // in (picture_completeness.h); null for the others.
    bool (*complete)(QByteArrayView bytes);
    // Space-separated suffixes one of which must name the file before `matches` is
    // asked; null when the content alone decides.
    const char* suffixes;
    // Qt's reader, tried first; null when Qt has none. With a decoder of the program's
    // own, the reader that tells the picture's size from its header.
    const char* qtFormat;
    // GraphicsMagick's coder, for when Qt has no reader or its reader declines the variant.
    const char* magickCoder;
    // PCD: the resolution to decode (3 = Base, 768 x 512); 0 for every other coder.
    unsigned magickSubImage;
    // A decoder of the program's own (JPEG, PNG, BMP, DIB, TGA, TIFF, EMF), used instead
    // of Qt and GraphicsMagick; null for the others.
    PictureResult (*decode)(const QByteArray& bytes);
    SaveFormat save;
};

// The row for these bytes, or null when they are not a picture in a format the program opens.
const PictureFormat* IdentifyPicture(QByteArrayView bytes, QStringView suffix);

// The save columns for this code, or null for an unknown code.
const SaveFormat* FindSaveFormat(QStringView code);

QString OpenFilter();

} // namespace tess
