// SPDX-License-Identifier: GPL-3.0-or-later
// The code pages' tables as the system gives them (iconv on Linux, Windows'
// own conversions under Wine) against one table of iconv's, for all 256
// bytes of each page: a source reads the same on both systems, and a byte a
// page lacks is refused on both.
#include "authoring/code_pages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace quiz::authoring {
namespace {

struct PageCase {
  SourceEncoding encoding;
  const char* name;  // as code_pages_iconv.txt names it
};

class CodePageTable : public ::testing::TestWithParam<PageCase> {
 protected:
  // The page's line of the table: 128 characters in hex.
  static UpperHalf Expected(const std::string& name) {
    std::ifstream table(QUIZ_TESTS_DIR "/authoring/code_pages_iconv.txt");
    EXPECT_TRUE(table) << "the table is not there";
    std::string line;
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string page;
      fields >> page;
      if (page != name) continue;
      UpperHalf half{};
      for (char32_t& code : half) {
        unsigned value = 0;
        EXPECT_TRUE(fields >> std::hex >> value) << name;
        code = value;
      }
      return half;
    }
    ADD_FAILURE() << name << " is not in the table";
    return {};
  }
};

TEST_P(CodePageTable, EveryByteAsIconvReadsIt) {
  const UpperHalf expected = Expected(GetParam().name);
  const CodePage& page = PageOf(GetParam().encoding);
  for (unsigned byte = 0; byte < 256; ++byte) {
    const char32_t wanted = byte < 0x80 ? byte : expected[byte - 0x80];
    EXPECT_EQ(static_cast<unsigned>(CharacterOf(page, static_cast<unsigned char>(byte))), static_cast<unsigned>(wanted))
        << GetParam().name << " byte 0x" << std::hex << byte;
  }
}

// Each page lacks some bytes (or gives them only controls), and those are
// the ones a source is refused for.
TEST_P(CodePageTable, ABytePageLacksIsRefused) {
  const UpperHalf expected = Expected(GetParam().name);
  const CodePage& page = PageOf(GetParam().encoding);
  for (unsigned byte = 0x80; byte < 256; ++byte) {
    const std::string text = std::string("a") + static_cast<char>(byte);
    const std::size_t first = FirstUndefined(text, page, HistogramOf(text));
    EXPECT_EQ(first == 1, expected[byte - 0x80] == 0) << GetParam().name << " byte 0x" << std::hex << byte;
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, CodePageTable,
                         ::testing::Values(PageCase{SourceEncoding::Koi8r, "KOI8-R"},
                                           PageCase{SourceEncoding::Ibm866, "IBM866"},
                                           PageCase{SourceEncoding::Iso8859_5, "ISO-8859-5"},
                                           PageCase{SourceEncoding::MacCyrillic, "MACCYRILLIC"}));

}  // namespace
}  // namespace quiz::authoring
