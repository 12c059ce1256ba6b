// SPDX-License-Identifier: GPL-3.0-or-later
// Paragraphs written as .docx and .odt, printed by LibreOffice headless to
// PDF: the text stands as written, and a paragraph that asks for a new page
// starts one, in both formats. Skipped, saying why, where LibreOffice or
// poppler is not installed (tools/test.sh fails such a skip under CI=true:
// label real_part).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "documents/document_writer.h"
#include "tests/documents/libreoffice.h"
#include "tests/support/temp_folder.h"

namespace quiz::documents {
namespace {

using testing::Convert;
using testing::Output;
using testing::TempFolder;

int PagesOf(const std::string& pdf) {
  const std::string info = Output("pdfinfo '" + pdf + "'");
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? 0 : std::atoi(info.c_str() + at + 6);
}

std::string PageText(const std::string& pdf, int page) {
  const std::string number = std::to_string(page);
  return Output("pdftotext -layout -f " + number + " -l " + number + " '" + pdf + "' -");
}

TEST(PrintedDocuments, ANewPageWhereAParagraphAsksForOne) {
  SKIP_WITHOUT("soffice", "libreoffice-writer-nogui");
  SKIP_WITHOUT("pdftotext", "poppler-utils");
  const std::vector<WrittenParagraph> paragraphs = {
      {"Первый абзац", true, true, false},
      {"а) второй, с ним вместе", true, false, false},
      {"б) третий & <последний>", false, false, false},
      {"С новой страницы", true, false, true},
      {"1-б, 2-а", false, false, false},
  };
  TempFolder folder;
  const std::vector<std::string> names = {"word.docx", "office.odt"};
  for (const std::string& name : names) {
    const DocumentBytes written =
        WriteDocument(paragraphs, name.ends_with(".docx") ? DocumentFormat::Docx : DocumentFormat::Odt);
    ASSERT_TRUE(written.Ok()) << name << ": " << written.refusal;
    folder.Write(name, written.bytes);
  }
  std::filesystem::create_directories(folder / "pdf");
  // One LibreOffice prints both.
  ASSERT_TRUE(Convert(folder, "pdf --outdir pdf", names)) << folder.Read("convert.log");
  for (const std::string pdf : {"pdf/word.pdf", "pdf/office.pdf"}) {
    const std::string path = (folder / pdf).string();
    ASSERT_EQ(PagesOf(path), 2) << pdf;
    const std::string first = PageText(path, 1), second = PageText(path, 2);
    EXPECT_NE(first.find("Первый абзац"), std::string::npos) << pdf << ": " << first;
    EXPECT_NE(first.find("б) третий & <последний>"), std::string::npos) << pdf << ": " << first;
    EXPECT_EQ(first.find("С новой страницы"), std::string::npos) << pdf << ": " << first;
    EXPECT_NE(second.find("С новой страницы"), std::string::npos) << pdf << ": " << second;
    EXPECT_NE(second.find("1-б, 2-а"), std::string::npos) << pdf << ": " << second;
    EXPECT_EQ(second.find("Первый"), std::string::npos) << pdf << ": " << second;
  }
}

}  // namespace
}  // namespace quiz::documents
