// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook's own cells and its sheets deflated in pieces: what a
// spreadsheet reads must be what libxlsxwriter would have written, and the
// pieces joined must inflate to the whole text.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "report/workbook_cells.h"
#include "report/workbook_package.h"

namespace quiz::report {
namespace {

TEST(WorkbookCells, ColumnsAreLetteredAsSpreadsheetsDo) {
  const struct {
    std::uint32_t column;
    const char* letters;
  } cases[] = {{0, "A"},   {13, "N"},   {25, "Z"},    {26, "AA"},     {51, "AZ"},
               {52, "BA"}, {701, "ZZ"}, {702, "AAA"}, {16'383, "XFD"}};
  for (const auto& one : cases) EXPECT_EQ(ColumnLetters(one.column), one.letters) << one.column;
}

// The texts that once needed care in a cell, each as the library writes it.
TEST(WorkbookCells, TextsAreEscapedAsTheLibraryEscapesThem) {
  const struct {
    const char* name;
    std::string text, xml;
  } cases[] = {
      {"plain", "Иванов Пётр", R"(<c r="B2" s="3" t="inlineStr"><is><t>Иванов Пётр</t></is></c>)"},
      {"markup", "<b>Иванов & Co</b>",
       R"(<c r="B2" s="3" t="inlineStr"><is><t>&lt;b&gt;Иванов &amp; Co&lt;/b&gt;</t></is></c>)"},
      {"a formula stays a text", "=СУММ(1;2)", R"(<c r="B2" s="3" t="inlineStr"><is><t>=СУММ(1;2)</t></is></c>)"},
      {"a blank before", "  a", R"(<c r="B2" s="3" t="inlineStr"><is><t xml:space="preserve">  a</t></is></c>)"},
      {"a tab after", "a\t", "<c r=\"B2\" s=\"3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">a\t</t></is></c>"},
      {"a line feed inside", "a\nb", "<c r=\"B2\" s=\"3\" t=\"inlineStr\"><is><t>a\nb</t></is></c>"},
      {"controls", "a\r\x01\x1f\x7f",
       "<c r=\"B2\" s=\"3\" t=\"inlineStr\"><is><t>a_x000D__x0001__x001F_\x7f</t></is></c>"},
      {"a control at the end is no blank", "a\r", R"(<c r="B2" s="3" t="inlineStr"><is><t>a_x000D_</t></is></c>)"},
      {"quotes stay", "\"'", R"(<c r="B2" s="3" t="inlineStr"><is><t>"'</t></is></c>)"},
  };
  for (const auto& one : cases) {
    std::string xml;
    AppendTextCell(xml, "B2", 3, one.text);
    EXPECT_EQ(xml, one.xml) << one.name;
  }
  std::string unstyled;
  AppendTextCell(unstyled, "A1", 0, "x");
  EXPECT_EQ(unstyled, R"(<c r="A1" t="inlineStr"><is><t>x</t></is></c>)");
}

// The library writes a number with C's "%.16G": the same digits for
// numbers of every size and sign, and a point, never a locale's comma.
void ExpectNumbersAsTheLibraryWritesThem() {
  std::vector<double> values = {12, 0.5,   46357.41666666667,   200.0 / 3, 1e-20, 1.5e16, -0.006729448960375691,
                                0,  1e300, 123456789012345678.0};
  std::mt19937_64 random(3);
  for (int i = 0; i < 20'000; ++i) {
    values.push_back(std::ldexp(std::uniform_real_distribution<double>(-1, 1)(random), i % 200 - 100));
  }
  for (const double value : values) {
    char printed[64];
    std::snprintf(printed, sizeof printed, "<c r=\"I2\" s=\"5\"><v>%.16G</v></c>", value);
    std::string xml;
    AppendNumberCell(xml, "I2", 5, value);
    ASSERT_EQ(xml, printed);
  }
  std::string shown;
  AppendNumberCell(shown, "K2", 6, 65.4 / 86'400);
  EXPECT_EQ(shown, R"(<c r="K2" s="6"><v>0.0007569444444444445</v></c>)");
}

TEST(WorkbookCells, NumbersHaveSixteenDigits) { ExpectNumbersAsTheLibraryWritesThem(); }

// A comma from a Russian locale, as the teacher's window runs in, would make
// every number cell unreadable.
TEST(WorkbookCells, NumbersKeepTheirPointInARussianLocale) {
  std::string inRussian;
  // As Linux names it, and as Windows does.
  const char* const names[] = {"ru_RU.UTF-8", "ru-RU", "Russian_Russia.1251"};
  if (std::none_of(std::begin(names), std::end(names),
                   [](const char* name) { return std::setlocale(LC_NUMERIC, name) != nullptr; })) {
    // tools/install-packages.sh test makes the locale: under CI its absence is a fault of the run.
    if (const char* ci = std::getenv("CI"); ci != nullptr && std::string_view(ci) == "true") {
      FAIL() << "no ru_RU.UTF-8 locale although the test command makes it";
    }
    GTEST_SKIP() << "no ru_RU.UTF-8 locale installed here (tools/install-packages.sh test makes it)";
  }
  AppendNumberCell(inRussian, "I2", 5, 66.5);
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(inRussian, R"(<c r="I2" s="5"><v>66.5</v></c>)");
}

std::string Inflated(const std::string& deflated) {
  z_stream stream{};
  EXPECT_EQ(inflateInit2(&stream, -MAX_WBITS), Z_OK);
  std::string text;
  char window[4096];
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
  stream.avail_in = static_cast<uInt>(deflated.size());
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(window);
    stream.avail_out = sizeof window;
    result = inflate(&stream, Z_NO_FLUSH);
    text.append(window, sizeof window - stream.avail_out);
  }
  EXPECT_EQ(result, Z_STREAM_END) << "the joined pieces do not end as one stream";
  EXPECT_EQ(stream.avail_in, 0u) << "bytes left after the stream's end";
  inflateEnd(&stream);
  return text;
}

// Pieces of every kind: empty, given in several parts, repetitive and
// random (larger deflated than zlib's output at a call), one alone.
TEST(WorkbookPieces, JoinedPiecesInflateToTheWholeTextWithItsChecksum) {
  std::mt19937 random(5);
  std::string noise(300'000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const std::string rows = [] {
    std::string xml;
    for (int i = 0; i < 20'000; ++i) xml += "<row r=\"" + std::to_string(i) + "\"><c><v>1</v></c></row>";
    return xml;
  }();
  const std::vector<std::vector<std::string>> cases = {
      {{"only"}}, {{"", "a", ""}}, {{rows, noise, rows}}, {{noise.substr(0, 70'000), noise.substr(70'000)}}};
  for (const std::vector<std::string>& parts : cases) {
    std::vector<DeflatedText> pieces;
    std::string whole;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      PieceDeflater deflater;
      // Each piece given to the deflater in three turns.
      const std::string& part = parts[i];
      ASSERT_TRUE(deflater.Add(part.substr(0, part.size() / 3)) && deflater.Add(part.substr(part.size() / 3)) &&
                  deflater.Add({}));
      ASSERT_TRUE(deflater.End(i + 1 == parts.size()));
      pieces.push_back(deflater.Take());
      whole += part;
    }
    const DeflatedText joined = JoinedPieces(pieces);
    EXPECT_EQ(joined.size, whole.size());
    EXPECT_EQ(joined.crc, crc32(0, reinterpret_cast<const Bytef*>(whole.data()), static_cast<uInt>(whole.size())));
    EXPECT_TRUE(Inflated(joined.bytes) == whole) << "pieces: " << parts.size() << ", bytes: " << whole.size();
  }
}

}  // namespace
}  // namespace quiz::report
