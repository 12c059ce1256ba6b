// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/word_layout.h"

#include <algorithm>

#include "authoring/encoding.h"
#include "authoring/gift_answers.h"
#include "authoring/layout_lines.h"
#include "authoring/layout_reader.h"

namespace quiz::authoring {
namespace {

using documents::AutoLabel;
using documents::DocumentText;
using layout::IsMark;
using layout::LetterName;
using layout::SkipBlanks;
using layout::Trim;
using layout::TypedNumber;

// Recognises a test typed as numbered questions with lettered options, hands its reading to
// LayoutReader, and writes questions out in the same layout. Writing builds a list of paragraphs
// with page-keeping flags beside it, and WordLayoutText uses those flags to place blank lines in a
// plain text. The writer tests each question against the layout's own recognisers, so that what
// would be read back differently is refused. One refusal drops the whole result, not just that
// question.
bool IsControl(char byte) {
  const auto c = static_cast<unsigned char>(byte);
  return (c < 0x20 && c != '\t') || c == 0x7F || c == 0x98 || c == 0xA0 || c == 0xAD;
}

// Why a line of a question's text (not its first) would not read back as
// text, or nothing.
std::optional<std::string> LineTrouble(std::string_view utf8) {
  // The checks run in this order, so a line that fits several is reported for the first.
  if (TypedNumber(utf8)) return "строка текста начинается как номер вопроса";
  if (layout::TypedOption(utf8)) return "строка текста начинается как вариант ответа";
  if (layout::AnswerOf(utf8)) return "строка текста читается как строка ответа";
  if (layout::KeyHeadingOf(utf8)) return "строка текста начинается как ключ («Ответы», «Ключ»)";
  return std::nullopt;
}

}  // namespace

bool LooksLikeWordLayout(const DocumentText& source) {
  // GIFT answers settle the matter first, even when a list in the document shows numbers.
  if (HasGiftAnswers(source.text)) return false;
  // Numbers a word processor shows are the layout's, whatever they start
  // from: a list that starts at 2 is told as such, not read as GIFT.
  if (std::ranges::any_of(source.labels,
                          [](const AutoLabel& label) { return label.kind == AutoLabel::Kind::Number; })) {
    return true;
  }
  // Typed "1." or "№1", or a 1 alone in the first cell of a table's row.
  bool numbered = false;
  int number = 0;
  std::size_t row = 0;
  layout::ForEachSourceLine(source.text, [&](std::string_view line) {
    // Lines count from 1, as firstLine does. The row index only moves forward, so the rows must be
    // in ascending order of their first lines.
    ++number;
    while (row < source.rows.size() && source.rows[row].firstLine < number) ++row;
    const bool rowStart = row < source.rows.size() && source.rows[row].firstLine == number;
    // A typed number counts only when it is 1: a text whose typed numbers start at "2." is not
    // taken for this layout.
    if (const auto label = TypedNumber(line)) numbered |= label->number == 1;
    numbered |= rowStart && Trim(line) == "1";
  });
  return numbered;
}

QuestionsRead ReadWordLayout(const DocumentText& source, const std::string& sourceName, bool fromDocument) {
  return layout::LayoutReader(source, sourceName, fromDocument).Read();
}

WordLayoutWritten WriteWordLayout(std::span<const Question> questions) {
  WordLayoutWritten written;
  const auto refuse = [&](std::size_t n, std::string why) {
    // Questions are counted from 1 in the refusal. The paragraphs already written are cleared, so
    // no half-made test is returned.
    written.refused = Refusal{0, static_cast<int>(n) + 1, std::move(why)};
    written.paragraphs.clear();
    written.keepWithNext.clear();
    return written;
  };
  std::string key;
  for (std::size_t n = 0; n < questions.size(); ++n) {
    const Question& question = questions[n];
    // Tests the Windows-1251 bytes, before the conversion to UTF-8, where 0x98 and 0xA0 also occur
    // inside ordinary letters: "И" is D0 98 and "Р" is D0 A0. LF is let through because it
    // separates the lines of a question.
    const auto bad = [](const std::string& bytes) {
      return std::ranges::any_of(bytes, [](char c) { return c != '\n' && IsControl(c); });
    };
    if (bad(question.text) || std::ranges::any_of(question.options, bad)) {
      return refuse(n, "в тексте управляющий символ, неразрывный пробел или мягкий перенос");
    }
    const std::string text = Windows1251ToUtf8(question.text);
    if (text.empty() || SkipBlanks(text, 0) != 0) return refuse(n, "текст вопроса пуст или начинается с пробела");
    bool first = true;
    std::optional<std::string> trouble;
    ForEachLine(text, [&](std::string_view line) {
      // The first line is exempt, as it gets the question's number in front. The callback cannot
      // end the walk, so the first trouble is kept and the refusal waits until after the loop.
      if (!first && !trouble) trouble = LineTrouble(line);
      written.paragraphs.push_back((first ? std::to_string(n + 1) + ". " : std::string()) + std::string(line));
      first = false;
    });
    if (trouble) return refuse(n, *trouble);
    for (std::size_t i = 0; i < question.options.size(); ++i) {
      const std::string option = Windows1251ToUtf8(question.options[i]);
      // Blanks at the ends are refused, not trimmed, so the question is never changed silently.
      if (option.empty() || Trim(option) != option) return refuse(n, "вариант пуст или с пробелами по краям");
      // "+1" is a signed number beside the key export writes; "+да" would read as a mark.
      if (layout::PastTextMark(option, 0) != 0) return refuse(n, "вариант начинается с «+» или «*»");
      written.paragraphs.push_back(LetterName(static_cast<int>(i), false) + ") " + option);
    }
    // resize fills only the new entries, so the false that ends each earlier question stays. Two
    // questions of one line and two options each give true, true, false, true, true, false.
    written.keepWithNext.resize(written.paragraphs.size(), true);
    written.keepWithNext.back() = false;
    // A second question whose right index is 0 adds ", 2-а" to the pairs.
    key += (n == 0 ? "" : ", ") + std::to_string(n + 1) + "-" + LetterName(question.right, false);
  }
  // Taken before the heading is added, so the size is the heading's index.
  written.keyHeading = written.paragraphs.size();
  written.paragraphs.emplace_back("Ответы");
  written.paragraphs.push_back(std::move(key));
  written.keepWithNext.resize(written.paragraphs.size(), false);
  // Ties the heading to the pairs below it, so that it is not left alone at the foot of a page.
  written.keepWithNext[written.keyHeading] = true;
  return written;
}

std::string WordLayoutText(const WordLayoutWritten& written) {
  std::string text;
  for (std::size_t i = 0; i < written.paragraphs.size(); ++i) {
    text += written.paragraphs[i];
    text += '\n';
    // Before the key, a false flag marks a question's last paragraph, and the blank line goes
    // there. The index test keeps one from following the pairs, whose flag is false too. A refused
    // result has no paragraphs and gives an empty text.
    if (i < written.keyHeading && !written.keepWithNext[i]) text += '\n';
  }
  return text;
}

std::vector<std::string> PaperHeading(std::string_view title) {
  std::vector<std::string> heading;
  // An empty title adds no paragraph, which leaves three lines instead of four.
  if (!title.empty()) heading.emplace_back(title);
  heading.emplace_back("Вариант ______");
  heading.emplace_back("Фамилия, имя: ________________________________");
  heading.emplace_back("Класс: ________      Дата: ______________");
  return heading;
}

}  // namespace quiz::authoring
