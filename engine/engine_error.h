#pragma once
// The engine's one failure type: a number and a description, in the style the
// program's messages quote them ("Error：7：Out of memory"). The engine never shows a
// message; callers catch this, or hand the text to the user through their own sink.
#include <stdexcept>
#include <string>

namespace tess {

class EngineError : public std::runtime_error {
public:
    EngineError(int number, const std::string& description)
        : std::runtime_error(description), number_(number) {}
    int number() const { return number_; }

    static EngineError invalidArgument(const std::string& what) { return {5, what}; }
    static EngineError overflow() { return {6, "Overflow"}; }
    static EngineError outOfMemory() { return {7, "Out of memory"}; }
    static EngineError subscriptOutOfRange() { return {9, "Subscript out of range"}; }

private:
    int number_;
};

} // namespace tess
