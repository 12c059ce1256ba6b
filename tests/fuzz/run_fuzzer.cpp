// A whole run on inputs the fuzzer chooses: a key, a typed list (repeated,
// to reach past the entry bound), the options pressed, and a question text.
// Lines: variant byte, key letters, typed text, repeat count, presses, text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "invariants.h"
#include "numbers.h"
#include "recording_view.h"
#include "run.h"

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
  std::erase(typed, ' ');
  if (typed.find('-') != std::string::npos || typed.size() > 4096) return;
  std::string_view rest = typed;
  for (std::size_t i = 1; i <= typed.size(); ++i) {
    const std::int32_t v = quiz::LeadingNumber(rest);
    QUIZ_FUZZ_CHECK(state.QuestionOrder[static_cast<long long>(i)] == v);
    rest.remove_prefix(std::min(rest.size(), std::to_string(v).size() + 1));
  }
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
  StartRun(state, view, variant);
  fuzzing::CheckStateInvariants(state);
  CheckListEntries(state, numbers);

  for (const char press : presses) {
    const auto code = static_cast<unsigned char>(press);
    if (code == 0xFF) {  // the student starts again with the same numbers
      StartRun(state, view, variant);
    } else {
      view.Select(static_cast<int>(code % 5) - 1);
      NextAnswer(state, view, variant);
    }
    view.log.clear();
    fuzzing::CheckStateInvariants(state);
  }
  return 0;
}
