#pragma once
// Running short of memory on purpose: the process held to a little more address space
// than it uses, for tests of what happens when an allocation is refused. Linux only;
// under AddressSanitizer, whose shadow memory alone takes terabytes of address space,
// such a limit cannot be set and the tests skip themselves.
#include <QFile>
#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>

namespace tess::test {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Holds the process to `room` bytes more address space than it uses, until destroyed.
class AddressSpaceRoom {
public:
    explicit AddressSpaceRoom(rlim_t room)
    {
        getrlimit(RLIMIT_AS, &saved_);
        QFile statm(QStringLiteral("/proc/self/statm"));
        statm.open(QIODevice::ReadOnly);
        const rlim_t used = rlim_t(statm.readAll().split(' ').front().toULongLong()) * rlim_t(sysconf(_SC_PAGESIZE));
        rlimit tight = saved_;
        tight.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, used + room);
        setrlimit(RLIMIT_AS, &tight);
    }
    ~AddressSpaceRoom() { setrlimit(RLIMIT_AS, &saved_); }
    AddressSpaceRoom(const AddressSpaceRoom&) = delete;
    AddressSpaceRoom& operator=(const AddressSpaceRoom&) = delete;

private:
    rlimit saved_{};
};

} // namespace tess::test
#endif
