#pragma once
// What every operation of imageio hands back, reading and writing alike: the value it
// made, or the reason there is none.
//
// Result<T> carries a value on success; on failure a default value and a short English
// reason and its kind. Whoever detects the failure writes the reason; callers pass it
// on unchanged (result.failure()). A result is a success exactly when it carries no reason, so
// a failure always names one: a Failure made with an empty text (a fault of the code that
// made it) still fails, with a reason that says so, and is never taken for a success -
// a save would otherwise put a half-written file in place. Result<void>, called Done, is what an operation that
// makes nothing hands back: a write onto a device, a save. `return Failure{why};` fits
// a function of any result type; `return value;` and `return {};` (Done) succeed.
//
// The checks that come before an operation (SizeRefusal, SaveSizeRefusal, the decode
// budget's refusals) stay a text, empty when the check passes. They make nothing and
// do nothing, they only answer whether an input may go on, so neither a value nor "done"
// would mean anything; the operation that asks one turns its refusal into its own failure.
#include <QString>

#include <utility>

namespace tess {

// What kind of failure a result carries, for the caller that words it or acts on it: a
// refusal of the input or the request (the reason says which), a request for more than
// the program makes, memory that could not be had, or work that was asked to stop. The
// window words all but the first in its own words, the command line the last two where
// they come from a run.
enum class FailureKind { Refused, TooLarge, OutOfMemory, Cancelled };

struct Failure {
    QString why;
    FailureKind kind = FailureKind::Refused;
};

inline QString ReasonOf(Failure failure)
{
    return failure.why.isEmpty() ? QStringLiteral("It failed, and no reason was given.") : std::move(failure.why);
}

template <class T>
struct Result {
    T value{};
    QString error;
    FailureKind kind = FailureKind::Refused; // of a failure

    Result(T made) : value(std::move(made)) {}
    Result(Failure failure) : kind(failure.kind) { error = ReasonOf(std::move(failure)); }
    explicit operator bool() const { return error.isEmpty(); }
    Failure failure() const { return {error, kind}; } // passed on as it is
};

template <>
struct Result<void> {
    QString error;
    FailureKind kind = FailureKind::Refused;

    Result() = default;
    Result(Failure failure) : kind(failure.kind) { error = ReasonOf(std::move(failure)); }
    explicit operator bool() const { return error.isEmpty(); }
    Failure failure() const { return {error, kind}; }
};

using Done = Result<void>;

} // namespace tess
