// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/numbers.h"
#include "engine/question_text.h"
#include "engine/run.h"
#include "engine/windows1251.h"

namespace quiz {
namespace {

enum class ListForm { List, Range };

std::string NumbersMessage(const QuizState& state, ListForm form) {
  // The two checks end their messages differently: the range one with a blank.
  const std::string_view ending = form == ListForm::Range ? " ). " : " ).";
  return std::string("Не правильно введены номера вопросов( в тесте всего "_cp1251) +
         std::to_string(QuestionCount(state)) + std::string(" вопросов"_cp1251) + std::string(ending);
}

// A failed check hides what a run would use and tells the student why; no
// run has started.
bool RefuseNumbers(const QuizState& state, QuizView& view, ListForm form) {
  if (form == ListForm::Range) {
    view.SetVisible(Element::tb, false);
    view.SetVisible(Element::Button2, false);
    view.SetVisible(Element::Label1, false);
  } else {
    view.SetVisible(Element::Label1, false);
    view.SetVisible(Element::Button2, false);
  }
  view.ShowMessage(NumbersMessage(state, form));
  return false;
}

void ResetRun(QuizState& state) {
  state.Position = 0;
  state.RightCount = 0;
  for (std::int32_t i = 1; i <= state.EntryLimit; ++i) {
    state.QuestionOrder.Set(i, 0);
    state.tb.SetCell(i, 1, " ");
  }
}

// The typed text without its blanks, a no-break space counted as one, and
// with the en and em dashes a word processor puts in made "-".
std::string NormalisedNumbers(std::string_view text) {
  constexpr char kNoBreakSpace = '\xA0';
  constexpr char kEnDash = '\x96';
  constexpr char kEmDash = '\x97';
  std::string kept(text);
  std::erase_if(kept, [](char c) { return c == ' ' || c == kNoBreakSpace; });
  std::ranges::replace_if(
      kept, [](char c) { return c == kEnDash || c == kEmDash; }, '-');
  return kept;
}

// Where the number that starts at pos is read from. Leading zeros add
// nothing to a number, so a long run of them is read from its last two zeros
// (two, so that "0x" cannot start a hexadecimal number); zeroRunEnd remembers
// the run, which keeps a text of zeros linear to scan.
std::string_view NumberAt(std::string_view s, std::size_t pos, std::size_t& zeroRunEnd) {
  if (pos >= s.size()) return {};
  if (s[pos] != '0') return s.substr(pos);
  if (zeroRunEnd <= pos) {
    zeroRunEnd = pos;
    while (zeroRunEnd < s.size() && s[zeroRunEnd] == '0') ++zeroRunEnd;
  }
  return s.substr(zeroRunEnd - pos >= 3 ? zeroRunEnd - 2 : pos);
}

// Reads one number per character of the text: each number consumes its
// decimal length plus one separator, and passes past the end store 0.
void ScanEntries(QuizState& state, std::string_view s, int& k) {
  const auto passes = static_cast<std::int32_t>(s.size());
  std::size_t pos = 0;
  std::size_t zeroRunEnd = 0;
  for (std::int32_t i = 1; i <= passes; ++i) {
    const std::int32_t v = LeadingNumber(NumberAt(s, pos, zeroRunEnd));
    state.QuestionOrder.Set(i, v);
    if (v >= 1) ++k;
    const std::string decimal = std::to_string(v);
    state.tb.SetCell(i, 0, decimal);
    state.tb.SetColumnCount(k + 1LL);
    pos += decimal.size() + 1;
  }
}

std::int32_t Successor(std::int32_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + 1u); }

enum class Expansion { Expanded, NothingMatched, PastTheBound };

// Fills the entries from the one that holds the range's last number, counting
// up from the entry before it. The first entry holds the range's first
// number, so it is never the match: "5-5" matches at entry 2 and asks 5 alone.
Expansion ExpandRange(QuizState& state, QuizView& view, Variant variant, std::int32_t last, int k) {
  bool expanded = false;
  long long i = 1;
  for (int pass = 0; pass < k; ++pass, ++i) {
    if (i == 1 || state.QuestionOrder[i] != last) continue;
    const long long d = static_cast<long long>(last) - state.QuestionOrder[i - 1];
    if (d >= 0) {
      const auto bound = static_cast<long long>(kEntryCapacity);
      if (i + d > bound || k + d > bound) return Expansion::PastTheBound;
      expanded = true;
      for (long long step = 0; step <= d; ++step, ++i) {
        state.QuestionOrder.Set(i, Successor(state.QuestionOrder[i - 1]));
        state.tb.SetColumnCount(k + d);
        state.EntryLimit = static_cast<std::int32_t>(k + d);
        state.tb.SetCell(i, 0, std::to_string(state.QuestionOrder[i]));
      }
    }
    if (variant == Variant::Exam) view.SetVisible(Element::tb, true);
    view.SetVisible(Element::Button2, true);
  }
  return expanded ? Expansion::Expanded : Expansion::NothingMatched;
}

// A run asks its entries 1..EntryLimit-1; each must be a question of the
// test. The entry after them only closes the last one's text.
bool AsksOnlyQuestionsOfTheTest(const QuizState& state) {
  const std::int32_t questions = QuestionCount(state);
  if (state.EntryLimit < 2) return false;
  for (std::int32_t i = 1; i < state.EntryLimit; ++i) {
    if (state.QuestionOrder[i] < 1 || state.QuestionOrder[i] > questions) return false;
  }
  return true;
}

[[nodiscard]] bool StartRange(QuizState& state, QuizView& view, Variant variant, std::string_view s2, int k) {
  const std::size_t dash = s2.find('-');
  const std::int32_t last = LeadingNumber(s2.substr(dash + 1));
  // "8-003" counts down: whatever a later entry matches, it is no range.
  if (state.QuestionOrder[1] > last) return RefuseNumbers(state, view, ListForm::Range);
  const Expansion expansion = ExpandRange(state, view, variant, last, k);
  if (expansion == Expansion::PastTheBound) return RefuseNumbers(state, view, ListForm::Range);

  // Every check comes before the first question is cut out: a refused range
  // leaves the question area as it was before the press. The entry after
  // the last question may be one past the test: it only closes the last
  // question's text.
  for (std::int32_t i = 1; i <= state.EntryLimit; ++i) {
    if (state.QuestionOrder[i] > QuestionCount(state) + 1) return RefuseNumbers(state, view, ListForm::Range);
  }
  // "5-" and "12-1" match no entry after the first and would leave a run
  // with no way on.
  if (expansion == Expansion::NothingMatched || !AsksOnlyQuestionsOfTheTest(state)) {
    return RefuseNumbers(state, view, ListForm::Range);
  }
  view.SetVisible(Element::Label1, true);
  CutQuestion(state, view);
  return true;
}

[[nodiscard]] bool StartList(QuizState& state, QuizView& view, Variant variant) {
  // The entry after the last question is 0 or a question too: a list asks
  // nothing past the test.
  for (std::int32_t i = 1; i <= state.EntryLimit; ++i) {
    if (state.QuestionOrder[i] > QuestionCount(state)) return RefuseNumbers(state, view, ListForm::List);
  }
  // A text with no number in it, or a 0 among the numbers, is a slip.
  if (!AsksOnlyQuestionsOfTheTest(state)) return RefuseNumbers(state, view, ListForm::List);
  if (variant == Variant::Exam) view.SetVisible(Element::tb, true);
  CutQuestion(state, view);
  view.SetVisible(Element::Label1, true);
  view.SetVisible(Element::Button2, true);
  if (variant == Variant::Exam) view.SetVisible(Element::tb, true);
  return true;
}

}  // namespace

bool StartRun(QuizState& state, QuizView& view, Variant variant) {
  view.ResetMemoSelection();
  ResetRun(state);
  view.SetVisible(Element::tb, false);
  view.SetVisible(Element::Label3, false);
  view.SetVisible(Element::Label2, false);

  const std::string s = NormalisedNumbers(view.Text(TextBox::Edit2));
  view.SetText(TextBox::Edit2, s);
  // Read back as designed: the range test sees the text as the box holds it.
  const std::string s2 = view.Text(TextBox::Edit2);
  const ListForm form = s2.find('-') != std::string::npos ? ListForm::Range : ListForm::List;
  // The scan writes one entry per character: a longer text cannot be a run.
  if (s.size() > kEntryCapacity) return RefuseNumbers(state, view, form);

  int k = 0;
  ScanEntries(state, s, k);
  state.EntryLimit = k + 1;
  SetHeading(view, state.QuestionOrder[1]);

  if (form == ListForm::Range) return StartRange(state, view, variant, s2, k);
  return StartList(state, view, variant);
}

}  // namespace quiz
