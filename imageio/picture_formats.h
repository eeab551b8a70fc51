#pragma once
// Every picture format the program knows, as one table: how a file of it is recognised
// and decoded, and for the formats a texture is saved in, how it is written.
//
// IdentifyPicture. Input: a file's bytes and its name's suffix (without the dot; any
// case). Output: the row whose signature the bytes carry, or null when they carry none
// of them. Most formats begin with a signature of their own, and for those the suffix
// plays no part: a PNG named "photo.bmp" is a PNG. TGA and WBMP have no signature; their
// header is only checked for sense, so they count only when the suffix names them as
// well. Nothing here decodes pixels: the row says which decoder the caller hands the
// bytes to.
//
// FindSaveFormat. Input: a save code ("JPG", "BMP", "PNG", "TGA", "TIF", "GIF", "EMF",
// "WEBP", "EXR", "JXL", "AVIF"),
// compared exactly, letter case included. Output: that format's save columns, or null
// for any other text. Writing a picture with them is SavePicture's job
// (picture_codec.h).
//
// SaveFormats: all of them, in the order the save commands list them: the seven of old,
// then WEBP, EXR, JXL and AVIF.
//
// SaveFormatNamed. Input: a name a user types for a save format - a file name's suffix
// or a command line's format ("jpeg", "TIF"), any case, without the dot. Output: the
// save columns of the format it names, or null. SaveFormatNameList: those names for
// messages, one per format, "jpg, png, ... or tga"; only of the formats `keep` takes,
// when given.
//
// SaveSizeRefusal. Input: a save format, a picture's width and height (positive) and
// its held format (picture_result.h; 8-bit opaque when not given). Output: empty when
// the format's fields hold a picture of that size as the format writes it (at the
// depth and with the alpha it keeps, SaveFormat::keeps), or else the message naming
// the format's limit, the picture's size and the formats that do hold it. Checked
// before anything is encoded; the picture itself is fine.
//
// SaveMemoryBytes. Input: the same. Output: what saving such a picture adds at its
// peak beside the picture: the copy at what the format keeps (none when it keeps the
// picture as held) and the writer's own memory (SaveFormat::encoderBytes); with
// `fileInMemory`, a file written into memory whole, twice its pixel data while its
// buffer grows.
//
// Compressions: how a writer may store a file's samples, as one table. CompressionNamed.
// Input: the name a user gives one ("deflate", any case). Output: that compression, or
// none. CompressionName: its name. CompressionNameList: the names of those `format`
// offers, for messages ("deflate or none"); all of them when `format` is null.
// DefaultCompression: the one a format is written with unless told otherwise (the first
// it offers; None for a format that offers no choice). Offers: whether it may be chosen.
//
// OpenFilter: the open dialog's filter, made from the rows' suffixes and kinds: all
// supported formats first, then one entry per kind of file, in the
// "description|patterns|" form of the file dialog layer.
#include "imageio/eight_bit_copy.h"
#include "imageio/picture_result.h"
#include "imageio/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QImage>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <span>

namespace tess {

// How a writer stores the samples: as they are, or deflated (with the horizontal
// predictor of TIFF).
enum class Compression { None, Deflate };

// How one file is written: the quality (1..100) of formats that have one, which the
// others ignore, at most how many threads the encoder may use (at least 1; writers
// that cannot share the work use one), and the compression of formats that offer one.
struct WriteSettings {
    int quality;
    int threads;
    Compression compression;
};

// Writes a picture onto an open device: done, or the reason. The picture is in a held
// format the row keeps (EightBitCopy has made it so). Opening, committing or discarding
// the device is the caller's job.
using PictureWriter = Done (*)(const QImage& picture, QIODevice& device, const WriteSettings& settings);

// How a texture is saved in one format.
struct SaveFormat {
    const char* code;      // "JPG": what the save commands name the format
    const char* caption;   // "Save as &JPG": the save command's menu entry, & before its access key
    const char* extension; // ".jpg": given to a name typed without one
    const char* filter;    // the save dialog's filter: "PNG image (*.png)|*.png"
    Keeps keeps;           // what of a picture's depth and alpha the file holds
    PictureWriter write;
    int maxSide;           // the longest side the format's size fields hold
    long long maxDataBytes; // the most pixel data its size or offset fields count
    // What one 8-bit opaque pixel takes of that data, rows padded to 4 bytes. A pixel
    // with more the format keeps takes its samples: colours and alpha, at their size.
    int pixelBytes;
    long long maxRowBytes; // the most bytes one row may take in the file
    const char* names;     // "jpg jpeg": what a user may call it, lower case, the usual first
    int quality;           // the quality the window saves with; 0: the format has none
    const char* compressions; // "deflate none": those a user may choose, the default first; null: no choice
    // What the writer holds beside the picture it is handed, at its peak, in bytes a
    // pixel: packed rows, a palette's indices, a library's own copy, the file's bytes
    // before they are written (bench/save_memory_bench measures it).
    int encoderBytes;
};

struct PictureFormat {
    // For messages: "PNG".
    const char* name;
    // The signature, or for TGA and WBMP the check that the header makes sense.
    bool (*matches)(QByteArrayView bytes);
    // Whether all the data is there, for the formats whose decoders fill a short file
    // in (picture_completeness.h); null for the others.
    bool (*complete)(QByteArrayView bytes);
    // Space-separated suffixes the open dialog offers for the format, shortest first.
    const char* suffixes;
    // One of the suffixes must name the file before `matches` is asked (formats without
    // a signature); otherwise the content alone decides.
    bool suffixRequired;
    // The open dialog's entry that lists the format: "Bitmaps".
    const char* kind;
    // Qt's reader, tried first; null when Qt has none. With a decoder of the program's
    // own, the reader that tells the picture's size from its header.
    const char* qtFormat;
    // GraphicsMagick's coder, for when Qt has no reader or its reader declines the variant.
    const char* magickCoder;
    // PCD: the resolution to decode (3 = Base, 768 x 512); 0 for every other coder.
    unsigned magickSubImage;
    // A decoder of the program's own (JPEG, PNG, BMP, DIB, TGA, TIFF, EMF, WebP, OpenEXR),
    // used instead of Qt and GraphicsMagick; null for the others. It treats a colour
    // profile as `colours` says (picture_result.h).
    PictureResult (*decode)(const QByteArray& bytes, Colours colours);
    // How a texture is saved in the format; null for the formats only opened.
    const SaveFormat* save;
};

// The row for these bytes, or null when they are not a picture in a format the program opens.
const PictureFormat* IdentifyPicture(QByteArrayView bytes, QStringView suffix);

// The save columns for this code, or null for an unknown code.
const SaveFormat* FindSaveFormat(QStringView code);
QString SaveSizeRefusal(const SaveFormat& format, int width, int height,
                        QImage::Format held = QImage::Format_RGB32);
std::uint64_t SaveMemoryBytes(const SaveFormat& format, int width, int height,
                              QImage::Format held = QImage::Format_RGB32, bool fileInMemory = false);

std::span<const SaveFormat> SaveFormats();

const SaveFormat* SaveFormatNamed(QStringView name);
QString SaveFormatNameList(bool (*keep)(const SaveFormat&) = nullptr);

std::optional<Compression> CompressionNamed(QStringView name);
const char* CompressionName(Compression compression);
QString CompressionNameList(const SaveFormat* format = nullptr);

// "a, b or c", as the name lists above are written.
QString JoinedWithOr(QStringList words);
Compression DefaultCompression(const SaveFormat& format);
bool Offers(const SaveFormat& format, Compression compression);

QString OpenFilter();

} // namespace tess
