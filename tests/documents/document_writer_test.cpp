// SPDX-License-Identifier: GPL-3.0-or-later
// Writing paragraphs as a document: the text reads back as written, each
// paragraph's properties stand in the XML a word processor reads, and what
// libzip refuses is a refusal with its reason.

#include "documents/document_writer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "documents/document_archive.h"
#include "documents/document_reader.h"
#include "documents/zip_writer.h"

namespace quiz::documents {
namespace {

constexpr std::uint64_t kLimit = 256ull << 20;

// Every set of the three properties, and text a word processor keeps only
// when it is written with care: tabs, runs of blanks, blanks at the ends,
// markup's own characters, an empty paragraph.
std::vector<WrittenParagraph> EveryKind() {
  const std::string texts[] = {"Столица России?",
                               "\tс табуляцией",
                               "  два пробела в начале",
                               "в конце  ",
                               "a < b && c > \"d\" 'e'",
                               "",
                               "несколько   пробелов\tи\t\tтабы",
                               "1-б, 2-а"};
  std::vector<WrittenParagraph> paragraphs;
  for (int kind = 0; kind < 8; ++kind) {
    paragraphs.push_back({texts[kind], (kind & 1) != 0, (kind & 2) != 0, (kind & 4) != 0});
  }
  return paragraphs;
}

std::string Joined(const std::vector<WrittenParagraph>& paragraphs) {
  std::string text;
  for (std::size_t i = 0; i < paragraphs.size(); ++i) text += (i == 0 ? "" : "\n") + paragraphs[i].text;
  return text;
}

struct Properties {
  bool keepWithNext = false, spaceBefore = false, pageBreakBefore = false;
  bool operator==(const Properties&) const = default;
};

// Each paragraph's properties as Word reads them from word/document.xml.
std::vector<Properties> WordProperties(DocumentArchive& archive) {
  std::vector<Properties> found;
  XmlPart xml(archive, "word/document.xml");
  while (xml.Next()) {
    if (!xml.IsStart()) continue;
    if (xml.Local() == "p") found.emplace_back();
    if (found.empty()) continue;
    if (xml.Local() == "keepNext") found.back().keepWithNext = true;
    if (xml.Local() == "pageBreakBefore") found.back().pageBreakBefore = true;
    if (xml.Local() == "spacing" && xml.Attribute("before").value_or("0") != "0") found.back().spaceBefore = true;
  }
  return found;
}

// Each paragraph's properties as LibreOffice reads them: its style's in content.xml.
std::vector<Properties> OpenDocumentProperties(DocumentArchive& archive) {
  std::map<std::string, Properties> styles;
  std::vector<Properties> found;
  XmlPart xml(archive, "content.xml");
  std::string style;
  while (xml.Next()) {
    if (!xml.IsStart()) continue;
    if (xml.Local() == "style") style = xml.Attribute("name").value_or("");
    if (xml.Local() == "paragraph-properties") {
      Properties& properties = styles[style];
      properties.keepWithNext = xml.Attribute("keep-with-next").value_or("") == "always";
      properties.spaceBefore = xml.Attribute("margin-top").value_or("0cm") != "0cm";
      properties.pageBreakBefore = xml.Attribute("break-before").value_or("") == "page";
    }
    if (xml.Local() == "p") {
      const auto named = styles.find(xml.Attribute("style-name").value_or(""));
      found.push_back(named == styles.end() ? Properties{} : named->second);
    }
  }
  return found;
}

TEST(DocumentWriter, ParagraphsReadBackWithTheirProperties) {
  const std::vector<WrittenParagraph> paragraphs = EveryKind();
  std::vector<Properties> expected;
  for (const WrittenParagraph& paragraph : paragraphs) {
    expected.push_back({paragraph.keepWithNext, paragraph.spaceBefore, paragraph.pageBreakBefore});
  }
  for (const DocumentFormat format : {DocumentFormat::Docx, DocumentFormat::Odt}) {
    const char* name = format == DocumentFormat::Docx ? "docx" : "odt";
    const DocumentBytes written = WriteDocument(paragraphs, format);
    ASSERT_TRUE(written.Ok()) << name << ": " << written.refusal;
    const DocumentText read = ReadDocument(written.bytes, kLimit);
    EXPECT_TRUE(read.problems.empty()) << name;
    EXPECT_EQ(read.text, Joined(paragraphs)) << name;
    const std::unique_ptr<DocumentArchive> archive = DocumentArchive::Open(written.bytes, kLimit);
    ASSERT_TRUE(archive) << name;
    EXPECT_EQ(format == DocumentFormat::Docx ? WordProperties(*archive) : OpenDocumentProperties(*archive), expected)
        << name;
    // The same paragraphs make the same bytes.
    EXPECT_EQ(WriteDocument(paragraphs, format).bytes, written.bytes) << name;
  }
}

TEST(DocumentWriter, WhatLibzipRefusesIsARefusalWithItsReason) {
  const struct {
    const char* name;
    std::vector<ArchivePart> parts;
    std::string refusal;
  } cases[] = {
      {"two parts of one name",
       {{"content.xml", "<a/>"}, {"content.xml", "<b/>"}},
       "архив документа не собран: две части с одним именем"},
      {"no part at all", {}, "архив документа не собран: в нём нет ни одной части"},
  };
  for (const auto& c : cases) {
    const DocumentBytes made = ZipParts(c.parts);
    EXPECT_FALSE(made.Ok()) << c.name;
    EXPECT_EQ(made.refusal, c.refusal) << c.name;
    EXPECT_TRUE(made.bytes.empty()) << c.name;
  }
  const DocumentBytes one = ZipParts({{"mimetype", "application/vnd.oasis.opendocument.text", true}});
  ASSERT_TRUE(one.Ok()) << one.refusal;
  // Stored, not deflated: ODF wants its type readable at a fixed place.
  EXPECT_EQ(one.bytes.substr(38, 39), "application/vnd.oasis.opendocument.text");
}

}  // namespace
}  // namespace quiz::documents
