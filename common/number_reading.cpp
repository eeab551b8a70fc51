/*
 * Turns the start of a text into a rounded 32-bit integer in two stages. A hand-written scan first
 * finds where the number ends and notes its integer digits and exponent; the library conversion
 * then reads exactly that stretch. The notes serve only when the conversion reports a value
 * outside the range of double.
 */
#include "common/number_reading.h"

#include <charconv>
#include <cmath>
#include <algorithm>
#include <limits>

namespace tess {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t skipDigits(std::string_view text, std::size_t at)
{
    while (at < text.size() && isDigit(text[at]))
        ++at;
    return at;
}

} // namespace

std::optional<std::int32_t> ReadWholeNumberInRange(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    const bool negative = at < text.size() && text[at] == '-';
    // The sign is stepped over because from_chars takes no leading plus; a minus is applied after
    // the conversion.
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;

    const std::size_t start = at;
    std::size_t end = skipDigits(text, at);
    bool anyDigit = end > start;
    std::size_t firstSignificant = start;
    while (firstSignificant < end && text[firstSignificant] == '0')
        ++firstSignificant;
    // Leading zeros are left out, so "007" counts one digit and "0.5" none.
    const long integerDigits = long(end - firstSignificant);
    long exponentValue = 0;
    if (end < text.size() && text[end] == '.') {
        const std::size_t fractionEnd = skipDigits(text, end + 1);
        anyDigit = anyDigit || fractionEnd > end + 1;
        end = fractionEnd;
    }
    if (!anyDigit)
        return 0;
    // An exponent belongs to the number only when at least one digit follows it.
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '-' || text[exponent] == '+'))
            ++exponent;
        const std::size_t exponentEnd = skipDigits(text, exponent);
        if (exponentEnd > exponent) {
            // Only its rough size matters here, to tell overflow from underflow.
            std::from_chars(text.data() + exponent, text.data() + std::min(exponentEnd, exponent + 6), exponentValue);
            if (text[exponent - 1] == '-')
                exponentValue = -exponentValue;
            end = exponentEnd;
        }
    }

    double value = 0;
    const auto [ptr, error] = std::from_chars(text.data() + start, text.data() + end, value);
    // The error alone does not tell too large from too small: "1e400" gives 1 + 400 > 0 and no
    // value, "1e-400" gives 1 - 400 and 0.
    if (error == std::errc::result_out_of_range)
        return integerDigits + exponentValue > 0 ? std::nullopt : std::optional<std::int32_t>(0);
    if (error != std::errc{})
        return 0;
    const double whole = std::nearbyint(negative ? -value : value);
    // The range is tested after rounding: 2147483647.4 still fits, 2147483647.5 rounds to
    // 2147483648 and gives nothing.
    if (!(whole >= std::numeric_limits<std::int32_t>::min() && whole <= std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<std::int32_t>(whole);
}

std::int32_t ReadWholeNumber(std::string_view text) { return ReadWholeNumberInRange(text).value_or(0); }

} // namespace tess
