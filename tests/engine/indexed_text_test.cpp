// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/indexed_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/question_text.h"
#include "engine/windows1251.h"

namespace quiz {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The plain search the index must agree with: the first occurrence that is
// not followed by a digit when the needle ends in one.
long long PlainFind(const std::string& needle, const std::string& text) {
  if (needle.empty() || text.empty()) return 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
    const std::size_t after = at + needle.size();
    if (!IsDigit(needle.back()) || after == text.size() || !IsDigit(text[after])) {
      return static_cast<long long>(at) + 1;
    }
  }
  return 0;
}

// The plain scan for the next marker: "Вопрос№" and a digit, or a minus and
// a digit, starting after the 1-based position.
long long PlainNextMarker(const std::string& text, long long position) {
  const std::string stem(MarkerStem());
  for (std::size_t at = text.find(stem, static_cast<std::size_t>(position)); at != std::string::npos;
       at = text.find(stem, at + 1)) {
    std::size_t digit = at + stem.size();
    if (digit < text.size() && text[digit] == '-') ++digit;
    if (digit < text.size() && IsDigit(text[digit])) return static_cast<long long>(at) + 1;
  }
  return 0;
}

std::string M(std::int64_t number) { return Marker(static_cast<std::int32_t>(number)); }

// Every number a run can look up, and some it cannot, against the text.
void ExpectSameAsPlainSearch(const IndexedText& text) {
  std::vector<std::int64_t> numbers = {-12, -5, -1, 10'002, 10'010, 99'999, 123'456, 2'147'483'647, -2'147'483'647};
  for (std::int64_t n = 0; n <= 10'001; ++n) numbers.push_back(n);
  for (const std::int64_t n : numbers) {
    ASSERT_EQ(text.FindWhole(M(n)), PlainFind(M(n), text)) << "marker of " << n;
  }
  for (long long position = 0; position <= static_cast<long long>(text.size()); ++position) {
    ASSERT_EQ(text.NextMarkerAfter(position), PlainNextMarker(text, position)) << "after " << position;
  }
  // Other needles are searched for, not looked up.
  for (const std::string& needle : {std::string("Вопрос№"_cp1251), std::string("Вопрос№01"_cp1251),
                                    std::string("1\r\n"), M(12) + "3", std::string("x"), M(-1), M(-12)}) {
    ASSERT_EQ(text.FindWhole(needle), PlainFind(needle, text)) << needle;
  }
}

TEST(MarkerIndexAgrees, OnTextsThatTrickASearch) {
  const std::string tricky[] = {
      "",
      M(1),
      M(12) + " " + M(1) + " " + M(2),                     // "Вопрос№1" is not found inside "Вопрос№12"
      M(1) + "2" + M(1) + "x",                             // a marker found only where no digit follows
      M(-12) + M(-1) + "x" + M(1),                         // negative markers end pieces too
      std::string("Вопрос№-x Вопрос№ 1 "_cp1251) + M(7),   // a stem with no number is no marker
      M(10) + M(1),                                        // two markers with nothing between
      std::string("Вопрос№01 "_cp1251) + M(1),             // a leading zero is no marker of 1, nor of 0
      M(0) + "5 " + M(0),                                  // "Вопрос№05" holds the marker of 0
      M(-5) + " " + M(5),                                  // a negative number, found by search
      M(10001) + M(10002) + M(1000),                       // the most indexed, one past it, and a prefix
      std::string("Вопро"_cp1251),                         // a marker cut short by the text's end
      "x" + M(3) + "\r\n" + std::string("Вопрос"_cp1251),  // the sign missing from the last stem
      std::string("№№Вопрос№№1Вопрос№2"_cp1251),           // signs without their stem
      M(123456) + " " + M(12),                             // digits beyond any question
      std::string(70, '9').insert(0, std::string("Вопрос№"_cp1251)),
  };
  for (const std::string& text : tricky) {
    SCOPED_TRACE(text);
    ExpectSameAsPlainSearch(IndexedText(text));
  }
}

TEST(MarkerIndexAgrees, AfterTheTextIsReplaced) {
  IndexedText text(M(1) + M(2));
  EXPECT_EQ(text.FindWhole(M(2)), 9);
  text = "abc" + M(2) + M(1);  // the same size's buffer may be reused: the index must not be
  ExpectSameAsPlainSearch(text);
  const IndexedText copy = text;
  ExpectSameAsPlainSearch(copy);
  text = std::string();
  EXPECT_EQ(text.FindWhole(M(1)), 0);
  EXPECT_EQ(text.NextMarkerAfter(0), 0);
}

// Random texts built from the pieces markers are made of.
TEST(MarkerIndexAgrees, OnRandomTexts) {
  const std::string pieces[] = {std::string("Вопрос№"_cp1251),
                                std::string("Вопрос"_cp1251),
                                std::string("№"_cp1251),
                                "0",
                                "1",
                                "2",
                                "9",
                                "10",
                                "-",
                                "x",
                                "\r\n",
                                std::string("В"_cp1251),
                                "5000",
                                "10001"};
  std::mt19937 random(20261224);
  for (int round = 0; round < 120; ++round) {
    std::string text;
    const int count = static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    SCOPED_TRACE(text);
    ExpectSameAsPlainSearch(IndexedText(text));
  }
}

TEST(FindAgrees, WithThePlainSearchOnRandomNeedlesAndTexts) {
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    // Few letters, so that needles match and almost match often.
    const auto randomText = [&random](std::size_t most) {
      std::string text(random() % most, 'a');
      for (char& c : text) c = static_cast<char>('a' + random() % 3);
      return text;
    };
    const std::string text = randomText(300);
    const std::string needle = randomText(8);
    ASSERT_EQ(Find(needle, text), PlainFind(needle, text)) << needle << " in " << text;
  }
  // A text where the rarest byte of the needle is everywhere: the search
  // goes on by Boyer-Moore and still finds the first match.
  const std::string many = std::string(200'000, 'a') + "b" + std::string(10, 'a') + "ab";
  EXPECT_EQ(Find(std::string(300, 'a') + "b", many), 200'000 - 300 + 1);
  EXPECT_EQ(Find("aab", many), PlainFind("aab", many));
}

}  // namespace
}  // namespace quiz
