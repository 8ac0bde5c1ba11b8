// Number texts in the game's one fixed culture: decimal point ".", group separator ",",
// "NaN", "Infinity", "-Infinity". Nothing here reads the C or C++ locale, so a player's
// system settings never change what the HUD shows or what the preference store writes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine::Format {

// "250", "-1".
std::string Int(long long value);

// The shortest text that parses back to the same value: "100", "1.5", "0.1", "-0",
// "3.4028235E+38". Scientific form is used when the decimal exponent is below -4 or at least
// 15 (at least the digit count, for doubles with 16-17 significant digits); the exponent is
// written with a sign and at least two digits ("1E+20", "1E-05"). Between those bounds the
// plain form is used, padded with zeros as needed ("100000000000000", "0.0001").
std::string Float(float value);
std::string Double(double value);

// Thousands grouped by ",": 1234567 -> "1,234,567", -1234 -> "-1,234". Zero gives the empty
// string, as the digit-placeholder pattern "###,###,###,###" does; callers that want "0" ask
// for it.
std::string Grouped(long long value);

// No decimals, halves rounded away from zero (2.5 -> "3", -2.5 -> "-3"). A negative value that
// rounds to zero prints "0", never "-0".
std::string Fixed0(double value);

// At least two integer digits, halves rounded away from zero: 5 -> "05", 9.6 -> "10",
// 123 -> "123", -3 -> "-03". As with Fixed0, a result of zero is never signed ("00").
std::string Pad2(double value);

// Optional surrounding whitespace (space, \t \n \v \f \r), an optional sign, then decimal
// digits only. Anything else, or a value outside int, gives nullopt.
std::optional<int> ParseInt(std::string_view text);

// Optional surrounding whitespace and sign, then digits with an optional "." and exponent
// ("1.5", ".5", "5.", "1E-05", "2e3"), or "NaN" / "Infinity" (any letter case). Hexadecimal,
// "inf" and other C spellings are rejected. Values beyond float's range give +-Infinity,
// values below its smallest denormal give +-0, as IEEE rounding does. Every text Float()
// produces parses back to the identical bits.
std::optional<float> ParseFloat(std::string_view text);

}  // namespace engine::Format
