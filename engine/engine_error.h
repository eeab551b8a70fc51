#pragma once
// The engine's one failure type: a kind, told apart by callers, and a description
// written where the failure is detected. The engine never shows a message nor words one
// for the user; callers catch this and make their own text from the kind.
// An entry point that allocates runs its work through OutOfMemoryAsError, so that a
// failed allocation reaches its caller as OutOfMemory and never as std::bad_alloc.
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace tess {

enum class EngineErrorKind { InvalidArgument, Overflow, OutOfMemory, SubscriptOutOfRange };

class EngineError : public std::runtime_error {
public:
    EngineErrorKind kind() const { return kind_; }

    static EngineError invalidArgument(const std::string& what) { return {EngineErrorKind::InvalidArgument, what}; }
    static EngineError overflow(const std::string& what = "Overflow") { return {EngineErrorKind::Overflow, what}; }
    static EngineError outOfMemory() { return {EngineErrorKind::OutOfMemory, "Out of memory"}; }
    static EngineError subscriptOutOfRange(const std::string& what = "Subscript out of range")
    {
        return {EngineErrorKind::SubscriptOutOfRange, what};
    }

private:
    EngineError(EngineErrorKind kind, const std::string& description) : std::runtime_error(description), kind_(kind) {}

    EngineErrorKind kind_;
};

template <class Work>
decltype(auto) OutOfMemoryAsError(Work&& work)
{
    try {
        return std::forward<Work>(work)();
    } catch (const std::bad_alloc&) {
        throw EngineError::outOfMemory();
    }
}

} // namespace tess
