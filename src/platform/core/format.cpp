#include "platform/core/format.h"

#include "platform/core/compat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace engine::Format {
namespace {

// The plain/scientific switch: scientific below 1E-04 and from 1E+15 (or from the digit count
// when that is larger), which keeps integers up to 15 digits readable on the HUD.
constexpr int kPlainMaxExponent = 15;
constexpr int kPlainMinExponent = -4;

template <typename T>
std::string Shortest(T value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";

    // to_chars' shortest scientific form gives the round-trip digits and the exponent; the
    // layout is ours. Form: [-]d[.ddd]e(+|-)dd[d].
    char buf[64];
    auto [end, ec] = compat::ToCharsScientific(buf, buf + sizeof buf, value);
    (void)ec;  // 64 bytes always suffice for a float or double
    std::string_view text(buf, static_cast<std::size_t>(end - buf));

    std::string out;
    std::size_t pos = 0;
    if (text[pos] == '-') {
        out += '-';
        ++pos;
    }
    std::size_t ePos = text.find('e');
    std::string digits;
    for (std::size_t i = pos; i < ePos; ++i)
        if (text[i] != '.') digits += text[i];
    int exponent = 0;
    std::from_chars(text.data() + ePos + (text[ePos + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
    const int count = static_cast<int>(digits.size());

    if (exponent < kPlainMinExponent || exponent >= std::max(kPlainMaxExponent, count)) {
        out += digits[0];
        if (count > 1) {
            out += '.';
            out.append(digits, 1, std::string::npos);
        }
        out += exponent < 0 ? "E-" : "E+";
        int absExp = exponent < 0 ? -exponent : exponent;
        if (absExp < 10) out += '0';
        out += std::to_string(absExp);
    } else if (exponent >= 0) {
        const int intDigits = exponent + 1;
        if (count <= intDigits) {
            out += digits;
            out.append(static_cast<std::size_t>(intDigits - count), '0');
        } else {
            out.append(digits, 0, static_cast<std::size_t>(intDigits));
            out += '.';
            out.append(digits, static_cast<std::size_t>(intDigits), std::string::npos);
        }
    } else {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    }
    return out;
}

// Digits of |value| with commas every three from the right.
std::string GroupDigits(unsigned long long magnitude) {
    std::string plain = std::to_string(magnitude);
    std::string out;
    out.reserve(plain.size() + plain.size() / 3);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (i > 0 && (plain.size() - i) % 3 == 0) out += ',';
        out += plain[i];
    }
    return out;
}

unsigned long long Magnitude(long long value) {
    // Negate in unsigned arithmetic so LLONG_MIN does not overflow.
    return value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
}

// Rounds half away from zero and prints at least minDigits integer digits; never "-0".
std::string RoundedInteger(double value, int minDigits) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    double rounded = std::round(value);
    if (rounded == 0.0) return std::string(static_cast<std::size_t>(minDigits), '0');
    // Every double of this size is already an integer; fixed-0 prints its exact digits.
    char buf[400];
    auto [end, ec] = compat::ToCharsFixed0(buf, buf + sizeof buf, std::fabs(rounded));
    (void)ec;  // the largest double has 309 digits
    std::string digits(buf, end);
    std::string out = rounded < 0 ? "-" : "";
    if (static_cast<int>(digits.size()) < minDigits) out.append(minDigits - digits.size(), '0');
    return out + digits;
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Checks the decimal grammar digits [. digits] [e [sign] digits] (at least one mantissa
// digit) and estimates the decimal exponent of the leading significant digit, which decides
// overflow against underflow when from_chars reports the value out of range. Returns false
// for a malformed text.
bool ScanDecimal(std::string_view s, long long& leadExponent, bool& allZero) {
    std::size_t i = 0;
    long long intDigits = 0;  // significant digits before the point
    long long leadingFracZeros = 0;
    bool seenNonZero = false, anyDigit = false;
    while (i < s.size() && IsDigit(s[i])) {
        anyDigit = true;
        if (s[i] != '0') seenNonZero = true;
        if (seenNonZero) ++intDigits;
        ++i;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) {
            anyDigit = true;
            if (s[i] != '0') seenNonZero = true;
            if (!seenNonZero) ++leadingFracZeros;
            ++i;
        }
    }
    if (!anyDigit) return false;
    long long exp = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
        if (i == s.size()) return false;
        while (i < s.size() && IsDigit(s[i])) {
            // Saturate: anything past a million is out of every range already.
            if (exp < 1000000) exp = exp * 10 + (s[i] - '0');
            ++i;
        }
        if (negative) exp = -exp;
    }
    if (i != s.size()) return false;
    allZero = !seenNonZero;
    leadExponent = (intDigits > 0 ? intDigits - 1 : -leadingFracZeros - 1) + exp;
    return true;
}

}  // namespace

std::string Int(long long value) { return std::to_string(value); }

std::string Float(float value) { return Shortest(value); }
std::string Double(double value) { return Shortest(value); }

std::string Grouped(long long value) {
    if (value == 0) return "";
    return (value < 0 ? "-" : "") + GroupDigits(Magnitude(value));
}

std::string Fixed0(double value) { return RoundedInteger(value, 1); }
std::string Pad2(double value) { return RoundedInteger(value, 2); }

std::optional<int> ParseInt(std::string_view text) {
    std::string_view s = Trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || !IsDigit(s.front())) return std::nullopt;
    std::uint64_t magnitude = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    if (magnitude > limit) return std::nullopt;
    return negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude)) : static_cast<int>(magnitude);
}

std::optional<float> ParseFloat(std::string_view text) {
    std::string_view s = Trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    const float sign = negative ? -1.0f : 1.0f;
    if (EqualsIgnoreCase(s, "NaN")) return std::numeric_limits<float>::quiet_NaN();
    if (EqualsIgnoreCase(s, "Infinity")) return sign * std::numeric_limits<float>::infinity();

    long long leadExponent = 0;
    bool allZero = false;
    // from_chars alone would also take "inf", "nan(...)" and hex floats; the scan admits only
    // plain decimals.
    if (!ScanDecimal(s, leadExponent, allZero)) return std::nullopt;
    if (allZero) return sign * 0.0f;
    float value = 0.0f;
    auto [ptr, ec] = compat::FromChars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc::result_out_of_range)
        return leadExponent > 0 ? sign * std::numeric_limits<float>::infinity() : sign * 0.0f;
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return sign * value;
}

}  // namespace engine::Format
