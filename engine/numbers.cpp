// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/numbers.h"

#include <cstdint>

namespace quiz {
namespace {

// Turns typed text into 32-bit integers. Read does the only pass over the characters and records
// in a Reading how far it got. LeadingNumber accepts whatever was read, while StrictNumber first
// checks that Reading and throws NotANumber unless the whole text is a number in range.
struct Reading {
  std::uint64_t magnitude = 0;
  bool negative = false;
  bool hexadecimal = false;
  bool anyDigit = false;
  bool ranToEnd = false;  // the digits reached the end of the text unstopped
};

int HexDigitValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Past these values one more digit would leave 32 bits, so reading stops.
constexpr std::uint64_t kDecimalStop = 214'748'364;
// This is 0x0FFFFFFF: one more hexadecimal digit still fits 32 bits.
constexpr std::uint64_t kHexStop = 268'435'455;

Reading Read(std::string_view text) {
  Reading reading;
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;

  if (at < text.size() && (text[at] == '$' || text[at] == 'x' || text[at] == 'X')) {
    reading.hexadecimal = true;
    at += 1;
  } else if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
    reading.hexadecimal = true;
    at += 2;
  } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    reading.negative = text[at] == '-';
    at += 1;
    // A fresh Reading drops the sign and leaves ranToEnd false, so "-" or "-$5" gives 0 leniently
    // and is refused strictly.
    if (at == text.size() || !IsDigit(text[at])) return {};
  }

  const unsigned base = reading.hexadecimal ? 16 : 10;
  const std::uint64_t stop = reading.hexadecimal ? kHexStop : kDecimalStop;
  for (; at < text.size(); ++at) {
    const int digit = reading.hexadecimal ? HexDigitValue(text[at]) : (IsDigit(text[at]) ? text[at] - '0' : -1);
    // The size is tested before the digit is added, so "2147483649" is read whole, but a further
    // digit stops reading there.
    if (digit < 0 || reading.magnitude > stop) return reading;
    reading.magnitude = reading.magnitude * base + static_cast<unsigned>(digit);
    reading.anyDigit = true;
  }
  reading.ranToEnd = true;
  return reading;
}

std::int32_t Wrap32(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

}  // namespace

std::int32_t LeadingNumber(std::string_view text) {
  const Reading reading = Read(text);
  const auto magnitude = static_cast<std::int64_t>(reading.magnitude);
  // "-7" gives -7, but "-7," gives 7.
  return Wrap32(reading.ranToEnd && reading.negative ? -magnitude : magnitude);
}

std::int32_t StrictNumber(std::string_view text) {
  const Reading reading = Read(text);
  const std::uint64_t largest = reading.negative ? 2'147'483'648u : 2'147'483'647u;
  // Hexadecimal may fill all 32 bits: "$FFFFFFFF" passes and becomes -1.
  const bool fits = reading.hexadecimal || reading.magnitude <= largest;
  // An empty text or a lone "$" also runs to the end; anyDigit refuses those.
  if (!reading.ranToEnd || !reading.anyDigit || !fits) {
    throw NotANumber(text);
  }
  return LeadingNumber(text);
}

}  // namespace quiz
