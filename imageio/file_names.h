#pragma once
// File names as the system holds them: bytes, UTF-8 by custom but not by rule. Qt's own
// conversion (QFile::encodeName/decodeName) turns a byte that is not UTF-8 into U+FFFD
// and cannot turn it back, so a file named in Latin-1 by an older program could be
// listed but never opened. The program keeps such a byte in its text as the lone
// surrogate U+DC80 + (byte - 0x80), which no UTF-8 text can produce, and gives it back
// as the same byte; every other character is UTF-8 both ways, as Qt's conversion is.
//
// NativeFileName: the bytes for the system's calls. FileNameFromNative: the text for
// bytes the system gave (argv, a folder listing, a dropped URL's path).
//
// ExistingFileName: a name that came through Qt's lossy conversion (its file dialog,
// its command line) holds U+FFFD where the bytes were not UTF-8. When such a name does
// not exist as written, each folder on its way is listed and a part with U+FFFD is
// matched against the entry Qt would have shown that way; when exactly one entry
// matches it is taken, else the name is given back as it came.
//
// FileNameFromUrl: a local file URL's path, its percent-escapes read as bytes.
//
// FileStatus: stat(2) on the name, following links; false with errno when it fails.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <sys/stat.h>

namespace tess {

QByteArray NativeFileName(QStringView name);
QString FileNameFromNative(QByteArrayView bytes);

QString ExistingFileName(const QString& name);
QString FileNameFromUrl(const QUrl& url);

bool FileStatus(const QString& name, struct stat& status);

} // namespace tess
