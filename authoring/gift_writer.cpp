#include "gift_writer.h"

#include <algorithm>
#include <string_view>

#include "encoding.h"

namespace quiz::authoring {
namespace {

std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (std::string_view("~=#{}:\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// A line that GIFT would take for a comment, a category or a text format
// when it starts a question.
bool LooksLikeSyntax(std::string_view line) {
  const std::string_view trimmed = line.substr(std::min(line.find_first_not_of(" \t"), line.size()));
  return trimmed.starts_with("//") || trimmed.starts_with("$") || trimmed.starts_with("[");
}

// Lines joined by line breaks, or by the escape \n on one line where a
// line break would end the question (an empty line) or start a comment.
std::string QuestionText(const std::vector<std::string>& lines) {
  const bool oneLine = std::ranges::any_of(
      lines.begin() + 1, lines.end(), [](const std::string& line) { return line.empty() || LooksLikeSyntax(line); });
  std::string out = LooksLikeSyntax(lines.front()) ? "[plain] " : "";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += oneLine ? "\\n" : "\n";
    out += Escaped(lines[i]);
  }
  return out;
}

}  // namespace

std::string WriteGift(std::span<const Question> questions) {
  std::string gift;
  for (const Question& question : questions) {
    if (!gift.empty()) gift += "\n";
    gift += QuestionText(question.text) + " {\n";
    for (std::size_t i = 0; i < question.options.size(); ++i) {
      gift += static_cast<int>(i) == question.right ? "  =" : "  ~";
      gift += Escaped(question.options[i]) + "\n";
    }
    gift += "}\n";
  }
  return Windows1251ToUtf8(gift);
}

}  // namespace quiz::authoring
