#pragma once
// The error a forms-layer property raises for a value it cannot take, numbered like
// the platform the window design comes from. Handlers trap it step by step.
#include <stdexcept>
#include <string>

namespace tess::forms {

class FormsError : public std::runtime_error {
public:
    FormsError(int number, const std::string& description) : std::runtime_error(description), number_(number) {}
    int number() const { return number_; }

    static FormsError invalidPropertyValue() { return {380, "Invalid property value"}; }

private:
    int number_;
};

} // namespace tess::forms
