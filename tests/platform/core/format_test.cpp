/*
 * Pins the exact text Format produces for numbers and the values it accepts back. Tables fix the
 * edge cases of each function, and a seeded random sweep joins the two directions by requiring
 * ParseFloat to recover the bits that Float wrote. Malformed input to the parsers comes back as an
 * empty optional. The tests share no state, so their order doesn't matter.
 */
#include "platform/core/compat.h"
#include "platform/core/format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace engine {
namespace {

TEST(Format, Int) {
    EXPECT_EQ(Format::Int(250), "250");
    EXPECT_EQ(Format::Int(-1), "-1");
    EXPECT_EQ(Format::Int(0), "0");
    // The minimum has no positive counterpart in long long, so negating it before printing would
    // overflow.
    EXPECT_EQ(Format::Int(std::numeric_limits<long long>::min()), "-9223372036854775808");
}

TEST(Format, FloatShortestForms) {
    const float inf = std::numeric_limits<float>::infinity();
    // The rows bracket both switches to exponent form: 1e14 is still plain and 1e15 is not; 0.0001
    // is plain and 1e-5 is not. Exponents carry a sign and at least two digits, and zero keeps its
    // minus.
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {100.0f, "100"},
        {1.5f, "1.5"},
        {0.1f, "0.1"},
        {-0.0f, "-0"},
        {0.0f, "0"},
        {-2.25f, "-2.25"},
        {512.4f, "512.4"},
        {1.0f / 3.0f, "0.33333334"},
        {16777216.0f, "16777216"},
        {1e14f, "100000000000000"},
        {1e15f, "1E+15"},
        {1e20f, "1E+20"},
        {1.5e20f, "1.5E+20"},
        {0.0001f, "0.0001"},
        {0.00012f, "0.00012"},
        {1e-5f, "1E-05"},
        {-1.25e-7f, "-1.25E-07"},
        {std::numeric_limits<float>::max(), "3.4028235E+38"},
        {std::numeric_limits<float>::denorm_min(), "1E-45"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {inf, "Infinity"},
        {-inf, "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(Format::Float(c.value), c.text);
}

TEST(Format, DoubleShortestForms) {
    // Size alone doesn't decide the notation: 1e15 and 1234567890123456.7 share exponent 15, but
    // only the first, with its single significant digit, switches to exponent form.
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},
        {0.1f, "0.10000000149011612"},  // a float widened keeps its binary value
        {1e15, "1E+15"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.7, "1234567890123456.8"},  // 17 digits stay plain at exponent 15
        {1e100, "1E+100"},
        {5e-324, "5E-324"},
        {-47.6, "-47.6"},
    };
    for (const auto& c : cases) EXPECT_EQ(Format::Double(c.value), c.text);
}

TEST(Format, FloatTextParsesBackBitIdentical) {
    // An ASSERT inside the lambda leaves only the lambda, so one bad value doesn't stop the sweep.
    auto roundTrip = [](float v) {
        std::string text = Format::Float(v);
        std::optional<float> back = Format::ParseFloat(text);
        ASSERT_TRUE(back.has_value()) << text;
        // Bits are compared so that a lost sign on -0 counts as a failure.
        EXPECT_EQ(engine::compat::BitCast<std::uint32_t>(*back), engine::compat::BitCast<std::uint32_t>(v)) << text;
    };
    for (float v : {0.0f, -0.0f, 1.0f, 0.1f, 3.4028235e38f, -1.17549435e-38f, 1.4e-45f, 123456.79f, 1e-5f,
                    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()})
        roundTrip(v);
    // Arbitrary bit patterns across every exponent, denormals included.
    std::mt19937 rng(1234);
    for (int i = 0; i < 20000; ++i) {
        float v = engine::compat::BitCast<float>(static_cast<std::uint32_t>(rng()));
        // The text "NaN" doesn't carry a NaN's sign or payload bits, so NaN can't come back bit
        // for bit; the check after the loop asks only that it is still a NaN.
        if (!std::isnan(v)) roundTrip(v);
    }
    EXPECT_TRUE(std::isnan(*Format::ParseFloat(Format::Float(std::numeric_limits<float>::quiet_NaN()))));
}

TEST(Format, Grouped) {
    // Zero gives empty text, not "0", so a caller that wants a visible zero must handle it. The
    // sign stays outside the grouping, as in "-1,234".
    struct Case {
        long long value;
        const char* text;
    } cases[] = {
        {0, ""},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {-1234, "-1,234"},
        {600, "600"},
        {1234567, "1,234,567"},
        {123456789012, "123,456,789,012"},
        {1234567890123456, "1,234,567,890,123,456"},  // grouping continues past the pattern
        {std::numeric_limits<long long>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases) EXPECT_EQ(Format::Grouped(c.value), c.text) << c.value;
}

TEST(Format, Fixed0AndPad2RoundHalfAwayFromZero) {
    // Halves move away from zero, so 2.5 gives 3 and -2.5 gives -3. The value 0.49999999999999994
    // catches rounding done by adding 0.5, since that sum is already 1.0 in double. A result of
    // zero drops its minus, and Pad2 pads the digits behind the sign: -2.5 becomes "-03".
    struct Case {
        double value;
        const char* fixed0;
        const char* pad2;
    } cases[] = {
        {0, "0", "00"},
        {5, "5", "05"},
        {9.6, "10", "10"},
        {123, "123", "123"},
        {2.5, "3", "03"},
        {3.5, "4", "04"},
        {0.5, "1", "01"},
        {0.49999999999999994, "0", "00"},
        {-2.5, "-3", "-03"},
        {-0.4, "0", "00"},
        {-0.0, "0", "00"},
        {59.5, "60", "60"},
        {512.4, "512", "512"},
        {1e20, "100000000000000000000", "100000000000000000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format::Fixed0(c.value), c.fixed0) << c.value;
        EXPECT_EQ(Format::Pad2(c.value), c.pad2) << c.value;
    }
    // NaN has no digits to round, so it comes out as a word.
    EXPECT_EQ(Format::Fixed0(std::nan("")), "NaN");
}

TEST(Format, ParseInt) {
    // Surrounding blanks and a single sign are allowed, but the rest must be digits right to the
    // end. A number outside int gives an empty result and is not clamped: 2147483647 parses,
    // 2147483648 doesn't.
    struct Case {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"42", 42},
        {"  -17\t", -17},
        {"+8", 8},
        {"007", 7},
        {"-0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"1 2", std::nullopt},
        {"12a", std::nullopt},
        {"1.0", std::nullopt},
        {"1,000", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Format::ParseInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(Format, ParseFloat) {
    const float inf = std::numeric_limits<float>::infinity();
    // Unlike ParseInt, a value out of range still parses: "1e39" becomes infinity and "1e-50"
    // becomes 0. One digit on either side of the point is enough, but an exponent mark needs
    // digits after it. "Infinity" is accepted in either case of its first letter, while the short
    // "inf" is refused.
    struct Case {
        const char* text;
        std::optional<float> value;
    } cases[] = {
        {"1.5", 1.5f},
        {" -2.25 ", -2.25f},
        {"+3", 3.0f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"1E-05", 1e-5f},
        {"2e3", 2000.0f},
        {"1.5E+20", 1.5e20f},
        {"Infinity", inf},
        {"-Infinity", -inf},
        {"infinity", inf},
        {"1e39", inf},
        {"-1e100000000000", -inf},
        {"1e-50", 0.0f},
        {"", std::nullopt},
        {".", std::nullopt},
        {"e5", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"1,5", std::nullopt},
        {"1.5.2", std::nullopt},
        {"inf", std::nullopt},
        {"nan(1)", std::nullopt},
        {"0x1p3", std::nullopt},
        {"1.5f", std::nullopt},
        {"- 1", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Format::ParseFloat(c.text), c.value) << '"' << c.text << '"';
    // These three can't sit in the table, which compares with ==: NaN never equals itself, and -0
    // equals 0.
    EXPECT_TRUE(std::isnan(*Format::ParseFloat("NaN")));
    EXPECT_TRUE(std::signbit(*Format::ParseFloat("-0")));
    // Too small for a float, so it underflows to zero but keeps its sign.
    EXPECT_TRUE(std::signbit(*Format::ParseFloat("-1e-60")));
}

}  // namespace
}  // namespace engine
