// SPDX-License-Identifier: GPL-3.0-or-later
// Word's body text: document.xml read in one pass, with the styles and
// list definitions it refers to read first.

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "documents/document_builder.h"
#include "documents/document_formats.h"
#include "files/printable_text.h"

namespace quiz::documents {
namespace {

constexpr std::string_view kTransitional = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view kStrict = "http://purl.oclc.org/ooxml/wordprocessingml/main";
constexpr int kLevels = 9;
constexpr int kStyleChainLimit = 32;  // basedOn chains in real files are a few long; a loop stops here

char32_t HexCode(std::string_view hex) {
  char32_t value = 0;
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

bool IsWord(const XmlPart& xml) { return xml.Namespace() == kTransitional || xml.Namespace() == kStrict; }
bool IsMath(const XmlPart& xml) { return xml.Namespace().ends_with("/math"); }
bool IsCompatibility(const XmlPart& xml) { return xml.Namespace().find("markup-compatibility") != std::string::npos; }

// On/off and colour-like run properties as set at one place: unset ones
// come from the styles beneath.
struct RunToggles {
  std::optional<bool> bold, underlined, highlighted, hidden;

  void Under(const RunToggles& beneath) {
    if (!bold) bold = beneath.bold;
    if (!underlined) underlined = beneath.underlined;
    if (!highlighted) highlighted = beneath.highlighted;
    if (!hidden) hidden = beneath.hidden;
  }
  std::uint8_t Emphasis() const {
    return static_cast<std::uint8_t>((bold.value_or(false) ? kBold : 0) |
                                     (underlined.value_or(false) ? kUnderlined : 0) |
                                     (highlighted.value_or(false) ? kHighlighted : 0));
  }
};

// One child of w:rPr into the toggles; false for one that is none of them.
bool ReadRunProperty(const XmlPart& xml, RunToggles& toggles, std::string* characterStyle) {
  const std::string_view name = xml.Local();
  const std::optional<std::string> value = xml.Attribute("val");
  const bool on = IsOn(value ? &*value : nullptr);
  if (name == "b") {
    toggles.bold = on;
  } else if (name == "u") {
    toggles.underlined = value.value_or("single") != "none";
  } else if (name == "highlight") {
    toggles.highlighted = value.value_or("none") != "none";
  } else if (name == "shd") {
    const std::string fill = xml.Attribute("fill").value_or("auto");
    toggles.highlighted = fill != "auto" && fill != "FFFFFF" && fill != "ffffff";
  } else if (name == "vanish" || name == "specVanish" || name == "webHidden") {
    toggles.hidden = toggles.hidden.value_or(false) || on;
  } else if (name == "rStyle" && characterStyle != nullptr) {
    *characterStyle = value.value_or("");
  } else {
    return false;
  }
  return true;
}

struct Style {
  std::string basedOn;
  std::optional<int> numId, level;
  RunToggles run;
};

struct Level {
  int start = 1;
  NumberStyle style = NumberStyle::Decimal;
  bool bullet = false;
  std::string text;  // w:lvlText, "%1." and the like
  std::string suffix = "\t";
};

struct Numbering {
  int abstractId = -1;
  // Sparse, as the abstract numberings' levels: a document of many short
  // definitions costs little more than its XML.
  std::map<int, int> startOverride;
  std::map<int, Level> levelOverride;
};

NumberStyle StyleOfFormat(std::string_view format, bool& bullet) {
  bullet = format == "bullet";
  if (format == "lowerLetter") return NumberStyle::LatinSmall;
  if (format == "upperLetter") return NumberStyle::LatinCapital;
  if (format == "russianLower") return NumberStyle::CyrillicSmall;
  if (format == "russianUpper") return NumberStyle::CyrillicCapital;
  if (format == "lowerRoman") return NumberStyle::RomanSmall;
  if (format == "upperRoman") return NumberStyle::RomanCapital;
  if (format == "none" || format == "bullet") return NumberStyle::None;
  return NumberStyle::Decimal;
}

// A w:lvl's definition, read up to its end.
Level ReadLevel(XmlPart& xml) {
  Level level;
  if (xml.IsEmpty()) return level;
  const int depth = xml.Depth();
  while (xml.Next() && !(xml.IsEnd() && xml.Depth() == depth)) {
    if (!xml.IsStart()) continue;
    if (IsCompatibility(xml) && xml.Local() == "Fallback") {
      xml.SkipContent();
      continue;
    }
    if (!IsWord(xml)) continue;
    const std::string value = xml.Attribute("val").value_or("");
    if (xml.Local() == "start") level.start = IntOf(value, 1);
    if (xml.Local() == "numFmt") level.style = StyleOfFormat(value, level.bullet);
    if (xml.Local() == "lvlText") level.text = value;
    if (xml.Local() == "suff") level.suffix = value == "space" ? " " : value == "nothing" ? "" : "\t";
    if (xml.Local() == "rPr" || xml.Local() == "pPr") xml.SkipContent();
  }
  return level;
}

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
    const std::string end = type.substr(type.rfind('/') + 1);
    relations.targetByTypeEnd.emplace(end, ResolvePartName(from, target));
  }
  return relations;
}

std::string RelationsPartOf(const std::string& part) {
  const std::size_t slash = part.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : part.substr(0, slash + 1);
  return folder + "_rels/" + part.substr(slash + 1) + ".rels";
}

class DocxReader {
 public:
  explicit DocxReader(DocumentArchive& archive) : archive_(archive), out_(archive) {}

  DocumentText Read();

 private:
  void ReadStyles(const std::string& part);
  void ReadNumbering(const std::string& part);
  void ReadBody(const std::string& part);

  bool Start(XmlPart& xml);  // false when it skipped or read the element whole
  void RunContent(XmlPart& xml);
  void End(XmlPart& xml);
  void Text(std::string_view text);
  bool Drawing(XmlPart& xml);

  void StartParagraph();
  void EndParagraph();
  void EnsureLabel();
  bool Shown() const { return fieldCodes_ == 0 && !RunToggles(run_).hidden.value_or(false); }
  void Show(std::string_view text);
  void ResolveRun();
  const RunToggles& StyleRun(const std::string& id);
  std::optional<std::pair<int, int>> StyleNumbering(const std::string& id) const;

  DocumentArchive& archive_;
  DocumentBuilder out_;
  std::map<std::string, Style> styles_;
  std::map<std::string, RunToggles> resolvedRuns_;
  std::map<int, std::map<int, Level>> abstracts_;  // the levels each defines
  std::map<int, Numbering> numberings_;
  std::map<int, std::array<std::optional<int>, kLevels>> counters_;  // by abstract numbering, as Word counts
  std::set<std::pair<int, int>> overridden_;                         // (numId, level) whose start was applied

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
  int fieldCodes_ = 0;

  // A drawing, picture or embedded object, looked into for its kind.
  bool picture_ = false, chart_ = false, textBox_ = false, equation_ = false, rule_ = false;
};

void DocxReader::ReadStyles(const std::string& part) {
  if (part.empty() || !archive_.Has(part)) return;
  XmlPart xml(archive_, part);
  Style* style = nullptr;
  bool inRun = false, inParagraph = false;
  int styleDepth = -1;
  while (xml.Next()) {
    if (xml.IsEnd() && xml.Depth() == styleDepth) {
      style = nullptr;
      continue;
    }
    if (xml.IsEnd() && xml.Local() == "rPr") inRun = false;
    if (xml.IsEnd() && xml.Local() == "pPr") inParagraph = false;
    if (!xml.IsStart() || !IsWord(xml)) continue;
    const std::string_view name = xml.Local();
    if (name == "style") {
      style = &styles_[xml.Attribute("styleId").value_or("")];
      styleDepth = xml.IsEmpty() ? -1 : xml.Depth();
      if (xml.IsEmpty()) style = nullptr;
    } else if (style == nullptr) {
      if (name == "docDefaults") xml.SkipContent();
    } else if (name == "basedOn") {
      style->basedOn = xml.Attribute("val").value_or("");
    } else if (name == "rPr" && !inParagraph) {
      inRun = !xml.IsEmpty();
    } else if (name == "pPr") {
      inParagraph = !xml.IsEmpty();
    } else if (inParagraph && name == "numId") {
      style->numId = IntOf(xml.Attribute("val"), 0);
    } else if (inParagraph && name == "ilvl") {
      style->level = IntOf(xml.Attribute("val"), 0);
    } else if (inRun) {
      ReadRunProperty(xml, style->run, nullptr);
    } else if (name == "tblPr" || name == "tcPr" || name == "trPr" || name == "tblStylePr") {
      xml.SkipContent();
    }
  }
}

void DocxReader::ReadNumbering(const std::string& part) {
  if (part.empty() || !archive_.Has(part)) return;
  XmlPart xml(archive_, part);
  std::map<int, Level>* abstract = nullptr;
  Numbering* numbering = nullptr;
  int overrideLevel = -1;
  while (xml.Next()) {
    if (!xml.IsStart()) continue;
    if (IsCompatibility(xml) && xml.Local() == "Fallback") {
      xml.SkipContent();
      continue;
    }
    if (!IsWord(xml)) continue;
    const std::string_view name = xml.Local();
    if (name == "abstractNum") {
      abstract = &abstracts_[IntOf(xml.Attribute("abstractNumId"), -1)];
      numbering = nullptr;
    } else if (name == "num") {
      numbering = &numberings_[IntOf(xml.Attribute("numId"), -1)];
      abstract = nullptr;
    } else if (name == "abstractNumId" && numbering != nullptr) {
      numbering->abstractId = IntOf(xml.Attribute("val"), -1);
    } else if (name == "lvlOverride" && numbering != nullptr) {
      overrideLevel = IntOf(xml.Attribute("ilvl"), -1);
    } else if (name == "startOverride" && numbering != nullptr && overrideLevel >= 0 && overrideLevel < kLevels) {
      numbering->startOverride[overrideLevel] = IntOf(xml.Attribute("val"), 1);
    } else if (name == "lvl") {
      const int index = IntOf(xml.Attribute("ilvl"), -1);
      Level level = ReadLevel(xml);
      if (index < 0 || index >= kLevels) continue;
      if (abstract != nullptr) (*abstract)[index] = level;
      if (numbering != nullptr) numbering->levelOverride[index] = level;
    }
  }
}

const RunToggles& DocxReader::StyleRun(const std::string& id) {
  if (const auto found = resolvedRuns_.find(id); found != resolvedRuns_.end()) return found->second;
  RunToggles toggles;
  std::string at = id;
  for (int step = 0; step < kStyleChainLimit && !at.empty(); ++step) {
    const auto style = styles_.find(at);
    if (style == styles_.end()) break;
    toggles.Under(style->second.run);
    at = style->second.basedOn;
  }
  return resolvedRuns_[id] = toggles;
}

std::optional<std::pair<int, int>> DocxReader::StyleNumbering(const std::string& id) const {
  std::string at = id;
  for (int step = 0; step < kStyleChainLimit && !at.empty(); ++step) {
    const auto style = styles_.find(at);
    if (style == styles_.end()) break;
    if (style->second.numId) return std::pair{*style->second.numId, style->second.level.value_or(0)};
    at = style->second.basedOn;
  }
  return std::nullopt;
}

void DocxReader::ResolveRun() {
  if (runResolved_) return;
  run_ = direct_;
  if (!characterStyle_.empty()) run_.Under(StyleRun(characterStyle_));
  run_.Under(StyleRun(paragraphStyle_));
  runResolved_ = true;
}

void DocxReader::StartParagraph() {
  joined_ = markDropped_;
  markDropped_ = false;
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
  std::optional<std::pair<int, int>> numbered = StyleNumbering(paragraphStyle_);
  if (numId_) numbered = std::pair{*numId_, level_.value_or(numbered ? numbered->second : 0)};
  if (numbered && level_) numbered->second = *level_;
  if (!numbered || numbered->first == 0) return;
  const auto numbering = numberings_.find(numbered->first);
  if (numbering == numberings_.end()) return;
  const auto abstract = abstracts_.find(numbering->second.abstractId);
  if (abstract == abstracts_.end()) return;
  const int level = std::clamp(numbered->second, 0, kLevels - 1);
  static const Level kUndefined;
  const auto levelOf = [&](int k) -> const Level& {
    const auto& replaced = numbering->second.levelOverride;
    if (const auto found = replaced.find(k); found != replaced.end()) return found->second;
    const auto defined = abstract->second.find(k);
    return defined == abstract->second.end() ? kUndefined : defined->second;
  };
  std::array<std::optional<int>, kLevels>& counters = counters_[numbering->second.abstractId];
  std::optional<int>& counter = counters[static_cast<std::size_t>(level)];
  const auto start = numbering->second.startOverride.find(level);
  if (start != numbering->second.startOverride.end() && overridden_.insert({numbered->first, level}).second) {
    counter = start->second;
  } else {
    counter = counter ? *counter + 1 : levelOf(level).start;
  }
  for (int deeper = level + 1; deeper < kLevels; ++deeper) counters[static_cast<std::size_t>(deeper)].reset();
  const Level& shown = levelOf(level);
  if (shown.bullet) return;
  std::string text;
  for (std::size_t i = 0; i < shown.text.size(); ++i) {
    const char c = shown.text[i];
    if (c == '%' && i + 1 < shown.text.size() && shown.text[i + 1] >= '1' && shown.text[i + 1] <= '9') {
      const int k = shown.text[++i] - '1';
      const Level& of = levelOf(k);
      text += NumberText(counters[static_cast<std::size_t>(k)].value_or(of.start), of.style, true);
    } else {
      text += c;
    }
  }
  AutoLabel fact;
  const bool known = LabelFact(shown.style, *counter, fact);
  out_.Label(text, shown.suffix, known ? &fact : nullptr);
}

void DocxReader::EndParagraph() {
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
        xml.SkipContent();
      }
    }
  }
  ResolveRun();
  if (textBox_) out_.TextBoxDropped();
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
  if (IsMath(xml) && (name == "oMath" || name == "oMathPara")) {
    out_.Object(DocumentObject::Kind::Equation);
    return skip();
  }
  if (IsCompatibility(xml) && name == "Fallback") return skip();
  if (!IsWord(xml)) return true;
  const std::string_view parent = path_.empty() ? std::string_view() : std::string_view(path_.back());
  if (inParagraphProperties_) {
    if (name == "pStyle") paragraphStyle_ = xml.Attribute("val").value_or("");
    if (name == "numId") numId_ = IntOf(xml.Attribute("val"), 0);
    if (name == "ilvl") level_ = IntOf(xml.Attribute("val"), 0);
    if (parent == "rPr" && (name == "del" || name == "vanish")) {
      const std::optional<std::string> value = xml.Attribute("val");
      markDropped_ = markDropped_ || name == "del" || IsOn(value ? &*value : nullptr);
    }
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
      fields_.push_back(true);
      ++fieldCodes_;
    } else if (type == "separate" && !fields_.empty() && fields_.back()) {
      fields_.back() = false;
      --fieldCodes_;
    } else if (type == "end" && !fields_.empty()) {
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
      const bool empty = xml.IsEmpty();
      if (!Start(xml)) continue;
      path_.emplace_back(IsWord(xml) ? xml.Local() : "");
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
  const auto partOf = [&](const std::string& type) {
    const auto found = parts.targetByTypeEnd.find(type);
    return found == parts.targetByTypeEnd.end() ? std::string() : found->second;
  };
  ReadStyles(partOf("styles"));
  ReadNumbering(partOf("numbering"));
  ReadBody(body);
  return out_.Finish();
}

}  // namespace

DocumentText ReadDocx(DocumentArchive& archive) { return DocxReader(archive).Read(); }

}  // namespace quiz::documents
