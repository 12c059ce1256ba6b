// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What Word's body refers to, read before it: the styles' run properties
// (bold, underline, highlight, hidden) through their chains of basedOn, and
// the list definitions of numbering.xml, counted as Word counts them.

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "documents/document_archive.h"
#include "documents/document_builder.h"

namespace quiz::documents::docx {

bool IsWord(const XmlPart& xml);  // of the transitional or the strict namespace
bool IsCompatibility(const XmlPart& xml);

// Markup compatibility's alternatives read as LibreOffice reads them: the
// first mc:Choice that requires only what it knows (Word 2010's shapes and
// groups, "wps" and "wpg", and its w14 text), else the mc:Fallback, as a
// reader that does not know the Choice's namespaces reads it; the others
// are skipped, so a document shows one of them, never two.
class Alternatives {
 public:
  // At an element's start: true when it was skipped with its content.
  [[nodiscard]] bool Skipped(XmlPart& xml);
  // At an element's end.
  void Ended(const XmlPart& xml);

 private:
  std::vector<bool> chosen_;  // of each open mc:AlternateContent
};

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
bool ReadRunProperty(const XmlPart& xml, RunToggles& toggles, std::string* characterStyle);

// The label automatic numbering shows at a paragraph's start, and its fact.
struct ListLabel {
  std::string text, suffix;
  std::optional<AutoLabel> fact;
};

class DocxDefinitions {
 public:
  void ReadStyles(DocumentArchive& archive, const std::string& part);
  void ReadNumbering(DocumentArchive& archive, const std::string& part);

  // A style's run properties with those of the styles it is based on.
  const RunToggles& StyleRun(const std::string& id);
  // The list (numId, level) a paragraph style puts its paragraphs in.
  std::optional<std::pair<int, int>> StyleNumbering(const std::string& id) const;
  // The label of the next paragraph of a list at a level, counted; nothing
  // for a list that is not defined or shows a bullet.
  std::optional<ListLabel> Count(int numId, int level);

 private:
  static constexpr int kLevels = 9;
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
  static Level ReadLevel(XmlPart& xml);
  int LinkedAbstract(int abstractId) const;

  std::map<std::string, Style> styles_;
  std::map<std::string, RunToggles> resolvedRuns_;
  std::map<int, std::map<int, Level>> abstracts_;  // the levels each defines
  std::map<int, Numbering> numberings_;
  std::map<int, std::string> styleLinks_;                            // an abstract numbering's w:numStyleLink
  std::map<int, std::array<std::optional<int>, kLevels>> counters_;  // by abstract numbering, as Word counts
  std::set<std::pair<int, int>> overridden_;                         // (numId, level) whose start was applied
};

}  // namespace quiz::documents::docx
