// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/layout_lines.h"

#include "authoring/encoding.h"

namespace quiz::authoring::layout {
namespace {

// Lower case of the letters a teacher's labels and words use.
char32_t Lower(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c == 0x401) return 0x451;
  return c;
}

// The bytes a word takes at the text's start, in any case; nothing when
// the text does not start with it.
std::optional<std::size_t> StartsWithWord(std::string_view text, std::u32string_view lowerWord) {
  std::size_t i = 0;
  for (const char32_t expected : lowerWord) {
    if (i >= text.size()) return std::nullopt;
    const char32_t c = Lower(Decode(text, i));
    if (c != expected && !(expected == ' ' && IsBlank(c))) return std::nullopt;
  }
  if (IsLetter(At(text, i))) return std::nullopt;  // a longer word
  return i;
}

}  // namespace

// One code point of UTF-8 at text[i], moving i past it; U+FFFD for a byte
// that starts none.
char32_t Decode(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size() + (extra == 0 ? 1 : 0)) {
    ++i;
    return extra == 0 ? lead : U'\uFFFD';
  }
  char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  i += static_cast<std::size_t>(extra) + 1;
  return code;
}

char32_t At(std::string_view text, std::size_t i) { return i < text.size() ? Decode(text, i) : 0; }

// U+FEFF too: the byte-order mark an editor puts before a UTF-8 text's first line.
bool IsBlank(char32_t c) { return c == ' ' || c == '\t' || c == 0xA0 || c == '\v' || c == '\f' || c == 0xFEFF; }
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0x400 && c <= 0x4FF); }
bool IsMark(char32_t c) { return c == '+' || c == '*'; }

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size()) {
    std::size_t next = at;
    if (!IsBlank(Decode(text, next))) break;
    at = next;
  }
  return at;
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty()) {
    if (text.back() == ' ' || text.back() == '\t' || text.back() == '\v' || text.back() == '\f') {
      text.remove_suffix(1);
    } else if (text.ends_with("\xC2\xA0")) {
      text.remove_suffix(2);
    } else {
      break;
    }
  }
  return text;
}

std::string_view Trim(std::string_view text) { return TrimRight(text.substr(SkipBlanks(text, 0))); }

// а-д and a-e in either case; д and e only to say there is one too many.
std::optional<Letter> LetterOf(char32_t c) {
  if (c >= 0x430 && c <= 0x434) return Letter{static_cast<int>(c - 0x430), false};
  if (c >= 0x410 && c <= 0x414) return Letter{static_cast<int>(c - 0x410), false};
  if (c >= 'a' && c <= 'e') return Letter{static_cast<int>(c - 'a'), true};
  if (c >= 'A' && c <= 'E') return Letter{static_cast<int>(c - 'A'), true};
  return std::nullopt;
}

std::string LetterName(int place, bool latin) {
  return latin ? std::string(1, static_cast<char>('a' + place)) : Utf8Of(static_cast<char32_t>(0x430 + place));
}

// "1." "12)" "№3" at the line's start; "1.5" and "1 " are no labels.
std::optional<NumberLabel> TypedNumber(std::string_view line) {
  std::size_t i = SkipBlanks(line, 0);
  const bool sign = line.substr(i).starts_with("№");
  if (sign) i = SkipBlanks(line, i + std::string_view("№").size());
  int number = 0, digits = 0;
  while (i < line.size() && IsDigit(static_cast<unsigned char>(line[i])) && digits < kMostNumberDigits + 1) {
    number = number * 10 + (line[i++] - '0');
    ++digits;
  }
  if (digits == 0 || digits > kMostNumberDigits || (i < line.size() && IsDigit(static_cast<unsigned char>(line[i])))) {
    return std::nullopt;
  }
  const bool closed = i < line.size() && (line[i] == '.' || line[i] == ')');
  if (!sign && !closed) return std::nullopt;
  if (closed) {
    if (IsDigit(At(line, i + 1))) return std::nullopt;
    ++i;
  }
  return NumberLabel{number, SkipBlanks(line, i)};
}

// "а)" "б." "+в)" "г*)" "a) +", the mark on either side of the letter or
// at the text's start.
std::optional<OptionLabel> TypedOption(std::string_view line) {
  std::size_t i = SkipBlanks(line, 0);
  bool marked = false;
  if (i < line.size() && IsMark(static_cast<unsigned char>(line[i]))) marked = true, ++i;
  if (i >= line.size()) return std::nullopt;
  const std::optional<Letter> letter = LetterOf(Decode(line, i));
  if (!letter) return std::nullopt;
  if (i < line.size() && IsMark(static_cast<unsigned char>(line[i]))) marked = true, ++i;
  if (i >= line.size() || (line[i] != ')' && line[i] != '.')) return std::nullopt;
  // "В.И. Ленин" and "a.m." are text, not options.
  if (line[i] == '.' && (IsLetter(At(line, i + 1)) || IsDigit(At(line, i + 1)))) return std::nullopt;
  i = SkipBlanks(line, i + 1);
  return OptionLabel{*letter, marked, i, PastTextMark(line, i)};
}

std::size_t PastTextMark(std::string_view line, std::size_t at) {
  if (at >= line.size() || !IsMark(static_cast<unsigned char>(line[at]))) return at;
  if (line[at] == '+' && IsDigit(At(line, at + 1))) return at;
  return SkipBlanks(line, at + 1);
}

// "Ответ: б", "Правильный ответ: б)", "ANSWER: B".
std::optional<AnswerLine> AnswerOf(std::string_view line) {
  line = Trim(line);
  std::optional<std::size_t> word;
  for (const std::u32string_view name : {U"правильный ответ", U"ответ", U"answer"}) {
    if ((word = StartsWithWord(line, name))) break;
  }
  if (!word) return std::nullopt;
  std::size_t i = SkipBlanks(line, *word);
  if (i >= line.size() || (line[i] != ':' && line[i] != '-')) return std::nullopt;
  const std::string_view rest = Trim(line.substr(i + 1));
  AnswerLine answer{std::nullopt, std::string(rest)};
  std::size_t at = 0;
  if (!rest.empty()) {
    const std::optional<Letter> letter = LetterOf(Decode(rest, at));
    if (at < rest.size() && (rest[at] == ')' || rest[at] == '.')) ++at;
    if (letter && at == rest.size()) answer.letter = letter;
  }
  return answer;
}

// "Ответы" or "Ключ" that begins the key: the bytes of the word.
std::optional<std::size_t> KeyHeadingOf(std::string_view line) {
  const std::size_t start = SkipBlanks(line, 0);
  for (const std::u32string_view name : {U"ответы", U"ключ"}) {
    if (const auto word = StartsWithWord(line.substr(start), name)) return start + *word;
  }
  return std::nullopt;
}

// The emphasis common to every non-blank byte of line[from, to).
std::uint8_t CommonEmphasis(std::span<const documents::EmphasisChange> changes, std::string_view line, std::size_t from,
                            std::size_t to) {
  std::uint8_t common = documents::kBold | documents::kUnderlined | documents::kHighlighted, current = 0;
  bool any = false;
  std::size_t next = 0;
  for (std::size_t i = 0; i < to; ++i) {
    while (next < changes.size() && changes[next].offset <= i) current = changes[next++].emphasis;
    if (i < from || line[i] == ' ' || line[i] == '\t') continue;
    common &= current;
    any = true;
  }
  return any ? common : 0;
}

}  // namespace quiz::authoring::layout
