// SPDX-License-Identifier: GPL-3.0-or-later
// A document as a source file: what the document reader says becomes the
// file's diagnostics, by paragraph, and the source's own limit bounds what
// it may inflate to.

#include <gtest/gtest.h>

#include <string>

#include "authoring/diagnostic.h"
#include "authoring/source_file.h"
#include "tests/documents/document_fixtures.h"
#include "tests/support/temp_folder.h"

namespace quiz::authoring {
namespace {

using testing::Docx;
using testing::P;

// The files are all written as t.docx, whatever they hold, so the refusals that name RTF or a flat
// XML must come from the content and not from the extension.
TEST(DocumentSource, TheReadersWordsNameTheFileAndTheParagraph) {
  // A text box with a paragraph of its own inside. It is put into the second paragraph of its
  // case, and the warning must name paragraph 2, the one that holds the box.
  const std::string textBox =
      "<w:r><w:drawing><wp:anchor><a:graphic><a:graphicData><wps:wsp><wps:txbx><w:txbxContent>" + P("в надписи") +
      "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>";
  // `said` is the whole formatted message from the file's name on, compared for equality, so a
  // change of wording must be made here too.
  const struct {
    const char* name;
    std::string bytes;
    std::string said;
  } cases[] = {
      {"a refusal names the file", "{\\rtf1\\ansi Вопрос}",
       "t.docx: это файл RTF: сохраните его в Word или LibreOffice как .docx или .odt"},
      {"a warning names its paragraph",
       Docx(P("1. Столица России?") + "<w:p><w:r><w:t>а) Казань</w:t></w:r>" + textBox + "</w:p>" + P("+б) Москва")),
       "t.docx: абзац 2: предупреждение: надпись (текстовое поле) пропущена: её текст не входит в тест"},
      {"a flat OpenDocument",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
       "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"><office:body><office:text>"
       "</office:text></office:body></office:document>\n",
       "t.docx: это плоский документ OpenDocument (.fodt), одним файлом XML: сохраните его в LibreOffice как .odt или "
       ".docx"},
      {"Word's XML in one file", "<?xml version=\"1.0\"?><?mso-application progid=\"Word.Document\"?><w:wordDocument/>",
       "t.docx: это документ Word в формате XML одним файлом: сохраните его в Word как .docx"},
      {"a list numbered from 2",
       Docx("<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>Столица "
            "России?</w:t></w:r></w:p>" +
                P("а) Казань") + P("+б) Москва"),
            "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"2\"/><w:numFmt "
            "w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum><w:num w:numId=\"1\">"
            "<w:abstractNumId w:val=\"0\"/></w:num>"),
       "t.docx: абзац 1: нумерация вопросов начинается с 2, а не с 1: начните нумерацию с 1 (в Word: «Начать заново с "
       "1»)"},
  };
  testing::TempFolder folder;
  for (const auto& c : cases) {
    const QuestionsRead read = ReadSourceFile(folder.Write("t.docx", c.bytes), {});
    ASSERT_FALSE(read.problems.empty()) << c.name;
    // Only the first problem is compared; a case may have others after it.
    const Diagnostic& first = read.problems.front();
    // Cuts off the temporary folder's path, which is not known beforehand. If the message did not
    // name the file, substr would throw and the test would fail.
    EXPECT_EQ(Format(first).substr(Format(first).find("t.docx")), c.said) << c.name;
  }
}

// The real limit, through the file a teacher gives: a quarter of a
// megabyte on disk that would inflate to 300 MiB, of long attributes,
// which no bound on text, elements, comments or attributes stops before it.
TEST(DocumentSource, ABombIsRefusedAtTheSourceLimit) {
  const std::string head = std::string("<w:document xmlns:w=\"") + testing::kWordTransitional + "\"><w:body>";
  // One element is 1020 bytes: 17 before the attribute's value, 1000 of value and 3 after it.
  // Repeated 300 << 10 = 307200 times it makes 313344000 bytes, about 299 MiB, which is over the
  // limit of 256 MiB.
  const std::string bomb =
      testing::StreamedZip("word/document.xml", head, "<w:proofErr w:x=\"" + std::string(1000, 'a') + "\"/>", 300 << 10,
                           "</w:body></w:document>", 4096);
  // Keeps the fixture meaningful: the file must be small on disk, so that it is the inflated size
  // that gets it refused.
  ASSERT_LT(bomb.size(), 1u << 20);
  testing::TempFolder folder;
  const QuestionsRead read = ReadSourceFile(folder.Write("bomb.docx", bomb), {});
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_TRUE(read.questions.empty());
  const std::string said = Format(read.problems[0]);
  // Either message will do, the one that names the limit or the one that calls the file damaged.
  // What is fixed is a single problem and no questions.
  EXPECT_TRUE(said.find("256 МиБ") != std::string::npos || said.find("повреждён") != std::string::npos) << said;
}

}  // namespace
}  // namespace quiz::authoring
