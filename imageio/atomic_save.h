#pragma once
// Writes a file all at once or not at all.
//
// `write` is handed an open device in the target's folder and puts the whole file on
// it. Only when it succeeds, and every write it made reached the disk (the device's
// error state is checked, since encoders do not always look at what a write returns,
// and the data is flushed and synced before the rename), is the file committed under
// `path`, replacing any file there in one step. When anything fails the target is left
// as it was and no temporary file stays behind. False with a reason in `error`; a
// failure of the system carries the system's own words ("No space left on device").
//
// An existing target that is not a regular file (a folder, a pipe, a device) is refused
// before anything is written: replacing it would swap a device node or a pipe for a
// plain file.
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
