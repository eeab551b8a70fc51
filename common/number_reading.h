#pragma once
// ReadWholeNumber: the value of a settings field's text.
// Reads the decimal number at the start of the text (blanks before it skipped, an
// optional sign, digits, an optional fraction and exponent) and stops at the first
// character that cannot continue it. The number is rounded to the nearest whole
// number, halves to the even neighbour. A text with no number gives 0, and so does a
// number too large for a 32-bit signed integer: callers treat 0 as "no usable value".
#include <cstdint>
#include <optional>
#include <string_view>

namespace tess {

std::int32_t ReadWholeNumber(std::string_view text);

// The same reading, but a number too large for 32 bits gives nothing rather than 0,
// for callers that must tell "too large" from "0".
std::optional<std::int32_t> ReadWholeNumberInRange(std::string_view text);

} // namespace tess
