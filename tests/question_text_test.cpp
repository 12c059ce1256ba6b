#include "question_text.h"

#include <gtest/gtest.h>

#include <string>

#include "quiz_fixtures.h"
#include "recording_view.h"
#include "windows1251.h"

namespace quiz {
namespace {

using testing::AscendingQuestions;
using testing::RecordingView;

// Positions count from 1, which leaves 0 free for "not found"; an empty needle also gives 0. In
// "aaab" the needle "aab" fails first at its third letter and must be tried again one place on,
// giving 2.
TEST(FindInText, FirstOccurrenceOrZero) {
  struct Case {
    const char* needle;
    const char* text;
    long long position;
  } cases[] = {
      {"b", "abc", 2}, {"abc", "abc", 1},  {"c", "abcabc", 3}, {"x", "abc", 0},       {"", "abc", 0},
      {"a", "", 0},    {"abcd", "abc", 0}, {"aab", "aaab", 2}, {"abab", "ababab", 1}, {"ba", "aaaa", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.needle, c.text), c.position) << c.needle << " in " << c.text;
}

// A start below 1 moves up to 1 and the count stays whole: start 0 with count 2 gives "ab", not
// "a". A count past the end stops at the end, and a negative one gives nothing.
TEST(PieceOfText, StartAndCountAreClamped) {
  struct Case {
    long long start, count;
    const char* piece;
  } cases[] = {
      {1, 3, "abc"}, {2, 2, "bc"}, {0, 2, "ab"}, {-5, 1, "a"},     {6, 1, ""},
      {5, 9, "e"},   {3, -1, ""},  {1, 0, ""},   {1, 99, "abcde"},
  };
  for (const Case& c : cases) EXPECT_EQ(Piece("abcde", c.start, c.count), c.piece) << c.start << "," << c.count;
  EXPECT_EQ(Piece("", 1, 5), "");
}

TEST(QuestionMarker, IsTheMarkerTextAndTheNumberInDecimal) {
  // The bytes are spelled out to pin the encoding without relying on the _cp1251 literal. The
  // string is in two parts because a hex escape takes in every hex digit after it, so "\xB9"
  // joined to "12" would be one escape.
  EXPECT_EQ(Marker(12),
            "\xC2\xEE\xEF\xF0\xEE\xF1\xB9"
            "12");
  EXPECT_EQ(Marker(0), std::string("Вопрос№0"_cp1251));
  EXPECT_EQ(Marker(-3), std::string("Вопрос№-3"_cp1251));
}

// Cuts the question on show (entry 1) closed by entry 2, over a given text.
std::string CutFirstEntry(const std::string& text, int shown, int next) {
  QuizState state;
  RecordingView view;
  state.QuestionText = text;
  state.QuestionOrder.Set(1, shown);
  state.QuestionOrder.Set(2, next);
  SetHeading(view, shown);
  CutQuestion(state, view);
  EXPECT_EQ(view.Caption(Label::Label1), Marker(shown));
  return view.Text(TextBox::Memo1);
}

TEST(CutQuestionPiece, RunsFromTheMarkerOnShowToTheNextEntrysMarker) {
  const std::string text = AscendingQuestions(1, 5);
  const std::string q2 = Marker(2) + std::string(" текст 2\r\n"_cp1251);
  const std::string q3 = Marker(3) + std::string(" текст 3\r\n"_cp1251);
  EXPECT_EQ(CutFirstEntry(text, 2, 3), q2);
  EXPECT_EQ(CutFirstEntry(text, 2, 4), q2 + q3);  // the next entry, not the next question
  EXPECT_EQ(CutFirstEntry(text, 5, 6), "");       // next marker missing: negative count
  EXPECT_EQ(CutFirstEntry(text, 3, 1), "");       // next marker before this one
  EXPECT_EQ(CutFirstEntry(text, 8, 9), "");       // neither marker
  EXPECT_EQ(CutFirstEntry("", 1, 2), "");         // no question text yet; the heading is still set
}

TEST(CutQuestionPiece, MissingCurrentMarkerShowsTheTextUpToTheNextMarkersFirstByte) {
  const std::string text = AscendingQuestions(2, 3);
  const long long e = Find(Marker(3), text);
  EXPECT_EQ(CutFirstEntry(text, 7, 3), text.substr(0, static_cast<std::size_t>(e)));
}

TEST(CutQuestionPiece, TheFirstOccurrenceOfAMarkerWinsInsideLongerOnes) {
  // With no marker of 1 before it, the marker of 1 is found inside 12.
  const std::string text = AscendingQuestions(12, 13);
  const std::string cut = CutFirstEntry(text, 1, 13);
  EXPECT_EQ(cut.substr(0, Marker(12).size()), Marker(12));
  // In ascending order the real marker of 1 stands first and wins.
  EXPECT_EQ(CutFirstEntry(AscendingQuestions(1, 13), 1, 2), testing::QuestionPiece(1));
}

// Nothing here measures time; a slow search shows only as a test that drags on. Trying the first
// needle afresh at each of the 4194304 places would take about four thousand million comparisons.
TEST(FindInText, StaysFastOnLongTextsThatAlmostMatchEverywhere) {
  const std::string text(4 << 20, 'a');
  EXPECT_EQ(Find(std::string(1000, 'a') + "b", text), 0);
  // The "b" stands right behind the 4194304 letters, so its position counted from 1 is 4194305.
  EXPECT_EQ(Find("b" + std::string(1000, 'a'), text + "b" + std::string(1000, 'a')),
            static_cast<long long>(text.size()) + 1);
}

}  // namespace
}  // namespace quiz
