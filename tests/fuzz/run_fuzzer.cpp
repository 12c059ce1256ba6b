// SPDX-License-Identifier: GPL-3.0-or-later
// A whole run on inputs the fuzzer chooses: a key, a typed list (repeated,
// to reach past the entry bound), the options pressed, and a question text.
// Lines: variant byte, key letters, typed text, repeat count, presses, text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/numbers.h"
#include "engine/question_text.h"
#include "engine/run.h"
#include "tests/fuzz/invariants.h"
#include "tests/support/recording_view.h"

namespace {

std::string_view NextLine(std::string_view& input) {
  const std::size_t end = input.find('\n');
  const std::string_view line = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return line;
}

std::string Repeated(std::string_view text, std::string_view count) {
  // Enough to pass the entry bound, and no more.
  const std::size_t limit = quiz::kEntryCapacity + 16;
  const auto asked = static_cast<std::size_t>(std::max<std::int32_t>(quiz::LeadingNumber(count), 1));
  const std::size_t times = text.empty() ? 1 : std::min(asked, limit / text.size() + 1);
  std::string typed;
  typed.reserve(times * text.size());
  for (std::size_t i = 0; i < times; ++i) typed += text;
  return typed;
}

// The entries of a list as the scan defines them, read the slow way: the
// number at the front, then drop its decimal length plus one.
void CheckListEntries(const quiz::QuizState& state, std::string typed) {
  // Blanks go, a no-break space among them; any dash, a word processor's
  // too, makes a range, which this does not model.
  std::erase_if(typed, [](char c) { return c == ' ' || c == '\xA0'; });
  if (typed.find_first_of("-\x96\x97") != std::string::npos || typed.size() > 4096) return;
  std::string_view rest = typed;
  for (std::size_t i = 1; i <= typed.size(); ++i) {
    const std::int32_t v = quiz::LeadingNumber(rest);
    QUIZ_FUZZ_CHECK(state.QuestionOrder[static_cast<long long>(i)] == v);
    rest.remove_prefix(std::min(rest.size(), std::to_string(v).size() + 1));
  }
}

// The rules of one press of "След. вопрос", written here a second time and
// plainly, so that a fault in the engine's rules shows as a difference.
class RunModel {
 public:
  RunModel(const quiz::QuizState& state, const quiz::testing::RecordingView& view, quiz::Variant variant)
      : before_(Snapshot(state, view)), view_(view), variant_(variant) {}

  // Checks the state and the view after the press with `selected` (-1: none).
  void CheckPress(const quiz::QuizState& after, int selected, const quiz::AnswerOutcome& outcome) const;

 private:
  struct Before {
    std::int32_t position, limit, right;
    std::string label1, label2, memo;
    quiz::Colour colour;
    std::vector<std::int32_t> order;  // entries 0..limit+3
    std::vector<std::string> given;   // entries 0..limit+1
  };
  static Before Snapshot(const quiz::QuizState& state, const quiz::testing::RecordingView& view);
  static std::string Heading(std::int32_t number) { return quiz::Marker(number); }
  // The question text from the first occurrence of the heading as a whole
  // number to the next marker of any number or the text's end, as a plain
  // search finds them.
  static std::string ExpectedPiece(const quiz::QuizState& after, std::int32_t shown);
  void CheckNoAnswer(const quiz::QuizState& after) const;
  static std::string_view Grade(std::int64_t right, std::int64_t asked);
  std::int32_t Order(std::int64_t entry) const {
    return entry >= 0 && static_cast<std::size_t>(entry) < before_.order.size()
               ? before_.order[static_cast<std::size_t>(entry)]
               : 0;
  }

  Before before_;
  const quiz::testing::RecordingView& view_;
  quiz::Variant variant_;
};

RunModel::Before RunModel::Snapshot(const quiz::QuizState& state, const quiz::testing::RecordingView& view) {
  Before before{state.Position,
                state.EntryLimit,
                state.RightCount,
                view.Caption(quiz::Label::Label1),
                view.Caption(quiz::Label::Label2),
                view.Text(quiz::TextBox::Memo1),
                view.feedbackColour,
                {},
                {}};
  for (long long i = 0; i <= state.EntryLimit + 3LL; ++i) before.order.push_back(state.QuestionOrder[i]);
  for (long long i = 0; i <= state.EntryLimit + 1LL; ++i) before.given.emplace_back(state.GivenAnswers[i].Text());
  return before;
}

std::string RunModel::ExpectedPiece(const quiz::QuizState& after, std::int32_t shown) {
  const std::string& text = after.QuestionText;
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  const std::string heading = Heading(shown);
  std::size_t start = text.find(heading);
  while (start != std::string::npos && start + heading.size() < text.size() && isDigit(text[start + heading.size()])) {
    start = text.find(heading, start + 1);
  }
  if (start == std::string::npos) return "";
  const std::string stem(quiz::MarkerStem());
  for (std::size_t next = text.find(stem, start + 1); next != std::string::npos; next = text.find(stem, next + 1)) {
    std::size_t digit = next + stem.size();
    if (digit < text.size() && text[digit] == '-') ++digit;
    if (digit < text.size() && isDigit(text[digit])) return text.substr(start, next - start);
  }
  return text.substr(start);
}

// A press with no option chosen is no answer: it only asks for one.
void RunModel::CheckNoAnswer(const quiz::QuizState& after) const {
  using namespace quiz;
  QUIZ_FUZZ_CHECK(after.Position == before_.position && after.EntryLimit == before_.limit &&
                  after.RightCount == before_.right);
  for (std::size_t i = 0; i < before_.given.size(); ++i) {
    QUIZ_FUZZ_CHECK(after.GivenAnswers[static_cast<long long>(i)].Text() == before_.given[i]);
  }
  QUIZ_FUZZ_CHECK(view_.Caption(Label::Label1) == before_.label1 && view_.Caption(Label::Label2) == before_.label2);
  QUIZ_FUZZ_CHECK(view_.Text(TextBox::Memo1) == before_.memo);
  QUIZ_FUZZ_CHECK(view_.beeps == 0 && view_.IsVisible(Element::Button2));
  QUIZ_FUZZ_CHECK(!view_.hints.empty() && view_.hints.back() == kChooseAnOption);
}

std::string_view RunModel::Grade(std::int64_t right, std::int64_t asked) {
  // Percent right: above 85 is a 5, 70 to 85 a 4, above 50 a 3, else a 2.
  const std::int64_t hundredfold = right * 100;
  if (hundredfold > 85 * asked) return "\xCE\xF6\xE5\xED\xEA\xE0 5";
  if (hundredfold >= 70 * asked) return "\xCE\xF6\xE5\xED\xEA\xE0 4";
  if (hundredfold > 50 * asked) return "\xCE\xF6\xE5\xED\xEA\xE0 3";
  return "\xCE\xF6\xE5\xED\xEA\xE0 2";
}

void RunModel::CheckPress(const quiz::QuizState& after, int selected, const quiz::AnswerOutcome& outcome) const {
  using namespace quiz;
  static constexpr std::string_view kLetters[] = {"\xE0", "\xE1", "\xE2", "\xE3"};
  if (selected < 0) {
    QUIZ_FUZZ_CHECK(!outcome.answered && !outcome.ended);
    return CheckNoAnswer(after);
  }
  const std::int64_t answered = before_.position + 1LL;  // the entry this press answers
  const std::string given(kLetters[selected]);
  const std::int32_t question = Order(answered);
  const bool right = given == after.AnswerKey[question].Text();

  // What the engine tells of the press is what it did.
  QUIZ_FUZZ_CHECK(outcome.answered && outcome.question == question && outcome.letter == given &&
                  outcome.right == right);
  // The log shows the answer and the question's number at the entry answered.
  QUIZ_FUZZ_CHECK(after.tb.Cell(answered, 1) == given);
  QUIZ_FUZZ_CHECK(after.tb.Cell(answered, 0) == std::to_string(question));

  const bool training = variant_ == Variant::Training;
  // Training keeps a wrong answer on its question; otherwise the run moves on.
  const std::int64_t position = training && !right ? before_.position : answered;
  const bool over = position >= before_.limit - 1LL;
  if (training) {
    QUIZ_FUZZ_CHECK(view_.Caption(Label::Label2) ==
                    (right ? "\xCF\xF0\xE0\xE2\xE8\xEB\xFC\xED\xEE" : "\xCD\xE5\xEF\xF0\xE0\xE2\xE8\xEB\xFC\xED\xEE"));
    QUIZ_FUZZ_CHECK(view_.feedbackColour == (right ? kNavy : kRed));
    QUIZ_FUZZ_CHECK(view_.IsVisible(Element::Label2));
  } else if (!over) {
    // No verdict while an exam goes on.
    QUIZ_FUZZ_CHECK(view_.Caption(Label::Label2) == before_.label2);
    QUIZ_FUZZ_CHECK(view_.feedbackColour == before_.colour);
  }
  const std::int64_t right_count = before_.right + (!training && right ? 1 : 0);
  QUIZ_FUZZ_CHECK(outcome.ended == over);

  if (over) {
    QUIZ_FUZZ_CHECK(view_.beeps == 1);
    QUIZ_FUZZ_CHECK(!view_.IsVisible(Element::Button2) && !view_.IsVisible(Element::Label1));
    QUIZ_FUZZ_CHECK(view_.IsVisible(Element::Label3));
    QUIZ_FUZZ_CHECK(view_.Text(TextBox::Memo1).empty());  // no question stays on show
    QUIZ_FUZZ_CHECK(after.Position == 0 && after.RightCount == 0);
    for (long long i = 1; i <= before_.limit; ++i) {
      QUIZ_FUZZ_CHECK(after.QuestionOrder[i] == 0);
      QUIZ_FUZZ_CHECK(after.GivenAnswers[i].Text() == " ");
    }
    if (!training) {
      QUIZ_FUZZ_CHECK(view_.Caption(Label::Label2) == "\xC8\xE7  " + std::to_string(position) +
                                                          " \xE2\xEE\xEF\xF0\xEE\xF1\xEE\xE2 "
                                                          "\xEF\xF0\xE0\xE2\xE8\xEB\xFC\xED\xEE   " +
                                                          std::to_string(right_count));
      if (position > 0) QUIZ_FUZZ_CHECK(view_.Caption(Label::Label3) == Grade(right_count, position));
      QUIZ_FUZZ_CHECK(outcome.asked == position && outcome.rightCount == right_count && outcome.grade &&
                      view_.Caption(Label::Label3) == "\xCE\xF6\xE5\xED\xEA\xE0 " + std::to_string(*outcome.grade));
    } else {
      QUIZ_FUZZ_CHECK(!outcome.grade);
    }
    return;
  }
  QUIZ_FUZZ_CHECK(view_.beeps == 0);
  QUIZ_FUZZ_CHECK(after.Position == position);
  QUIZ_FUZZ_CHECK(after.RightCount == right_count);
  QUIZ_FUZZ_CHECK(after.GivenAnswers[answered].Text() == given);
  // The heading and the piece of the question that comes next.
  const std::int32_t shown = Order(position + 1);
  QUIZ_FUZZ_CHECK(view_.Caption(Label::Label1) == Heading(shown));
  QUIZ_FUZZ_CHECK(view_.Text(TextBox::Memo1) == ExpectedPiece(after, shown));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quiz;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view mode = NextLine(input);
  const std::string_view key = NextLine(input);
  const std::string_view typed = NextLine(input);
  const std::string_view repeat = NextLine(input);
  const std::string_view presses = NextLine(input);
  const Variant variant = !mode.empty() && (mode[0] & 1) ? Variant::Exam : Variant::Training;

  QuizState state;
  testing::RecordingView view;
  const std::string_view letters[] = {"\xE0", "\xE1", "\xE2", "\xE3"};
  const auto questions = static_cast<int>(std::min(key.size(), kKeyCapacity));
  for (int j = 1; j <= questions; ++j) {
    const std::string_view letter = letters[static_cast<unsigned char>(key[static_cast<std::size_t>(j - 1)]) % 4];
    state.AnswerKey.Writable(j)->Store(letter);
    state.tab.SetCell(j, 1, letter);
  }
  if (!key.empty()) state.tab.SetColumnCount(questions + 1);
  state.QuestionText = std::string(input);

  const std::string numbers = Repeated(typed, repeat);
  view.SetText(TextBox::Edit2, numbers);
  static_cast<void>(StartRun(state, view, variant));  // whether it started, the checks read in the state
  fuzzing::CheckStateInvariants(state);
  CheckListEntries(state, numbers);

  for (const char press : presses) {
    const auto code = static_cast<unsigned char>(press);
    if (code == 0xFF) {  // the student starts again with the same numbers
      static_cast<void>(StartRun(state, view, variant));
    } else {
      const int selected = static_cast<int>(code % 5) - 1;
      view.Select(selected);
      view.beeps = 0;
      // The rules are those of a run the student can answer: one whose
      // "След. вопрос" shows. A press beyond that only has to stay in bounds.
      const bool answerable = view.IsVisible(Element::Button2);
      const RunModel model(state, view, variant);
      const AnswerOutcome outcome = NextAnswer(state, view, variant);
      if (answerable) model.CheckPress(state, selected, outcome);
    }
    view.log.clear();
    fuzzing::CheckStateInvariants(state);
  }
  return 0;
}
