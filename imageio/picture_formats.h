#pragma once
// The picture formats the program opens, as one table, and the rule that picks a file's
// format from its content.
//
// Input: a file's bytes and its name's suffix (without the dot; any case). Output: the
// table row whose signature the bytes carry, or null when they carry none of them. Most
// formats begin with a signature of their own, and for those the suffix plays no part:
// a PNG named "photo.bmp" is a PNG. TGA and WBMP have no signature; their header is only
// checked for sense, so they count only when the suffix names them as well. Nothing here
// decodes pixels: the row says which decoder the caller hands the bytes to.
#include <QByteArrayView>
#include <QStringView>

namespace tess {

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
    // Qt's reader, tried first; null when Qt has none.
    const char* qtFormat;
    // GraphicsMagick's coder, for when Qt has no reader or its reader declines the variant.
    const char* magickCoder;
    // PCD: the resolution to decode (3 = Base, 768 x 512); 0 for every other coder.
    unsigned magickSubImage;
    // EMF: decoded by the metafile reader.
    bool metafile;
};

// The row for these bytes, or null when they are not a picture in a format the program opens.
const PictureFormat* IdentifyPicture(QByteArrayView bytes, QStringView suffix);

} // namespace tess
