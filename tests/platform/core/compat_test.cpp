// The browser toolchain's stand-ins for floating-point charconv must print and read exactly what
// the standard library does, or saved progress and reports would differ between the two builds.
#include "platform/core/compat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

using engine::compat::fallback::FromChars;
using engine::compat::fallback::ToChars;
using engine::compat::fallback::ToCharsFixed0;

#if CITYBUS_FLOAT_CHARCONV
template <typename T>
std::string Std(T v, bool scientific) {
    char buf[128];
    auto r = scientific ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific)
                        : std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Checks the error code here, so a failed conversion is reported as such and not only as a text
// mismatch.
template <typename T>
std::string Ours(T v, bool scientific) {
    char buf[128];
    auto r = ToChars(buf, buf + sizeof buf, v, scientific);
    EXPECT_EQ(r.ec, std::errc());
    return std::string(buf, r.ptr);
}

// The cast to double serves only the failure message; both conversions get the value in its own
// type, since 0.1f has a much longer shortest text once widened.
template <typename T>
void ExpectSameText(T v) {
    EXPECT_EQ(Ours(v, false), Std(v, false)) << "plain form of " << static_cast<double>(v);
    EXPECT_EQ(Ours(v, true), Std(v, true)) << "scientific form of " << static_cast<double>(v);
}

TEST(CompatCharconv, PrintsWhatTheStandardLibraryPrints) {
    // Reaches the edges of float: both zeros, the largest value, the smallest normal one and the
    // smallest denormal, 1e-45f.
    const float floats[] = {0.0f, -0.0f, 1.0f, 1.5f, 0.1f, 100.0f, 123456.0f, 1e7f, 1.25e-5f, 3.4028235e38f,
                            1.17549435e-38f, 1e-45f, 7.038531e-26f, -2.5f, 1e21f, 16777216.0f, 0.3f};
    for (float f : floats) ExpectSameText(f);
    const double doubles[] = {0.1, 1.0 / 3.0, 1e300, 5e-324, 2.2250738585072014e-308, 123456789012345680.0,
                              -47.6, 512.4, 1e15, 1e16, 1e22, 0.000123};
    for (double d : doubles) ExpectSameText(d);

    // Random bit patterns cover rounding corners no hand-made list thinks of.
    std::mt19937 rng(7);
    for (int i = 0; i < 5000; ++i) {
        std::uint32_t bits = rng();
        float f = engine::compat::BitCast<float>(bits);
        // Random bits can spell infinity or NaN, which this comparison leaves out.
        if (std::isfinite(f)) ExpectSameText(f);
        // The first draw is widened before the shift, because shifting a 32-bit value by 32 is
        // undefined.
        std::uint64_t bits64 = (std::uint64_t{rng()} << 32) | rng();
        double d = engine::compat::BitCast<double>(bits64);
        if (std::isfinite(d)) ExpectSameText(d);
    }
}

TEST(CompatCharconv, FixedZeroPrintsTheExactIntegerDigits) {
    for (double d : {0.0, 1.0, 4096.0, 1e22, 1.7976931348623157e308, 9007199254740993.0}) {
        // The largest double has 309 integer digits, so 400 bytes hold any row.
        char a[400], b[400];
        auto ra = ToCharsFixed0(a, a + sizeof a, d);
        auto rb = std::to_chars(b, b + sizeof b, d, std::chars_format::fixed, 0);
        EXPECT_EQ(std::string(a, ra.ptr), std::string(b, rb.ptr));
    }
}

TEST(CompatCharconv, ReadsWhatTheStandardLibraryReads) {
    struct Case {
        const char* text;
    };
    const Case cases[] = {{"1.5"}, {"-0"}, {"0.1"}, {"1e10"}, {"3.4028235e38"}, {"1e39"}, {"1e-50"}, {"1e-40"},
                          {"+1"}, {" 1"}, {""}, {"-"}, {"abc"}, {"12abc"}, {"0x1p3"}, {"inf"}, {"1.e2"}, {".5"},
                          {"7.038531e-26"}, {"1e400"}};
    for (const Case& c : cases) {
        const std::string s = c.text;
        // Both start from the same odd value, so a parse that fails without touching its output
        // shows up as 42 on each side, as with "abc".
        float ours = 42.0f, theirs = 42.0f;
        auto ro = FromChars(s.data(), s.data() + s.size(), ours);
        auto rt = std::from_chars(s.data(), s.data() + s.size(), theirs, std::chars_format::general);
        EXPECT_EQ(ro.ec, rt.ec) << "'" << s << "'";
        // The end pointer must agree too: "12abc" parses, but only its first two characters are
        // consumed.
        EXPECT_EQ(ro.ptr - s.data(), rt.ptr - s.data()) << "'" << s << "'";
        // Compares bits because == would treat -0 and 0 as equal.
        EXPECT_EQ(engine::compat::BitCast<std::uint32_t>(ours), engine::compat::BitCast<std::uint32_t>(theirs)) << "'" << s << "'";
        // The same text can fail for one type only: "1e39" is too large for a float but fits a
        // double, while "1e400" is too large for both.
        double od = 42, td = 42;
        auto rod = FromChars(s.data(), s.data() + s.size(), od);
        auto rtd = std::from_chars(s.data(), s.data() + s.size(), td, std::chars_format::general);
        EXPECT_EQ(rod.ec, rtd.ec) << "'" << s << "' as double";
        EXPECT_EQ(rod.ptr - s.data(), rtd.ptr - s.data()) << "'" << s << "' as double";
        EXPECT_EQ(engine::compat::BitCast<std::uint64_t>(od), engine::compat::BitCast<std::uint64_t>(td)) << "'" << s << "'";
    }
}

#endif  // CITYBUS_FLOAT_CHARCONV

// What the stand-ins must print wherever they run (the browser build has nothing to compare with).
TEST(CompatCharconv, PrintsTheShortestRoundTripText) {
    struct Case {
        float value;
        const char* plain;
        const char* scientific;
    };
    // The plain column shows the shorter notation winning: 835895424 takes 9 characters against 12
    // in scientific form, while 1.25e-05 takes 8 against 9 for 0.0000125.
    const Case cases[] = {{0.1f, "0.1", "1e-01"},          {1.5f, "1.5", "1.5e+00"},
                          {100.0f, "100", "1e+02"},        {835895424.0f, "835895424", "8.358954e+08"},
                          {1e21f, "1e+21", "1e+21"},       {-0.0f, "-0", "-0e+00"},
                          {1.25e-5f, "1.25e-05", "1.25e-05"}, {3.4028235e38f, "3.4028235e+38", "3.4028235e+38"}};
    for (const Case& c : cases) {
        char buf[64];
        auto r = ToChars(buf, buf + sizeof buf, c.value, false);
        EXPECT_EQ(std::string(buf, r.ptr), c.plain);
        r = ToChars(buf, buf + sizeof buf, c.value, true);
        EXPECT_EQ(std::string(buf, r.ptr), c.scientific);
    }
    std::mt19937 rng(11);
    for (int i = 0; i < 5000; ++i) {
        float f = engine::compat::BitCast<float>(static_cast<std::uint32_t>(rng()));
        // NaN and the infinities are outside this round trip.
        if (!std::isfinite(f)) continue;
        char buf[64];
        auto r = ToChars(buf, buf + sizeof buf, f, false);
        float back = 0;
        FromChars(buf, r.ptr, back);
        EXPECT_EQ(engine::compat::BitCast<std::uint32_t>(back), engine::compat::BitCast<std::uint32_t>(f)) << buf;
    }
}

TEST(CompatCharconv, ReportsATooSmallBuffer) {
    // "1.25" needs four characters, one more than the buffer has, so the writer must report the
    // shortage and not cut the text.
    char buf[3];
    auto r = ToChars(buf, buf + sizeof buf, 1.25f);
    EXPECT_EQ(r.ec, std::errc::value_too_large);
}

}  // namespace
