#pragma once
// The engine's one failure type: a kind, told apart by callers, and a description
// written where the failure is detected. The engine never shows a message; callers
// catch this and show message() (or the description alone) through their own means.
// An entry point that allocates runs its work through OutOfMemoryAsError, so that a
// failed allocation reaches its caller as OutOfMemory and never as std::bad_alloc.
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace tess {

// Each kind keeps the number the program shows for it.
enum class EngineErrorKind { InvalidArgument = 5, Overflow = 6, OutOfMemory = 7, SubscriptOutOfRange = 9 };

class EngineError : public std::runtime_error {
public:
    EngineErrorKind kind() const { return kind_; }
    int number() const { return int(kind_); }

    // The text the program shows for a failed run: "Error：7：Out of memory", the
    // colons U+FF1A FULLWIDTH COLON with no blank on either side.
    std::string message() const
    {
        static constexpr const char* kColon = "\xEF\xBC\x9A";
        return std::string("Error") + kColon + std::to_string(number()) + kColon + what();
    }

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
