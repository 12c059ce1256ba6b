// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/question_text.h"
#include "engine/run.h"
#include "engine/windows1251.h"
#include "tests/support/quiz_fixtures.h"
#include "tests/support/recording_view.h"

namespace quiz {
namespace {

using testing::RecordingView;

// Drives StartRun and NextAnswer through a recording view, from the typed number list to the
// questions on show. A test fills a QuizState with answer letters and question text, types into
// Edit2 and starts the run, then reads back the entries, the limit, the messages and the visible
// elements. The letters must be in place before the start, because their count decides which
// question numbers are accepted. A refused start returns false and leaves one message, whose
// wording depends on whether a range or a list was typed.
std::string RangeMessage(int questions) {
  return std::string("Не правильно введены номера вопросов( в тесте всего "_cp1251) + std::to_string(questions) +
         std::string(" вопросов ). "_cp1251);
}
// Differs from RangeMessage only by the missing space at the end, so the comparisons must stay
// exact to tell the two refusals apart.
std::string ListMessage(int questions) {
  return std::string("Не правильно введены номера вопросов( в тесте всего "_cp1251) + std::to_string(questions) +
         std::string(" вопросов )."_cp1251);
}

// Reads from entry 1, where a sequence begins. A count beyond the limit is allowed and shows what
// was left behind the last question.
std::vector<int> Entries(const QuizState& state, int count) {
  std::vector<int> entries;
  for (int i = 1; i <= count; ++i) entries.push_back(state.QuestionOrder[i]);
  return entries;
}

struct StartCase {
  const char* typed;
  // The text after StartRun has written it back, with blanks removed and long dashes turned into
  // '-'.
  const char* shownInEdit2;
  // May reach to the limit and beyond, which pins the number a range writes after its end: "3-5"
  // leaves 3, 4, 5, 6.
  std::vector<int> entries;
  // The first entry that is not asked. "5" gives 2, and so does "5-5", although entry 2 then holds
  // 6.
  int entryLimit;
  // In the table, a refused text with a dash gets the range message, and one without a dash gets
  // the list message.
  enum { Starts, RangeRefused, ListRefused } outcome;
};

// A key of ten questions, no earlier run. First the worked examples of the
// number list; "0,3" and "5-5" are the two whose outcome the typing-slip
// mends change (a 0 is no question; a-a asks a alone).
const StartCase kTenQuestionCases[] = {
    {" 1-10", "1-10", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 11, StartCase::Starts},
    {"1,2,3", "1,2,3", {1, 2, 3, 0, 0}, 4, StartCase::Starts},
    {"5", "5", {5, 0}, 2, StartCase::Starts},
    {" 3-5", "3-5", {3, 4, 5, 6}, 4, StartCase::Starts},
    {"1-3,7", "1-3,7", {1, 2, 3, 4, 0}, 5, StartCase::Starts},
    {"1-11", "1-11", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 12, StartCase::RangeRefused},
    {"11", "11", {11, 0}, 2, StartCase::ListRefused},
    {"3,1,2", "3,1,2", {3, 1, 2, 0, 0}, 4, StartCase::Starts},
    {"0,3", "0,3", {0, 3, 0}, 2, StartCase::ListRefused},
    {"5-5", "5-5", {5, 6, 0}, 2, StartCase::Starts},
    // Blanks are removed themselves, wherever they stand.
    {" 1, 2, 3", "1,2,3", {1, 2, 3, 0, 0}, 4, StartCase::Starts},
    {" 1 2 3", "123", {123, 0, 0}, 2, StartCase::ListRefused},
    // The scan reads one number per character and drops its length plus one.
    {"1,,2", "1,,2", {1, 0, 0, 0}, 2, StartCase::Starts},
    {"007,3", "007,3", {7, 7, 3, 0, 0}, 4, StartCase::Starts},
    {"+5,6", "+5,6", {5, 0, 0, 0}, 2, StartCase::Starts},
    {"10", "10", {10, 0}, 2, StartCase::Starts},
    {"1-10", "1-10", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 11, StartCase::Starts},
    // Typing slips: a start that would ask no question, a 0, a question
    // beyond the test, or a range with no way on is refused.
    {"", "", {}, 1, StartCase::ListRefused},
    {" ", "", {}, 1, StartCase::ListRefused},
    {"0,0", "0,0", {0, 0, 0}, 1, StartCase::ListRefused},
    {"\xE0\xE1\xE2", "\xE0\xE1\xE2", {0, 0, 0}, 1, StartCase::ListRefused},  // "абв"
    {"!!!", "!!!", {0, 0, 0}, 1, StartCase::ListRefused},
    {"0005,0x3", "0005,0x3", {5, 5, 0, 3, 0, 0, 0, 0}, 4, StartCase::ListRefused},
    {"000x3", "000x3", {0, 3, 3, 0, 0}, 3, StartCase::ListRefused},
    {"-5", "-5", {-5, 0}, 1, StartCase::RangeRefused},
    {"0-0", "0-0", {0, 0, 0}, 1, StartCase::RangeRefused},
    {"3-", "3-", {3, 0}, 2, StartCase::RangeRefused},
    {"12-1", "12-1", {12, 1, 0, 0}, 3, StartCase::RangeRefused},
    // A range that counts down is refused, whatever a later entry matches.
    {"8-003", "8-003", {8, 3, 3, 0, 0}, 4, StartCase::RangeRefused},
    {"7-006", "7-006", {7, 6, 6, 0, 0}, 4, StartCase::RangeRefused},
    {"3,1,-1,3", "3,1,-1,3", {3, 1, 1, 0, 0, 0, 0, 0}, 4, StartCase::RangeRefused},
    {"1-10,2", "1-10,2", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0}, 12, StartCase::RangeRefused},
    {"1-1", "1-1", {1, 2, 0}, 2, StartCase::Starts},
    {"10-10", "10-10", {10, 11, 0}, 2, StartCase::Starts},
    // A word processor's dashes are dashes, a no-break space is a blank.
    {"1\x96"
     "10",
     "1-10",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
     11,
     StartCase::Starts},
    {"3\x97"
     "5",
     "3-5",
     {3, 4, 5, 6},
     4,
     StartCase::Starts},
    {"1,\xA0"
     "2,\xA0"
     "3",
     "1,2,3",
     {1, 2, 3, 0, 0},
     4,
     StartCase::Starts},
};

// A readable test name from the typed text: letters and digits kept, other
// characters spelt out.
std::string CaseName(const ::testing::TestParamInfo<StartCase>& info) {
  // GoogleTest needs names that are unique and not empty, and the typed text alone gives neither:
  // "" adds nothing, and "!!!" becomes "xxx" just as three Cyrillic bytes do. The index settles
  // both.
  std::string name = std::to_string(info.index) + "_";
  // The bytes are taken as unsigned because isalnum is undefined for negative values, which bytes
  // such as 0x96 would be where char is signed.
  for (const unsigned char c : std::string_view(info.param.typed)) {
    if (std::isalnum(c)) {
      name += static_cast<char>(c);
    } else {
      // Only letters, digits and underscores may stand in a test name, so "1-3,7" becomes
      // "1to3_7".
      name += c == '-' ? "to" : c == ',' ? "_" : c == ' ' ? "sp" : "x";
    }
  }
  return name;
}

// Holds nothing itself; the test body makes a new state and view for each variant, so the two runs
// cannot affect each other.
class StartRunWithTenQuestions : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartRunWithTenQuestions, BuildsTheSequenceAndChecksIt) {
  const StartCase& c = GetParam();
  // Both variants must give the same entries, limit and messages. Only the visibility of tb may
  // differ.
  for (const Variant variant : {Variant::Training, Variant::Exam}) {
    QuizState state;
    testing::LoadLetters(state, "0123012301");
    // The text has markers 0 to 12 while the key has ten letters, so "1-11" is refused by the
    // count of letters and not for want of a question 11.
    state.QuestionText = testing::AscendingQuestions(0, 12);
    RecordingView view;
    view.SetText(TextBox::Edit2, c.typed);
    view.SetText(TextBox::Memo1, "before");

    const bool started = StartRun(state, view, variant);

    EXPECT_EQ(started, c.outcome == StartCase::Starts);

    EXPECT_EQ(view.Text(TextBox::Edit2), c.shownInEdit2);
    EXPECT_EQ(Entries(state, static_cast<int>(c.entries.size())), c.entries);
    EXPECT_EQ(state.EntryLimit, c.entryLimit);
    EXPECT_EQ(state.Position, 0);
    // Looks at the cleaned text, since a typed 0x96 or 0x97 is no '-' until StartRun has replaced
    // it.
    const bool range = std::string(c.shownInEdit2).find('-') != std::string::npos;
    switch (c.outcome) {
      case StartCase::Starts:
        EXPECT_TRUE(view.messages.empty());
        EXPECT_TRUE(view.IsVisible(Element::Label1));
        EXPECT_EQ(view.IsVisible(Element::tb), variant == Variant::Exam && view.IsVisible(Element::Button2));
        // Ranges are left out here and for Button2 below; the tests of "5-5" and of the longest
        // range check those for ranges.
        if (!range) {
          EXPECT_EQ(view.Caption(Label::Label1), Marker(state.QuestionOrder[1]));
        }
        break;
      case StartCase::RangeRefused:
        EXPECT_EQ(view.messages, std::vector<std::string>{RangeMessage(10)});
        break;
      case StartCase::ListRefused:
        EXPECT_EQ(view.messages, std::vector<std::string>{ListMessage(10)});
        break;
    }
    if (c.outcome != StartCase::Starts) {
      // A refused list or range leaves the question area as it was.
      EXPECT_EQ(view.Text(TextBox::Memo1), "before");
      // These elements begin hidden in a new view, so a refused start must not have shown them
      // even for a moment that lasts until its return.
      EXPECT_FALSE(view.IsVisible(Element::Button2));
      EXPECT_FALSE(view.IsVisible(Element::Label1));
      EXPECT_FALSE(view.IsVisible(Element::tb));
    } else if (!range) {
      EXPECT_TRUE(view.IsVisible(Element::Button2));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, StartRunWithTenQuestions, ::testing::ValuesIn(kTenQuestionCases), CaseName);

// Keeps state and view together, so a test can go on answering or start a second run after Start
// returns.
struct Started {
  QuizState state;
  RecordingView view;
  bool started = false;  // what StartRun said
};

// Starts a run over ten questions whose text holds markers 0..12.
void Start(Started& run, const char* typed, Variant variant = Variant::Exam) {
  testing::LoadLetters(run.state, "0123012301");
  run.state.QuestionText = testing::AscendingQuestions(0, 12);
  run.view.SetText(TextBox::Edit2, typed);
  // Drops whatever the setup logged, so that the log holds StartRun's own operations alone. It has
  // to come after the typing and before the start.
  run.view.log.clear();
  run.started = StartRun(run.state, run.view, variant);
}

// The sample's layout: questions 1..12, then the closing markers 0 and 13.
std::string SampleLayout() {
  // Question 12 is closed by marker 0, a lower number, so its piece ends correctly only if the
  // next marker in the text counts, whatever its value.
  return testing::AscendingQuestions(1, 12) + testing::QuestionPiece(0) + testing::QuestionPiece(13);
}

// One piece is listed for each question asked; an empty string stands for a question whose marker
// is not in the text.
struct ShownCase {
  const char* typed;
  std::string text;
  std::vector<std::string> shown;  // the question area at each question, in order
};

// Every list, order and layout shows exactly the question asked, and the
// area is empty once the run is over.
TEST(RunShows, ExactlyTheQuestionAskedWhateverTheOrder) {
  using testing::QuestionPiece;
  const std::string outOfOrder = QuestionPiece(2) + QuestionPiece(1) + QuestionPiece(3);
  // Question 1 has no marker here but is within the key, so the run starts and shows an empty area
  // for it. Marker 12 stands first, where a match on the prefix "1" would wrongly pick it.
  const std::string withoutOne = QuestionPiece(12) + QuestionPiece(2);
  const ShownCase cases[] = {
      {"1,3", SampleLayout(), {QuestionPiece(1), QuestionPiece(3)}},
      {"3,1,2", SampleLayout(), {QuestionPiece(3), QuestionPiece(1), QuestionPiece(2)}},
      {"5", SampleLayout(), {QuestionPiece(5)}},
      {"12,1", SampleLayout(), {QuestionPiece(12), QuestionPiece(1)}},
      {"10-12", SampleLayout(), {QuestionPiece(10), QuestionPiece(11), QuestionPiece(12)}},
      {"1-2", outOfOrder, {QuestionPiece(1), QuestionPiece(2)}},
      {"3,2,1", outOfOrder, {QuestionPiece(3), QuestionPiece(2), QuestionPiece(1)}},
      {"1,12", withoutOne, {"", QuestionPiece(12)}},
  };
  for (const Variant variant : {Variant::Training, Variant::Exam}) {
    for (const ShownCase& c : cases) {
      SCOPED_TRACE(c.typed);
      QuizState state;
      // Twelve letters are needed, as the lists go up to question 12.
      testing::LoadLetters(state, "000000000000");
      state.QuestionText = c.text;
      RecordingView view;
      view.SetText(TextBox::Edit2, c.typed);
      ASSERT_TRUE(StartRun(state, view, variant));
      ASSERT_TRUE(view.messages.empty());
      for (const std::string& piece : c.shown) {
        // Checked before answering, because NextAnswer replaces the piece with that of the next
        // question or empties the area.
        EXPECT_EQ(view.Text(TextBox::Memo1), piece);
        view.Select(0);
        NextAnswer(state, view, variant);
      }
      // One beep for the whole run, whatever its length, so the answers before the last must not
      // beep.
      EXPECT_EQ(view.beeps, 1);
      EXPECT_EQ(view.Text(TextBox::Memo1), "");
    }
  }
}

TEST(StartRunChecks, AListWithAZeroIsRefusedAfterTheScanWroteItsEntries) {
  // No letters are loaded, so the key allows the four questions named in the message, although the
  // text holds five.
  Started run;
  run.state.QuestionText = testing::AscendingQuestions(1, 5);
  run.view.SetText(TextBox::Memo1, "before");
  run.view.SetText(TextBox::Edit2, "0,3");
  EXPECT_FALSE(StartRun(run.state, run.view, Variant::Training));
  EXPECT_EQ(run.view.messages, std::vector<std::string>{ListMessage(4)});
  EXPECT_EQ(run.view.Text(TextBox::Memo1), "before");  // as after any failed list check
  EXPECT_FALSE(run.view.IsVisible(Element::Label1));
  // The fixed column does not return once the count has been 1, so its loss proves that the scan
  // ran before the refusal.
  EXPECT_FALSE(run.state.tb.HasFixedColumn());  // tb's column count fell to 1 during the scan
}

TEST(StartRunShows, ASameNumberRangeAsksThatQuestionAlone) {
  Started run;
  // The expansion writes 5 and 6 but sets the limit to 2, so the run must end after entry 1 and
  // never show question 6.
  Start(run, "5-5");
  EXPECT_EQ(run.view.Caption(Label::Label1), Marker(5));
  EXPECT_EQ(run.view.Text(TextBox::Memo1), testing::QuestionPiece(5));
  ASSERT_TRUE(run.view.IsVisible(Element::Button2));
  run.view.Select(0);
  NextAnswer(run.state, run.view, Variant::Exam);
  EXPECT_EQ(run.view.beeps, 1);  // one answer ends the run
}

TEST(StartRunChecks, ARangeWithNoWayOnIsRefused) {
  for (const char* typed : {"3-", "12-1", "5-2", "8-003", "3,1,-1,3"}) {
    Started run;
    // Uses the exam variant by default, the one that shows tb on a start, so the check that tb
    // stays hidden has something to catch.
    Start(run, typed);
    EXPECT_EQ(run.view.messages, std::vector<std::string>{RangeMessage(10)}) << typed;
    EXPECT_FALSE(run.view.IsVisible(Element::Button2)) << typed;
    EXPECT_FALSE(run.view.IsVisible(Element::Label1)) << typed;
    EXPECT_FALSE(run.view.IsVisible(Element::tb)) << typed;
  }
}

TEST(StartRunLog, TheNumberRowLogsEveryEntryAndTheRangeExpansion) {
  Started run;
  Start(run, "2-4");
  // The scan finds two numbers, 2 and 4, so k is 2 and the distance d is 4 - 2 = 2.
  EXPECT_EQ(run.state.tb.ColumnCount(), 4);  // k + d = 2 + 2
  // The expansion overwrites the scanned 4 with 3 and goes on to 5, giving 2, 3, 4, 5. Column 4
  // lies outside a count of 4 but can still be read.
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(run.state.tb.Cell(i, 0), std::to_string(i + 1));
}

TEST(StartRunChecks, BeforeAnyTestTheDefaultGridAllowsFourQuestions) {
  // Four is the last number accepted and five the first refused, both as a single question and as
  // the end of a range.
  for (const auto& [typed, refused] :
       {std::pair{"4", false}, std::pair{"5", true}, std::pair{"1-4", false}, std::pair{"1-5", true}}) {
    // Neither letters nor question text are set, and an accepted start still succeeds, so StartRun
    // does not depend on a text being loaded.
    QuizState state;
    EXPECT_EQ(QuestionCount(state), 4);
    RecordingView view;
    view.SetText(TextBox::Edit2, typed);
    EXPECT_EQ(StartRun(state, view, Variant::Training), !refused) << typed;
    EXPECT_EQ(view.messages.size(), refused ? 1u : 0u) << typed;
    if (refused) {
      EXPECT_NE(view.messages[0].find(std::string(" всего 4 "_cp1251)), std::string::npos);
    }
  }
}

TEST(StartRunReset, ClearsTheEntriesAndLogOfThePreviousRunOnly) {
  Started run;
  Start(run, "1,2,3");
  // This limit is how far the next start clears: entries 1 to 4 are reset and entry 5 is not.
  ASSERT_EQ(run.state.EntryLimit, 4);
  run.state.QuestionOrder.Set(5, 77);  // beyond the previous limit: left alone
  run.state.GivenAnswers.Writable(1)->Store("x");
  // An empty list gives the scan nothing to write, so the values read below are the work of the
  // reset alone.
  run.view.SetText(TextBox::Edit2, "");
  EXPECT_FALSE(StartRun(run.state, run.view, Variant::Exam));
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(run.state.QuestionOrder[i], 0);
    // A cleared log cell holds one space, not an empty text.
    EXPECT_EQ(run.state.tb.Cell(i, 1), " ");
  }
  EXPECT_EQ(run.state.QuestionOrder[5], 77);
  EXPECT_EQ(run.state.GivenAnswers[1].Text(), "x");  // answers of an abandoned run stay
}

TEST(StartRunOrder, ViewOperationsComeInTheirOrder) {
  Started list;
  Start(list, "1", Variant::Exam);
  // The log is compared whole, so an added, dropped or swapped view call fails the test. In the
  // exam variant tb is hidden early and shown twice, before Label1 and Button2 appear and again
  // after them.
  const std::vector<std::string> expected = {"memo selection", "hide tb",      "hide Label3", "hide Label2",
                                             "text 2",         "caption 1",    "show tb",     "text 0",
                                             "show Label1",    "show Button2", "show tb"};
  EXPECT_EQ(list.view.log, expected);
}

TEST(StartRunBounds, ATypedTextLongerThanTheEntriesEndsAsTheListCheckDoes) {
  QuizState state;
  RecordingView view;
  // One character more than there are entries, the shortest text that is too long.
  view.SetText(TextBox::Edit2, std::string(kEntryCapacity + 1, '1'));
  EXPECT_FALSE(StartRun(state, view, Variant::Exam));
  EXPECT_EQ(view.messages, std::vector<std::string>{ListMessage(4)});
  EXPECT_FALSE(view.IsVisible(Element::Button2));
  // The extra element is entry 0, which is stored although sequences begin at 1.
  EXPECT_LE(state.QuestionOrder.StoredSize(), kEntryCapacity + 1);
  EXPECT_EQ(state.QuestionOrder[1], 0);
}

TEST(StartRunBounds, ARangePastTheEntriesEndsAsTheRangeCheckDoes) {
  // The last range ends at the largest 32-bit integer, where counting one past the end would
  // overflow.
  for (const char* typed : {"1-70000", "1-65535", "1-2147483647"}) {
    QuizState state;
    // Fills the key to its capacity, so the number of questions allowed is as high as it can be.
    testing::LoadLetters(state, std::string(kKeyCapacity, '0'));
    RecordingView view;
    view.SetText(TextBox::Edit2, typed);
    EXPECT_FALSE(StartRun(state, view, Variant::Exam)) << typed;
    EXPECT_EQ(view.messages, std::vector<std::string>{RangeMessage(static_cast<int>(kKeyCapacity))}) << typed;
    EXPECT_FALSE(view.IsVisible(Element::tb));
    EXPECT_LE(state.QuestionOrder.StoredSize(), kEntryCapacity + 1);
    // The limit must stay within the entries even after a refusal, since the next start clears up
    // to it.
    EXPECT_LE(state.EntryLimit, static_cast<int>(kEntryCapacity));
  }
}

TEST(StartRunScan, StaysLinearOnALongRunOfZeros) {
  QuizState state;
  RecordingView view;
  // Every other pass starts inside the zeros and reads them, and the 3 after
  // them, as 3.
  view.SetText(TextBox::Edit2, std::string(kEntryCapacity - 1, '0') + "3");
  EXPECT_TRUE(StartRun(state, view, Variant::Training));
  // A pass reads 3 and drops two characters, the length of "3" plus one. With "0003" the passes
  // read "0003" and "03", which gives two entries and a limit of 3; here it is half the capacity
  // and a limit one higher.
  const int half = static_cast<int>(kEntryCapacity / 2);
  EXPECT_EQ(state.EntryLimit, half + 1);
  EXPECT_EQ(state.QuestionOrder[1], 3);
  EXPECT_EQ(state.QuestionOrder[half], 3);
  EXPECT_EQ(state.QuestionOrder[half + 1], 0);
}

TEST(StartRunBounds, TheLongestRangeThatFitsStillRuns) {
  QuizState state;
  testing::LoadLetters(state, std::string(kKeyCapacity, '0'));
  RecordingView view;
  // Two scanned numbers plus a distance of 9999 make a limit of 10001.
  view.SetText(TextBox::Edit2, "1-10000");
  EXPECT_TRUE(StartRun(state, view, Variant::Exam));
  EXPECT_TRUE(view.messages.empty());
  EXPECT_EQ(state.EntryLimit, 10001);
  // The number after the range's end is written at the limit, so the table needs room for one
  // entry more than the questions asked.
  EXPECT_EQ(state.QuestionOrder[10001], 10001);
  EXPECT_TRUE(view.IsVisible(Element::Button2));
}

}  // namespace
}  // namespace quiz
