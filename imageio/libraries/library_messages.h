#pragma once
// libtiff reports errors and warnings through handlers shared by the whole process,
// which print them on standard error unless told otherwise, and Qt's TIFF reader and
// writer set none: the user saw "Unknown error" while the reason went to a terminal no
// one reads. The program's own handlers (installed by the first LibraryMessages) pass
// each message to the LibraryMessages living on the thread that caused it, and drop it
// when there is none.
//
// Qt's image handlers warn through Qt's log in the same way; while a LibraryMessages
// lives on a thread, those warnings are its messages too.
//
// A LibraryMessages lives for one call into a library; first() is the first error it
// caught ("TIFFAppendToStrip: Write error at scanline 61"), else the first warning,
// else empty. They nest: the innermost one on a thread catches.
#include <QString>
#include <QStringList>

namespace tess {

class LibraryMessages {
public:
    LibraryMessages();
    ~LibraryMessages();
    LibraryMessages(const LibraryMessages&) = delete;
    LibraryMessages& operator=(const LibraryMessages&) = delete;

    QString first() const;

    // For the handlers.
    void note(bool error, const QString& message);

private:
    QStringList errors_;
    QStringList warnings_;
    LibraryMessages* outer_;
};

} // namespace tess
