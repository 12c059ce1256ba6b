// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/document_writer.h"

#include <string_view>
#include <vector>

#include "documents/zip_writer.h"
#include "files/printable_text.h"

namespace quiz::documents {
namespace {

// Builds the XML parts of a document as strings in memory and lets ZipParts pack them into the
// archive. Only the main part depends on the paragraphs, DocxBody for Word and OdtContent for
// OpenDocument; the others are fixed. Paragraph text is escaped by AppendMarkupEscaped on its way
// in, while tabs, and in OpenDocument also blanks that would collapse, become elements. Word
// carries a paragraph's properties in the paragraph itself, whereas OpenDocument names a style
// that OdtAutomaticStyles must have defined under the same number.
constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Word: the text in runs, each tab its own element.
void AppendWordText(std::string& out, std::string_view text) {
  out += "<w:r>";
  // The bound includes the size itself, since after a closing tab start stands just past the end;
  // the search then finds nothing and the loop breaks. "a\tb" gives a text, a tab and a text, and
  // two tabs in a row give no empty text between them.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t tab = std::min(text.find('\t', start), text.size());
    if (tab > start) {
      // Without xml:space Word may drop blanks at the ends of a text, and cutting at tabs puts
      // typed blanks exactly there.
      out += "<w:t xml:space=\"preserve\">";
      files::AppendMarkupEscaped(out, text.substr(start, tab - start));
      out += "</w:t>";
    }
    if (tab == text.size()) break;
    out += "<w:tab/>";
    start = tab + 1;
  }
  out += "</w:r>";
}

std::string DocxBody(std::span<const WrittenParagraph> paragraphs) {
  std::string body(kXmlDeclaration);
  body += "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
  for (const WrittenParagraph& paragraph : paragraphs) {
    body += "<w:p><w:pPr>";
    // The schema fixes the order of these elements: keepNext, pageBreakBefore, then spacing. A new
    // property has to go in at its own place in that order.
    if (paragraph.keepWithNext) body += "<w:keepNext/>";
    if (paragraph.pageBreakBefore) body += "<w:pageBreakBefore/>";
    // 240 twentieths of a point are 12 points, the height of the default font.
    if (paragraph.spaceBefore) body += "<w:spacing w:before=\"240\"/>";
    body += "</w:pPr>";
    // An empty paragraph is still written, with its properties but no run, and so shows as a blank
    // line.
    if (!paragraph.text.empty()) AppendWordText(body, paragraph.text);
    body += "</w:p>";
  }
  // A4 with margins of 3 cm on the left for binding, 1.5 cm on the right and 2 cm above and below.
  body +=
      "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1134\" w:right=\"850\" w:bottom=\"1134\" "
      "w:left=\"1701\" w:header=\"709\" w:footer=\"709\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>";
  return body;
}

// Plain "xml" would make the body and the styles generic XML, so each has an Override with its
// real type. The part names begin with a slash here, unlike the names in the archive.
const std::string_view kDocxTypes =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/></Types>";

// This leads a reader from the package to its main part; the target is relative to the archive's
// root.
const std::string_view kDocxRelations =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

// These relations belong to word/document.xml, so the target is relative to the word folder. The
// id may repeat the one above because ids are unique only within one relations part.
const std::string_view kDocxBodyRelations =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";

// Sizes are in half-points, so 24 is 12 points. The line value of 264 is in 240ths of a line,
// which makes 1.1 lines.
const std::string_view kDocxStyles =
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:docDefaults>"
    "<w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" "
    "w:eastAsia=\"Times New Roman\" w:cs=\"Times New Roman\"/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/>"
    "<w:lang w:val=\"ru-RU\"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr>"
    "<w:spacing w:before=\"0\" w:after=\"0\" w:line=\"264\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault>"
    "</w:docDefaults><w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
    "</w:style></w:styles>";

// OpenDocument: runs of blanks and tabs as its elements, since plain white
// space collapses there.
void AppendOdfText(std::string& out, std::string_view text) {
  bool afterBlank = true;  // a paragraph's leading blank would be dropped too
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\t') {
      out += "<text:tab/>";
      afterBlank = false;
      ++i;
      continue;
    }
    if (text[i] == ' ') {
      std::size_t end = i;
      while (end < text.size() && text[end] == ' ') ++end;
      std::size_t count = end - i;
      // One blank after other text can stay plain, and the rest of the run goes into an element
      // with their count: three blanks after a word give one plain and a count of 2. At the start
      // of a paragraph none stays plain, so two blanks there give a count of 2.
      if (!afterBlank) {
        out += ' ';
        --count;
      }
      if (count == 1) out += "<text:s/>";
      if (count > 1) out += "<text:s text:c=\"" + std::to_string(count) + "\"/>";
      afterBlank = true;
      i = end;
      continue;
    }
    // text[i] is neither a blank nor a tab here, so end is past i and the loop moves on.
    const std::size_t end = std::min(text.find_first_of(" \t", i), text.size());
    files::AppendMarkupEscaped(out, text.substr(i, end - i));
    afterBlank = false;
    i = end;
  }
}

constexpr std::string_view kOdfNamespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.3\"";

// A paragraph's style in OpenDocument, one for each set of its properties
// that the document uses: "P" and the sum of 1 (kept with the next), 2 (a
// gap above) and 4 (a new page before).
int StyleNumber(const WrittenParagraph& paragraph) {
  // A paragraph kept with the next that also starts a new page gives 1 + 4, so its style is P5.
  return (paragraph.keepWithNext ? 1 : 0) | (paragraph.spaceBefore ? 2 : 0) | (paragraph.pageBreakBefore ? 4 : 0);
}

std::string OdtAutomaticStyles(std::span<const WrittenParagraph> paragraphs) {
  // Three flags make the numbers 0 to 7. P0 is written as well when a paragraph has no properties,
  // since every paragraph names a style.
  bool used[8] = {};
  for (const WrittenParagraph& paragraph : paragraphs) used[StyleNumber(paragraph)] = true;
  std::string styles = "<office:automatic-styles>";
  for (int number = 0; number < 8; ++number) {
    if (!used[number]) continue;
    // The properties element is left open here so that the conditions below can add attributes;
    // the "/>" after them closes it.
    styles += "<style:style style:name=\"P" + std::to_string(number) +
              "\" style:family=\"paragraph\" style:parent-style-name=\"Standard\"><style:paragraph-properties";
    // 0.42 cm is close to 12 points, the same gap that the Word body gets from 240 twentieths.
    if ((number & 2) != 0) styles += " fo:margin-top=\"0.42cm\"";
    if ((number & 4) != 0) styles += " fo:break-before=\"page\"";
    if ((number & 1) != 0) styles += " fo:keep-with-next=\"always\"";
    styles += "/></style:style>";
  }
  return styles + "</office:automatic-styles>";
}

std::string OdtContent(std::span<const WrittenParagraph> paragraphs) {
  std::string content(kXmlDeclaration);
  content += "<office:document-content";
  content += kOdfNamespaces;
  // The automatic styles have to stand before the body in this format, so the paragraphs are
  // walked once for the styles and again for the text.
  content += ">" + OdtAutomaticStyles(paragraphs) + "<office:body><office:text>";
  for (const WrittenParagraph& paragraph : paragraphs) {
    content += "<text:p text:style-name=\"P" + std::to_string(StyleNumber(paragraph)) + "\">";
    AppendOdfText(content, paragraph.text);
    content += "</text:p>";
  }
  content += "</office:text></office:body></office:document-content>";
  return content;
}

std::string OdtStyles() {
  std::string styles(kXmlDeclaration);
  styles += "<office:document-styles";
  styles += kOdfNamespaces;
  // The first character closes the root's start tag left open above. Standard is the parent that
  // the P styles name, and the master page of that name takes its size and margins from the page
  // layout A4.
  styles +=
      "><office:font-face-decls><style:font-face style:name=\"Times New Roman\" "
      "svg:font-family=\"&apos;Times New Roman&apos;\" style:font-family-generic=\"roman\"/>"
      "</office:font-face-decls><office:styles>"
      "<style:default-style style:family=\"paragraph\"><style:paragraph-properties fo:margin-top=\"0cm\" "
      "fo:margin-bottom=\"0cm\"/><style:text-properties style:font-name=\"Times New Roman\" fo:font-size=\"12pt\" "
      "fo:language=\"ru\" fo:country=\"RU\"/></style:default-style>"
      "<style:style style:name=\"Standard\" style:family=\"paragraph\"/>"
      "</office:styles><office:automatic-styles><style:page-layout style:name=\"A4\">"
      "<style:page-layout-properties fo:page-width=\"21.001cm\" fo:page-height=\"29.7cm\" "
      "style:print-orientation=\"portrait\" fo:margin-top=\"2cm\" fo:margin-bottom=\"2cm\" fo:margin-left=\"3cm\" "
      "fo:margin-right=\"1.5cm\"/></style:page-layout></office:automatic-styles><office:master-styles>"
      "<style:master-page style:name=\"Standard\" style:page-layout-name=\"A4\"/></office:master-styles>"
      "</office:document-styles>";
  return styles;
}

// Used for both the mimetype part and the manifest's root entry, which must agree.
constexpr std::string_view kOdtType = "application/vnd.oasis.opendocument.text";

// Lists the root and the two XML parts. A part added to the .odt in WriteDocument needs an entry
// here too.
std::string OdtManifest() {
  return std::string(kXmlDeclaration) +
         "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
         "manifest:version=\"1.3\"><manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\" "
         "manifest:media-type=\"" +
         std::string(kOdtType) +
         "\"/><manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
         "<manifest:file-entry manifest:full-path=\"styles.xml\" manifest:media-type=\"text/xml\"/>"
         "</manifest:manifest>";
}

}  // namespace

DocumentBytes WriteDocument(std::span<const WrittenParagraph> paragraphs, DocumentFormat format) {
  if (format == DocumentFormat::Docx) {
    return ZipParts({
        {"[Content_Types].xml", std::string(kXmlDeclaration) + std::string(kDocxTypes)},
        {"_rels/.rels", std::string(kXmlDeclaration) + std::string(kDocxRelations)},
        {"word/document.xml", DocxBody(paragraphs)},
        {"word/_rels/document.xml.rels", std::string(kXmlDeclaration) + std::string(kDocxBodyRelations)},
        {"word/styles.xml", std::string(kXmlDeclaration) + std::string(kDocxStyles)},
    });
  }
  // OpenDocument wants mimetype as the first entry and uncompressed, so that the type can be read
  // near the start of the file. Keep it at the head of this list; it is also the one part given
  // the extra true.
  return ZipParts({
      {"mimetype", std::string(kOdtType), true},
      {"META-INF/manifest.xml", OdtManifest()},
      {"content.xml", OdtContent(paragraphs)},
      {"styles.xml", OdtStyles()},
  });
}

}  // namespace quiz::documents
