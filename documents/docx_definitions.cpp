// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/docx_definitions.h"

#include <algorithm>

namespace quiz::documents::docx {
namespace {

// Loads the style and numbering parts of a Word file into maps and answers from them: a style's
// effective toggles, the list it belongs to, and the label of a list paragraph. Both parts are
// loaded before the first question, because StyleRun caches what it resolves and Count joins
// styles, numberings and abstract numberings. Count is no plain lookup: a call advances counters
// that the numberings of one abstract definition share, so it is made once for a paragraph and in
// document order. Alternatives and ReadRunProperty touch none of these maps and serve the body
// reader too.
constexpr std::string_view kTransitional = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view kStrict = "http://purl.oclc.org/ooxml/wordprocessingml/main";
constexpr int kStyleChainLimit = 32;  // basedOn chains in real files are a few long; a loop stops here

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

}  // namespace

bool IsWord(const XmlPart& xml) { return xml.Namespace() == kTransitional || xml.Namespace() == kStrict; }
bool IsCompatibility(const XmlPart& xml) { return xml.Namespace().find("markup-compatibility") != std::string::npos; }

bool Alternatives::Skipped(XmlPart& xml) {
  if (!IsCompatibility(xml)) return false;
  const std::string_view name = xml.Local();
  if (name == "AlternateContent") {
    // An empty element has no end event to pop its flag, so it pushes none.
    if (!xml.IsEmpty()) chosen_.push_back(false);
    return false;
  }
  if (name != "Choice" && name != "Fallback") return false;
  // A branch outside any mc:AlternateContent is not taken, and once one is taken its later
  // siblings are not: with Requires="wps" chosen, the mc:Fallback finds back() true and is
  // skipped.
  bool take = !chosen_.empty() && !chosen_.back();
  if (take && name == "Choice") {
    const std::string required = xml.Attribute("Requires").value_or("");
    take = required == "wps" || required == "wpg" || required == "w14";
  }
  if (!take) {
    xml.SkipContent();
    return true;
  }
  chosen_.back() = true;
  return false;
}

// The IsEnd test matters for an empty mc:AlternateContent: DocxReader calls End while still at its
// start, and popping then would remove the flag of an enclosing one.
void Alternatives::Ended(const XmlPart& xml) {
  if (xml.IsEnd() && IsCompatibility(xml) && xml.Local() == "AlternateContent" && !chosen_.empty()) {
    chosen_.pop_back();
  }
}

// One child of w:rPr into the toggles; false for one that is none of them.
bool ReadRunProperty(const XmlPart& xml, RunToggles& toggles, std::string* characterStyle) {
  const std::string_view name = xml.Local();
  const std::optional<std::string> value = xml.Attribute("val");
  const bool on = IsOn(value ? &*value : nullptr);
  if (name == "b") {
    toggles.bold = on;
  } else if (name == "u") {
    // "none" sets false instead of leaving the toggle unset, so it masks an underline of the
    // styles beneath.
    toggles.underlined = value.value_or("single") != "none";
  } else if (name == "highlight") {
    toggles.highlighted = value.value_or("none") != "none";
  } else if (name == "shd") {
    const std::string fill = xml.Attribute("fill").value_or("auto");
    toggles.highlighted = fill != "auto" && fill != "FFFFFF" && fill != "ffffff";
  } else if (name == "vanish" || name == "specVanish" || name == "webHidden") {
    // Three elements feed one toggle, so once on it stays on: w:vanish followed by w:webHidden
    // with an off value remains hidden.
    toggles.hidden = toggles.hidden.value_or(false) || on;
  } else if (name == "rStyle" && characterStyle != nullptr) {
    *characterStyle = value.value_or("");
  } else {
    return false;
  }
  return true;
}

// A w:lvl's definition, read up to its end.
DocxDefinitions::Level DocxDefinitions::ReadLevel(XmlPart& xml) {
  Level level;
  if (xml.IsEmpty()) return level;
  const int depth = xml.Depth();
  Alternatives alternatives;
  while (xml.Next() && !(xml.IsEnd() && xml.Depth() == depth)) {
    if (xml.IsEnd()) alternatives.Ended(xml);
    if (!xml.IsStart() || alternatives.Skipped(xml)) continue;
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

// One flat pass: style points at the open w:style's entry, and inRun and inParagraph tell which
// property block the reader is in. The pointer survives later insertions because std::map does not
// move its elements.
void DocxDefinitions::ReadStyles(DocumentArchive& archive, const std::string& part) {
  if (part.empty() || !archive.Has(part)) return;
  XmlPart xml(archive, part);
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
      // A w:rPr inside w:pPr formats the paragraph mark and is passed over. An empty block sets no
      // flag, since no end event would clear it.
      inRun = !xml.IsEmpty();
    } else if (name == "pPr") {
      inParagraph = !xml.IsEmpty();
    } else if (inParagraph && name == "numId") {
      // A numId of 0 is stored like any other, so it stops StyleNumbering from reaching a list of
      // the basedOn style; DocxReader takes 0 as no list.
      style->numId = IntOf(xml.Attribute("val"), 0);
    } else if (inParagraph && name == "ilvl") {
      style->level = IntOf(xml.Attribute("val"), 0);
    } else if (inRun) {
      ReadRunProperty(xml, style->run, nullptr);
    } else if (name == "tblPr" || name == "tcPr" || name == "trPr" || name == "tblStylePr") {
      // w:tblStylePr has a w:rPr of its own for parts of a table; entering it would mix those
      // toggles into the whole style.
      xml.SkipContent();
    }
  }
}

// At most one of abstract and numbering is set, and it decides where a w:lvl goes: into the
// abstract definition or, under w:num, into that numbering's overrides.
void DocxDefinitions::ReadNumbering(DocumentArchive& archive, const std::string& part) {
  if (part.empty() || !archive.Has(part)) return;
  XmlPart xml(archive, part);
  std::map<int, Level>* abstract = nullptr;
  Numbering* numbering = nullptr;
  int overrideLevel = -1, abstractId = -1;
  Alternatives alternatives;
  while (xml.Next()) {
    if (xml.IsEnd()) alternatives.Ended(xml);
    if (!xml.IsStart() || alternatives.Skipped(xml)) continue;
    if (!IsWord(xml)) continue;
    const std::string_view name = xml.Local();
    if (name == "abstractNum") {
      abstractId = IntOf(xml.Attribute("abstractNumId"), -1);
      abstract = &abstracts_[abstractId];
      numbering = nullptr;
    } else if (name == "numStyleLink" && abstract != nullptr) {
      styleLinks_[abstractId] = xml.Attribute("val").value_or("");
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
      // The index is read first, because ReadLevel moves the reader on from this element. A level
      // out of range is still read whole, so its children do not reach this loop.
      const int index = IntOf(xml.Attribute("ilvl"), -1);
      Level level = ReadLevel(xml);
      if (index < 0 || index >= kLevels) continue;
      if (abstract != nullptr) (*abstract)[index] = level;
      if (numbering != nullptr) numbering->levelOverride[index] = level;
    }
  }
}

// Values nearer to the style win, since Under fills just what is unset: bold on in the style, and
// bold off plus underline in its base, give bold and underlined. The reference points into the
// cache and stays valid as that grows.
const RunToggles& DocxDefinitions::StyleRun(const std::string& id) {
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

std::optional<std::pair<int, int>> DocxDefinitions::StyleNumbering(const std::string& id) const {
  std::string at = id;
  for (int step = 0; step < kStyleChainLimit && !at.empty(); ++step) {
    const auto style = styles_.find(at);
    if (style == styles_.end()) break;
    if (style->second.numId) return std::pair{*style->second.numId, style->second.level.value_or(0)};
    at = style->second.basedOn;
  }
  return std::nullopt;
}

// An abstract numbering that only names a numbering style (w:numStyleLink)
// has the levels of the one the style's list uses, and counts with it.
int DocxDefinitions::LinkedAbstract(int abstractId) const {
  // Say abstract 5 links to a style whose numId is 3, and numbering 3 uses abstract 7: the result
  // is 7. One link is followed, and where a step finds nothing the abstract keeps its own levels.
  const auto link = styleLinks_.find(abstractId);
  if (link == styleLinks_.end()) return abstractId;
  const auto style = styles_.find(link->second);
  if (style == styles_.end() || !style->second.numId) return abstractId;
  const auto numbering = numberings_.find(*style->second.numId);
  return numbering == numberings_.end() ? abstractId : numbering->second.abstractId;
}

std::optional<ListLabel> DocxDefinitions::Count(int numId, int paragraphLevel) {
  const auto numbering = numberings_.find(numId);
  if (numbering == numberings_.end()) return std::nullopt;
  const int abstractId = LinkedAbstract(numbering->second.abstractId);
  const auto abstract = abstracts_.find(abstractId);
  if (abstract == abstracts_.end()) return std::nullopt;
  const int level = std::clamp(paragraphLevel, 0, kLevels - 1);
  static const Level kUndefined;
  const auto levelOf = [&](int k) -> const Level& {
    const auto& replaced = numbering->second.levelOverride;
    if (const auto found = replaced.find(k); found != replaced.end()) return found->second;
    const auto defined = abstract->second.find(k);
    return defined == abstract->second.end() ? kUndefined : defined->second;
  };
  std::array<std::optional<int>, kLevels>& counters = counters_[abstractId];
  std::optional<int>& counter = counters[static_cast<std::size_t>(level)];
  const auto start = numbering->second.startOverride.find(level);
  // insert succeeds once for a (numId, level) pair, so the override restarts the count a single
  // time: with a start of 5 the paragraphs get 5, 6, 7.
  if (start != numbering->second.startOverride.end() && overridden_.insert({numId, level}).second) {
    counter = start->second;
  } else {
    counter = counter ? *counter + 1 : levelOf(level).start;
  }
  // After 1, 1.1, 1.2 a new 2 clears the second level, so the next entry there is 2.1, not 2.3.
  for (int deeper = level + 1; deeper < kLevels; ++deeper) counters[static_cast<std::size_t>(deeper)].reset();
  const Level& shown = levelOf(level);
  // Checked after counting: a bullet paragraph shows no label yet still moves its level and clears
  // the deeper ones.
  if (shown.bullet) return std::nullopt;
  ListLabel label{{}, shown.suffix, std::nullopt};
  for (std::size_t i = 0; i < shown.text.size(); ++i) {
    const char c = shown.text[i];
    if (c == '%' && i + 1 < shown.text.size() && shown.text[i + 1] >= '1' && shown.text[i + 1] <= '9') {
      // "%2" means index 1; the digit is consumed here, and a % without a digit from 1 to 9 after
      // it is copied as it is.
      const int k = shown.text[++i] - '1';
      const Level& of = levelOf(k);
      label.text += NumberText(counters[static_cast<std::size_t>(k)].value_or(of.start), of.style, true);
    } else {
      label.text += c;
    }
  }
  if (AutoLabel fact; LabelFact(shown.style, *counter, fact)) label.fact = fact;
  return label;
}

}  // namespace quiz::documents::docx
