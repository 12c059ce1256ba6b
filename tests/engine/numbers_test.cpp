// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/numbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "engine/quiz_error.h"

namespace quiz {
namespace {

struct NumberCase {
  const char* text;
  std::int32_t leading;                // what LeadingNumber reads
  std::optional<std::int32_t> strict;  // what the strict conversion accepts
};

const NumberCase kNumberCases[] = {
    {"", 0, std::nullopt},
    {" ", 0, std::nullopt},
    {"0", 0, 0},
    {"42", 42, 42},
    {"   42", 42, 42},
    {"42 ", 42, std::nullopt},
    {"+7", 7, 7},
    {"-7", -7, -7},
    {"-5,6", 5, std::nullopt},  // the sign counts only when the digits run to the end
    {"+5,6", 5, std::nullopt},
    {"-", 0, std::nullopt},
    {"-x", 0, std::nullopt},
    {"+ 5", 0, std::nullopt},
    {"- 5", 0, std::nullopt},
    {"abc", 0, std::nullopt},
    {"12abc", 12, std::nullopt},
    {"007", 7, 7},
    {"2147483647", INT_MAX, INT_MAX},
    {"2147483648", INT_MIN, std::nullopt},  // wraps, and is too big for the strict reading
    {"2147483649", -2147483647, std::nullopt},
    {"-2147483648", INT_MIN, INT_MIN},
    {"-2147483649", INT_MAX, std::nullopt},
    {"21474836470", 2147483647, std::nullopt},  // stops before the eleventh digit
    {"99999999999", 999999999, std::nullopt},   // stops once past 214748364
    {"2147483648,5", INT_MIN, std::nullopt},    // wraps also when stopped by a separator
    {"3000000000", 300000000, std::nullopt},
    {"$10", 16, 16},
    {"x1f", 31, 31},
    {"X1F", 31, 31},
    {"0x10", 16, 16},
    {"0X10", 16, 16},
    {"  $ff", 255, 255},
    {"$FFFFFFFF", -1, -1},
    {"$7FFFFFFF", INT_MAX, INT_MAX},
    {"$123456789", 0x12345678, std::nullopt},  // stops before a ninth significant digit
    {"$", 0, std::nullopt},
    {"0x", 0, std::nullopt},
    {"-$10", 0, std::nullopt},  // hexadecimal takes no sign
    {"$1g", 1, std::nullopt},
    {"10-20", 10, std::nullopt},
    {"0,3", 0, std::nullopt},
};

class NumberReading : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberReading, LeadingNumberAndStrictConversion) {
  const NumberCase& c = GetParam();
  EXPECT_EQ(LeadingNumber(c.text), c.leading) << "text '" << c.text << "'";
  if (c.strict) {
    EXPECT_EQ(StrictNumber(c.text), *c.strict) << "text '" << c.text << "'";
  } else {
    try {
      StrictNumber(c.text);
      ADD_FAILURE() << "'" << c.text << "' was accepted";
    } catch (const QuizError& error) {
      EXPECT_EQ(std::string(error.what()), "'" + std::string(c.text) + "' is not a valid integer value");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, NumberReading, ::testing::ValuesIn(kNumberCases));

TEST(WrittenNumber, IsDecimalWithoutLeadingZerosUpToTheMost) {
  const struct {
    const char* digits;
    std::int64_t most;
    std::optional<std::int64_t> number;
  } cases[] = {
      {"0", 10, 0},
      {"7", 10, 7},
      {"10", 10, 10},
      {"11", 10, std::nullopt},
      {"01", 10, std::nullopt},
      {"00", 10, std::nullopt},
      {"", 10, std::nullopt},
      {"-1", 10, std::nullopt},
      {"1a", 99, std::nullopt},
      {"99999", 99'999, 99'999},
      {"100000", 99'999, std::nullopt},
      {"99999999999999999999999", 99'999, std::nullopt},  // too long to read, not wrapped round
  };
  for (const auto& c : cases) EXPECT_EQ(WrittenNumber(c.digits, c.most), c.number) << c.digits;
}

}  // namespace
}  // namespace quiz
