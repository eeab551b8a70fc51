#pragma once
// Pictures, files and tools for the codec tests: known pictures, files of every input
// format built from them at run time (by Qt, by GraphicsMagick, or byte by byte), pixel
// comparisons, and `gm identify` as an outside reader.
#include <ImfIO.h>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "declared_png.h"
#include "picture_compare.h"

#include <gtest/gtest.h>

#include <vector>

namespace tess::test {

// A picture of many colours (every pixel differs from its neighbours).
QImage Detailed(int width, int height);
// Smooth gradients, for lossy formats.
QImage Smooth(int width, int height);
// Blocks of 40 colours: a palette picture, with more than a 4-bit palette holds.
QImage FortyColours(int width, int height);
// Black and white squares.
QImage TwoTone(int width, int height);
// A picture in one of the held formats (RGB32, ARGB32, RGBX64, RGBA64, Grayscale16):
// samples that differ from pixel to pixel, 16-bit ones that 8 bits cannot hold, among
// them the values on either side of each 8-bit rounding's boundary, and alpha from
// clear through the halves to opaque.
QImage Held(QImage::Format format, int width, int height);

// MaxDifference (picture_compare.h) over the pixels whose 5 x 5 neighbourhood in
// `expected` is one colour: the edges of a drawing are left to the renderer.
int MaxDifferenceInsideAreas(const QImage& expected, const QImage& actual);

// The largest difference of any channel at any pixel, in 8-bit levels, with alpha
// straight: alpha everywhere, colours where both pictures have a visible pixel (the
// colour of an invisible one means nothing). 1000 for pictures of different sizes.
int MaxDifferenceWithAlpha(const QImage& expected, const QImage& actual);

// `compression` as QImageWriter takes it (TIFF: 1 is LZW).
QByteArray EncodeWithQt(const QImage& picture, const char* format, int quality = -1, int compression = 0);
// GraphicsMagick's own encoder for `coder`; `rle` asks for run-length compression.
// Never TIFF: GraphicsMagick's TIFF coder leaves libtiff handlers behind that crash Qt's.
QByteArray EncodeWithGm(const QImage& picture, const char* coder, bool rle = false);
// Decodes with GraphicsMagick to Format_RGB32, with the coder named when the format has
// no signature GraphicsMagick could find (TGA).
QImage DecodeWithGm(const QByteArray& bytes, const char* coder = nullptr);

// Where the OpenEXR library writes a file the tests make: into `bytes`.
class ExrBytes : public Imf::OStream {
public:
    ExrBytes() : OStream("memory") {}
    void write(const char c[], int n) override;
    std::uint64_t tellp() override { return std::uint64_t(at_); }
    void seekp(std::uint64_t position) override { at_ = qsizetype(position); }
    QByteArray bytes;

private:
    qsizetype at_ = 0;
};

// An OpenEXR file of half samples written by the library's own RGBA interface: R, G, B
// (and A, premultiplied, when the picture has alpha) of each 8-bit sample as v / 255.
QByteArray ExrFile(const QImage& picture);

// A small OpenEXR file (ExrFile's) whose data window is made to read (0, 0) - (right, bottom).
QByteArray ExrDeclaring(int right, int bottom);

// A lossless WebP header declaring width x height, with no picture data after it.
QByteArray WebpDeclaring(int width, int height);

// An uncompressed 24-bit TGA, top row first, with an image ID. With the TGA 2.0 footer
// it is the variant Qt's own TGA reader takes; without, only GraphicsMagick reads it.
QByteArray TgaFile(const QImage& picture, const QByteArray& id = {}, bool version2 = true);

// Filled rectangles on white, drawn by a metafile, and the picture they make.
struct Box {
    int left, top, right, bottom; // pixels; right and bottom exclusive
    QColor colour;
};
QImage BoxesPicture(int width, int height, const std::vector<Box>& boxes);
// A placeable WMF at 96 units an inch; `text`, when given, written in black 24-pixel
// Arial at (10, 10) after the boxes.
QByteArray BoxesWmf(int width, int height, const std::vector<Box>& boxes, const QByteArray& text = {});
// An EMF drawn with brushes and rectangles, its frame the picture's size at 96 dpi.
QByteArray BoxesEmf(int width, int height, const std::vector<Box>& boxes);

// An EMF holding one bitmap record, as other programs write them.
enum class EmfBitmap { StretchBottomUp32, StretchTopDown24, SetDibitsBottomUp24 };
QByteArray BitmapEmf(const QImage& picture, EmfBitmap kind);


// Texts GraphicsMagick would run or draw if it were handed them: a Magick Vector
// Graphics script, an SVG drawing, a Magick Scripting Language script that writes the
// file `written`, and an SVG drawing with the Photo CD tag where a PCD file has it.
QByteArray MvgScript();
QByteArray SvgDrawing();
QByteArray MslScript(const QString& written);
QByteArray SvgWithPcdTag();

// Runs `gm identify` on a file: "FORMAT WIDTH HEIGHT", or the failure.
QString GmIdentify(const QString& path);

QByteArray ReadFile(const QString& path);
void WriteFile(const QString& path, const QByteArray& bytes);
// The names in a folder other than "." and "..".
QStringList FolderEntries(const QString& folder);

// A fresh temporary folder for each test; Base is ::testing::Test or a TestWithParam.
template <class Base = ::testing::Test> class InTempFolder : public Base {
protected:
    QString Path(const QString& name) const { return folder_.filePath(name); }
    QString Folder() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
};

} // namespace tess::test
