// SPDX-License-Identifier: GPL-3.0-or-later
// A source's encoding told from its bytes: each code page a Russian text
// may come in, in small letters and in capitals, files whose lines are in
// two encodings, UTF-16 without its mark, and an encoding named wrongly.
// The bytes of each code page come from the C library's iconv, not from
// the tables under test.

#include "authoring/source_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/encoding.h"
#include "engine/utf8.h"
#include "tests/authoring/iconv_text.h"

namespace quiz::authoring {
namespace {

using enum SourceEncoding;

using testing::In;

// Why a source was refused; empty when it was read.
std::string WhyOf(const DecodedSource& decoded) { return decoded.refused ? decoded.refused->why : ""; }
int RefusedLineOf(const DecodedSource& decoded) { return decoded.refused ? decoded.refused->line : 0; }

// Russian capitals for small letters, ASCII as it is.
std::string Capitals(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::optional<char32_t> code = utf8::Decode(utf8, i);
    char32_t capital = *code;
    if (capital >= U'а' && capital <= U'я') capital -= 0x20;
    if (capital == U'ё') capital = U'Ё';
    out += Utf8Of(capital);
  }
  return out;
}

// Questions as a teacher types them, some 300 letters: enough for the
// detector to be sure, and wrong, of Windows-1251 in capitals.
const std::string kText =
    "// История и география России, 7 класс. Вопросы для проверочной работы.\n"
    "::1:: В каком году основан Санкт-Петербург? {=1703 ~1612 ~1812 ~1917}\n"
    "::2:: Какая река самая длинная в Европе? {~Дунай =Волга ~Днепр ~Урал}\n"
    "::3:: Кто написал роман \"Война и мир\"? {=Лев Толстой ~Фёдор Достоевский ~Антон Чехов}\n"
    "::4:: Какое озеро самое глубокое на Земле? {=Байкал ~Виктория ~Ладожское ~Онежское}\n"
    "::5:: Столица Австралии - это {~Сидней =Канберра ~Мельбурн ~Перт}\n"
    "::6:: Сколько часовых поясов в нашей стране? {=одиннадцать ~девять ~семь}\n";

const std::string kOneLine = "Сколько будет 2 + 2? {~3 =4 ~5 ~22}\n";

struct Read {
  const char* name;
  std::string bytes;
  std::optional<SourceEncoding> forced;
  std::string utf8;     // what it reads as
  std::string warning;  // a part of the warning, "" for none
  std::string note;     // a part of the note, "" for none
};

TEST(SourceEncoding, ReadsEachEncodingItsBytesTellOrItsNameGives) {
  const std::string capitals = Capitals(kText);
  const std::string utf16Little = In("UTF-16LE", kText), utf16Big = In("UTF-16BE", kText);
  const Read cases[] = {
      {"UTF-8", kText, {}, kText, "", ""},
      // Notepad's "ANSI": the ordinary case, said only when asked.
      {"Windows-1251", In("CP1251", kText), {}, kText, "", "прочитан как Windows-1251"},
      {"KOI8-R", In("KOI8-R", kText), {}, kText, "прочитан как KOI8-R", ""},
      {"IBM866", In("IBM866", kText), {}, kText, "прочитан как IBM866", ""},
      {"ISO-8859-5", In("ISO-8859-5", kText), {}, kText, "прочитан как ISO-8859-5", ""},
      {"MacCyrillic", In("MACCYRILLIC", kText), {}, kText, "прочитан как MacCyrillic", ""},
      // A question of a line has too few letters for frequencies alone.
      {"one line in Windows-1251", In("CP1251", kOneLine), {}, kOneLine, "", "прочитан как Windows-1251"},
      {"one line in KOI8-R", In("KOI8-R", kOneLine), {}, kOneLine, "прочитан как KOI8-R", ""},
      {"UTF-16LE without a mark", utf16Little, {}, kText, "", "UTF-16 little-endian без метки"},
      {"UTF-16BE without a mark", utf16Big, {}, kText, "", "UTF-16 big-endian без метки"},
      {"UTF-16BE with a mark", "\xFE\xFF" + utf16Big, {}, kText, "", ""},
      // What a detector cannot tell, a name can.
      {"KOI8-R capitals, named", In("KOI8-R", capitals), Koi8r, capitals, "", ""},
      {"Windows-1251 capitals, named", In("CP1251", capitals), Windows1251, capitals, "", ""},
      {"IBM866 capitals, named", In("IBM866", capitals), Ibm866, capitals, "", ""},
      {"UTF-16BE without a mark, named", utf16Big, Utf16, kText, "", ""},
      // A name that makes gibberish of valid UTF-8 is obeyed, with a warning.
      {"Windows-1251 named for UTF-8", "Вопрос? {=да ~нет}\n", Windows1251, Windows1251ToUtf8("Вопрос? {=да ~нет}\n"),
       "текст в UTF-8 с русскими буквами, а --encoding windows-1251 велит", ""},
  };
  for (const Read& c : cases) {
    const DecodedSource decoded = DecodeSource(c.bytes, c.forced);
    EXPECT_EQ(WhyOf(decoded), "") << c.name;
    EXPECT_EQ(decoded.utf8, c.utf8) << c.name;
    EXPECT_EQ(decoded.warning.empty(), c.warning.empty()) << c.name << ": " << decoded.warning;
    EXPECT_NE(decoded.warning.find(c.warning), std::string::npos) << c.name << ": " << decoded.warning;
    EXPECT_EQ(decoded.note.empty(), c.note.empty()) << c.name << ": " << decoded.note;
    EXPECT_NE(decoded.note.find(c.note), std::string::npos) << c.name << ": " << decoded.note;
  }
}

struct RefusedCase {
  const char* name;
  std::string bytes;
  std::optional<SourceEncoding> forced;
  int line;
  std::string says;
};

TEST(SourceEncoding, RefusesWhatItCannotTellAndNamesTheOptionThatWould) {
  const std::string capitals = Capitals(kText);
  const std::string utf8Line = "::7:: Столица России? {=Москва ~Казань}\n";
  const std::string cp1251 = In("CP1251", kText);
  const std::string utf16 = In("UTF-16LE", kText);
  const RefusedCase cases[] = {
      // In capitals the detector is wrong (it calls Windows-1251 capitals
      // KOI8-R, and KOI8-R ones ISO-8859-7); the letters say which.
      {"KOI8-R capitals", In("KOI8-R", capitals), {}, 0, "--encoding koi8-r"},
      {"Windows-1251 capitals", In("CP1251", capitals), {}, 0, "--encoding windows-1251"},
      {"IBM866 capitals", In("IBM866", capitals), {}, 0, "--encoding ibm866"},
      {"ISO-8859-5 capitals", In("ISO-8859-5", capitals), {}, 0, "--encoding iso-8859-5"},
      {"MacCyrillic capitals", In("MACCYRILLIC", capitals), {}, 0, "--encoding maccyrillic"},
      // Short, its letters read near as well in KOI8-R, which the detector
      // names: small letters there are these capitals.
      {"a line of Windows-1251 capitals",
       In("CP1251", "~ПЕРЕВОЖУ НЕБОЛЬШУЮ СУММУ;\n"),
       {},
       0,
       "--encoding windows-1251"},
      {"French in Latin-1",
       In("LATIN1", "Où est la gare? {=À gauche ~À droite ~Tout droit, très loin}\n"),
       {},
       0,
       "--encoding"},
      {"a UTF-8 line in Windows-1251", cp1251 + utf8Line, {}, 8, "строка в UTF-8, а строка 1 в однобайтовой"},
      {"a Windows-1251 line in UTF-8",
       kText + In("CP1251", utf8Line),
       {},
       8,
       "строка не в UTF-8 (байт 0xD1), а строка 1"},
      {"UTF-16 cut short", utf16.substr(0, utf16.size() - 1), {}, 0, "--encoding utf-16"},
      {"zero bytes on both sides",
       std::string("\x7F"
                   "ELF\x02\x01\x01\x00\x00\x00",
                   10),
       {},
       0,
       "--encoding utf-16"},
      {"zeros named Windows-1251", utf16, Windows1251, 0, "--encoding utf-16"},
      {"0x98 named Windows-1251", In("CP1251", "Вопрос\nИ") + "\x98", Windows1251, 2, "байт 0x98 в Windows-1251"},
      {"Windows-1251 named UTF-8", cp1251, Utf8, 1, "--encoding windows-1251"},
      // UTF-8 "И" is D0 98, and 0x98 has no character in Windows-1251.
      {"Windows-1251 named for UTF-8 with И", kText, Windows1251, 1,
       "это текст в UTF-8: уберите --encoding windows-1251"},
      {"a lone surrogate named UTF-16", std::string("a\0\0\xD8\n\0", 6), Utf16, 1, "--encoding"},
  };
  for (const RefusedCase& c : cases) {
    const DecodedSource decoded = DecodeSource(c.bytes, c.forced);
    EXPECT_EQ(decoded.utf8, "") << c.name;
    ASSERT_TRUE(decoded.refused) << c.name;
    EXPECT_EQ(decoded.refused->line, c.line) << c.name << ": " << decoded.refused->why;
    EXPECT_NE(decoded.refused->why.find(c.says), std::string::npos) << c.name << ": " << decoded.refused->why;
    // Every refusal of an encoding says how to name one.
    EXPECT_NE(decoded.refused->why.find("--encoding"), std::string::npos) << c.name << ": " << decoded.refused->why;
  }
}

// A stray zero byte in UTF-8, at an even length or an odd one, leaves it
// UTF-8: it is not taken for UTF-16, whose every ASCII character has one.
TEST(SourceEncoding, AStrayZeroInUtf8LeavesItUtf8) {
  for (const std::string& text :
       {std::string("Вопрос?\n{=да ~нет}\n") + '\0' + "\n", std::string("Вопрос?\n{=да ~нет}\n") + '\0' + "\n\n"}) {
    std::string padded = text;
    while (padded.size() < 200) padded.insert(0, "// комментарий\n");
    const DecodedSource decoded = DecodeSource(padded, std::nullopt);
    ASSERT_FALSE(decoded.refused) << padded.size() << ": " << decoded.refused->why;
    EXPECT_EQ(decoded.utf8, padded);
    EXPECT_EQ(decoded.note, "");
  }
}

TEST(SourceEncoding, CountsLinesAsTheReadersDo) {
  // An old Macintosh ends its lines in a lone CR, Windows in CR LF.
  for (const char* end : {"\r", "\r\n", "\n"}) {
    const std::string source = In("CP1251", "Вопрос? {=да ~нет}") + end + end + "Ещё? {=да ~нет}" + end;
    const DecodedSource decoded = DecodeSource(source, {});
    EXPECT_EQ(RefusedLineOf(decoded), 3) << WhyOf(decoded);
    const DecodedSource named = DecodeSource(source, Windows1251);
    EXPECT_EQ(named.warningLine, 3) << named.warning;
  }
}

TEST(SourceEncoding, ANamedEncodingWarnsOfTheFirstLineInUtf8) {
  const std::string source = In("CP1251", "Вопрос? {=да ~нет}\n") + "Ещё? {=да ~нет}\n";
  const DecodedSource decoded = DecodeSource(source, Windows1251);
  EXPECT_EQ(WhyOf(decoded), "");
  EXPECT_EQ(decoded.warningLine, 2);
  EXPECT_NE(decoded.warning.find("строка — текст в UTF-8"), std::string::npos) << decoded.warning;
}

TEST(SourceEncoding, TakesEveryNameItsHelpGives) {
  for (const char* name : {"utf-8", "windows-1251", "utf-16", "koi8-r", "ibm866", "iso-8859-5", "maccyrillic"}) {
    const std::optional<SourceEncoding> named = EncodingNamed(name);
    ASSERT_TRUE(named) << name;
    EXPECT_EQ(OptionNameOf(*named), name);
    EXPECT_NE(EncodingNames().find(name), std::string_view::npos) << name;
  }
  EXPECT_EQ(EncodingNamed("CP866"), Ibm866);
  EXPECT_EQ(EncodingNamed("KOI8-U"), std::nullopt);
  EXPECT_EQ(EncodingNamed(""), std::nullopt);
  EXPECT_EQ(EncodingNames(), "utf-8, windows-1251, utf-16, koi8-r, ibm866, iso-8859-5 или maccyrillic");
}

// The detector's names, and only they, stand for the code pages it tells.
TEST(SourceEncoding, KnowsTheDetectorsNamesOfTheCodePages) {
  EXPECT_EQ(EncodingOfDetectorName("windows-1251"), Windows1251);
  EXPECT_EQ(EncodingOfDetectorName("X-MAC-CYRILLIC"), MacCyrillic);
  EXPECT_EQ(EncodingOfDetectorName("IBM866"), Ibm866);
  EXPECT_EQ(EncodingOfDetectorName(""), std::nullopt);
  EXPECT_EQ(EncodingOfDetectorName("UTF-8"), std::nullopt);
  EXPECT_EQ(CodePageNames(), "Windows-1251, KOI8-R, IBM866, ISO-8859-5, MacCyrillic");
}

}  // namespace
}  // namespace quiz::authoring
