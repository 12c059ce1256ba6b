// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quiz::utf8 {
namespace {

// Checks that Decode accepts only well-formed UTF-8 and that Append writes what Decode reads back.
// Decode reads one sequence at a position and moves that position past it on success.
TEST(Utf8Decode, TakesWellFormedSequencesOnly) {
  const struct {
    std::string bytes;
    std::optional<char32_t> code;
  } cases[] = {
      {"a", U'a'},
      {"\xD0\x96", U'Ж'},
      {"\xE2\x84\x96", U'№'},
      {"\xF0\x9F\x98\x80", U'\U0001F600'},
      {"\xF4\x8F\xBF\xBF", char32_t{0x10FFFF}},
      {"\xC0\x80", std::nullopt},          // overlong zero
      {"\xC1\xBF", std::nullopt},          // overlong ASCII
      {"\xE0\x80\x80", std::nullopt},      // overlong in three bytes
      {"\xED\xA0\x80", std::nullopt},      // a surrogate
      {"\xF4\x90\x80\x80", std::nullopt},  // past U+10FFFF
      {"\xD0", std::nullopt},              // cut short
      {"\xE2\x84", std::nullopt},
      {"\xD0\x41", std::nullopt},  // no continuation byte
      {"\x80", std::nullopt},      // a continuation byte alone
      {"\xFF", std::nullopt},
  };
  for (const auto& c : cases) {
    std::size_t at = 0;
    EXPECT_EQ(Decode(c.bytes, at), c.code) << c.bytes;
    // After a refusal the position has not moved, so a caller that loops must step on by itself.
    EXPECT_EQ(at, c.code ? c.bytes.size() : 0) << c.bytes;
  }
}

TEST(Utf8Append, RoundTripsEveryLengthAtItsEdges) {
  // These are the last and first codes of neighbouring lengths, such as 0x7F and 0x80, and the
  // codes on either side of the surrogates, which Decode refuses.
  for (const char32_t code : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string bytes;
    Append(bytes, code);
    std::size_t at = 0;
    // An overlong result from Append would fail here too.
    EXPECT_EQ(Decode(bytes, at), code) << static_cast<unsigned>(code);
    EXPECT_EQ(at, bytes.size()) << static_cast<unsigned>(code);
  }
}

}  // namespace
}  // namespace quiz::utf8
