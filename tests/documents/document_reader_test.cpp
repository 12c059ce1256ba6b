// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a document's body text: what a word processor shows is what is
// read, and a document that is no test source, or one made to attack the
// reader, is refused in one line.

#include "documents/document_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/documents/document_fixtures.h"

namespace quiz::documents {
namespace {

using testing::AlternativesCase;
using testing::AlternativesCases;
using testing::Docx;
using testing::LyingZip;
using testing::Odt;
using testing::P;

// Passed to ReadDocument as the most it may unpack: 256 MiB. The two bomb cases below pass 1 MiB
// instead, so that 3 MiB of filler is enough to cross it; the refusal they expect still says 256
// МиБ, as its wording is fixed and does not follow the argument.
constexpr std::uint64_t kLimit = 256ull << 20;

// The problems, a line each, as the file `name`'s are shown: a refusal by
// its reason, a warning by its paragraph.
std::string Said(const DocumentText& text, const std::string& name = "t.docx") {
  // Each problem ends in LF, so a document read without complaint gives an empty string, and
  // several problems can be compared in one go, in the order they were reported. A refusal comes
  // out as "t.docx: reason", a warning as "t.docx: абзац 2: предупреждение: reason".
  std::string said;
  for (const DocumentProblem& problem : text.problems) {
    said += name + ": ";
    if (!problem.refusal) said += "абзац " + std::to_string(problem.paragraph) + ": предупреждение: ";
    said += problem.message + "\n";
  }
  return said;
}

// A row that leaves `said` out still asserts something: that reading it gave no warning and no
// refusal.
struct Case {
  const char* name;
  std::string document;
  std::string text;  // the lines, joined by LF
  std::string said = {};
};

// Uses EXPECT, not ASSERT, so that one failing row does not hide the rows after it; the row's name
// in the message tells which document failed.
void ExpectReads(const Case& c) {
  const DocumentText read = ReadDocument(c.document, kLimit);
  EXPECT_EQ(read.text, c.text) << c.name;
  EXPECT_EQ(Said(read), c.said) << c.name;
}

// A field in its long form, spread over runs. The "код" before the separate mark is an ordinary
// w:t, so skipping w:instrText alone is not enough: the reader has to follow the begin, separate
// and end marks, and only the "7" between the last two is text.
const std::string kField =
    "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
    "<w:r><w:t>код</w:t></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>7</w:t></w:r>"
    "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";

// One box held twice, as a drawing in the Choice and as VML in the Fallback. Only one of the two
// counts, so a paragraph with this run must give one warning, not two, and neither copy of the
// text.
const std::string kTextBox =
    "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor><a:graphic><a:graphicData>"
    "<wps:wsp><wps:txbx><w:txbxContent>" +
    P("в надписи") +
    "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>"
    "<mc:Fallback><w:pict><v:shape><v:textbox><w:txbxContent>" +
    P("в надписи") + "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>";

// Each row is a small body and the lines it must give. Lines are joined by LF with none after the
// last, so the two empty paragraphs that end the first row show as "\n\n" after the question mark.
TEST(DocumentText, WordBodyIsReadAsItShows) {
  // Rules the rows hold: page and column breaks give nothing, while a plain w:br starts a line;
  // no-break hyphens become "-" and soft hyphens vanish; a paragraph whose mark is deleted runs
  // into the next, so "раз " and "два" make one line; w:vanish set to "false" or "0" leaves text
  // visible, and hiding can come from a character style; each paragraph of a table cell is a line
  // of its own.
  const Case cases[] = {
      {"runs, tabs and breaks",
       Docx("<w:p><w:r><w:t>Сколько</w:t></w:r><w:r><w:t xml:space=\"preserve\"> будет</w:t><w:tab/>"
            "<w:t>2</w:t><w:br/><w:t>+2</w:t><w:br w:type=\"page\"/><w:br w:type=\"column\"/>"
            "<w:t>?</w:t><w:lastRenderedPageBreak/></w:r></w:p>" +
            P("") + "<w:p/>"),
       "Сколько будет\t2\n+2?\n\n"},
      {"no-break forms and soft hyphens",
       Docx("<w:p><w:r><w:t>а\u00A0б</w:t><w:noBreakHyphen/><w:softHyphen/><w:t>в\u00ADг\u2011д</w:t>"
            "</w:r></w:p>"),
       "а б-вг-д"},
      {"fields show their results",
       Docx("<w:p>" + kField + "<w:fldSimple w:instr=\"DATE\"><w:r><w:t> 25.12</w:t></w:r></w:fldSimple></w:p>"),
       "7 25.12"},
      {"tracked changes accepted",
       Docx("<w:p><w:r><w:t xml:space=\"preserve\">Старый </w:t></w:r><w:del><w:r><w:delText>удалённый "
            "</w:delText></w:r></w:del><w:ins><w:r><w:t>новый</w:t></w:r></w:ins><w:moveFrom><w:r>"
            "<w:t>ушёл</w:t></w:r></w:moveFrom><w:moveTo><w:r><w:t>!</w:t></w:r></w:moveTo></w:p>"
            "<w:p><w:pPr><w:rPr><w:del w:id=\"1\" w:author=\"у\"/></w:rPr></w:pPr><w:r>"
            "<w:t xml:space=\"preserve\">раз </w:t></w:r></w:p>" +
            P("два")),
       "Старый новый!\nраз два"},
      {"hidden text dropped, false and 0 kept",
       Docx("<w:p><w:r><w:rPr><w:vanish/></w:rPr><w:t>скрыто</w:t></w:r><w:r><w:rPr><w:specVanish/>"
            "</w:rPr><w:t>скрыто</w:t></w:r><w:r><w:rPr><w:webHidden/></w:rPr><w:t>скрыто</w:t></w:r>"
            "<w:r><w:rPr><w:vanish w:val=\"false\"/></w:rPr><w:t>видно</w:t></w:r><w:r><w:rPr>"
            "<w:vanish w:val=\"0\"/></w:rPr><w:t>!</w:t></w:r><w:r><w:rPr><w:rStyle w:val=\"Hid\"/>"
            "</w:rPr><w:t>скрыто стилем</w:t></w:r></w:p>",
            {}, "<w:style w:type=\"character\" w:styleId=\"Hid\"><w:rPr><w:vanish/></w:rPr></w:style>"),
       "видно!"},
      {"notes, comments and their marks are not the text",
       Docx("<w:p><w:commentRangeStart w:id=\"0\"/><w:r><w:t>Текст</w:t></w:r><w:commentRangeEnd "
            "w:id=\"0\"/><w:r><w:commentReference w:id=\"0\"/></w:r><w:r><w:footnoteReference "
            "w:id=\"1\"/></w:r><w:r><w:endnoteReference w:id=\"2\"/></w:r></w:p>"),
       "Текст"},
      {"a text box is dropped with a warning",
       Docx(P("первый") + "<w:p><w:r><w:t>второй</w:t></w:r>" + kTextBox + "</w:p>"), "первый\nвторой",
       "t.docx: абзац 2: предупреждение: надпись (текстовое поле) пропущена: её текст не входит в тест\n"},
      {"a table row by row, cell by cell",
       Docx("<w:tbl><w:tblPr/><w:tblGrid/><w:tr><w:tc><w:tcPr/>" + P("1") + "</w:tc><w:tc>" + P("а") + P("б") +
            "</w:tc></w:tr><w:tr><w:tc>" + P("2") + "</w:tc><w:tc>" + P("в") + "</w:tc></w:tr></w:tbl>" + P("после")),
       "1\nа\nб\n2\nв\nпосле"},
  };
  for (const Case& c : cases) ExpectReads(c);
}

// The strict form differs in the URIs of its w: namespace and its relationship types. A reader
// that compares only the transitional URIs would find no body here.
TEST(DocumentText, StrictWordReadsAsTransitional) {
  const std::string body = P("1. Вопрос") + "<w:p>" + kField + "</w:p>";
  // With no numbering or styles given, Docx leaves those parts out but still writes the
  // relationships that name them. The empty problem list below therefore also shows that a
  // relationship to an absent part is no fault.
  const DocumentText transitional = ReadDocument(Docx(body), kLimit);
  const DocumentText strict = ReadDocument(Docx(body, {}, {}, true), kLimit);
  // The transitional text is pinned to a literal first; comparing the two readings alone would
  // pass if both were wrong in the same way.
  EXPECT_EQ(transitional.text, "1. Вопрос\n7");
  EXPECT_EQ(strict.text, transitional.text);
  EXPECT_EQ(Said(strict), "");
}

// Levels: "1." for questions, "а)" for options, as LibreOffice and Word write them.
const std::string kNumbering =
    "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/>"
    "<w:lvlText w:val=\"%1.\"/></w:lvl><w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt "
    "w:val=\"russianLower\"/><w:lvlText w:val=\"%2)\"/><w:suff w:val=\"space\"/></w:lvl></w:abstractNum>"
    "<w:abstractNum w:abstractNumId=\"1\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt "
    "w:val=\"upperLetter\"/><w:lvlText w:val=\"%1.\"/><w:suff w:val=\"nothing\"/></w:lvl></w:abstractNum>"
    "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
    "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"1\"><w:startOverride w:val=\"1\"/>"
    "</w:lvlOverride></w:num>"
    "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"1\"/></w:num>";

// `level` counts from 0, as w:ilvl does, so 1 means the lettered options. `text` goes into the XML
// as it stands: a "<" or "&" in it has to be escaped by the caller.
std::string Numbered(int numId, int level, const std::string& text) {
  return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + std::to_string(level) + "\"/><w:numId w:val=\"" +
         std::to_string(numId) + "\"/></w:numPr></w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// The labels are not in the paragraphs; the reader has to work them out from w:numPr, the
// numbering part and the styles, and then put them into the text. Nums 1 and 2 share abstract
// numbering 0 and so one run of counters, which is why "3." under num 2 follows "2." under num 1.
TEST(DocumentText, AutomaticNumberingIsReadAsTheTextItShows) {
  // Lettering starts again at "а)" for "раз" because a new question came before it. A numId of 0
  // switches numbering off for its paragraph, and num 3 counts on its own, giving "A." and "B.".
  // What follows the label is the level's w:suff: a tab when it is absent, a space for the
  // options, nothing for num 3.
  const std::string body = Numbered(1, 0, "Первый") + Numbered(1, 1, "да") + Numbered(1, 1, "нет") + P("текст между") +
                           Numbered(1, 0, "Второй") +
                           // LibreOffice restarts a lettered list with a new num and an override on its first item.
                           Numbered(2, 1, "раз") + Numbered(2, 1, "два") + Numbered(2, 0, "Третий") +
                           "<w:p><w:pPr><w:numPr><w:numId w:val=\"0\"/></w:numPr></w:pPr><w:r><w:t>не номер</w:t>"
                           "</w:r></w:p>" +
                           Numbered(3, 0, "Латинский") + Numbered(3, 0, "Ещё") +
                           "<w:p><w:pPr><w:pStyle w:val=\"Q\"/></w:pPr><w:r><w:t>Стилем</w:t></w:r></w:p>";
  // The last paragraph has no w:numPr. Its style Q has none either and takes num 1 from Base
  // through w:basedOn, with no level named, so it counts at level 0 and becomes "4.".
  const std::string styles =
      "<w:style w:type=\"paragraph\" w:styleId=\"Base\"><w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
      "</w:style><w:style w:type=\"paragraph\" w:styleId=\"Q\"><w:basedOn w:val=\"Base\"/></w:style>";
  // Both extra parts are needed: kNumbering for the levels, the styles for the last paragraph.
  const DocumentText read = ReadDocument(Docx(body, kNumbering, styles), kLimit);
  EXPECT_EQ(read.text,
            "1.\tПервый\nа) да\nб) нет\nтекст между\n2.\tВторой\nа) раз\nб) два\n3.\tТретий\nне номер\n"
            "A.Латинский\nB.Ещё\n4.\tСтилем");
  // Twelve lines, ten of them labelled: "текст между" and "не номер" have no label and no entry.
  // ASSERT stops the test here, as the indexes below would run past a shorter list.
  ASSERT_EQ(read.labels.size(), 10u);
  EXPECT_EQ(read.labels[0].kind, AutoLabel::Kind::Number);
  EXPECT_EQ(read.labels[1].kind, AutoLabel::Kind::Letter);
  // The Cyrillic "а)" and the Latin "A." are both of kind Letter in form; `latin` is what tells
  // the alphabets apart, as the letters can look the same on the page.
  EXPECT_FALSE(read.labels[1].latin);
  EXPECT_EQ(read.labels[5].value, 2);  // "б) два": the override starts the num's first item only
  // The size is in bytes of UTF-8 and takes in the separator: "б) " is 2 + 1 + 1 = 4.
  EXPECT_EQ(read.labels[5].size, std::string("б) ").size());
  EXPECT_TRUE(read.labels[7].latin);
  EXPECT_EQ(read.labels[9].line, 12);
}

// A picture or an equation leaves no characters behind, but it is recorded with its line, so that
// it is not lost silently. The equation's paragraph stays as an empty third line, hence the LF at
// the end of the expected text; without that line the object would point past the text.
TEST(DocumentText, PicturesAndEquationsAreNotText) {
  const std::string picture =
      "<w:r><w:drawing><wp:inline><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip/></pic:blipFill>"
      "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
  const DocumentText read = ReadDocument(Docx(P("а") + "<w:p><w:r><w:t>б</w:t></w:r>" + picture +
                                              "</w:p><w:p><m:oMath><m:r><m:t>x=1</m:t>"
                                              "</m:r></m:oMath></w:p>"),
                                         kLimit);
  EXPECT_EQ(read.text, "а\nб\n");
  ASSERT_EQ(read.objects.size(), 2u);
  EXPECT_EQ(read.objects[0].line, 2);
  EXPECT_EQ(read.objects[0].kind, DocumentObject::Kind::Picture);
  EXPECT_EQ(read.objects[1].line, 3);
  EXPECT_EQ(read.objects[1].kind, DocumentObject::Kind::Equation);
}

// The same promises as for Word, kept by other markup: hiding, bold and list levels come from
// automatic styles that the body refers to by name.
TEST(DocumentText, OpenDocumentBodyIsReadAsItShows) {
  // The two list levels give their labels in different ways. The first has a number format and a
  // suffix, making "1." with a tab after it; the second has a template, "%2%)", where %2% stands
  // for the number of level 2, and asks for a space after the label.
  const std::string styles =
      "<style:style style:name=\"H\" style:family=\"text\"><style:text-properties text:display=\"none\"/>"
      "</style:style><style:style style:name=\"B\" style:family=\"text\"><style:text-properties "
      "fo:font-weight=\"bold\"/></style:style>"
      "<text:list-style style:name=\"L\"><text:list-level-style-number text:level=\"1\" style:num-suffix=\".\" "
      "style:num-format=\"1\"/><text:list-level-style-number text:level=\"2\" "
      "style:num-format=\"а, б, .., аа, аб, ... (ru)\" loext:num-list-format=\"%2%)\"><style:list-level-properties>"
      "<style:list-level-label-alignment text:label-followed-by=\"space\"/></style:list-level-properties>"
      "</text:list-level-style-number></text:list-style>";
  // White space follows OpenDocument's rule: a run of it in the XML counts as one space, and
  // text:s adds the rest. So the two spaces after "Пробелы" give one, text:s adds two, three in
  // all, while the line feed and space before "таб" give one.
  const std::string text =
      "<text:tracked-changes><text:changed-region text:id=\"c1\"><text:deletion><text:p>удалено</text:p>"
      "</text:deletion></text:changed-region></text:tracked-changes>"
      "<text:p>Пробелы  <text:s text:c=\"2\"/>и\n таб<text:tab/>конец<text:line-break/>строка<text:soft-page-break/>"
      "</text:p>"
      "<text:p>Сноска<text:note><text:note-citation>1</text:note-citation><text:note-body><text:p>в сноске</text:p>"
      "</text:note-body></text:note><office:annotation><text:p>примечание</text:p></office:annotation>"
      "<text:span text:style-name=\"H\">скрыто</text:span><text:change text:change-id=\"c1\"/>"
      "<text:hidden-text text:is-hidden=\"true\" text:string-value=\"х\">х</text:hidden-text>!</text:p>"
      "<text:p><text:hidden-paragraph text:is-hidden=\"true\"/>скрытый абзац</text:p>"
      "<text:list text:style-name=\"L\"><text:list-item><text:p>Вопрос</text:p><text:list><text:list-item>"
      "<text:p><text:span text:style-name=\"B\">да</text:span></text:p></text:list-item><text:list-item>"
      "<text:p>нет</text:p></text:list-item></text:list></text:list-item><text:list-item><text:list>"
      "<text:list-item><text:p>вложенный</text:p></text:list-item></text:list></text:list-item></text:list>"
      "<text:p>Рисунок<draw:frame><draw:image xlink:href=\"Pictures/1.png\"/></draw:frame></text:p>"
      "<text:p>Надпись<draw:frame><draw:text-box><text:p>в надписи</text:p></draw:text-box></draw:frame></text:p>";
  const DocumentText read = ReadDocument(Odt(styles, text), kLimit);
  // The hidden paragraph leaves no empty line: "Сноска!" is followed at once by the list.
  EXPECT_EQ(read.text,
            "Пробелы   и таб\tконец\nстрока\nСноска!\n1.\tВопрос\nа) да\nб) нет\nв) вложенный\nРисунок\nНадпись");
  EXPECT_EQ(Said(read, "t.odt"),
            "t.odt: абзац 8: предупреждение: надпись (текстовое поле) пропущена: её текст не входит в тест\n");
  ASSERT_EQ(read.objects.size(), 1u);
  EXPECT_EQ(read.objects[0].line, 8);
  // The four labels are "1.", "а)", "б)" and "в)"; again ASSERT guards the indexes that follow.
  ASSERT_EQ(read.labels.size(), 4u);
  EXPECT_EQ(read.labels[1].value, 1);
  // An item that holds only a nested list is no item of its own: LibreOffice counts on.
  EXPECT_EQ(read.labels[3].value, 3);
  EXPECT_FALSE(read.emphasis.empty());
  EXPECT_EQ(read.emphasis[0].line, 5);
  EXPECT_EQ(read.emphasis[0].emphasis, kBold);
}

// The path to follow is long: the paragraphs name num 2, which names abstract numbering 1, which
// holds only a link to the style Questions; that style names num 1, and num 1 leads to abstract
// numbering 0, where the levels are. Stopping at any step before the last would leave the lines
// without numbers.
TEST(DocumentText, AListOfANumberingStyleCountsAsTheStylesList) {
  EXPECT_EQ(ReadDocument(testing::StyleLinkedList(), kLimit).text, "1.\tСтолица?\n2.\tРека?\n3.\tОзеро?");
}

// The alternative that is not shown must go without a warning, so the list of problems has to be
// empty for each case. The cases are defined at the end of this file, in quiz::testing.
TEST(DocumentText, AlternativesShowOneOfThemAsLibreOfficeDoes) {
  for (const AlternativesCase& c : AlternativesCases()) {
    const DocumentText read = ReadDocument(c.document, kLimit);
    EXPECT_EQ(read.text, c.text) << c.name;
    EXPECT_EQ(Said(read), "") << c.name;
  }
}

// A count of 0 gives an empty string. The whole result is held in memory; for the larger documents
// below `streamed` deflates the pieces as they come.
std::string Repeated(const std::string& piece, int count) {
  std::string repeated;
  for (int i = 0; i < count; ++i) repeated += piece;
  return repeated;
}

// The attributes are numbered, w:a0, w:a1 and so on, because XML forbids one element two
// attributes of the same name: repeated names would be refused as broken XML and never reach the
// bound under test.
std::string WithAttributes(int count) {
  std::string element = "<w:p";
  for (int i = 0; i < count; ++i) element += " w:a" + std::to_string(i) + "=\"1\"";
  return element + "><w:r><w:t>1.</w:t></w:r></w:p>";
}

// What a document made to cost its reader may hold, each bound met and
// crossed by one: crossed, it is refused by what crossed it as it streams.
TEST(DocumentText, ShapesThatCostTheReaderAreRefusedByTheBoundTheyCross) {
  // For the streamed documents, which hold word/document.xml alone, with no relationships,
  // numbering or styles.
  const std::string head = "<w:document xmlns:w=\"" + testing::kWordTransitional + "\"><w:body>";
  const std::string tail = "</w:body></w:document>";
  // The headers claim 0 bytes whatever the part inflates to, so a bound has to be noticed from the
  // bytes that come out, not from the declared size.
  const auto streamed = [&](const std::string& piece, std::uint64_t count) {
    return testing::StreamedZip("word/document.xml", head, piece, count, tail, 0);
  };
  const auto run = [](const std::string& inside) { return "<w:p><w:r>" + inside + "</w:r></w:p>"; };
  // The ending shared by the refusals below. Bounds on the text name the paragraph or the
  // document; bounds on the XML itself start with `part`, which names the part inside the archive.
  const std::string noTest = ": столько не нужно ни одному тесту\n";
  const std::string part = "t.docx: часть документа word/document.xml не читается: в ней ";
  // Exactly 1,048,576 bytes, the longest stretch of text allowed without a tag; one more "a"
  // crosses it.
  const std::string megabyte(1 << 20, 'a');
  // Long paragraphs are built of several runs so that the tags between them keep each stretch
  // under 1 MiB. Otherwise the bound on text between tags would refuse the document before the
  // paragraph's own bound was reached.
  const auto runOf = [](std::size_t bytes) { return "<w:r><w:t>" + std::string(bytes, 'a') + "</w:t></w:r>"; };
  // Each row must cross its own bound and no other. Four runs of 1,000,000 bytes stay under 4 MiB
  // (4,194,304), five of 900,000 pass it. Seventeen such paragraphs of 4,000,000 make 68,000,000,
  // over 64 MiB (67,108,864), where sixteen would not. For the elements, a w:p with 499 children
  // is 500, and 8001 of them make 4,000,500, while 8001 paragraphs stay far below 200,000.
  const struct {
    const char* name;
    std::string bytes;
    std::string said;  // empty where it is read
  } cases[] = {
      {"1000 breaks", Docx(run(Repeated("<w:br/>", 1000))), ""},
      {"1001 breaks", Docx(run(Repeated("<w:br/>", 1001))), "t.docx: в абзаце 1 больше 1000 разрывов строки" + noTest},
      {"1000 tabs", Docx(run(Repeated("<w:tab/>", 1000))), ""},
      {"1001 tabs", Docx(run(Repeated("<w:tab/>", 1001))), "t.docx: в абзаце 1 больше 1000 табуляций" + noTest},
      {"10,001 runs", Docx("<w:p>" + Repeated("<w:r><w:t>a</w:t></w:r>", 10'001) + "</w:p>"),
       "t.docx: в абзаце 1 больше 10 000 кусков текста с разным оформлением" + noTest},
      {"4,000,000 bytes in a paragraph", Docx("<w:p>" + Repeated(runOf(1'000'000), 4) + "</w:p>"), ""},
      {"more than 4 MiB in a paragraph", Docx("<w:p>" + Repeated(runOf(900'000), 5) + "</w:p>"),
       "t.docx: в абзаце 1 больше 4 МиБ текста" + noTest},
      {"more than 64 MiB in the document", streamed("<w:p>" + Repeated(runOf(1'000'000), 4) + "</w:p>", 17),
       "t.docx: в документе больше 64 МиБ текста" + noTest},
      {"200,000 paragraphs", streamed("<w:p/>", 199'999), ""},
      {"200,001 paragraphs", streamed("<w:p/>", 200'001), "t.docx: в документе больше 200 000 абзацев" + noTest},
      {"256 attributes", Docx(WithAttributes(256)), ""},
      {"257 attributes", Docx(WithAttributes(257)), part + "у элемента больше 256 атрибутов" + noTest},
      {"a megabyte of text between tags", Docx(run("<w:t>" + megabyte + "</w:t>")), ""},
      {"more than a megabyte of text between tags", Docx(run("<w:t>" + megabyte + "a</w:t>")),
       part + "текст длиннее 1 МиБ без единой разметки" + noTest},
      {"more than a megabyte of comments", streamed("<!--" + std::string(1000, 'a') + "-->", 1100),
       part + "больше 1 МиБ комментариев и объявлений XML" + noTest},
      {"more than 4,000,000 elements", streamed("<w:p>" + Repeated("<w:proofErr/>", 499) + "</w:p>", 8001),
       part + "больше 4 000 000 элементов XML" + noTest},
  };
  for (const auto& c : cases) {
    const DocumentText read = ReadDocument(c.bytes, kLimit);
    EXPECT_EQ(Said(read), c.said) << c.name;
    // A refusal gives no text at all, not even what was read before the bound was crossed. Where
    // the document is read, only the absence of problems is checked.
    if (!c.said.empty()) {
      EXPECT_EQ(read.text, "") << c.name;
    }
  }
}

TEST(DocumentText, RefusesWhatIsNoDocumentOrAttacksTheReader) {
  // The compound file signature of 8 bytes, filled up with zeros to 512.
  const std::string compound = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(504, '\0');
  std::string encrypted = compound;
  // Names inside a compound file are in UTF-16, so each letter is followed by a zero byte. The two
  // documents start alike; this name alone separates "under a password" from "an old .doc".
  for (const char c : std::string("EncryptedPackage")) encrypted += {c, '\0'};
  // Opens everything down to w:t, so that a row can put plain text between `head` and `tail`. The
  // row for broken XML leaves `tail` out.
  const std::string head =
      std::string("<w:document xmlns:w=\"") + testing::kWordTransitional + "\"><w:body><w:p><w:r><w:t>";
  const std::string tail = "</w:t></w:r></w:p></w:body></w:document>";
  // Expanded, this would be only sixteen letters: the document is refused for having a DTD at all,
  // not for the size it grows to.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"ха\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
      "<w:document xmlns:w=\"" +
      testing::kWordTransitional + "\"><w:body><w:p><w:r><w:t>&b;</w:t></w:r></w:p></w:body></w:document>";
  // The entity must not be looked up: the row expects a refusal and empty text, whatever the named
  // file holds or whether it exists.
  const std::string external =
      "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
      "<w:document xmlns:w=\"" +
      testing::kWordTransitional + "\"><w:body>" + P("&x;") + "</w:body></w:document>";
  // A sound minimal Word archive, damaged by the rows in different ways; word[0] is the
  // relationships part and word[1] the body.
  const testing::Parts word = {{"_rels/.rels", "<Relationships/>"}, {"word/document.xml", head + "+а) Москва" + tail}};
  // Two entries of one name: the second's name written over as the first's.
  std::string twice = testing::Zip({word[1], {"word/document.xmX", head + "+б) Казань" + tail}});
  // libzip does not add a second entry under a name already present, so the name is changed in the
  // finished bytes. It stands twice, in the entry's local header and in the central directory, and
  // the loop changes both. The new name is as long as the old, so no offset moves; the letter X is
  // at index 11 of "document.xmX".
  for (std::size_t at = twice.find("document.xmX"); at != std::string::npos; at = twice.find("document.xmX", at)) {
    twice[at + 11] = 'l';
  }
  // Part names are compared without regard to case, so Word/Document.xml clashes with
  // word/document.xml. The LZMA row changes only the method in the headers while the bytes stay
  // deflated: a libzip that knows LZMA fails to unpack them, one that does not refuses the method,
  // and the expected line is chosen to suit. The name holding U+202E must appear escaped, as the
  // raw character would reorder the line on screen.
  const struct {
    const char* name;
    std::string bytes;
    std::string said;
    std::uint64_t limit = kLimit;
  } cases[] = {
      {"two parts of one name", twice, "t.docx: документ повреждён: в архиве две части word/document.xml\n"},
      {"two parts of one name in two cases",
       testing::Zip({{"Word/Document.xml", head + "+б) Казань" + tail}, word[0], word[1]}),
       "t.docx: документ повреждён: в архиве две части word/document.xml\n"},
      {"an archive under a password", testing::Zip(word, "пароль"),
       "t.docx: архив документа зашифрован паролем: сохраните документ в Word или LibreOffice без пароля\n"},
      {"parts packed by LZMA", testing::WithMethod(testing::Zip(word), ZIP_CM_LZMA),
       zip_compression_method_supported(ZIP_CM_LZMA, 0) != 0
           ? "t.docx: документ повреждён: архив не распаковывается\n"
           : "t.docx: архив документа сжат способом, которым Word и LibreOffice не сжимают (LZMA): откройте и "
             "сохраните документ в Word или LibreOffice заново\n"},
      {"an old .doc", compound, "t.docx: это документ старого формата Word (.doc): сохраните его как .docx или .odt\n"},
      {"under a password", encrypted, "t.docx: документ защищён паролем: сохраните его без пароля\n"},
      {"an .odt under a password",
       testing::Zip({{"mimetype", "application/vnd.oasis.opendocument.text"},
                     {"META-INF/manifest.xml",
                      "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
                      "<manifest:file-entry manifest:full-path=\"content.xml\"><manifest:encryption-data/>"
                      "</manifest:file-entry></manifest:manifest>"},
                     {"content.xml", "\x01\x02"}}),
       "t.docx: документ защищён паролем: сохраните его без пароля\n"},
      {"an .rtf", "{\\rtf1\\ansi Вопрос}",
       "t.docx: это файл RTF: сохраните его в Word или LibreOffice как .docx или .odt\n"},
      {"a damaged archive", "PK\x03\x04 обрывок", "t.docx: документ повреждён: архив ZIP не читается\n"},
      {"another archive", testing::Zip({{"a.txt", "x"}}), "t.docx: это архив ZIP, а не документ .docx или .odt\n"},
      {"a workbook", testing::Zip({{"_rels/.rels", "<Relationships/>"}, {"word/document.xml", "<workbook/>"}}),
       "t.docx: в документе нет текста Word\n"},
      {"entities that multiply", testing::Zip({{"_rels/.rels", "<Relationships/>"}, {"word/document.xml", laughs}}),
       "t.docx: документ повреждён: в word/document.xml есть DTD или сущности XML\n"},
      {"an entity that reads a file",
       testing::Zip({{"_rels/.rels", "<Relationships/>"}, {"word/document.xml", external}}),
       "t.docx: документ повреждён: в word/document.xml есть DTD или сущности XML\n"},
      {"a body named to turn the line around",
       testing::Zip({{"_rels/.rels",
                      "<Relationships><Relationship Type=\"http://x/officeDocument\" Target=\"w/\u202Eevil.xml\"/>"
                      "</Relationships>"}}),
       "t.docx: в архиве нет текста документа Word (w/\\u202Eevil.xml)\n"},
      {"broken XML", testing::Zip({{"_rels/.rels", "<Relationships/>"}, {"word/document.xml", head + "<w:t>"}}),
       "t.docx: документ повреждён: ошибка XML в word/document.xml, строка 1\n"},
      {"blanks that stand for many",
       Odt(
           "", "<text:p>" +
                   [] {
                     // 2000 elements of 24 bytes, 48,000 in all, ask for 2000 × 65,536 =
                     // 131,072,000 blanks. The unpacked size stays small, so the unpacking limit
                     // does not catch this; the text has to be weighed against the document it
                     // came from.
                     std::string spaces;
                     for (int i = 0; i < 2000; ++i) spaces += "<text:s text:c=\"65536\"/>";
                     return spaces;
                   }() +
                   "</text:p>"),
       "t.docx: документ повреждён: его текст намного больше самого документа\n"},
      {"a bomb that claims little", LyingZip("word/document.xml", head, 3 << 20, tail, 1000),
       "t.docx: документ распаковывается больше чем в 256 МиБ: столько не нужно ни одному тесту\n", 1 << 20},
      {"a bomb that tells the truth", LyingZip("word/document.xml", head, 3 << 20, tail, (3 << 20) + 100),
       "t.docx: документ распаковывается больше чем в 256 МиБ: столько не нужно ни одному тесту\n", 1 << 20},
  };
  for (const auto& c : cases) {
    // The limit comes from the row: kLimit unless the row sets its own, as the two bombs do.
    const DocumentText read = ReadDocument(c.bytes, c.limit);
    // libzip may stop at the size a header claims: then the part is cut short.
    if (std::string(c.name) == "a bomb that claims little" && Said(read).find("повреждён") != std::string::npos)
      continue;
    EXPECT_EQ(Said(read), c.said) << c.name;
    // As with the bounds above, a refused document must leave no partial text for a caller to use.
    EXPECT_EQ(read.text, "") << c.name;
  }
}

}  // namespace
}  // namespace quiz::documents

namespace quiz::testing {

// Markup compatibility's alternatives, each marking another option: the
// body shows the one LibreOffice shows (tests/documents/libreoffice_reading_test.cpp
// holds the same documents up against it).
const std::vector<AlternativesCase>& AlternativesCases() {
  // Built at the first call and kept to the end of the run, so the reference stays good for each
  // caller. Building it late also means that a call from a test's body finds the namespace strings
  // joined here already initialised.
  static const std::vector<AlternativesCase> cases = [] {
    // The two branches carry different options, so the text alone shows which was taken.
    const std::string choice = P("+а) Москва"), fallback = P("+б) Казань");
    // The prefixes are declared on the element itself, since Requires names prefixes that must be
    // bound to a namespace where it stands. Docx declares wps on the root; the others used here
    // come from kCompatibilityNamespaces, zz among them, bound to a namespace no program knows.
    const auto alternate = [&](const std::string& required) {
      return "<mc:AlternateContent " + kCompatibilityNamespaces + "><mc:Choice Requires=\"" + required + "\">" +
             choice + "</mc:Choice><mc:Fallback>" + fallback + "</mc:Fallback></mc:AlternateContent>";
    };
    std::vector<AlternativesCase> made;
    for (const std::string required : {"x14", "w15", "wp14", "a14", "wps w14", "zz", "w14", "wps", "wpg"}) {
      // The whole value is compared: "wps w14" goes to the Fallback, though a Choice that requires
      // either of the two alone is shown.
      const bool known = required == "w14" || required == "wps" || required == "wpg";
      made.push_back({"Choice of " + required, Docx(P("1. Столица?") + alternate(required)),
                      "1. Столица?\n" + std::string(known ? "+а) Москва" : "+б) Казань")});
    }
    // The first Choice that is understood wins, not the first one written, and the Fallback is
    // left alone once a Choice has matched.
    made.push_back(
        {"an unknown Choice before a known one",
         Docx(P("1. Столица?") + "<mc:AlternateContent " + kCompatibilityNamespaces + "><mc:Choice Requires=\"zz\">" +
              choice + "</mc:Choice><mc:Choice Requires=\"w14\">" + P("+в) Самара") + "</mc:Choice><mc:Fallback>" +
              fallback + "</mc:Fallback></mc:AlternateContent>"),
         "1. Столица?\n+в) Самара"});
    // With nothing to show, the element leaves no empty line: the option after it follows the
    // question directly.
    made.push_back(
        {"an unknown Choice and no Fallback",
         Docx(P("1. Столица?") + "<mc:AlternateContent " + kCompatibilityNamespaces + "><mc:Choice Requires=\"zz\">" +
              choice + "</mc:Choice></mc:AlternateContent>" + P("а) Тверь")),
         "1. Столица?\nа) Тверь"});
    // The outer zz is unknown, so its Fallback is taken, and the w14 inside it is decided anew and
    // shows its Choice: "+а) Москва". The x14 alternatives after it show their Fallback, "+б)
    // Казань", so the state of the nested element must not leak into the next one.
    made.push_back({"alternatives within alternatives",
                    Docx(P("1. Столица?") + "<mc:AlternateContent " + kCompatibilityNamespaces +
                         "><mc:Choice Requires=\"zz\">" + choice + "</mc:Choice><mc:Fallback>" + alternate("w14") +
                         "</mc:Fallback></mc:AlternateContent>" + alternate("x14")),
                    "1. Столица?\n+а) Москва\n+б) Казань"});
    return made;
  }();
  return cases;
}

}  // namespace quiz::testing
