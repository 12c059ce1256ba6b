// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/gift_answers.h"

namespace quiz::authoring {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// "T", "F", "TRUE" or "FALSE" in any case at `at`, then blanks and "}" or "#".
bool IsTrueOrFalse(std::string_view text, std::size_t at) {
  for (const std::string_view word : {"true", "false", "t", "f"}) {
    if (text.size() - at < word.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < word.size() && same; ++i) {
      const char c = text[at + i];
      same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) == word[i];
    }
    if (!same) continue;
    std::size_t end = at + word.size();
    while (end < text.size() && IsBlank(text[end])) ++end;
    return end < text.size() && (text[end] == '}' || text[end] == '#');
  }
  return false;
}

}  // namespace

bool HasGiftAnswers(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\\') {
      ++i;  // the escaped character is text
      continue;
    }
    if (utf8[i] != '{') continue;
    std::size_t at = i + 1;
    while (at < utf8.size() && IsBlank(utf8[at])) ++at;
    if (at == utf8.size()) return false;
    const char first = utf8[at];
    if (first == '=' || first == '~' || first == '#' || first == '}' || IsTrueOrFalse(utf8, at)) return true;
    i = at - 1;  // the blanks are looked at once
  }
  return false;
}

}  // namespace quiz::authoring
