// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/gift_writer.h"

#include <algorithm>
#include <string_view>

#include "authoring/encoding.h"
#include "authoring/gift_reader.h"
#include "authoring/lines.h"

namespace quiz::authoring {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// GIFT's special characters escaped, and a blank or tab at either end of a
// line escaped too, since a reader trims what is not.
std::string Escaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool atAnEnd = i == 0 || i + 1 == text.size();
    if (std::string_view("~=#{}:\\").find(c) != std::string_view::npos || (atAnEnd && IsBlank(c))) out += '\\';
    out += c;
  }
  return out;
}

// The format an option's text would be read as when it begins with one
// ("[html]", "[plain]"): the reader looks for it after the weight.
bool StartsLikeAFormat(std::string_view option) { return option.starts_with('['); }

// An option that begins as a weight does ("%50%") would be read as one: a
// weight of its own in front keeps the text, and says right or wrong. One
// that begins as a text format does gets "[plain]", which the reader takes
// off once.
std::string OptionText(std::string_view option, bool right) {
  const std::size_t closing = option.starts_with('%') ? option.find('%', 1) : std::string_view::npos;
  const bool looksWeighted = closing != std::string_view::npos && closing > 1 &&
                             option.substr(1, closing - 1).find_first_not_of("0123456789.-") == std::string_view::npos;
  const std::string_view mark = looksWeighted ? (right ? "%100%" : "%0%") : StartsLikeAFormat(option) ? "[plain]" : "";
  return std::string(mark) + Escaped(option);
}

// A first line that the reader would skip as empty, or take for a comment,
// a category or a text format once the blanks, tabs, vertical tabs, form
// feeds and no-break spaces before it are trimmed: "[plain] " in front
// keeps it the text.
bool NeedsPlainInFront(std::string_view line) {
  const std::string_view trimmed = TrimLeft(line);
  return trimmed.empty() || std::string_view("/$[").find(trimmed.front()) != std::string_view::npos;
}

// Lines joined by line breaks, or by the escape \n on one line where a
// line break would end the question (a line the reader takes for empty)
// or start a comment.
std::string QuestionText(std::string_view text) {
  bool oneLine = false;
  bool first = true;
  ForEachLine(text, [&](std::string_view line) {
    oneLine |= !first && (GiftTakesForEmpty(line) || GiftTakesForComment(line));
    first = false;
  });
  std::string out = NeedsPlainInFront(text.substr(0, text.find('\n'))) ? "[plain] " : "";
  first = true;
  ForEachLine(text, [&](std::string_view line) {
    if (!first) out += oneLine ? "\\n" : "\n";
    out += Escaped(line);
    first = false;
  });
  return out;
}

}  // namespace

std::string WriteGift(std::span<const Question> questions) {
  std::string gift;
  for (const Question& question : questions) {
    if (!gift.empty()) gift += "\n";
    gift += QuestionText(question.text) + " {\n";
    for (std::size_t i = 0; i < question.options.size(); ++i) {
      const bool right = static_cast<int>(i) == question.right;
      gift += right ? "  =" : "  ~";
      gift += OptionText(question.options[i], right) + "\n";
    }
    gift += "}\n";
  }
  return Windows1251ToUtf8(gift);
}

}  // namespace quiz::authoring
