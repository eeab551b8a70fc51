#pragma once
// Writes a file all at once or not at all.
//
// `write` is handed an open device in the target's folder and puts the whole file on
// it. Only when it succeeds is the file committed under `path`, replacing any file there
// in one step; when it fails, or the commit fails, the target is left as it was and no
// temporary file stays behind. False with a reason in `error` on any failure.
//
// WriteBytes puts bytes on such a device, false with a reason unless all were written.
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <functional>

namespace tess {

using FileWriter = std::function<bool(QIODevice& device, QString& error)>;

bool SaveAtomically(const QString& path, const FileWriter& write, QString& error);

bool WriteBytes(QIODevice& device, QByteArrayView bytes, QString& error);

} // namespace tess
