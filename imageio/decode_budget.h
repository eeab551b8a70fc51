#pragma once
// What decoding a picture costs at its peak, told from its header alone, so that a
// picture the memory cannot hold is refused before its body is decoded.
//
// DecodeMemoryRefusal. Input: the encoded bytes, the suffix of the name they came under
// (empty on the clipboard), the memory there is in bytes (AvailableMemoryBytes). The
// format is found as the decoder finds it (picture_formats.h); its header is read, by
// Qt's reader for the formats Qt decodes, by GraphicsMagick's header reading (a ping) for
// JPEG XL and AVIF, and field by field for the others. The peak is the declared pixels
// times the bytes a pixel takes in the decoder's own picture (a 16-bit RGBA PNG: 8) plus
// what a pixel of the program's held copy takes (4 at 8 bits, 8 at 16 bits with colour,
// 2 for opaque 16-bit grey, none where the decoder's picture is the held one, as
// OpenEXR's is: picture_result.h), and what the
// decoder keeps beside its picture (a progressive JPEG's coefficients: 2 bytes for each
// of them, about 2 a pixel for each full-size component). Output: empty text
// when that fits, otherwise the reason. Bytes in no listed format, or with a header that
// cannot be read, pass: the decoder refuses them with its own reason.
//
// HeaderRefusal does the same for the first bytes of a longer file, before the rest is
// read: the file's own size (`fileBytes`) counts into the peak, since its bytes are held
// while it is decoded, and a header that declares a size no picture may have is
// refused at once. A header these bytes do not hold (a TIFF's directory at its end)
// passes when the file alone fits, and the whole file is held to DecodeMemoryRefusal.
//
// DecodeNeedOf tells what HeaderRefusal counts, for a caller that sets memory aside
// before the body is read (several pictures decoded at once): the declared size (0 x 0
// when the header does not tell it), the bytes a pixel of the held picture takes, and
// the decode's peak with the file's own bytes (`fileBytes`, 0 when not known yet).
//
// ForeignPictureRefusal does the same for a picture in a format the program does not
// list, which Qt's clipboard would decode on its own (any format Qt has a plug-in for):
// its size and depth are read by Qt's reader from the header, and a picture whose size
// cannot be read is refused too, since nothing would bound its decode.
#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace tess {

QString DecodeMemoryRefusal(const QByteArray& bytes, QStringView suffix, std::uint64_t availableBytes);

QString HeaderRefusal(const QByteArray& header, QStringView suffix, std::uint64_t availableBytes, qint64 fileBytes);

struct DecodeNeed {
    qint64 width = 0;
    qint64 height = 0;
    qint64 heldBytesPerPixel = 4;
    std::uint64_t peakBytes = 0;
};

DecodeNeed DecodeNeedOf(const QByteArray& header, QStringView suffix, qint64 fileBytes);

QString ForeignPictureRefusal(const QByteArray& bytes, std::uint64_t availableBytes);

} // namespace tess
