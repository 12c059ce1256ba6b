// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/document_text.h"

#include <algorithm>

#include "documents/document_builder.h"
#include "engine/utf8.h"

namespace quiz::documents {

int DocumentText::ParagraphOf(int line) const {
  const auto continued = std::ranges::upper_bound(continuedLines, line) - continuedLines.begin();
  return line - static_cast<int>(continued);
}

const char* ObjectName(DocumentObject::Kind kind) {
  switch (kind) {
    case DocumentObject::Kind::Picture:
      return "рисунок";
    case DocumentObject::Kind::Chart:
      return "диаграмма";
    case DocumentObject::Kind::Drawing:
      return "фигура";
    case DocumentObject::Kind::Equation:
      return "формула";
  }
  return "рисунок";
}

// Call this before adding the text it concerns, since the offset is the present end of the line.
// Only changes are stored; bold text that goes on after a line break is stored again at offset 0,
// because a new line resets emphasis_ to 0.
void DocumentBuilder::Emphasis(std::uint8_t emphasis) {
  if (emphasis == emphasis_) return;
  out_.emphasis.push_back({line_, static_cast<std::uint32_t>(out_.text.size() - lineStart_), emphasis});
  emphasis_ = emphasis;
}

// The text may reach twice the inflated bytes plus 1 MiB: after 3 MiB inflated, 7 MiB pass. The
// slack keeps small documents from being refused for labels that take more room than their source.
void DocumentBuilder::Grown() {
  constexpr std::uint64_t kSlack = 1 << 20;
  if (out_.text.size() > 2 * archive_.Inflated() + kSlack) {
    throw DocumentRefused("документ повреждён: его текст намного больше самого документа");
  }
}

void DocumentBuilder::Crossed(const std::string& what) const {
  throw DocumentRefused("в абзаце " + std::to_string(paragraph_) + " " + what + ": столько не нужно ни одному тесту");
}

// Every limit is tested before the text or its emphasis changes. Sizes are counted on the incoming
// bytes, which is enough because each replacement below is shorter than what it replaces. An empty
// piece does not count as a run.
void DocumentBuilder::Append(std::string_view utf8, std::uint8_t emphasis) {
  if (utf8.empty()) return;
  Grown();
  if (++runs_ > kMostRuns) Crossed("больше 10 000 кусков текста с разным оформлением");
  tabs_ += static_cast<int>(std::ranges::count(utf8.substr(0, kMostTabs + 1), '\t'));
  if (tabs_ > kMostTabs) Crossed("больше 1000 табуляций");
  if (out_.text.size() - paragraphStart_ + utf8.size() > kMostParagraphBytes) Crossed("больше 4 МиБ текста");
  if (out_.text.size() + utf8.size() > kMostTextBytes) {
    throw DocumentRefused("в документе больше 64 МиБ текста: столько не нужно ни одному тесту");
  }
  Emphasis(emphasis);
  // A special character is recognised only when all its bytes are in this piece; other bytes are
  // copied unchanged, so the rest of the UTF-8 passes through as it came.
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c == '\xC2' && i + 1 < utf8.size()) {
      if (utf8[i + 1] == '\xA0') {  // no-break space
        out_.text += ' ';
        ++i;
        continue;
      }
      if (utf8[i + 1] == '\xAD') {  // soft hyphen: shown only where a line breaks
        ++i;
        continue;
      }
    }
    if (c == '\xE2' && i + 2 < utf8.size() && utf8[i + 1] == '\x80') {
      const char third = utf8[i + 2];
      if (third == '\xAF' || third == '\x87') {  // narrow and figure no-break spaces
        out_.text += ' ';
        i += 2;
        continue;
      }
      if (third == '\x91') {  // no-break hyphen
        out_.text += '-';
        i += 2;
        continue;
      }
    }
    out_.text += c;
  }
}

// A single character goes through Append too, so it counts as a run and gets the same replacements
// and limits.
void DocumentBuilder::AppendCode(char32_t code, std::uint8_t emphasis) {
  std::string utf8;
  utf8::Append(utf8, code);
  Append(utf8, emphasis);
}

// An empty label adds nothing, not even what follows it. The size is measured on the stored text,
// followedBy included: "1." and a tab take 3 bytes. Only line and size are filled in here, on a
// copy of the fact; with a null fact the label is shown but not recorded.
void DocumentBuilder::Label(std::string_view text, std::string_view followedBy, const AutoLabel* fact) {
  if (text.empty()) return;
  Emphasis(0);
  const std::size_t before = out_.text.size();
  Append(text, 0);
  out_.text += followedBy;
  Grown();
  if (fact != nullptr) {
    AutoLabel label = *fact;
    label.line = line_;
    label.size = static_cast<std::uint32_t>(out_.text.size() - before);
    out_.labels.push_back(label);
  }
}

void DocumentBuilder::BreakLine() {
  if (++breaks_ > kMostBreaks) Crossed("больше 1000 разрывов строки");
  out_.text += '\n';
  lineStart_ = out_.text.size();
  emphasis_ = 0;
  // The line number grows first, so that continuedLines gets the number of the new line and not of
  // the one just ended.
  ++line_;
  out_.continuedLines.push_back(line_);
}

void DocumentBuilder::EndParagraph() {
  if (paragraph_ >= kMostParagraphs) {
    throw DocumentRefused("в документе больше 200 000 абзацев: столько не нужно ни одному тесту");
  }
  // These counters start again with each paragraph, which makes their limits hold per paragraph
  // and not for the whole document.
  breaks_ = tabs_ = runs_ = 0;
  out_.text += '\n';
  lineStart_ = paragraphStart_ = out_.text.size();
  emphasis_ = 0;
  // The start of the next paragraph, in bytes and in lines, is remembered as the point
  // DiscardParagraph returns to.
  paragraphLine_ = ++line_;
  ++paragraph_;
}

void DocumentBuilder::DiscardParagraph() {
  breaks_ = tabs_ = runs_ = 0;
  out_.text.resize(paragraphStart_);
  lineStart_ = paragraphStart_;
  emphasis_ = 0;
  line_ = paragraphLine_;
  // Each list is in order of lines: what the paragraph added is at its end.
  const auto dropFrom = [this](auto& items, auto lineOf) {
    while (!items.empty() && lineOf(items.back()) >= line_) items.pop_back();
  };
  const auto line = [](const auto& item) { return item.line; };
  dropFrom(out_.labels, line);
  dropFrom(out_.emphasis, line);
  dropFrom(out_.objects, line);
  dropFrom(out_.continuedLines, [](int continued) { return continued; });
}

void DocumentBuilder::TextBoxDropped() {
  out_.problems.push_back({false, paragraph_, "надпись (текстовое поле) пропущена: её текст не входит в тест"});
}

// rows_ is a stack, so a cell belongs to the innermost open row when tables are nested. Outside a
// row the call does nothing.
void DocumentBuilder::StartCell() {
  if (rows_.empty()) return;
  ++rows_.back().cells;
  rows_.back().lastCellFirstLine = line_;
}

void DocumentBuilder::EndRow() {
  if (rows_.empty()) return;
  const OpenRow row = rows_.back();
  rows_.pop_back();
  if (row.cells >= 2 && line_ > row.lastCellFirstLine)
    out_.rows.push_back({row.firstLine, line_ - 1, row.lastCellFirstLine});
}

DocumentText DocumentBuilder::Finish() {
  // Every paragraph ended with a line end; the text joins them instead.
  if (out_.text.ends_with('\n')) out_.text.pop_back();
  // An inner table's rows close before the row around them and are stored first, so the order by
  // first line has to be made here.
  std::ranges::sort(out_.rows, {}, &TableRow::firstLine);
  return std::move(out_);
}

namespace {

// The letters a list counts with, in the order it counts.
constexpr std::string_view kLatinSmall = "abcdefghijklmnopqrstuvwxyz";
// LibreOffice's Russian list: the alphabet without ё.
const std::vector<std::string> kCyrillicOffice = {"а", "б", "в", "г", "д", "е", "ж", "з", "и", "й", "к",
                                                  "л", "м", "н", "о", "п", "р", "с", "т", "у", "ф", "х",
                                                  "ц", "ч", "ш", "щ", "ъ", "ы", "ь", "э", "ю", "я"};
// Word's Russian list leaves out ё, й, ъ, ы and ь.
const std::vector<std::string> kCyrillicWord = {"а", "б", "в", "г", "д", "е", "ж", "з", "и", "к", "л", "м", "н", "о",
                                                "п", "р", "с", "т", "у", "ф", "х", "ц", "ч", "ш", "щ", "э", "ю", "я"};
// The capitals keep the order and the gaps of the small letters, so a value gives the same letter
// in either case.
const std::vector<std::string> kCyrillicOfficeCapital = {"А", "Б", "В", "Г", "Д", "Е", "Ж", "З", "И", "Й", "К",
                                                         "Л", "М", "Н", "О", "П", "Р", "С", "Т", "У", "Ф", "Х",
                                                         "Ц", "Ч", "Ш", "Щ", "Ъ", "Ы", "Ь", "Э", "Ю", "Я"};
const std::vector<std::string> kCyrillicWordCapital = {"А", "Б", "В", "Г", "Д", "Е", "Ж", "З", "И", "К",
                                                       "Л", "М", "Н", "О", "П", "Р", "С", "Т", "У", "Ф",
                                                       "Х", "Ц", "Ч", "Ш", "Щ", "Э", "Ю", "Я"};

// a..z, then aa, bb, ... as Word repeats a letter.
std::string Lettered(int value, const std::vector<std::string>& letters) {
  const int size = static_cast<int>(letters.size());
  // Needs a value of at least 1. With 26 letters, 28 gives index 1 and two times, so "bb".
  const int index = (value - 1) % size, times = (value - 1) / size + 1;
  std::string text;
  // At most 8 letters are written, so a huge number in a damaged list cannot make a huge label.
  for (int i = 0; i < times && i < 8; ++i) text += letters[static_cast<std::size_t>(index)];
  return text;
}

// Takes the largest worth that still fits, and having 900, 90, 4 and the like in the table spares
// a rule for subtraction: 1994 gives "m", "cm", "xc", "iv". Once the text has 32 letters nothing
// more is added, which bounds the label for very large values.
std::string Roman(int value) {
  static const std::pair<int, const char*> kDigits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                        {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                        {5, "v"},    {4, "iv"},   {1, "i"}};
  std::string text;
  for (const auto& [worth, digits] : kDigits) {
    for (; value >= worth && text.size() < 32; value -= worth) text += digits;
  }
  return text;
}

std::vector<std::string> LatinLetters(bool capital) {
  std::vector<std::string> letters;
  // Each letter becomes a string of its own because Lettered also serves Cyrillic, where a letter
  // takes two bytes.
  for (const char c : kLatinSmall) letters.emplace_back(1, capital ? static_cast<char>(c - 'a' + 'A') : c);
  return letters;
}

}  // namespace

// wordLetters matters for Cyrillic alone: the tenth small letter is "к" in Word's list and "й" in
// LibreOffice's.
std::string NumberText(int value, NumberStyle style, bool wordLetters) {
  // Letters and Roman numerals have no zero, and Lettered would get a negative index from it.
  // Decimal numbers are shown as they are, 0 and below included.
  if (value < 1 && style != NumberStyle::Decimal && style != NumberStyle::None) value = 1;
  switch (style) {
    case NumberStyle::None:
      return {};
    case NumberStyle::Decimal:
      return std::to_string(value);
    case NumberStyle::LatinSmall:
      return Lettered(value, LatinLetters(false));
    case NumberStyle::LatinCapital:
      return Lettered(value, LatinLetters(true));
    case NumberStyle::CyrillicSmall:
      return Lettered(value, wordLetters ? kCyrillicWord : kCyrillicOffice);
    case NumberStyle::CyrillicCapital:
      return Lettered(value, wordLetters ? kCyrillicWordCapital : kCyrillicOfficeCapital);
    case NumberStyle::RomanSmall:
      return Roman(value);
    case NumberStyle::RomanCapital: {
      std::string text = Roman(value);
      for (char& c : text) c = static_cast<char>(c - 'a' + 'A');
      return text;
    }
  }
  return {};
}

// Returns false for Roman numerals and for no number, which AutoLabel has no kind for; value is
// set even then. The line and size are left for DocumentBuilder::Label.
bool LabelFact(NumberStyle style, int value, AutoLabel& fact) {
  fact.value = value;
  switch (style) {
    case NumberStyle::Decimal:
      fact.kind = AutoLabel::Kind::Number;
      return true;
    case NumberStyle::LatinSmall:
    case NumberStyle::LatinCapital:
      fact.kind = AutoLabel::Kind::Letter;
      fact.latin = true;
      return true;
    case NumberStyle::CyrillicSmall:
    case NumberStyle::CyrillicCapital:
      fact.kind = AutoLabel::Kind::Letter;
      fact.latin = false;
      return true;
    default:
      return false;
  }
}

int IntOf(const std::optional<std::string>& text, int otherwise) {
  if (!text || text->empty() || text->size() > 10) return otherwise;
  int value = 0;
  const bool negative = text->front() == '-';
  for (std::size_t i = negative ? 1 : 0; i < text->size(); ++i) {
    const char c = (*text)[i];
    // Checked before multiplying, so the result is at most 999'999'999 and cannot overflow an int.
    // A tenth digit is accepted only after leading zeros. A plus sign, a blank or a fraction gives
    // the fallback.
    if (c < '0' || c > '9' || value > 99'999'999) return otherwise;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

// A null pointer counts as on, so a switch that is present without a value is on. The comparison
// is exact, and other text, "True" or an empty string included, is off.
bool IsOn(const std::string* value) { return value == nullptr || *value == "true" || *value == "1" || *value == "on"; }

}  // namespace quiz::documents
