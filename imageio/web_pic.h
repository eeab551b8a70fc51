#pragma once
// WebPic: the image codec. It holds one current picture (Format_RGB32; null before the
// first successful operation) and reads and writes picture files through real
// libraries: Qt's image I/O for the common formats, GraphicsMagick for the rest,
// libUEMF and libemf2svg for metafiles. The format of a file is decided from its
// content among the formats the program lists, never from outside input alone, and a
// picture too large for the pixel transfers is refused before it is decoded. A failed
// operation leaves the current picture as it was and says why in lastError().
//
// PasteFromClipboard and the drawing of EMFs (their text needs fonts) require a
// QGuiApplication. A WebPic is used from one thread at a time.
#include <QImage>
#include <QString>

namespace tess {

class WebPic {
public:
    // Decodes a picture file; false (and lastError()) when it cannot.
    bool LoadFromFile(const QString& path);
    // Takes the picture on the system clipboard; false when there is none.
    bool PasteFromClipboard();
    // Hands the codec a picture directly, for saving.
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return picture_; }

    // The encoders. Each writes the whole file or nothing: an existing file is
    // replaced only once the new one is complete. True when the file was written.
    bool SaveAsJPG(const QString& path, int quality, bool progressive);
    bool SaveAsBMP(const QString& path);
    bool SaveAsPNG(const QString& path);
    bool SaveAsTGA(const QString& path, bool compressed);
    bool SaveAsTIF(const QString& path);
    bool SaveAsGIF(const QString& path, bool interlaced, int transparentRed, int transparentGreen,
                   int transparentBlue);
    bool SaveAsEMF(const QString& path);

    QString lastError() const { return lastError_; }

private:
    QImage picture_;
    QString lastError_;
};

} // namespace tess
