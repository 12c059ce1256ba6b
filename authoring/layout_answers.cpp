// SPDX-License-Identifier: GPL-3.0-or-later
// The right option of each question in the word processor's layout: one
// convention marks them all ("+" by a letter, an answer line, a key at the
// end, a letter in a table's last cell), or else the one formatting that
// singles out one option in most questions.

#include <algorithm>

#include "authoring/layout_reader.h"
#include "authoring/russian_plural.h"
#include "files/printable_text.h"

namespace quiz::authoring::layout {
namespace {

using documents::kBold;
using documents::kHighlighted;
using documents::kUnderlined;

const char* FormattingName(std::uint8_t kind) {
  return kind == kBold ? "жирным" : kind == kUnderlined ? "подчёркиванием" : "цветом";
}

const char* const kConventionNames[] = {"«+» или «*» у варианта", "строкой «Ответ: …»", "ключом в конце",
                                        "буквой в последней клетке таблицы"};

}  // namespace

std::vector<Convention> LayoutReader::UsedConventions() const {
  std::vector<Convention> used;
  for (int k = 0; k < 4; ++k) {
    if (firstUse_[static_cast<std::size_t>(k)] != 0) used.push_back(static_cast<Convention>(k));
  }
  return used;
}

// Without any mark, the one formatting that singles out one option in
// every question; where none does in all, the one that does in most (at
// least half), so that the questions it misses are named.
std::optional<std::uint8_t> LayoutReader::MarkingFormatting() const {
  std::optional<std::uint8_t> formatting;
  std::size_t most = 0;
  for (const std::uint8_t kind : {kBold, kUnderlined, kHighlighted}) {
    const auto singled = static_cast<std::size_t>(std::ranges::count_if(drafts_, [kind](const Draft& draft) {
      return draft.failed ||
             std::ranges::count_if(draft.emphasis, [kind](std::uint8_t e) { return (e & kind) != 0; }) == 1;
    }));
    if (singled > most) most = singled, formatting = kind;
    if (singled == drafts_.size()) break;
  }
  // A formatting that marks fewer than half the questions is no convention.
  if (2 * most < drafts_.size()) formatting.reset();
  return formatting;
}

int LayoutReader::QuestionAt(int line) const {
  int number = 0;
  for (const Draft& draft : drafts_) {
    if (draft.line > line) break;
    number = draft.number;
  }
  return number;
}

// The right option of each question, by the one convention the document
// uses. A "+" at an option's text start is a mark only where no other
// convention marks answers, or where "+" by the letters does: elsewhere it
// may be the text's own, as "+1" is.
void LayoutReader::Resolve() {
  std::vector<Convention> used = UsedConventions();
  const std::optional<std::uint8_t> formatting = MarkingFormatting();
  const bool textMarksRead =
      firstTextMark_ != 0 && (used.empty() ? !formatting : used.size() == 1 && used[0] == Convention::Mark);
  if (textMarksRead) {
    TakeTextMarks();
    if (used.empty()) firstUse_[0] = firstTextMark_, used.push_back(Convention::Mark);
  }
  if (used.size() > 1) {
    const int second = firstUse_[static_cast<std::size_t>(used[1])];
    // Named by a question as every refusal is: the one where the second way
    // is first used, or where the first is when the second is the key,
    // which stands after every question.
    const Convention inQuestion = used[1] == Convention::Key ? used[0] : used[1];
    return Refuse(second, QuestionAt(firstUse_[static_cast<std::size_t>(inQuestion)]),
                  std::string("правильные ответы отмечены двумя способами: ") + kConventionNames[int(used[0])] + " и " +
                      kConventionNames[int(used[1])] + "; оставьте один");
  }
  const std::optional<Convention> convention = used.empty() ? std::nullopt : std::optional(used[0]);
  if (convention == Convention::Key) ReadKey();
  for (Draft& draft : drafts_) {
    if (draft.failed) continue;
    ResolveDraft(draft, convention, convention ? std::nullopt : formatting);
    if (draft.right < 0) continue;
    const std::string readBy = convention ? kConventionNames[int(*convention)] : FormattingName(*formatting);
    CompareReadings(draft, readBy, convention ? formatting : std::nullopt, !textMarksRead);
  }
}

// The marks at options' text starts taken as marks: the text goes on past them.
void LayoutReader::TakeTextMarks() {
  for (Draft& draft : drafts_) {
    for (std::size_t i = 0; i < draft.options.size(); ++i) {
      if (draft.markBytes[i] == 0) continue;
      draft.marked[i] = true;
      draft.options[i].erase(0, draft.markBytes[i]);
      draft.markBytes[i] = 0;
    }
  }
}

// A question another way could read too: the formatting beside a
// convention, or a "+" at an option's text start beside either, when it
// singles out one option. Another option is refused, naming both readings;
// the same option has its "+" taken for the mark it is.
void LayoutReader::CompareReadings(Draft& draft, const std::string& readBy, std::optional<std::uint8_t> formatting,
                                   bool textMarks) {
  const auto refuse = [&](int other, const std::string& otherReading) {
    Refuse(draft.optionLines[static_cast<std::size_t>(other)], draft.number,
           "правильный ответ отмечен двумя способами по-разному: " + readBy + " — «" +
               LetterName(draft.right, draft.latin) + "», " + otherReading + " — «" + LetterName(other, draft.latin) +
               "»; оставьте один");
    draft.right = -1;
  };
  const auto single = [&](auto&& picks) {
    int found = -1, count = 0;
    for (int i = 0; i < static_cast<int>(draft.options.size()); ++i) {
      if (picks(static_cast<std::size_t>(i))) found = i, ++count;
    }
    return count == 1 ? found : -1;
  };
  if (formatting) {
    const int bold = single([&](std::size_t i) { return (draft.emphasis[i] & *formatting) != 0; });
    if (bold >= 0 && bold != draft.right) return refuse(bold, FormattingName(*formatting));
  }
  if (!textMarks) return;
  const int marked = single([&](std::size_t i) { return draft.markBytes[i] != 0; });
  if (marked < 0) return;
  if (marked != draft.right) return refuse(marked, kConventionNames[0]);
  const auto place = static_cast<std::size_t>(marked);
  draft.options[place].erase(0, draft.markBytes[place]);
}

// The options the convention marks right in a question; nothing when it
// names none there (and that is refused).
std::optional<std::vector<int>> LayoutReader::RightOptions(const Draft& draft, std::optional<Convention> convention,
                                                           std::optional<std::uint8_t> formatting) {
  const int options = static_cast<int>(draft.options.size());
  std::vector<int> right;
  if (formatting) {
    for (int i = 0; i < options; ++i) {
      if (draft.emphasis[static_cast<std::size_t>(i)] & *formatting) right.push_back(i);
    }
  } else if (convention == Convention::Mark) {
    for (int i = 0; i < options; ++i) {
      if (draft.marked[static_cast<std::size_t>(i)]) right.push_back(i);
    }
  } else {
    const bool table = convention == Convention::Table;
    const std::optional<Letter>& letter = table ? draft.tableAnswer : draft.answer;
    const int line = table ? draft.tableLine : draft.answerLine;
    if (line != 0 && (!letter || letter->place >= options || letter->latin != draft.latin)) {
      Refuse(line, draft.number,
             "ответ «" +
                 (letter ? LetterName(letter->place, letter->latin) : files::PrintableText(draft.answerWritten, 20)) +
                 "» не называет ни одного из " + std::to_string(options) + " вариантов");
      return std::nullopt;
    }
    if (letter) right.push_back(letter->place);
  }
  return right;
}

void LayoutReader::ResolveDraft(Draft& draft, std::optional<Convention> convention,
                                std::optional<std::uint8_t> formatting) {
  const std::optional<std::vector<int>> right = RightOptions(draft, convention, formatting);
  if (!right) return;
  if (right->size() > 1) {
    Refuse(draft.optionLines[static_cast<std::size_t>((*right)[1])], draft.number,
           "отмечены два варианта, а правильный один");
  } else if (right->empty()) {
    const std::string hint = fromDocument_ ? ": поставьте «+» перед его буквой, строку «Ответ: б» после вариантов, "
                                             "ключ «Ответы: 1-б, 2-а» в конце или выделите его жирным"
                                           : ": поставьте «+» перед его буквой или строку «Ответ: б» после вариантов";
    if (formatting) {
      Refuse(draft.line, draft.number,
             std::string("ни один вариант не выделен ") + FormattingName(*formatting) + ", как в других вопросах");
    } else if (convention != Convention::Key) {
      Refuse(draft.line, draft.number, "не отмечен правильный вариант" + hint);
    }
  } else {
    draft.right = (*right)[0];
  }
}

// The key's pairs: "1-б, 2-а, 3 в", or a row of numbers over a row of letters.
void LayoutReader::ReadKey() {
  std::vector<KeyToken> tokens;
  Key key;
  if (KeyTokens(tokens) && PairKey(tokens, key)) ApplyKey(key);
}

int LayoutReader::KeyLineOf(std::size_t at) const {
  const auto index = std::ranges::upper_bound(keyLineStarts_, static_cast<int>(at)) - keyLineStarts_.begin();
  return keyLine_ + static_cast<int>(index) - 1;
}

// The key's numbers and single letters; false, refused, at a word that is neither.
bool LayoutReader::KeyTokens(std::vector<KeyToken>& tokens) {
  const std::string_view text = keyText_;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t c = Decode(text, i);
    if (IsDigit(c)) {
      int value = static_cast<int>(c - '0');
      while (i < text.size() && IsDigit(static_cast<unsigned char>(text[i]))) {
        value = std::min(value * 10 + (text[i++] - '0'), 1'000'000);
      }
      tokens.push_back({true, value, std::nullopt, start});
    } else if (IsLetter(c)) {
      std::size_t end = i;
      while (end < text.size() && IsLetter(At(text, end))) Decode(text, end);
      const std::optional<Letter> letter = LetterOf(c);
      if (end != i || !letter) {
        Refuse(KeyLineOf(start), 0,
               "в ключе непонятно «" + std::string(text.substr(start, end - start)) + "»: ключ — это пары «1-б, 2-а»");
        return false;
      }
      tokens.push_back({false, 0, letter, start});
    }
  }
  return true;
}

// Numbers each followed by its letter, or a run of numbers over as many
// letters; false, refused, where the tokens pair no other way.
bool LayoutReader::PairKey(std::span<const KeyToken> tokens, Key& key) {
  const auto add = [&](const KeyToken& number, const KeyToken& letter) {
    if (!key.emplace(number.value, std::pair{*letter.letter, KeyLineOf(number.at)}).second) {
      Refuse(KeyLineOf(number.at), 0, "в ключе вопрос " + std::to_string(number.value) + " назван дважды");
    }
  };
  for (std::size_t i = 0; i < tokens.size();) {
    std::size_t numbers = i;
    while (numbers < tokens.size() && tokens[numbers].number) ++numbers;
    std::size_t letters = numbers;
    while (letters < tokens.size() && !tokens[letters].number) ++letters;
    const std::size_t count = numbers - i;
    if (count == 0 || letters - numbers < std::min<std::size_t>(count, 1) ||
        (count > 1 && letters - numbers != count) || (count == 1 && letters - numbers != 1)) {
      Refuse(KeyLineOf(tokens[i].at), 0, "в ключе не разобрать пары «номер-буква»");
      return false;
    }
    for (std::size_t k = 0; k < count; ++k) add(tokens[i + k], tokens[numbers + k]);
    i = letters;
  }
  return true;
}

// Each question's answer from the key; a question it misses, or one it
// names that the test lacks, is refused.
void LayoutReader::ApplyKey(Key& key) {
  for (Draft& draft : drafts_) {
    const auto found = key.find(draft.number);
    if (found == key.end()) {
      Refuse(keyLine_, draft.number, "в ключе нет этого вопроса");
      continue;
    }
    draft.answer = found->second.first;
    draft.answerLine = found->second.second;
    key.erase(found);
  }
  for (const auto& [number, letter] : key) {
    Refuse(letter.second, 0,
           "в ключе вопрос " + std::to_string(number) + ", а в тесте " + Counted(drafts_.size(), kQuestionWords));
  }
}

}  // namespace quiz::authoring::layout
