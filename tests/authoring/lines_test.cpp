// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/lines.h"

#include <gtest/gtest.h>

#include <string_view>

namespace quiz::authoring {
namespace {

// The counter that counts on from its last offset agrees with a count from
// the start, whatever order the offsets come in.
TEST(LineCounter, AgreesWithACountFromTheStartInAnyOrder) {
  constexpr std::string_view text = "one\ntwo\n\nfour\nfive";
  LineCounter lines;
  for (const std::size_t offset : {0, 3, 4, 9, 8, 2, 13, 14, 18, 99, 5}) {
    EXPECT_EQ(lines.LineOf(text, offset), LineOf(text, offset)) << offset;
  }
  EXPECT_EQ(LineOf(text, 4), 2);
  EXPECT_EQ(LineOf(text, 99), 5);
}

TEST(Trim, TakesTheGivenSpacesOffEitherEnd) {
  EXPECT_EQ(Trim(" \t\xA0 text \v\f"), "text");
  EXPECT_EQ(Trim(" \n text \n", " \n"), "text");
  EXPECT_EQ(Trim("\n text", " "), "\n text");
  EXPECT_EQ(Trim(" \t "), "");
  EXPECT_EQ(TrimLeft("  a  "), "a  ");
  EXPECT_EQ(TrimRight("  a  "), "  a");
}

}  // namespace
}  // namespace quiz::authoring
