// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/question_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/windows1251.h"
#include "tests/support/quiz_fixtures.h"
#include "tests/support/recording_view.h"

namespace quiz {
namespace {

using testing::AscendingQuestions;
using testing::RecordingView;

// Checks substring search, clamped slicing, marker building and scanning, and the cutting of one
// question out of a longer text. Find and Piece count positions from 1, and Find gives 0 for no
// match, whereas the offsets in MarkerPlace count from 0. The cutting cases go through CutFor,
// which sets a heading on a recording view, cuts, and returns what landed in Memo1.
TEST(FindInText, FirstOccurrenceOrZero) {
  struct Case {
    const char* needle;
    const char* text;
    long long position;
  } cases[] = {
      {"b", "abc", 2}, {"abc", "abc", 1},  {"c", "abcabc", 3}, {"x", "abc", 0},       {"", "abc", 0},
      {"a", "", 0},    {"abcd", "abc", 0}, {"aab", "aaab", 2}, {"abab", "ababab", 1}, {"ba", "aaaa", 0},
  };
  // An empty needle counts as not found. "aab" in "aaab" starts at 2, which a search that jumps
  // past a failed partial match would miss.
  for (const Case& c : cases) EXPECT_EQ(Find(c.needle, c.text), c.position) << c.needle << " in " << c.text;
}

TEST(PieceOfText, StartAndCountAreClamped) {
  struct Case {
    long long start, count;
    const char* piece;
  } cases[] = {
      {1, 3, "abc"}, {2, 2, "bc"}, {0, 2, "ab"}, {-5, 1, "a"},     {6, 1, ""},
      {5, 9, "e"},   {3, -1, ""},  {1, 0, ""},   {1, 99, "abcde"},
  };
  // A start below 1 is raised to 1 and the count stays whole: start 0 with count 2 gives "ab", not
  // "a".
  for (const Case& c : cases) EXPECT_EQ(Piece("abcde", c.start, c.count), c.piece) << c.start << "," << c.count;
  EXPECT_EQ(Piece("", 1, 5), "");
}

TEST(QuestionMarker, IsTheMarkerTextAndTheNumberInDecimal) {
  // The literal is split because "\xB9" directly followed by 12 would be read as one longer hex
  // escape.
  EXPECT_EQ(Marker(12),
            "\xC2\xEE\xEF\xF0\xEE\xF1\xB9"
            "12");
  EXPECT_EQ(Marker(0), std::string("Вопрос№0"_cp1251));
  EXPECT_EQ(Marker(-3), std::string("Вопрос№-3"_cp1251));
}

TEST(NextMarker, FindsEachMarkerWithAllItsDigits) {
  // The stem is seven bytes, so a marker at offset 0 has its number at 7, and "12" ends at 9, one
  // past the last digit. A minus belongs to the number.
  const std::string stem(MarkerStem());
  struct Case {
    std::string text;
    std::size_t from;
    std::optional<MarkerPlace> found;
  } cases[] = {
      {stem + "12 a", 0, MarkerPlace{0, 7, 9}},
      {"x" + stem + "-3", 0, MarkerPlace{1, 8, 10}},
      {stem + " " + stem + "7", 0, MarkerPlace{8, 15, 16}},  // the word alone is no marker
      {stem + "-" + stem + "5", 0, MarkerPlace{8, 15, 16}},  // nor with a minus and no digit
      {stem + "1" + stem + "2", 1, MarkerPlace{8, 15, 16}},  // from inside the first
      {stem + "1", 9, std::nullopt},                         // from past the end
      {stem, 0, std::nullopt},
      {stem + "-", 0, std::nullopt},
      {stem.substr(0, 6) + "1", 0, std::nullopt},
      {"", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<MarkerPlace> found = NextMarker(c.text, c.from);
    // Stops the test on a mismatch, so past the next line both places exist and may be
    // dereferenced.
    ASSERT_EQ(found.has_value(), c.found.has_value()) << c.text.size() << " from " << c.from;
    if (!found) continue;
    EXPECT_EQ(found->offset, c.found->offset) << c.text.size();
    EXPECT_EQ(found->number, c.found->number) << c.text.size();
    EXPECT_EQ(found->end, c.found->end) << c.text.size();
  }
}

// Cuts the question whose heading is on show, over a given text.
std::string CutFor(const std::string& text, int shown) {
  QuizState state;
  RecordingView view;
  state.QuestionText = text;
  // CutQuestion is given no number; the heading set here is what selects the question.
  SetHeading(view, shown);
  CutQuestion(state, view);
  EXPECT_EQ(view.Caption(Label::Label1), Marker(shown));
  return view.Text(TextBox::Memo1);
}

TEST(CutQuestionPiece, RunsFromTheMarkerOnShowToTheNextMarkerInTheText) {
  const std::string text = AscendingQuestions(1, 5);
  const std::string q2 = testing::QuestionPiece(2);
  const std::string q5 = testing::QuestionPiece(5);
  // Question 2 is followed by 1 here, so its piece must end at whichever marker comes next, not at
  // a marker 3.
  const std::string descending = q5 + q2 + testing::QuestionPiece(1);
  const std::string closed(Marker(-1) + std::string(" конец"_cp1251));
  const struct {
    const char* what;
    std::string text;
    int shown;
    std::string piece;
  } cases[] = {
      {"ascending", text, 2, q2},
      {"the last runs to the text's end", text, 5, q5},
      {"out of order", descending, 2, q2},
      {"out of order, the first in the text", descending, 5, q5},
      {"missing marker", text, 8, ""},
      {"no text yet", "", 1, ""},
      {"no marker inside a longer number", AscendingQuestions(12, 13), 1, ""},
      {"the whole number, not the first prefix", AscendingQuestions(12, 13) + testing::QuestionPiece(1), 1,
       testing::QuestionPiece(1)},
      {"a negative marker closes", q2 + closed, 2, q2},
      {"a leading zero is a marker that closes", q2 + std::string("Вопрос№07"_cp1251), 2, q2},
      {"a stem without a number does not close", q2 + std::string("Вопрос№ x"_cp1251), 2,
       q2 + std::string("Вопрос№ x"_cp1251)},
  };
  for (const auto& c : cases) EXPECT_EQ(CutFor(c.text, c.shown), c.piece) << c.what;
}

TEST(FindInText, StaysFastOnLongTextsThatAlmostMatchEverywhere) {
  // Nearly every start in these four million characters matches 1000 characters before failing, so
  // comparing afresh each time would take billions of steps.
  const std::string text(4 << 20, 'a');
  EXPECT_EQ(Find(std::string(1000, 'a') + "b", text), 0);
  EXPECT_EQ(Find("b" + std::string(1000, 'a'), text + "b" + std::string(1000, 'a')),
            static_cast<long long>(text.size()) + 1);
}

}  // namespace
}  // namespace quiz
