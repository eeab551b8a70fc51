#include "imageio/file_names.h"

#include <QFile>
#include <QStringList>

#include <dirent.h>

#include <memory>

namespace tess {
namespace {

constexpr char16_t kEscapeBase = 0xDC00; // byte b (0x80..0xFF) is kept as U+DC00 + b

// The length of the well-formed UTF-8 sequence at `at` (no overlong forms, no
// surrogates, nothing past U+10FFFF), or 0 when the byte there starts none.
qsizetype SequenceLength(QByteArrayView b, qsizetype at)
{
    const auto byte = [&b](qsizetype i) { return std::uint8_t(b[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80)
        return 1;
    const qsizetype length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4                                   ? 4
                                                                                              : 0;
    if (length == 0 || at + length > b.size())
        return 0;
    // The second byte's range narrows for the leads that could start a form not allowed.
    const std::uint8_t second = byte(at + 1);
    const std::uint8_t low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const std::uint8_t high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (second < low || second > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
    return length;
}

// The names in a folder, as the system gives them.
QList<QByteArray> FolderEntries(const QByteArray& folder)
{
    QList<QByteArray> entries;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.constData()), ::closedir);
    if (!dir)
        return entries;
    while (const dirent* entry = ::readdir(dir.get()))
        entries.push_back(QByteArray(entry->d_name));
    return entries;
}

} // namespace

QByteArray NativeFileName(QStringView name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype plain = 0; // start of the run of text converted as UTF-8
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool escape = c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF &&
                            !(i > 0 && name[i - 1].isHighSurrogate());
        if (!escape)
            continue;
        bytes += name.sliced(plain, i - plain).toUtf8();
        bytes += char(c - kEscapeBase);
        plain = i + 1;
    }
    return bytes + name.sliced(plain).toUtf8();
}

QString FileNameFromNative(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    qsizetype plain = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype length = SequenceLength(bytes, at);
        if (length > 0) {
            at += length;
            continue;
        }
        name += QString::fromUtf8(bytes.sliced(plain, at - plain));
        name += QChar(char16_t(kEscapeBase + std::uint8_t(bytes[at])));
        plain = ++at;
    }
    return name + QString::fromUtf8(bytes.sliced(plain));
}

bool FileStatus(const QString& name, struct stat& status)
{
    return ::stat(NativeFileName(name).constData(), &status) == 0;
}

QString ExistingFileName(const QString& name)
{
    struct stat status {};
    if (!name.contains(QChar::ReplacementCharacter) || FileStatus(name, status))
        return name;
    const QStringList parts = name.split(QLatin1Char('/'));
    QByteArray found; // the bytes of the parts matched so far
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QByteArray part = NativeFileName(parts[i]);
        if (parts[i].contains(QChar::ReplacementCharacter)) {
            QList<QByteArray> matches;
            const QByteArray folder = i == 0 ? QByteArray(".") : found.isEmpty() ? QByteArray("/") : found;
            for (const QByteArray& entry : FolderEntries(folder))
                if (QFile::decodeName(entry) == parts[i])
                    matches.push_back(entry);
            if (matches.size() != 1)
                return name;
            part = matches.front();
        }
        found += (i > 0 ? "/" : "") + part;
    }
    return FileNameFromNative(found);
}

QString FileNameFromUrl(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    return FileNameFromNative(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

} // namespace tess
