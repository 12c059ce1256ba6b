// SPDX-License-Identifier: GPL-3.0-or-later
// The documents whose reading could differ between readers, held up against
// LibreOffice headless: each is converted to plain text, and the body read
// here is the text LibreOffice shows. Skipped, saying why, where LibreOffice
// is not installed (tools/test.sh fails such a skip under CI=true: label
// real_part).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "documents/document_reader.h"
#include "tests/documents/document_fixtures.h"
#include "tests/documents/libreoffice.h"
#include "tests/support/temp_folder.h"

namespace quiz::documents {
namespace {

using testing::AlternativesCase;
using testing::AlternativesCases;
using testing::Convert;
using testing::TempFolder;

// LibreOffice's plain text as lines joined by LF, without its byte-order
// mark and its last line end.
std::string ShownText(std::string text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  std::string lines;
  for (const char c : text) {
    if (c != '\r') lines += c;
  }
  while (lines.ends_with('\n')) lines.pop_back();
  return lines;
}

TEST(LibreOfficeReading, AlternativesShowAsLibreOfficeShowsThem) {
  SKIP_WITHOUT("soffice", "libreoffice-writer-nogui");
  TempFolder folder;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < AlternativesCases().size(); ++i) {
    names.push_back("a" + std::to_string(i) + ".docx");
    folder.Write(names.back(), AlternativesCases()[i].document);
  }
  ASSERT_TRUE(Convert(folder, "'txt:Text (encoded):UTF8'", names)) << folder.Read("convert.log");
  for (std::size_t i = 0; i < AlternativesCases().size(); ++i) {
    const AlternativesCase& c = AlternativesCases()[i];
    const std::string shown = ShownText(folder.Read("a" + std::to_string(i) + ".txt"));
    EXPECT_EQ(shown, c.text) << c.name << ": as LibreOffice shows it";
    EXPECT_EQ(ReadDocument(c.document, 256ull << 20).text, shown) << c.name;
  }
}

TEST(LibreOfficeReading, AListOfANumberingStyleShowsAsLibreOfficeShowsIt) {
  SKIP_WITHOUT("soffice", "libreoffice-writer-nogui");
  TempFolder folder;
  folder.Write("list.docx", testing::StyleLinkedList());
  ASSERT_TRUE(Convert(folder, "'txt:Text (encoded):UTF8'", {"list.docx"})) << folder.Read("convert.log");
  // LibreOffice's plain text indents a list's labels and puts a blank after
  // each; the labels themselves are compared.
  const auto labelled = [](const std::string& text) {
    std::string lines;
    for (std::size_t start = 0; start <= text.size();) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      std::string line = text.substr(start, end - start);
      line.erase(0, line.find_first_not_of(' '));
      if (const std::size_t tab = line.find('\t'); tab != std::string::npos) line[tab] = ' ';
      lines += line + (end < text.size() ? "\n" : "");
      start = end + 1;
    }
    return lines;
  };
  EXPECT_EQ(labelled(ReadDocument(testing::StyleLinkedList(), 256ull << 20).text),
            labelled(ShownText(folder.Read("list.txt"))));
}

}  // namespace
}  // namespace quiz::documents
