/*
 * Asks the operating system how much memory a program can still get, trying the most accurate
 * source first and falling through to the next when one gives nothing.
 */
#include "ui/available_memory.h"

#include <QFile>
#include <limits>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tess {

std::uint64_t AvailableMemoryBytes()
{
#ifdef Q_OS_LINUX
    // MemAvailable counts the caches the kernel would give back, unlike free pages.
    QFile info(QStringLiteral("/proc/meminfo"));
    if (info.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!info.atEnd()) {
            // "MemAvailable:    2048 kB" loses its 13-character label, leaving 2048, which times
            // 1024 gives 2097152 bytes.
            const QByteArray line = info.readLine();
            if (line.startsWith("MemAvailable:"))
                return line.mid(13).trimmed().split(' ').front().toULongLong() * 1024;
        }
    }
#endif
#ifdef Q_OS_UNIX
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        return std::uint64_t(pages) * std::uint64_t(pageSize);
#endif
    // An unknown amount reads as unlimited.
    return std::numeric_limits<std::uint64_t>::max();
}

} // namespace tess
