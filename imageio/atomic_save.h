#pragma once
// Writes a file all at once or not at all.
//
// `write` is handed an open device on a temporary file in the target's folder and puts
// the whole file on it. Only when it succeeds, and every write it made reached the disk
// (the device's error state is checked, since encoders do not always look at what a
// write returns, and the file is synced before it is renamed), is the file put in
// place under `path`, replacing any file there in one step; then the folder is synced,
// so that a power cut after "saved" cannot bring the old file back. When anything fails
// the target is left as it was and no temporary file stays behind, and the result
// carries the reason (result.h); a failure of the system carries the system's own words
// ("No space left on device", "Read-only file system").
//
// The path is the program's text for the system's bytes (file_names.h). A link is
// followed: the file it names is replaced, the link stays.
//
// A replaced file keeps what the system lets the saver keep: its permissions, its owner
// and group (root keeps both; a user keeps the group when a member of it), and its
// extended attributes other than security labels (user attributes, access control
// lists). When the group cannot be kept, the new file's group gets no more access than
// everyone else, in its mode and in the access list it is given alike, so no group the
// old file did not name gains rights.
//
// Refused before anything is written:
// - an existing target that is not a regular file (a folder, a pipe, a device): replacing
//   it would swap a device node or a pipe for a plain file;
// - an existing target the saver may not write (a read-only file or file system);
// - a file with more than one name (hard links). Replacing it would part it from its
//   other names, and writing into it in place could leave it half old and half new if
//   the save were stopped partway (a kill, a full disk, a power cut) - either way the
//   user would lose something without being asked. The reason says so; the user may
//   save under another name.
//
// The temporary file is unnamed (O_TMPFILE) where the file system allows, and given
// a short name of its own in the same folder only to be renamed over the target, so a
// target name of any length the system allows can be replaced. Where the file system
// has no unnamed files (NFS, FAT), the temporary is named from the start:
// ".tess-HHHHHHHH-XXXXXX", HHHHHHHH a hash of the target's name, and it is locked
// (flock) while the save runs. A save that was killed leaves such a file behind; the
// next save of the same target removes every one of them it can lock, which only a
// dead save's can be.
//
// WriteBytes puts bytes on such a device; a failure with the reason unless all were written.
#include "imageio/result.h"

#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <functional>

#include <sys/types.h>

namespace tess {

using FileWriter = std::function<Done(QIODevice& device)>;

Done SaveAtomically(const QString& path, const FileWriter& write);

Done WriteBytes(QIODevice& device, QByteArrayView bytes);

// Where the tests look into a save: the call that syncs the folder (fsync), whether
// unnamed temporary files are tried (off: as on a file system that has none), and the
// call that writes the file's bytes (write; a test's may fail as a full disk would).
// Saves read it each time; tests change it for a while and put it back.
struct SaveSystem {
    int (*syncFolder)(int folder);
    bool unnamedTemporaries;
    ssize_t (*write)(int fd, const void* data, size_t length);
};
SaveSystem& SaveSystemCalls();

} // namespace tess
