#include "imageio/available_memory.h"

#include <QFile>

#include <algorithm>
#include <limits>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace tess {
namespace {

constexpr std::uint64_t kUnknown = std::numeric_limits<std::uint64_t>::max();

QByteArray ReadSmallFile(const char* path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.read(4096) : QByteArray();
}

// A number in the text, or kUnknown when it is not one ("max" in a control group file).
std::uint64_t Number(const QByteArray& text)
{
    bool ok = false;
    const std::uint64_t value = text.trimmed().toULongLong(&ok);
    return ok ? value : kUnknown;
}

std::uint64_t SystemAvailable()
{
#ifdef Q_OS_LINUX
    // MemAvailable counts the caches the kernel would give back, unlike free pages.
    for (const QByteArray& line : ReadSmallFile("/proc/meminfo").split('\n')) {
        if (line.startsWith("MemAvailable:"))
            return Number(line.mid(13).trimmed().split(' ').front()) * 1024;
    }
#endif
#ifdef Q_OS_UNIX
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        return std::uint64_t(pages) * std::uint64_t(pageSize);
#endif
    return kUnknown;
}

// `ulimit -v`: allocations beyond it fail whatever the system has free.
std::uint64_t AddressSpaceLeft()
{
#ifdef Q_OS_LINUX
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kUnknown;
    const QList<QByteArray> statm = ReadSmallFile("/proc/self/statm").split(' ');
    const std::uint64_t used = statm.isEmpty() ? kUnknown : Number(statm.front());
    if (used == kUnknown)
        return kUnknown;
    const std::uint64_t usedBytes = used * std::uint64_t(sysconf(_SC_PAGESIZE));
    return limit.rlim_cur > usedBytes ? limit.rlim_cur - usedBytes : 0;
#else
    return kUnknown;
#endif
}

// A container's memory limit (control groups version 2).
std::uint64_t ControlGroupLeft()
{
#ifdef Q_OS_LINUX
    const std::uint64_t limit = Number(ReadSmallFile("/sys/fs/cgroup/memory.max"));
    const std::uint64_t used = Number(ReadSmallFile("/sys/fs/cgroup/memory.current"));
    if (limit == kUnknown || used == kUnknown)
        return kUnknown;
    return limit > used ? limit - used : 0;
#else
    return kUnknown;
#endif
}

} // namespace

std::uint64_t AvailableMemoryBytes()
{
    return std::min({SystemAvailable(), AddressSpaceLeft(), ControlGroupLeft()});
}

} // namespace tess
