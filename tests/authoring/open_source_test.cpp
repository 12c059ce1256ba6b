// SPDX-License-Identifier: GPL-3.0-or-later
// What the teacher's window opens, one row a kind of file: a test by its
// name, a text source in its format and encoding, a document by its bytes;
// and what it refuses, each in one line that says why.

#include "authoring/open_source.h"

#include <gtest/gtest.h>

#include "authoring/encoding.h"
#include "authoring/source_file.h"
#include "tests/documents/document_fixtures.h"
#include "tests/support/temp_folder.h"

namespace quiz::authoring {
namespace {

namespace fs = std::filesystem;
using testing::Docx;
using testing::Odt;
using testing::P;

// Each table row describes a file, what OpenSource should report for it and how many questions it
// holds. Make first puts that file into a fresh temporary folder, then the test opens it; a row
// without a kind takes the refusal branch, and the others go on to compare kind, text, form and
// question count. A text source takes one more step, through CheckAsMake, because opening it
// yields no questions yet. The last test skips the table and calls QuestionsToMake with a document
// and a text that differ in their number of questions.
const std::string kGift =
    "Столица России? {~Казань =Москва ~Самара}\n\n"
    "Самая длинная река Европы? {=Волга ~Дунай}\n";
const std::string kAiken =
    "Столица России?\nА) Казань\nБ) Москва\nОТВЕТ: Б\n\n"
    "Самая длинная река Европы?\nА) Волга\nБ) Дунай\nОТВЕТ: А\n";
// The same two questions as in kGift, with a plus before each right option. The CR LF ends are
// deliberate: the row that uses this text expects LineEnd::CrLf in the form but plain LF in the
// text shown.
const std::string kLayout =
    "1. Столица России?\r\nа) Казань\r\n+б) Москва\r\n2. Самая длинная река Европы?\r\n+а) Волга\r\nб) Дунай\r\n";

// Joins the paragraphs with nothing between them, so {"a", "b"} gives
// <text:p>a</text:p><text:p>b</text:p>. The text goes in unescaped, so a paragraph must not
// contain & or <.
std::string OdtParagraphs(std::initializer_list<const char*> paragraphs) {
  std::string text;
  for (const char* paragraph : paragraphs) text += std::string("<text:p>") + paragraph + "</text:p>";
  return text;
}

// How a row's file comes to be.
enum class Made { Bytes, PairFromGift, Folder, Missing };

// Rows fill this by position, so a field added or moved shifts the values of every row. The
// defaulted fields come last so that a row can stop early.
struct OpenCase {
  const char* name;
  const char* file;
  Made made;
  // Left empty for Folder and Missing, where Make doesn't use it.
  std::string bytes;               // the file's, or the GIFT a pair is made of
  std::optional<SourceKind> kind;  // none: refused
  std::string shows;               // a piece of the text shown, or of the refusal
  // Not looked at in a refused row, since the test returns before counting.
  std::size_t questions = 0;       // as the window lists them
  // Key and document rows leave this and lineEnd at their defaults, and the test checks them there
  // too: such sources must report UTF-8 and LF.
  SourceEncoding encoding = SourceEncoding::Utf8;
  LineEnd lineEnd = LineEnd::Lf;
};

// GoogleTest finds this by the argument's type and prints the row's name in place of the raw bytes
// of the struct.
void PrintTo(const OpenCase& c, std::ostream* out) { *out << c.name; }

// Returns void because the ASSERT macros can be used only in such a function. A failed one leaves
// Make alone, not the test that called it.
void Make(const OpenCase& c, const quiz::testing::TempFolder& folder) {
  const fs::path file = folder / c.file;
  switch (c.made) {
    case Made::Bytes:
      folder.Write(c.file, c.bytes);
      break;
    case Made::PairFromGift: {
      // The key's path is the row's file, so LESSON.KEY is saved in capitals. The GIFT text is
      // read straight from the row; Make writes no lesson.gift here, and its name only serves as
      // the source's name.
      MadeTest made = MakeTest(ReadQuestionsOfText(c.bytes, "lesson.gift", std::nullopt), file, "lesson.gift");
      ASSERT_TRUE(made.pair) << Format(made.problems.front());
      // SavePair's result converts to true when saving failed, hence ASSERT_FALSE.
      ASSERT_FALSE(SavePair(*made.pair, file, folder / "lesson.gift"));
      break;
    }
    case Made::Folder:
      fs::create_directories(file);
      break;
    case Made::Missing:
      break;
  }
}

class OpenSources : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenSources, TellWhatAFileIsAndShowIt) {
  const OpenCase& c = GetParam();
  const quiz::testing::TempFolder folder;
  // Has to come before OpenSource, which is given the same path.
  Make(c, folder);
  std::vector<Diagnostic> refusal;
  const std::optional<OpenedSource> opened = OpenSource(folder / c.file, refusal);
  if (!c.kind) {
    ASSERT_FALSE(opened);
    // Exactly one diagnostic: a second message about the same file would fail the row.
    ASSERT_EQ(refusal.size(), 1u);
    EXPECT_EQ(refusal.front().severity, Severity::Error);
    EXPECT_EQ(refusal.front().file, (folder / c.file).string());
    EXPECT_NE(refusal.front().message.find(c.shows), std::string::npos) << refusal.front().message;
    return;
  }
  ASSERT_TRUE(opened) << Format(refusal.front());
  EXPECT_TRUE(refusal.empty());
  EXPECT_EQ(opened->kind, *c.kind);
  EXPECT_NE(opened->utf8.find(c.shows), std::string::npos) << opened->utf8;
  // The text is held with LF alone whatever the file had; the file's own line end is kept in
  // form.lineEnd, checked below.
  EXPECT_EQ(opened->utf8.find('\r'), std::string::npos);
  // The streamed part is evaluated only when the check fails, so front() is never called on an
  // empty list of problems.
  EXPECT_FALSE(HasErrors(opened->read.problems)) << Format(opened->read.problems.front());
  EXPECT_EQ(opened->form.encoding, c.encoding);
  EXPECT_EQ(opened->form.lineEnd, c.lineEnd);
  // A text's questions are those of the text as edited, checked as make would.
  const QuestionsRead listed = *c.kind == SourceKind::TextSource
                                   ? CheckAsMake(opened->utf8, folder / c.file, KeyPathBeside(folder / c.file))
                                   : opened->read;
  EXPECT_EQ(listed.questions.size(), c.questions);
  // Guards against questions being read twice: for a text, opening must leave them to CheckAsMake.
  if (*c.kind == SourceKind::TextSource) {
    EXPECT_TRUE(opened->read.questions.empty());
  }
}

// Several rows set a name against the contents. LESSON.KEY must open as a key despite its
// capitals, and a Docx called lesson.txt must open as a document. A folder and a missing file are
// each tried under .gift and .key, since a key's name changes the refusal. The HTML rows begin
// with a byte order mark or with blanks, so the page must be known without its tag being at byte
// 0.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OpenSources,
    ::testing::Values(
        OpenCase{"Key", "lesson.key", Made::PairFromGift, kGift, SourceKind::Key, "{\n  ~Казань\n  =Москва\n", 2},
        OpenCase{"KeyInCapitals", "LESSON.KEY", Made::PairFromGift, kGift, SourceKind::Key, "Волга", 2},
        OpenCase{"Gift", "lesson.gift", Made::Bytes, kGift, SourceKind::TextSource, kGift, 2},
        OpenCase{"AikenInWindows1251", "lesson.txt", Made::Bytes, Utf8ToWindows1251(kAiken).bytes,
                 SourceKind::TextSource, "ОТВЕТ: Б", 2, SourceEncoding::Windows1251},
        OpenCase{"WordLayoutWithCrLf", "lesson.txt", Made::Bytes, kLayout, SourceKind::TextSource, "+б) Москва\n", 2,
                 SourceEncoding::Utf8, LineEnd::CrLf},
        OpenCase{"Docx", "lesson.docx", Made::Bytes,
                 Docx(P("1. Столица России?") + P("а) Казань") + P("+б) Москва") + P("2. Самая длинная река?") +
                      P("+а) Волга") + P("б) Дунай")),
                 SourceKind::Document, "1. Столица России?\nа) Казань\n", 2},
        OpenCase{"Odt", "lesson.odt", Made::Bytes,
                 Odt("", OdtParagraphs({"1. Столица России?", "а) Казань", "+б) Москва"})), SourceKind::Document,
                 "+б) Москва", 1},
        OpenCase{"DocumentUnderATextsName", "lesson.txt", Made::Bytes,
                 Docx(P("1. Столица России?") + P("а) Казань") + P("+б) Москва")), SourceKind::Document, "Казань", 1},
        OpenCase{"Folder", "lesson.gift", Made::Folder, "", std::nullopt, "это не обычный файл"},
        OpenCase{"FolderNamedAsAKey", "lesson.key", Made::Folder, "", std::nullopt, "ключ не прочитать"},
        OpenCase{"Missing", "lesson.gift", Made::Missing, "", std::nullopt, "файл не найден"},
        OpenCase{"MissingKey", "lesson.key", Made::Missing, "", std::nullopt, "ключ не прочитать"},
        OpenCase{"Html", "report.html", Made::Bytes,
                 "\xEF\xBB\xBF<!DOCTYPE html>\n<html lang=\"ru\"><head><title>Отчёт</title></head></html>\n",
                 std::nullopt, "страница HTML"},
        OpenCase{"WordPageAsHtm", "lesson.htm", Made::Bytes, "  <HTML xmlns:o=\"urn:schemas-microsoft-com\">\n",
                 std::nullopt, "страница HTML"},
        OpenCase{"OldWordDoc", "lesson.doc", Made::Bytes,
                 std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'), std::nullopt,
                 "старого формата Word (.doc)"}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

// A document's questions are made from the file, whatever text is at hand;
// a text's from the text as edited.
TEST(QuestionsToMake, TakeADocumentFromItsFileAndATextAsEdited) {
  const quiz::testing::TempFolder folder;
  const fs::path document =
      folder.Write("lesson.docx", Docx(P("1. Столица России?") + P("а) Казань") + P("+б) Москва")));
  // The document holds one question and kGift two, so the count alone tells which of the two was
  // used.
  EXPECT_EQ(QuestionsToMake(SourceKind::Document, document, kGift).questions.size(), 1u);
  // The path still names the document; only the kind has changed, and it must decide.
  EXPECT_EQ(QuestionsToMake(SourceKind::TextSource, document, kGift).questions.size(), 2u);
}

}  // namespace
}  // namespace quiz::authoring
