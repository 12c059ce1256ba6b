// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/gift_writer.h"

#include <algorithm>
#include <string_view>

#include "authoring/encoding.h"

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

// An option that begins as a weight does ("%50%") would be read as one: a
// weight of its own in front keeps the text, and says right or wrong.
std::string OptionText(std::string_view option, bool right) {
  const std::size_t closing = option.starts_with('%') ? option.find('%', 1) : std::string_view::npos;
  const bool looksWeighted = closing != std::string_view::npos && closing > 1 &&
                             option.substr(1, closing - 1).find_first_not_of("0123456789.-") == std::string_view::npos;
  return (looksWeighted ? (right ? "%100%" : "%0%") : "") + Escaped(option);
}

// A line that GIFT would take for a comment, a category or a text format
// when it starts a question.
bool LooksLikeSyntax(std::string_view line) {
  const std::string_view trimmed = line.substr(std::min(line.find_first_not_of(" \t"), line.size()));
  return trimmed.starts_with("//") || trimmed.starts_with("$") || trimmed.starts_with("[");
}

// Lines joined by line breaks, or by the escape \n on one line where a
// line break would end the question (an empty line) or start a comment.
std::string QuestionText(std::string_view text) {
  bool oneLine = false;
  bool first = true;
  ForEachLine(text, [&](std::string_view line) {
    oneLine |= !first && (line.empty() || LooksLikeSyntax(line));
    first = false;
  });
  std::string out = LooksLikeSyntax(text.substr(0, text.find('\n'))) ? "[plain] " : "";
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
