/*
 * Converts numbers to and from text with std::to_chars and std::from_chars, which ignore the
 * locale, and clamps out-of-range input rather than letting it overflow. The two real formatters
 * differ only in precision, six significant digits or the shortest text that reads back, and both
 * pass their result through WithoutExponentZeros.
 */
#include "expr/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

std::string FormatInteger(int64_t value) {
    // Twenty-four bytes hold the longest 64-bit value, the minimum's twenty characters with its
    // sign.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FormatReal(double value) {
    char buffer[40];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return WithoutExponentZeros(std::string(buffer, result.ptr));
}

std::string FormatRealWhole(double value) {
    char buffer[40];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general);
    return WithoutExponentZeros(std::string(buffer, result.ptr));
}

std::string WithoutExponentZeros(std::string text) {
    std::size_t at = text.find_first_of("eE");
    if (at == std::string::npos) return text;
    if (++at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    std::size_t end = at;
    // The loop stops one short of the last digit, so an all-zero exponent keeps one zero: "2e+00"
    // loses one zero and becomes "2e+0".
    while (end + 1 < text.size() && text[end] == '0' && text[end + 1] >= '0' &&
           text[end + 1] <= '9')
        ++end;
    text.erase(at, end - at);
    return text;
}

int32_t ParseMachineInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(kLimit, value * 10 + (text[i] - '0'));
    if (negative) return static_cast<int32_t>(-value);
    return static_cast<int32_t>(std::min(value, kLimit - 1));
}

bool MachineRealHolds(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" +");
    // Text that is empty, or holds only blanks and plus signs, counts as held.
    if (start == std::string_view::npos) return true;
    double value = 0.0;
    const auto result = std::from_chars(text.data() + start, text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) return false;
    // The test is against std::numeric_limits<double>::min(), the smallest normal double. 1e-310
    // fails whether from_chars reports it out of range or returns it subnormal.
    return value == 0.0 || std::fabs(value) >= std::numeric_limits<double>::min();
}

double ParseReal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    // from_chars takes a leading minus but not a plus, so a plus is skipped first.
    if (i < text.size() && text[i] == '+') ++i;
    double value = 0.0;
    const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        const bool negative = i < text.size() && text[i] == '-';
        // Underflow gives zero; overflow the largest finite value of its sign.
        const bool huge = text.find_first_of("eE") != std::string_view::npos &&
                          text.find("e-") == std::string_view::npos &&
                          text.find("E-") == std::string_view::npos;
        if (!huge) return negative ? -0.0 : 0.0;
        const double max = std::numeric_limits<double>::max();
        return negative ? -max : max;
    }
    // Text with no number in it gives 0.0.
    return result.ec == std::errc() ? value : 0.0;
}

int32_t RoundToInteger(double value) {
    if (std::isnan(value)) return 0;
    // Traced: for 2.5, ceil is 3 and 3 - 2.5 is 0.5, so floor gives 2. For -2.5, ceil is -2 and
    // the difference is 0.5, so floor gives -3.
    double rounded = std::ceil(value);
    if (rounded - value >= 0.5) rounded = std::floor(value);
    // The bounds are checked on the double before the cast, so values beyond 32 bits are never
    // converted.
    if (rounded >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (rounded <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(rounded);
}
