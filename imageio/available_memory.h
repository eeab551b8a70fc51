#pragma once
// How much memory the program may still take, in bytes, as the system sees it now: the
// least of the memory the system could hand out, the room left under the process's
// address-space limit (RLIMIT_AS, `ulimit -v`), and the room left under the memory limit
// of each control group the process is in, at every level of its path. The maximum
// value when none of them can be read; 0 when there is not even memory to read them.
//
// ControlGroupRoom: that last part, from the control groups mounted at `root`
// ("/sys/fs/cgroup") and the process's membership as /proc/self/cgroup lists it;
// version 2 (memory.max less memory.current) and version 1 (memory.limit_in_bytes less
// memory.usage_in_bytes) alike. A level without a limit, or not mounted here, counts as
// no limit.
//
// NotEnoughMemory: the one way a refusal for want of memory is worded, before anything
// is allocated: "There is not enough memory to <goal>: <what> takes about N MiB, and M
// MiB are free." The need is rounded up and what is free down, so the two never look
// closer than they are.
//
// NotEnoughMemoryForTextures: the same refusal for a texture run, in the words scripts
// match on the command line's standard error: "Not enough memory: a W x H texture needs
// N MiB, M MiB are free", or "K maps of W x H need" for a material; N and M rounded so.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace tess {

std::uint64_t AvailableMemoryBytes();

// Hands the memory the process's allocator holds free back to the system, so that the
// system, the control group and AvailableMemoryBytes count it free again. The command
// line keeps its large blocks between pictures (mallopt in its main), and a block of a
// different size - a writer's - may not fit into them; so a check that finds too little
// calls this and asks again before it refuses.
void ReturnFreeMemory();

std::uint64_t ControlGroupRoom(const QString& root, const QByteArray& membership);

QString NotEnoughMemory(const QString& goal, const QString& what, std::uint64_t need, std::uint64_t availableBytes);
QString NotEnoughMemoryForTextures(std::size_t maps, std::int64_t width, std::int64_t height, std::uint64_t need,
                                   std::uint64_t availableBytes);

} // namespace tess
