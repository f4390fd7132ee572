#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vextrel {

// Blanks around numbers in the text files: spaces and tabs.
bool isBlank(char c);
std::string_view trimBlanks(std::string_view text);

// Upper-case hexadecimal digits, at least two: 0x0A is "0A", 0xF4 "F4",
// 0x100 "100". What the messages, reports and the key tester show bytes as.
std::string upperHex(unsigned value);

// Bytes as upper-case hexadecimal, one blank between them: "0A F4", empty
// for no bytes.
std::string upperHexList(std::span<const std::uint8_t> bytes);

// The value of a hexadecimal digit in either case, -1 for any other character.
int hexDigitValue(char c);

// A whole decimal integer with an optional sign, blanks around it allowed,
// of any length: a value beyond the range of long long is held at its limit.
std::optional<long long> parseInteger(std::string_view text);

// Same, but only values that fit a 16-bit signed field.
std::optional<std::int16_t> parseInt16(std::string_view text);

// A decimal number (sign, digits, optional fraction, optional exponent),
// blanks around it allowed, rounded to the nearest integer with halves going
// to the even neighbour. Empty when it is not a number or too large. Reads
// the same whatever the locale.
std::optional<long long> parseRoundedNumber(std::string_view text);

} // namespace vextrel
