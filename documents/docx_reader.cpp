// SPDX-License-Identifier: GPL-3.0-or-later
// Word's body text: document.xml read in one pass, with the styles and
// list definitions it refers to read first (documents/docx_definitions.h).

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "documents/document_builder.h"
#include "documents/document_formats.h"
#include "documents/docx_definitions.h"
#include "files/printable_text.h"

namespace quiz::documents {
namespace {

using docx::DocxDefinitions;
using docx::IsWord;
using docx::ListLabel;
using docx::RunToggles;

// Walks the main part of a Word document and feeds a DocumentBuilder with paragraphs, labels,
// text, breaks, objects and table rows. Read locates the parts through the relationship files;
// ReadBody then hands start, end and text events to Start, End and Text. path_ mirrors the open
// elements, so a parent's name can decide what an element means; one that Start has consumed
// itself gets no entry. Formatting and labels come late: a run is resolved and a paragraph's label
// placed when shown content first needs them, after w:pPr, which stands first in a paragraph, has
// been read.
char32_t HexCode(std::string_view hex) {
  char32_t value = 0;
  // Six digits at most keep the value within 24 bits, so it cannot overflow; "F0B7" gives 0xF0B7.
  for (const char c : hex.substr(0, 6)) {
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return 0;
    value = value * 16 + static_cast<char32_t>(digit);
  }
  return value > 0x10FFFF ? 0 : value;
}

bool IsMath(const XmlPart& xml) { return xml.Namespace().ends_with("/math"); }

struct Relations {
  std::map<std::string, std::string> targetByTypeEnd;  // "officeDocument", "styles", "numbering"
};

Relations ReadRelations(DocumentArchive& archive, const std::string& part, const std::string& from) {
  Relations relations;
  if (!archive.Has(part)) return relations;
  XmlPart xml(archive, part);
  while (xml.Next()) {
    if (!xml.IsStart() || xml.Local() != "Relationship") continue;
    const std::string type = xml.Attribute("Type").value_or("");
    const std::string target = xml.Attribute("Target").value_or("");
    if (xml.Attribute("TargetMode").value_or("") == "External") continue;
    // The last segment of the type is the key, and it is the same for transitional and strict
    // files. Without a slash, npos + 1 is 0 and the whole type is taken.
    const std::string end = type.substr(type.rfind('/') + 1);
    relations.targetByTypeEnd.emplace(end, ResolvePartName(from, target));
  }
  return relations;
}

std::string RelationsPartOf(const std::string& part) {
  // "word/document.xml" gives "word/_rels/document.xml.rels"; with no slash, npos + 1 is 0 and the
  // whole name follows "_rels/".
  const std::size_t slash = part.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
  return folder + "_rels/" + part.substr(slash + 1) + ".rels";
}

class DocxReader {
 public:
  explicit DocxReader(DocumentArchive& archive) : archive_(archive), out_(archive) {}

  DocumentText Read();

 private:
  void ReadBody(const std::string& part);

  bool Start(XmlPart& xml);  // false when it skipped or read the element whole
  void RunContent(XmlPart& xml);
  void End(XmlPart& xml);
  void Text(std::string_view text);
  bool Drawing(XmlPart& xml);

  void StartParagraph();
  void EndParagraph();
  void EnsureLabel();
  // Reads run_, so ResolveRun has to come before it; while a field's code is open, nothing is
  // shown either.
  bool Shown() const { return fieldCodes_ == 0 && !RunToggles(run_).hidden.value_or(false); }
  void Show(std::string_view text);
  void ResolveRun();

  DocumentArchive& archive_;
  DocumentBuilder out_;
  DocxDefinitions definitions_;
  docx::Alternatives alternatives_;

  std::vector<std::string> path_;  // open elements of the Word namespace, "" for others
  bool sawRoot_ = false;

  // The paragraph being read.
  std::string paragraphStyle_;
  std::optional<int> numId_, level_;
  bool markDropped_ = false;  // a deleted or hidden paragraph mark: the next paragraph joins this one
  bool joined_ = false;       // this paragraph continues the one before
  bool labelDone_ = false;
  bool inParagraphProperties_ = false;

  // The run being read.
  RunToggles direct_, run_;
  std::string characterStyle_;
  bool runResolved_ = false;
  std::vector<bool> fields_;  // open complex fields: true while in their code
  // The number of true entries in fields_; a nested field's result stays hidden while an outer
  // field is in its code.
  int fieldCodes_ = 0;

  // A drawing, picture or embedded object, looked into for its kind.
  bool picture_ = false, chart_ = false, textBox_ = false, equation_ = false, rule_ = false;
};

// Direct formatting comes first, then the character style, then the paragraph style, since Under
// fills just what is unset. The result holds until the next w:r clears runResolved_.
void DocxReader::ResolveRun() {
  if (runResolved_) return;
  run_ = direct_;
  if (!characterStyle_.empty()) run_.Under(definitions_.StyleRun(characterStyle_));
  run_.Under(definitions_.StyleRun(paragraphStyle_));
  runResolved_ = true;
}

void DocxReader::StartParagraph() {
  joined_ = markDropped_;
  markDropped_ = false;
  // A joined paragraph keeps labelDone_ set, so the merged line has one label; its runs still
  // resolve against its own style.
  if (!joined_) {
    labelDone_ = false;
  }
  paragraphStyle_.clear();
  numId_.reset();
  level_.reset();
}

void DocxReader::EnsureLabel() {
  if (labelDone_) return;
  labelDone_ = true;
  std::optional<std::pair<int, int>> numbered = definitions_.StyleNumbering(paragraphStyle_);
  // A direct numId beats the style's list but can borrow its level: a style at (3, 1) and a direct
  // numId of 5 give (5, 1). A direct ilvl alone moves the paragraph within the style's list.
  if (numId_) numbered = std::pair{*numId_, level_.value_or(numbered ? numbered->second : 0)};
  if (numbered && level_) numbered->second = *level_;
  // A numId of 0 takes the paragraph out of its list; returning before Count leaves the counters
  // alone.
  if (!numbered || numbered->first == 0) return;
  const std::optional<ListLabel> label = definitions_.Count(numbered->first, numbered->second);
  if (label) out_.Label(label->text, label->suffix, label->fact ? &*label->fact : nullptr);
}

void DocxReader::EndParagraph() {
  // A list paragraph that showed nothing still takes its number here, so the ones after it count
  // on correctly.
  EnsureLabel();
  if (!markDropped_) out_.EndParagraph();
}

void DocxReader::Show(std::string_view text) {
  ResolveRun();
  if (!Shown()) return;
  EnsureLabel();
  out_.Append(text, run_.Emphasis());
}

void DocxReader::Text(std::string_view text) {
  if (path_.empty() || path_.back() != "t") return;
  // A line end inside w:t is no break in Word: it shows as a blank.
  std::string shown(text);
  for (char& c : shown) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  Show(shown);
}

// Looks into a drawing, a VML picture or an embedded object up to its end,
// for what it shows; its text boxes are not read.
bool DocxReader::Drawing(XmlPart& xml) {
  picture_ = chart_ = textBox_ = equation_ = rule_ = false;
  const int depth = xml.Depth();
  if (!xml.IsEmpty()) {
    while (xml.Next() && !(xml.IsEnd() && xml.Depth() == depth)) {
      if (!xml.IsStart()) continue;
      const std::string_view name = xml.Local();
      if (name == "pic" || name == "blip" || name == "imagedata") picture_ = true;
      if (name == "chart") chart_ = true;
      if (name == "OLEObject" && xml.Attribute("ProgID").value_or("").starts_with("Equation")) equation_ = true;
      if (xml.Attribute("hr").value_or("") == "t") rule_ = true;
      if (name == "txbxContent" || name == "textbox") {
        textBox_ = true;
        // Pictures within a text box must not set picture_ for the drawing around it.
        xml.SkipContent();
      }
    }
  }
  ResolveRun();
  if (textBox_) out_.TextBoxDropped();
  // A drawing gives one object at most: an equation or a chart wins over the preview picture an
  // embedded object may bring along.
  if (equation_) {
    out_.Object(DocumentObject::Kind::Equation);
  } else if (chart_) {
    out_.Object(DocumentObject::Kind::Chart);
  } else if (picture_) {
    out_.Object(DocumentObject::Kind::Picture);
  } else if (!textBox_ && !rule_) {
    out_.Object(DocumentObject::Kind::Drawing);
  }
  return false;
}

bool DocxReader::Start(XmlPart& xml) {
  const std::string_view name = xml.Local();
  const auto skip = [&xml] {
    xml.SkipContent();
    return false;
  };
  if (!sawRoot_) {
    sawRoot_ = true;
    if (!IsWord(xml) || name != "document") throw DocumentRefused("в документе нет текста Word");
  }
  // Tested ahead of the namespace check below, which would let math through unrecorded. An
  // m:oMathPara is skipped whole and counts as one equation.
  if (IsMath(xml) && (name == "oMath" || name == "oMathPara")) {
    out_.Object(DocumentObject::Kind::Equation);
    return skip();
  }
  if (alternatives_.Skipped(xml)) return false;
  if (!IsWord(xml)) return true;
  const std::string_view parent = path_.empty() ? std::string_view() : std::string_view(path_.back());
  if (inParagraphProperties_) {
    if (name == "pStyle") paragraphStyle_ = xml.Attribute("val").value_or("");
    if (name == "numId") numId_ = IntOf(xml.Attribute("val"), 0);
    if (name == "ilvl") level_ = IntOf(xml.Attribute("val"), 0);
    if (parent == "rPr" && (name == "del" || name == "vanish")) {
      const std::optional<std::string> value = xml.Attribute("val");
      // This is the paragraph mark's own w:rPr; once the mark is dropped, a later w:vanish with an
      // off value does not bring it back.
      markDropped_ = markDropped_ || name == "del" || IsOn(value ? &*value : nullptr);
    }
    // w:pPrChange holds the former properties: its pStyle and numId would overwrite the current
    // ones, and the end of its inner w:pPr would clear inParagraphProperties_.
    if (name == "tabs" || name == "sectPr" || name == "pPrChange" || name == "rPrChange") return skip();
    return true;
  }
  if (parent == "rPr") {
    if (name == "rPrChange") return skip();
    ReadRunProperty(xml, direct_, &characterStyle_);
    return true;
  }
  if (name == "p") {
    StartParagraph();
    return true;
  }
  if (name == "pPr") {
    inParagraphProperties_ = true;
    return true;
  }
  if (name == "r") {
    direct_ = {};
    characterStyle_.clear();
    runResolved_ = false;
    return true;
  }
  // w:ins and w:moveTo are not among these, so inserted and moved-in runs are read while deleted
  // and moved-away ones are not.
  if (name == "del" || name == "moveFrom" || name == "instrText" || name == "delInstrText" || name == "sdtPr" ||
      name == "sdtEndPr" || name == "sectPr" || name == "tblPr" || name == "trPr" || name == "tcPr" ||
      name == "tblGrid" || name == "footnotePr" || name == "endnotePr") {
    return skip();
  }
  if (name == "drawing" || name == "pict" || name == "object") return Drawing(xml);
  if (name == "tr") out_.StartRow();
  if (name == "tc") out_.StartCell();
  if (parent == "r") RunContent(xml);
  return true;
}

// A run's child other than its text: tabs, breaks, fields, symbols.
void DocxReader::RunContent(XmlPart& xml) {
  const std::string_view name = xml.Local();
  if (name == "fldChar") {
    const std::string type = xml.Attribute("fldCharType").value_or("");
    if (type == "begin") {
      // A field goes from code to result to end: begin raises fieldCodes_ to 1, separate lowers it
      // to 0 so that the result shows, and end pops the entry.
      fields_.push_back(true);
      ++fieldCodes_;
    } else if (type == "separate" && !fields_.empty() && fields_.back()) {
      fields_.back() = false;
      --fieldCodes_;
    } else if (type == "end" && !fields_.empty()) {
      // A field without a separate is still in its code when it ends, so the count is lowered
      // here.
      if (fields_.back()) --fieldCodes_;
      fields_.pop_back();
    }
  } else if (name == "tab" || name == "ptab") {
    Show("\t");
  } else if (name == "br" || name == "cr") {
    const std::string type = xml.Attribute("type").value_or("textWrapping");
    ResolveRun();
    if (type != "page" && type != "column" && Shown()) {
      EnsureLabel();
      out_.BreakLine();
    }
  } else if (name == "noBreakHyphen") {
    Show("-");
  } else if (name == "sym") {
    // Symbol fonts put their signs in the private area: they are kept, so
    // that whoever turns the text into a code page can name them.
    const char32_t code = HexCode(xml.Attribute("char").value_or(""));
    ResolveRun();
    if (code != 0 && Shown()) {
      EnsureLabel();
      out_.AppendCode(code, run_.Emphasis());
    }
  }
}

void DocxReader::End(XmlPart& xml) {
  alternatives_.Ended(xml);
  if (!IsWord(xml)) return;
  const std::string_view name = xml.Local();
  if (name == "pPr") inParagraphProperties_ = false;
  if (name == "p") EndParagraph();
  if (name == "tr") out_.EndRow();
}

void DocxReader::ReadBody(const std::string& part) {
  XmlPart xml(archive_, part);
  while (xml.Next()) {
    if (xml.IsStart()) {
      // Taken before Start, which may move the reader.
      const bool empty = xml.IsEmpty();
      if (!Start(xml)) continue;
      path_.emplace_back(IsWord(xml) ? xml.Local() : "");
      // An empty element has no end event, so it is ended here; otherwise an empty w:p would not
      // be closed.
      if (empty) {
        End(xml);
        path_.pop_back();
      }
    } else if (xml.IsEnd()) {
      End(xml);
      if (!path_.empty()) path_.pop_back();
    } else if (xml.IsText()) {
      Text(xml.Value());
    }
  }
  // A dropped mark on the last paragraph leaves none to join it, so the pending text is ended
  // here.
  if (markDropped_) {
    markDropped_ = false;
    out_.EndParagraph();
  }
}

DocumentText DocxReader::Read() {
  const Relations root = ReadRelations(archive_, "_rels/.rels", "");
  const auto main = root.targetByTypeEnd.find("officeDocument");
  const std::string body = main != root.targetByTypeEnd.end() ? main->second : "word/document.xml";
  if (!archive_.Has(body)) {
    throw DocumentRefused("в архиве нет текста документа Word (" + files::PrintableText(body, 80) + ")");
  }
  const Relations parts = ReadRelations(archive_, RelationsPartOf(body), body);
  // A missing relationship gives an empty name, which ReadStyles and ReadNumbering take as nothing
  // to read.
  const auto partOf = [&](const std::string& type) {
    const auto found = parts.targetByTypeEnd.find(type);
    return found == parts.targetByTypeEnd.end() ? std::string() : found->second;
  };
  definitions_.ReadStyles(archive_, partOf("styles"));
  definitions_.ReadNumbering(archive_, partOf("numbering"));
  ReadBody(body);
  return out_.Finish();
}

}  // namespace

DocumentText ReadDocx(DocumentArchive& archive) { return DocxReader(archive).Read(); }

}  // namespace quiz::documents
