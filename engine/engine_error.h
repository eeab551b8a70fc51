#pragma once
// The engine's one failure type: a number and a description. The engine never shows a
// message; callers catch this and show message() (or the description alone) through
// their own means.
#include <stdexcept>
#include <string>

namespace tess {

class EngineError : public std::runtime_error {
public:
    EngineError(int number, const std::string& description)
        : std::runtime_error(description), number_(number) {}
    int number() const { return number_; }

    // The text the program shows for a failed run: "Error：7：Out of memory", the
    // colons U+FF1A FULLWIDTH COLON with no blank on either side.
    std::string message() const
    {
        static constexpr const char* kColon = "\xEF\xBC\x9A";
        return std::string("Error") + kColon + std::to_string(number_) + kColon + what();
    }

    static EngineError invalidArgument(const std::string& what) { return {5, what}; }
    static EngineError overflow() { return {6, "Overflow"}; }
    static EngineError outOfMemory() { return {7, "Out of memory"}; }
    static EngineError subscriptOutOfRange() { return {9, "Subscript out of range"}; }

private:
    int number_;
};

} // namespace tess
