#pragma once
// An open file descriptor, owned: closed when it goes. And the system's words for an
// error number ("No space left on device"), which become the reasons users see.
#include <QString>

#include <cstring>

#include <unistd.h>

namespace tess {

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

inline QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace tess
