// SPDX-License-Identifier: GPL-3.0-or-later
// OpenDocument's body text: content.xml read in one pass, with the styles
// of styles.xml and the manifest's list of embedded objects read first.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "documents/document_builder.h"
#include "documents/document_formats.h"

namespace quiz::documents {
namespace {

// Turns an OpenDocument text into DocumentBuilder calls. ReadManifest refuses an encrypted file
// and notes media types for Frame; ReadStyles gathers the styles of both parts into the same maps
// and, on meeting the body, passes its reader on to ReadBody. There Start and End keep stacks of
// open lists, items and spans, and text, labels and emphasis are worked out from them as events
// arrive. Style names are looked up at that moment, so the maps must be filled first. Numbering
// lives in counters that nested lists share and later lists may take up again.
constexpr std::string_view kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kDraw = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
constexpr std::string_view kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kStyle = "urn:oasis:names:tc:opendocument:xmlns:style:1.0";
constexpr int kLevels = 10;
constexpr int kStyleChainLimit = 32;

// An unset toggle means the style says nothing and the next one in the chain is asked; false is an
// answer of its own and stops the search.
struct TextStyle {
  std::string parent;
  std::string listStyle;  // a paragraph style's list style
  std::optional<bool> bold, underlined, highlighted, hidden;
};

struct ListLevel {
  bool numbered = false;  // a number style, not a bullet or picture
  NumberStyle style = NumberStyle::Decimal;
  std::string prefix, suffix;
  std::string format;  // loext:num-list-format, "%1%." and the like; empty for none
  int start = 1;
  int shownLevels = 1;
  std::string followedBy = "\t";
};

// Sparse: a list style defines a few of its levels, and a document of many
// short definitions must cost little more than its XML.
using ListStyle = std::map<int, ListLevel>;
using Counters = std::array<std::optional<int>, kLevels>;

NumberStyle StyleOfFormat(std::string_view format, bool& numbered) {
  // No format means no label; a format not matched below, such as "1", is numbered as Decimal.
  numbered = !format.empty();
  // This is the Latin letter and must match whole. The Cyrillic tests below look alike but use
  // other characters and match by prefix.
  if (format == "a") return NumberStyle::LatinSmall;
  if (format == "A") return NumberStyle::LatinCapital;
  if (format == "i") return NumberStyle::RomanSmall;
  if (format == "I") return NumberStyle::RomanCapital;
  // LibreOffice's Russian formats: "а, б, .., аа, аб, ... (ru)" and the like.
  if (format.starts_with("а")) return NumberStyle::CyrillicSmall;
  if (format.starts_with("А")) return NumberStyle::CyrillicCapital;
  return NumberStyle::Decimal;
}

bool IsBold(std::string_view weight) {
  return weight == "bold" || weight == "600" || weight == "700" || weight == "800" || weight == "900";
}

class OdtReader {
 public:
  explicit OdtReader(DocumentArchive& archive) : archive_(archive), out_(archive) {}

  DocumentText Read();

 private:
  struct List {
    std::string style;
    // Not owned: it points into the store that topCounters_ holds, and a nested list carries its
    // parent's pointer.
    Counters* counters;
  };
  struct Item {
    bool header = false;
    std::optional<int> start;
    bool labelled = false;  // its first paragraph has come
  };
  struct Span {
    std::string style;
  };

  void ReadManifest();
  void ReadStyles(XmlPart& xml, bool stopAtBody);
  void ReadBody(XmlPart& xml);

  bool Start(XmlPart& xml);
  void StartList(XmlPart& xml);
  void Spacing(XmlPart& xml);
  void End(XmlPart& xml);
  void Text(std::string_view text);
  bool Frame(XmlPart& xml);

  void StartParagraph(XmlPart& xml);
  void EndParagraph();
  void AppendLabel();
  void Show(std::string_view text, bool collapsible);
  std::uint8_t Emphasis(bool& hidden) const;
  void StyleInto(const std::string& name, TextStyle& into) const;

  DocumentArchive& archive_;
  DocumentBuilder out_;
  std::map<std::string, std::string> mediaTypes_;  // by part path, as the manifest lists them
  std::map<std::string, TextStyle> styles_;
  std::map<std::string, ListStyle> listStyles_;

  std::vector<List> lists_;
  std::vector<Item> items_;
  // The counters of each list that continues no other, for a list that
  // continues it later: kept only while an id or a style can name them.
  std::map<std::string, std::shared_ptr<Counters>> countersById_, countersByStyle_;
  std::shared_ptr<Counters> topCounters_;
  std::vector<std::string> spans_;  // open text:span styles
  std::string paragraphStyle_;
  bool inParagraph_ = false, paragraphHidden_ = false, lastSpace_ = true;
  // Depth of the open paragraph; a text:p nested in it ends at another depth and does not close
  // it.
  int paragraphDepth_ = 0;
};

void OdtReader::ReadManifest() {
  const std::string manifest = "META-INF/manifest.xml";
  if (!archive_.Has(manifest)) return;
  XmlPart xml(archive_, manifest);
  while (xml.Next()) {
    if (!xml.IsStart()) continue;
    // One encrypted entry is enough to refuse the document, before its content is opened.
    if (xml.Local() == "encryption-data") throw DocumentRefused("документ защищён паролем: сохраните его без пароля");
    if (xml.Local() == "file-entry") {
      std::string path = xml.Attribute("full-path").value_or("");
      // Folders are listed with a final slash: "Object 1/" is kept as "Object 1", the form Frame
      // looks up.
      if (path.ends_with('/')) path.pop_back();
      mediaTypes_[path] = xml.Attribute("media-type").value_or("");
    }
  }
}

// Named and automatic styles, up to the body when `stopAtBody`.
void OdtReader::ReadStyles(XmlPart& xml, bool stopAtBody) {
  // At most one of style and list is set, so properties land in the definition opened last. End
  // events are not needed: the next definition replaces the pointer, and std::map keeps its
  // elements in place.
  TextStyle* style = nullptr;
  ListStyle* list = nullptr;
  ListLevel* level = nullptr;
  while (xml.Next()) {
    if (!xml.IsStart()) continue;
    const std::string_view name = xml.Local();
    const std::string_view space = xml.Namespace();
    // Styles come before the body in content.xml; the same reader goes on, so this call returns
    // after the whole body is read.
    if (stopAtBody && space == kOffice && name == "body") return ReadBody(xml);
    if (space == kStyle && name == "style") {
      const std::string family = xml.Attribute("family").value_or("");
      // Another family, such as that of table cells, clears the pointer; its text-properties would
      // otherwise go to the style before it.
      style = family == "paragraph" || family == "text" ? &styles_[xml.Attribute("name").value_or("")] : nullptr;
      if (style != nullptr) {
        style->parent = xml.Attribute("parent-style-name").value_or("");
        style->listStyle = xml.Attribute("list-style-name").value_or("");
      }
      list = nullptr;
    } else if (space == kText && name == "list-style") {
      list = &listStyles_[xml.Attribute("name").value_or("")];
      style = nullptr;
    } else if (space == kStyle && name == "text-properties" && style != nullptr) {
      if (const auto weight = xml.Attribute("font-weight")) style->bold = IsBold(*weight);
      if (const auto underline = xml.Attribute("text-underline-style")) style->underlined = *underline != "none";
      if (const auto background = xml.Attribute("background-color")) style->highlighted = *background != "transparent";
      if (const auto display = xml.Attribute("display")) style->hidden = *display == "none";
    } else if (list != nullptr && space == kText && name.starts_with("list-level-style-")) {
      const int index = std::clamp(IntOf(xml.Attribute("level"), 1), 1, kLevels) - 1;
      // The entry is reset next, so a level defined again keeps nothing of its former definition.
      level = &(*list)[index];
      *level = ListLevel{};
      if (name == "list-level-style-number") {
        level->style = StyleOfFormat(xml.Attribute("num-format").value_or(""), level->numbered);
        level->prefix = xml.Attribute("num-prefix").value_or("");
        level->suffix = xml.Attribute("num-suffix").value_or("");
        level->format = xml.Attribute("num-list-format").value_or("");
        level->start = std::max(0, IntOf(xml.Attribute("start-value"), 1));
        level->shownLevels = std::clamp(IntOf(xml.Attribute("display-levels"), 1), 1, kLevels);
      }
    } else if (level != nullptr && space == kStyle && name == "list-level-label-alignment") {
      const std::string followed = xml.Attribute("label-followed-by").value_or("listtab");
      level->followedBy = followed == "space" ? " " : followed == "nothing" ? "" : "\t";
    }
  }
}

// Fills just what is still unset in into, so the order of calls sets the precedence and a style's
// own value beats its parent's. An unknown name ends the chain.
void OdtReader::StyleInto(const std::string& name, TextStyle& into) const {
  std::string at = name;
  for (int step = 0; step < kStyleChainLimit && !at.empty(); ++step) {
    const auto found = styles_.find(at);
    if (found == styles_.end()) return;
    const TextStyle& style = found->second;
    if (!into.bold) into.bold = style.bold;
    if (!into.underlined) into.underlined = style.underlined;
    if (!into.highlighted) into.highlighted = style.highlighted;
    if (!into.hidden) into.hidden = style.hidden;
    at = style.parent;
  }
}

std::uint8_t OdtReader::Emphasis(bool& hidden) const {
  TextStyle resolved;
  // The innermost span is asked first, then the outer ones, then the paragraph style: a span of
  // normal weight inside a bold one is not bold.
  for (auto span = spans_.rbegin(); span != spans_.rend(); ++span) StyleInto(*span, resolved);
  StyleInto(paragraphStyle_, resolved);
  hidden = resolved.hidden.value_or(false);
  return static_cast<std::uint8_t>((resolved.bold.value_or(false) ? kBold : 0) |
                                   (resolved.underlined.value_or(false) ? kUnderlined : 0) |
                                   (resolved.highlighted.value_or(false) ? kHighlighted : 0));
}

// ODF collapses white space in text as HTML does; text:s and text:tab are kept.
void OdtReader::Show(std::string_view text, bool collapsible) {
  if (!inParagraph_ || paragraphHidden_) return;
  bool hidden = false;
  const std::uint8_t emphasis = Emphasis(hidden);
  // Returning before lastSpace_ changes makes blanks collapse as if the hidden text were not
  // there.
  if (hidden) return;
  if (!collapsible) {
    out_.Append(text, emphasis);
    // A blank after a kept one is kept as well: "a", text:s, " b" give two blanks between the
    // letters.
    lastSpace_ = false;
    return;
  }
  std::string shown;
  for (char c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    // lastSpace_ outlives the call, so blanks collapse across spans too: "a " followed by " b"
    // gives "a b". Comparing bytes does not split UTF-8, whose longer characters hold no ASCII
    // bytes.
    if (c == ' ' && lastSpace_) continue;
    lastSpace_ = c == ' ';
    shown += c;
  }
  out_.Append(shown, emphasis);
}

void OdtReader::AppendLabel() {
  if (items_.empty() || lists_.empty()) return;
  Item& item = items_.back();
  // Further paragraphs of an item and those of a header neither count nor show a label.
  if (item.labelled || item.header) {
    item.labelled = true;
    return;
  }
  item.labelled = true;
  // The nesting depth is the level: three open lists give index 2, and lists deeper than ten share
  // index 9.
  const int level = std::min(static_cast<int>(lists_.size()), kLevels) - 1;
  const List& list = lists_.back();
  auto& counters = *list.counters;
  const auto found = listStyles_.find(list.style);
  static const ListStyle kNone;
  static const ListLevel kUndefined;
  const ListStyle& style = found == listStyles_.end() ? kNone : found->second;
  const auto levelOf = [&style](int k) -> const ListLevel& {
    const auto defined = style.find(k);
    return defined == style.end() ? kUndefined : defined->second;
  };
  const ListLevel& shown = levelOf(level);
  std::optional<int>& counter = counters[static_cast<std::size_t>(level)];
  // The item's own start goes first, then the running count, then the level's start: 1, 2, an item
  // set to 7, then 8.
  counter = item.start ? *item.start : counter ? *counter + 1 : shown.start;
  for (int deeper = level + 1; deeper < kLevels; ++deeper) counters[static_cast<std::size_t>(deeper)].reset();
  // Checked after counting, so a bullet level moves its counter too, as does a level the list
  // style leaves out.
  if (!shown.numbered) return;
  const auto numberOf = [&](int k) {
    const ListLevel& of = levelOf(k);
    return NumberText(counters[static_cast<std::size_t>(k)].value_or(of.start), of.style, false);
  };
  std::string text;
  if (!shown.format.empty()) {
    for (std::size_t i = 0; i < shown.format.size(); ++i) {
      const char c = shown.format[i];
      // A placeholder is a digit between two signs: "%1%.%2%." with counts 2 and 3 gives "2.3.".
      // The step of 2 and the loop's own increment pass over the digit and the closing sign.
      if (c == '%' && i + 2 < shown.format.size() && shown.format[i + 1] >= '1' && shown.format[i + 1] <= '9' &&
          shown.format[i + 2] == '%') {
        // A placeholder for a deeper level shows the paragraph's own level instead.
        text += numberOf(std::min(shown.format[i + 1] - '1', level));
        i += 2;
      } else {
        text += c;
      }
    }
  } else {
    text = shown.prefix;
    // At index 2 with two shown levels k runs from 1 to 2, so counts 4, 2, 5 give "2.5" between
    // prefix and suffix. max covers a request for more levels than lie above.
    for (int k = std::max(0, level - shown.shownLevels + 1); k <= level; ++k) {
      text += numberOf(k) + (k < level ? "." : "");
    }
    text += shown.suffix;
  }
  AutoLabel fact;
  const bool known = LabelFact(shown.style, *counter, fact);
  out_.Label(text, shown.followedBy, known ? &fact : nullptr);
}

void OdtReader::StartParagraph(XmlPart& xml) {
  inParagraph_ = true;
  paragraphHidden_ = false;
  lastSpace_ = true;
  paragraphStyle_ = xml.Attribute("style-name").value_or("");
  paragraphDepth_ = xml.Depth();
  // Counted at once, so an empty paragraph takes a number, and so does one that proves hidden
  // later.
  AppendLabel();
}

void OdtReader::EndParagraph() {
  inParagraph_ = false;
  // A hidden paragraph shows nothing, not even its line.
  if (paragraphHidden_) return out_.DiscardParagraph();
  out_.EndParagraph();
}

// A frame or a shape, looked into for what it shows; its text is not read.
bool OdtReader::Frame(XmlPart& xml) {
  bool picture = false, textBox = false;
  std::optional<DocumentObject::Kind> object;
  const int depth = xml.Depth();
  const bool isShape = xml.Local() != "frame";
  if (!xml.IsEmpty()) {
    while (xml.Next() && !(xml.IsEnd() && xml.Depth() == depth)) {
      if (!xml.IsStart() || xml.Namespace() != kDraw) continue;
      const std::string_view name = xml.Local();
      if (name == "image") picture = true;
      if (name == "text-box") {
        textBox = true;
        // An image in the text box must not count as the frame's own.
        xml.SkipContent();
      }
      if (name == "object" || name == "object-ole") {
        std::string path = xml.Attribute("href").value_or("");
        // A link may read "./Object 1", while the manifest lists the path without "./".
        if (path.starts_with("./")) path.erase(0, 2);
        const std::string type = mediaTypes_.contains(path) ? mediaTypes_.at(path) : "";
        // The media type tells the kind; a path the manifest does not list is a Drawing.
        object = type.ends_with("formula")                 ? DocumentObject::Kind::Equation
                 : type.find("chart") != std::string::npos ? DocumentObject::Kind::Chart
                                                           : DocumentObject::Kind::Drawing;
        xml.SkipContent();
      }
    }
  }
  if (textBox) out_.TextBoxDropped();
  // An embedded object may come with a replacement image, so it is asked before picture and the
  // frame gives one object.
  if (object) {
    out_.Object(*object);
  } else if (picture) {
    out_.Object(DocumentObject::Kind::Picture);
  } else if (isShape || !textBox) {
    // A frame with nothing but a text box adds no object; a shape gives a Drawing either way.
    out_.Object(DocumentObject::Kind::Drawing);
  }
  return false;
}

// Other elements of the drawing namespace, such as draw:a around a frame, are walked through to
// reach what they hold.
bool IsShape(std::string_view name) {
  return name == "frame" || name == "custom-shape" || name == "rect" || name == "ellipse" || name == "line" ||
         name == "polygon" || name == "polyline" || name == "path" || name == "g" || name == "connector";
}

// Text elements whose content the page does not show as the body's text.
bool IsNotShown(std::string_view name) {
  // text:number holds a label saved as text; AppendLabel builds the label itself, and reading both
  // would show it twice.
  return name == "tracked-changes" || name == "note" || name == "ruby-text" || name == "number" ||
         name == "table-of-content-source" || name == "alphabetical-index-source" || name == "sequence-decls" ||
         name == "variable-decls" || name == "user-field-decls";
}

bool OdtReader::Start(XmlPart& xml) {
  const std::string_view name = xml.Local();
  const std::string_view space = xml.Namespace();
  const auto skip = [&xml] {
    xml.SkipContent();
    return false;
  };
  if (space == kOffice && (name == "annotation" || name == "forms")) return skip();
  if (space == kDraw) return IsShape(name) ? Frame(xml) : true;
  if (space == kTable) {
    if (name == "table-row") out_.StartRow();
    if (name == "table-cell") out_.StartCell();
    // The part of a merged cell that another cell covers: it starts no cell.
    if (name == "covered-table-cell") return skip();
    return true;
  }
  if (space != kText) return true;
  if (IsNotShown(name)) return skip();
  if (name == "section" && xml.Attribute("display").value_or("") == "none") return skip();
  if (name == "hidden-text") {
    if (xml.Attribute("is-hidden").value_or("") == "true") return skip();
    return true;
  }
  if (name == "hidden-paragraph") {
    // This may come anywhere in the paragraph; EndParagraph discards what was appended before it
    // as well.
    if (xml.Attribute("is-hidden").value_or("") == "true") paragraphHidden_ = true;
    return true;
  }
  if (name == "list") {
    StartList(xml);
    return true;
  }
  if (name == "list-item" || name == "list-header") {
    Item item;
    item.header = name == "list-header";
    if (const auto start = xml.Attribute("start-value")) item.start = std::max(0, IntOf(start, 1));
    items_.push_back(item);
    return true;
  }
  if (name == "p" || name == "h") {
    if (inParagraph_) return true;  // a paragraph inside one is read as its text
    StartParagraph(xml);
    return true;
  }
  if (name == "span") {
    spans_.push_back(xml.Attribute("style-name").value_or(""));
    return true;
  }
  Spacing(xml);
  return true;
}

// A nested list counts on with its parent's counters; a list of its own
// continues the one it names, or the last of its style, or starts anew.
void OdtReader::StartList(XmlPart& xml) {
  std::string style = xml.Attribute("style-name").value_or(lists_.empty() ? "" : lists_.back().style);
  Counters* counters = nullptr;
  if (!lists_.empty()) {
    counters = lists_.back().counters;
  } else {
    const std::optional<std::string> continues = xml.Attribute("continue-list");
    const bool continuesLast = xml.Attribute("continue-numbering").value_or("") == "true";
    std::shared_ptr<Counters> store;
    if (continues && countersById_.contains(*continues)) store = countersById_.at(*continues);
    // continue-list is tried first; an id that names nothing known falls back to this, and then to
    // new counters. If the continued list ended at 3, the next item is 4.
    if (!store && continuesLast && countersByStyle_.contains(style)) store = countersByStyle_.at(style);
    if (!store) store = std::make_shared<Counters>();
    if (const auto id = xml.Attribute("id")) countersById_[*id] = store;
    countersByStyle_[style] = store;
    topCounters_ = store;
    counters = store.get();
  }
  lists_.push_back({style, counters});
}

// The white space ODF keeps as elements: text:s, text:tab, text:line-break.
void OdtReader::Spacing(XmlPart& xml) {
  const std::string_view name = xml.Local();
  if (name == "s") {
    // The file sets the count, so the cap of 65536 bounds the string; a missing or smaller count
    // gives one blank.
    const int count = std::clamp(IntOf(xml.Attribute("c"), 1), 1, 1 << 16);
    Show(std::string(static_cast<std::size_t>(count), ' '), false);
  } else if (name == "tab") {
    Show("\t", false);
  } else if (name == "line-break") {
    if (inParagraph_ && !paragraphHidden_) {
      out_.BreakLine();
      // Blanks after a line break are dropped as at a paragraph's start.
      lastSpace_ = true;
    }
  }
}

void OdtReader::End(XmlPart& xml) {
  const std::string_view name = xml.Local();
  const std::string_view space = xml.Namespace();
  if (space == kTable && name == "table-row") out_.EndRow();
  if (space != kText) return;
  if ((name == "p" || name == "h") && inParagraph_ && xml.Depth() == paragraphDepth_) EndParagraph();
  if (name == "span" && !spans_.empty()) spans_.pop_back();
  if (name == "list" && !lists_.empty()) lists_.pop_back();
  if ((name == "list-item" || name == "list-header") && !items_.empty()) items_.pop_back();
}

void OdtReader::Text(std::string_view text) { Show(text, true); }

void OdtReader::ReadBody(XmlPart& xml) {
  while (xml.Next()) {
    if (xml.IsStart()) {
      const bool empty = xml.IsEmpty();
      // An element that Start read or skipped whole brings no end event here, so Start pushes to
      // no stack before it returns false.
      if (!Start(xml)) continue;
      // An empty element has no end event; without this call an empty text:p would stay open and
      // take in the next ones.
      if (empty) End(xml);
    } else if (xml.IsEnd()) {
      End(xml);
    } else if (xml.IsText()) {
      Text(xml.Value());
    }
  }
}

DocumentText OdtReader::Read() {
  ReadManifest();
  if (!archive_.Has("content.xml")) throw DocumentRefused("в архиве нет текста документа (content.xml)");
  // styles.xml may be missing: a style name that is then not found gives no emphasis.
  if (archive_.Has("styles.xml")) {
    XmlPart styles(archive_, "styles.xml");
    ReadStyles(styles, false);
  }
  XmlPart content(archive_, "content.xml");
  ReadStyles(content, true);
  return out_.Finish();
}

}  // namespace

DocumentText ReadOdt(DocumentArchive& archive) { return OdtReader(archive).Read(); }

}  // namespace quiz::documents
