#include "imageio/available_memory.h"

#include <QFile>
#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <new>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tess {
namespace {

constexpr std::uint64_t kUnknown = std::numeric_limits<std::uint64_t>::max();

QByteArray ReadSmallFile(const QString& path)
{
    QFile file(path);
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
    for (const QByteArray& line : ReadSmallFile(QStringLiteral("/proc/meminfo")).split('\n')) {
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
    const QList<QByteArray> statm = ReadSmallFile(QStringLiteral("/proc/self/statm")).split(' ');
    const std::uint64_t used = statm.isEmpty() ? kUnknown : Number(statm.front());
    if (used == kUnknown)
        return kUnknown;
    const std::uint64_t usedBytes = used * std::uint64_t(sysconf(_SC_PAGESIZE));
    return limit.rlim_cur > usedBytes ? limit.rlim_cur - usedBytes : 0;
#else
    return kUnknown;
#endif
}

std::uint64_t Room(const QString& folder, const char* limitFile, const char* usageFile)
{
    const std::uint64_t limit = Number(ReadSmallFile(folder + QLatin1String(limitFile)));
    const std::uint64_t used = Number(ReadSmallFile(folder + QLatin1String(usageFile)));
    if (limit == kUnknown || used == kUnknown)
        return kUnknown;
    return limit > used ? limit - used : 0;
}

} // namespace

std::uint64_t ControlGroupRoom(const QString& root, const QByteArray& membership)
{
    std::uint64_t room = kUnknown;
    // "hierarchy:controllers:path": "0::/path" for version 2, "4:memory:/path" (among
    // other controllers) for version 1. A limit anywhere above the process binds it.
    for (const QByteArray& line : membership.split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() < 3)
            continue;
        const bool unified = fields[0] == "0" && fields[1].isEmpty();
        if (!unified && !fields[1].split(',').contains("memory"))
            continue;
        // Version 2 is mounted at the root, or beside version 1 as "unified" on hybrid systems.
        const QStringList mounts =
            unified ? QStringList{root, root + QStringLiteral("/unified")} : QStringList{root + QStringLiteral("/memory")};
        QString level = QString::fromUtf8(fields.mid(2).join(':')).trimmed();
        for (;;) {
            for (const QString& mount : mounts) {
                const QString folder = mount + (level == QLatin1String("/") ? QString() : level) + QLatin1Char('/');
                room = std::min(room, unified ? Room(folder, "memory.max", "memory.current")
                                              : Room(folder, "memory.limit_in_bytes", "memory.usage_in_bytes"));
            }
            if (level.isEmpty() || level == QLatin1String("/"))
                break;
            level.truncate(std::max<qsizetype>(level.lastIndexOf(QLatin1Char('/')), 1));
        }
    }
    return room;
}

namespace {

// Whole mebibytes, a need rounded up and what is free rounded down, so that a refusal
// never makes the two look closer than they are.
constexpr std::uint64_t kMiB = 1024 * 1024;
std::uint64_t mebibytesUp(std::uint64_t bytes) { return bytes / kMiB + (bytes % kMiB != 0); }
std::uint64_t mebibytesDown(std::uint64_t bytes) { return bytes / kMiB; }

} // namespace

QString NotEnoughMemory(const QString& goal, const QString& what, std::uint64_t need, std::uint64_t availableBytes)
{
    const QLocale english(QLocale::English);
    return QStringLiteral("There is not enough memory to %1: %2 takes about %3 MiB, and %4 MiB are free.")
        .arg(goal, what, english.toString(mebibytesUp(need)), english.toString(mebibytesDown(availableBytes)));
}

QString NotEnoughMemoryForTextures(std::size_t maps, std::int64_t width, std::int64_t height, std::uint64_t need,
                                   std::uint64_t availableBytes)
{
    const QString made = maps > 1 ? QStringLiteral("%1 maps of %2 x %3 need").arg(maps).arg(width).arg(height)
                                  : QStringLiteral("a %1 x %2 texture needs").arg(width).arg(height);
    return QStringLiteral("Not enough memory: %1 %2 MiB, %3 MiB are free")
        .arg(made)
        .arg(mebibytesUp(need))
        .arg(mebibytesDown(availableBytes));
}

void ReturnFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

std::uint64_t AvailableMemoryBytes()
{
    try {
#ifdef Q_OS_LINUX
        const std::uint64_t controlGroup =
            ControlGroupRoom(QStringLiteral("/sys/fs/cgroup"), ReadSmallFile(QStringLiteral("/proc/self/cgroup")));
#else
        const std::uint64_t controlGroup = kUnknown;
#endif
        return std::min({SystemAvailable(), AddressSpaceLeft(), controlGroup});
    } catch (const std::bad_alloc&) {
        return 0; // not even the few bytes to read the figures with
    }
}

} // namespace tess
