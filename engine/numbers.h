// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading numbers out of typed text, the way the question-number list and
// the question-count box read them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/quiz_error.h"

namespace quiz {

// A decimal digit, whatever the locale: the C library's isdigit takes a
// Windows-1251 byte above 0x7F for a negative int.
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number at the front of a text; never fails. Blanks are skipped, a sign
// needs a digit after it, "$", "x", "X", "0x" or "0X" starts a hexadecimal
// number. The first character that does not belong to the number ends it and
// the value read so far comes back without its sign; only digits that run to
// the end of the text take the sign, and values of 2^31 and more wrap to
// negative 32-bit values.
std::int32_t LeadingNumber(std::string_view text);

// The number that decimal digits spell as a program writes a number: no
// leading zero, and no more than `most` (below 10^17); nothing otherwise.
// A marker's number is found only so spelled ("Вопрос№1" is not
// "Вопрос№01"). Inline, as the index reads every marker's number with it.
inline std::optional<std::int64_t> WrittenNumber(std::string_view digits, std::int64_t most) {
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
  std::int64_t number = 0;
  for (const char digit : digits) {
    if (!IsDigit(digit)) return std::nullopt;
    number = number * 10 + (digit - '0');
    if (number > most) return std::nullopt;  // before it could overflow
  }
  return number;
}

// A text that StrictNumber refuses, with the platform's words for it.
class NotANumber : public QuizError {
 public:
  explicit NotANumber(std::string_view text)
      : QuizError(ErrorKind::NotANumber, "'" + std::string(text) + "' is not a valid integer value"), refused_(text) {}
  const std::string& Refused() const { return refused_; }

 private:
  std::string refused_;
};

// The number that is the whole text, or NotANumber ("'text' is not a valid
// integer value") for an empty text, trailing characters or an overflow.
std::int32_t StrictNumber(std::string_view text);

}  // namespace quiz
