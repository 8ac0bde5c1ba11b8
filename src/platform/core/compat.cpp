/*
 * Converts floating-point numbers to text and back using the C library's printf and strtod
 * families. Writing runs through Shortest, which finds the fewest digits that still read back as
 * the same value, lays them out in fixed and scientific form and passes the chosen text to Put,
 * which copies it into the caller's buffer. Reading runs through Parse, which first screens out
 * input that strtod takes and from_chars does not. No state is kept between calls.
 */
#include "platform/core/compat.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace engine::compat::fallback {

namespace {

// Writes nothing unless the whole text fits, and adds no terminating NUL: the returned ptr marks
// the end. Three bytes of room take "1.5" exactly, while "0.25" gives value_too_large.
std::to_chars_result Put(char* first, char* last, const std::string& text) {
    if (static_cast<std::size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

// The unnamed parameter only picks the overload. A float must be read by strtof, as rounding to
// double first and then to float can land on a neighbouring value.
double ReadBack(const char* text, float) { return std::strtof(text, nullptr); }
double ReadBack(const char* text, double) { return std::strtod(text, nullptr); }

// The shortest round-trip digits and decimal exponent of a finite, non-zero value: the smallest
// precision of %e whose text reads back as the same value. At most 9 (float) or 17 (double) tries.
template <typename T>
void ShortestDigits(T value, std::string& digits, int& exponent) {
    char buf[64];
    // max_digits10 digits are enough to read back exactly, so buf holds a matching text even if
    // only the last try fits. 0.1 matches at once as "1e-01"; 0.25 needs a second digit,
    // "2.5e-01".
    for (int precision = 1; precision <= std::numeric_limits<T>::max_digits10; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, static_cast<double>(value));
        if (static_cast<T>(ReadBack(buf, value)) == value) break;
    }
    // Takes the text apart: "-1.25e+02" gives digits "125" and exponent 2. The sign is dropped
    // because Shortest adds it.
    const char* p = buf;
    if (*p == '-') ++p;
    digits.clear();
    for (; *p && *p != 'e'; ++p)
        if (*p != '.') digits += *p;
    exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

// Digits "125" with exponent 2 give "1.25e+02"; a single digit gets no point, as in "5e-01".
std::string Scientific(const std::string& digits, int exponent) {
    std::string out(1, digits[0]);
    if (digits.size() > 1) out += '.' + digits.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    return out + exp;
}

// The exponent is the decimal place of the first digit. For digits "125", exponent -2 gives
// "0.0125", 4 gives "12500" and 1 gives "12.5".
std::string Fixed(const std::string& digits, int exponent) {
    const int count = static_cast<int>(digits.size());
    if (exponent < 0) return "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    if (exponent + 1 >= count) return digits + std::string(static_cast<std::size_t>(exponent + 1 - count), '0');
    return digits.substr(0, static_cast<std::size_t>(exponent + 1)) + '.' + digits.substr(static_cast<std::size_t>(exponent + 1));
}

// NaN, infinity and zero are settled first because ShortestDigits needs a finite, non-zero value.
// The sign comes from signbit, since a test for value < 0 would lose the minus of -0.
template <typename T>
std::to_chars_result Shortest(char* first, char* last, T value, bool scientific) {
    if (std::isnan(value)) return Put(first, last, std::signbit(value) ? "-nan" : "nan");
    if (std::isinf(value)) return Put(first, last, value < 0 ? "-inf" : "inf");
    const std::string sign = std::signbit(value) ? "-" : "";
    if (value == 0) return Put(first, last, sign + (scientific ? "0e+00" : "0"));
    std::string digits;
    int exponent = 0;
    ShortestDigits(value, digits, exponent);
    const std::string sci = Scientific(digits, exponent);
    if (scientific) return Put(first, last, sign + sci);
    std::string fixed = Fixed(digits, exponent);
    // True when no digit falls behind the point. 2^60 has the shortest digits 1152921504606847,
    // which padding would turn into 1152921504606847000; the exact text is 1152921504606846976,
    // equally long.
    if (exponent + 1 >= static_cast<int>(digits.size())) {
        // An integer in fixed form is printed exactly: as short as the padded digits and nearer.
        char exact[400];
        std::snprintf(exact, sizeof exact, "%.0f", std::fabs(static_cast<double>(value)));
        fixed = exact;
    }
    // 10000 ties with 1e+04 and stays fixed; 100000 is longer than 1e+05 and turns scientific. The
    // sign lengthens both alike, so it is left out of the comparison.
    return Put(first, last, sign + (fixed.size() <= sci.size() ? fixed : sci));
}

template <typename T>
std::from_chars_result Parse(const char* first, const char* last, T& value) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    // from_chars takes neither leading space nor '+', and reads hex only when asked to.
    if (p == last || *p == ' ' || *p == '+' || *p == '\t' || *p == '\n') return {first, std::errc::invalid_argument};
    // strtod would read "0x10" as 16. from_chars stops at the x, so the result is the zero before
    // it, negative for "-0x10", with ptr on the x.
    if (last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        value = *first == '-' ? T(-0.0) : T(0);
        return {p + 1, std::errc()};
    }
    // strtod needs a terminated string, which the caller's range need not be, so a copy is parsed
    // and the stop offset carried back to the range.
    const std::string text(first, last);
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // be mistaken for one of this call.
    errno = 0;
    T parsed;
    if constexpr (std::is_same_v<T, float>)
        parsed = std::strtof(text.c_str(), &end);
    else
        parsed = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    // strtod also flags a subnormal result, which from_chars returns as any other value.
    if (errno == ERANGE && (parsed == 0 || std::isinf(parsed))) return {stop, std::errc::result_out_of_range};
    value = parsed;
    return {stop, std::errc()};
}

}  // namespace

std::to_chars_result ToChars(char* first, char* last, float value, bool scientific) {
    return Shortest(first, last, value, scientific);
}
std::to_chars_result ToChars(char* first, char* last, double value, bool scientific) {
    return Shortest(first, last, value, scientific);
}

// Fractions round as printf does, ties to even in the default rounding mode: 2.5 prints "2" and
// 3.5 prints "4".
std::to_chars_result ToCharsFixed0(char* first, char* last, double value) {
    if (!std::isfinite(value)) return Shortest(first, last, value, false);
    char buf[400];  // the largest double has 309 integer digits
    std::snprintf(buf, sizeof buf, "%.0f", value);
    return Put(first, last, buf);
}

std::from_chars_result FromChars(const char* first, const char* last, float& value) { return Parse(first, last, value); }
std::from_chars_result FromChars(const char* first, const char* last, double& value) { return Parse(first, last, value); }

}  // namespace engine::compat::fallback
