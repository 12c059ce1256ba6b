// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/document_archive.h"

#include <libxml/xmlreader.h>
#include <zip.h>

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "files/printable_text.h"

namespace quiz::documents {
namespace {

// Opens a document's ZIP archive from memory and streams its XML parts to the caller node by node.
// Next makes libxml2 pull bytes through Reader::Inflate, which counts them against the archive's
// left_, runs them through ShapeScan and only then hands them to the parser. That callback can
// answer only -1 on trouble, so it leaves the reason in Reader, and Next turns it into
// DocumentRefused. Parts share the archive's one allowance and point back to it, so the archive
// must outlive them.
constexpr const char* kDamaged = "документ повреждён: ";
constexpr const char* kNoTestNeeds = ": столько не нужно ни одному тесту";
// Ten thousand questions as Word saves them take some 700,000.
constexpr std::uint64_t kMostElements = 4'000'000;

// No part of a document may reach outside it: a DTD or entity that names a
// file or an address is refused before it is opened.
xmlParserInputPtr NoExternalEntities(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

// libxml2 keeps one loader for the whole process, so it is set once, and call_once covers parts
// opened from several threads.
void RefuseExternalEntitiesOnce() {
  static std::once_flag once;
  std::call_once(once, [] { xmlSetExternalEntityLoader(NoExternalEntities); });
}

}  // namespace

// Discarding closes the archive without writing and also releases the source it was opened from.
struct DocumentArchive::Zip {
  zip_t* archive = nullptr;
  ~Zip() {
    if (archive != nullptr) zip_discard(archive);
  }
};

std::unique_ptr<DocumentArchive> DocumentArchive::Open(std::string_view bytes, std::uint64_t inflateLimit) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer: it reads straight from the caller's bytes.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) return nullptr;
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (archive == nullptr) {
    // Opening takes the source over only when it succeeds; after a failure it is still ours to
    // free.
    zip_source_free(source);
    return nullptr;
  }
  // The constructor is private, out of make_unique's reach.
  std::unique_ptr<DocumentArchive> opened(new DocumentArchive());
  opened->zip_ = std::make_unique<Zip>();
  opened->zip_->archive = archive;
  // limit_ stays as given while left_ counts down; Inflated() is their difference.
  opened->limit_ = opened->left_ = inflateLimit;
  return opened;
}

DocumentArchive::~DocumentArchive() = default;

// Ignores case, as do the lookups in ReadSmall and XmlPart, so what is found here opens there
// under the same name.
bool DocumentArchive::Has(const std::string& name) const {
  return zip_name_locate(zip_->archive, name.c_str(), ZIP_FL_NOCASE) >= 0;
}

// Folds the ASCII capitals of each entry's name and looks for it among those seen: "Word/A.xml"
// and "word/a.XML" both become "word/a.xml", and the second is returned in its own spelling. Other
// bytes are compared as they stand, since the names are taken raw.
std::string DocumentArchive::TwiceNamed() const {
  const zip_int64_t count = zip_get_num_entries(zip_->archive, 0);
  std::unordered_set<std::string> seen;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(zip_->archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (name == nullptr) continue;
    std::string folded(name);
    std::ranges::transform(folded, folded.begin(), [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    if (!seen.insert(std::move(folded)).second) return files::PrintableText(name, 80);
  }
  return {};
}

// The first entry with an obstacle decides the answer, and within an entry encryption is asked
// about before compression.
std::string DocumentArchive::Unreadable() const {
  const zip_int64_t count = zip_get_num_entries(zip_->archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    if (zip_stat_index(zip_->archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0) continue;
    // A field of the stat means something only when its bit in `valid` is set.
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE) {
      return "архив документа зашифрован паролем: сохраните документ в Word или LibreOffice без пароля";
    }
    // The final 0 asks whether libzip can unpack the method, not whether it can pack with it.
    if ((stat.valid & ZIP_STAT_COMP_METHOD) != 0 &&
        zip_compression_method_supported(static_cast<zip_int32_t>(stat.comp_method), 0) == 0) {
      return "архив документа сжат способом, которым Word и LibreOffice не сжимают (" +
             std::string(stat.comp_method == ZIP_CM_LZMA ? "LZMA" : "метод " + std::to_string(stat.comp_method)) +
             "): откройте и сохраните документ в Word или LibreOffice заново";
    }
  }
  return {};
}

// An absent part, an empty one and a failed read all give an empty string.
std::string DocumentArchive::ReadSmall(const std::string& name, std::size_t most) {
  zip_file_t* file = zip_fopen(zip_->archive, name.c_str(), ZIP_FL_NOCASE);
  if (file == nullptr) return {};
  std::string bytes(most, '\0');
  const zip_int64_t read = zip_fread(file, bytes.data(), most);
  zip_fclose(file);
  bytes.resize(read < 0 ? 0 : static_cast<std::size_t>(read));
  // The subtraction is clamped because left_ is unsigned: with 3 left and 10 bytes read it becomes
  // 0 instead of wrapping around.
  left_ -= std::min<std::uint64_t>(left_, bytes.size());
  return bytes;
}

// The XML's bytes looked at as they inflate, before the parser sees them:
// libxml2 takes time quadratic in an element's attributes, so a start tag
// with more than Word or LibreOffice ever write is refused before it is
// parsed, and so is text longer than a test holds between two tags.
class ShapeScan {
 public:
  // Why the bytes are refused; nothing while they may go on.
  const char* Scan(std::string_view bytes) {
    // State lives in members, not locals, because a piece may end in the middle of a tag or a
    // quoted value and the next call goes on from there.
    for (const char c : bytes) {
      if (state_ == State::Text) {
        if (c == '<') {
          state_ = State::TagStart;
          attributes_ = 0;
          text_ = 0;
        } else if (++text_ > kMostTextBetweenTags) {
          return "в ней текст длиннее 1 МиБ без единой разметки";
        }
      } else if (state_ == State::TagStart) {
        // The one byte after the opening bracket decides; an end tag's slash leads to Tag like any
        // name.
        state_ = c == '!' || c == '?' ? State::Declaration : c == '>' ? State::Text : State::Tag;
      } else if (state_ == State::Declaration) {
        if (c == '>') state_ = State::Text;
        if (++declared_ > kMostDeclared) return "в ней больше 1 МиБ комментариев и объявлений XML";
      } else if (quote_ != 0) {
        if (c == quote_) quote_ = 0;
      } else if (c == '"' || c == '\'') {
        // Each equals sign outside quotes stands for one attribute: the 256th passes, the 257th is
        // refused.
        quote_ = c;
      } else if (c == '=' && ++attributes_ > kMostAttributes) {
        return "в ней у элемента больше 256 атрибутов";
      } else if (c == '>') {
        state_ = State::Text;
      }
    }
    return nullptr;
  }

 private:
  static constexpr int kMostAttributes = 256;  // Word's root element has some forty, its namespaces
  static constexpr std::uint64_t kMostTextBetweenTags = 1 << 20;
  enum class State { Text, TagStart, Tag, Declaration };
  State state_ = State::Text;
  char quote_ = 0;
  int attributes_ = 0;
  std::uint64_t text_ = 0;
  // Unlike text_ and attributes_, never reset: it adds up over the whole part.
  std::uint64_t declared_ = 0;  // bytes of comments, declarations and CDATA, which Word never writes so
  static constexpr std::uint64_t kMostDeclared = 1 << 20;
};

struct XmlPart::Reader {
  DocumentArchive* archive = nullptr;
  zip_file_t* file = nullptr;
  xmlTextReaderPtr xml = nullptr;
  bool overLimit = false;
  bool damagedZip = false;
  ShapeScan shape;
  const char* misshapen = nullptr;  // why the bytes were refused
  std::uint64_t elements = 0;
  bool skip = false;
  int errorLine = 0;  // where the parser first complained, 0 for nowhere

  // The XML reader goes first, since it reads through `file`; Close does nothing because the file
  // is closed here.
  ~Reader() {
    if (xml != nullptr) xmlFreeTextReader(xml);
    if (file != nullptr) zip_fclose(file);
  }

  // Inflates the next piece, counting it against what the whole document
  // may inflate to: the archive's own sizes are not believed.
  static int Inflate(void* context, char* buffer, int length) {
    auto* reader = static_cast<Reader*>(context);
    // ReadSmall may have used up the allowance, and then not even an empty part is read.
    if (reader->archive->left_ == 0) {
      reader->overLimit = true;
      return -1;
    }
    const zip_int64_t read = zip_fread(reader->file, buffer, static_cast<zip_uint64_t>(length));
    if (read < 0) {
      reader->damagedZip = true;
      return -1;
    }
    const auto got = static_cast<std::uint64_t>(read);
    // Reaching the limit is already too much: with 100 left, a piece of 99 passes and one of 100
    // is refused. At the end of the part `got` is 0, which passes and tells the parser there is no
    // more.
    if (got >= reader->archive->left_) {
      reader->overLimit = true;
      return -1;
    }
    reader->archive->left_ -= got;
    reader->misshapen = reader->shape.Scan(std::string_view(buffer, got));
    if (reader->misshapen != nullptr) return -1;
    return static_cast<int>(read);
  }
  static int Close(void*) { return 0; }
  static void Complain(void* context, xmlErrorPtr error) {
    auto* reader = static_cast<Reader*>(context);
    // Keeps the first complaint alone, as later ones are often only its consequences.
    if (reader->errorLine == 0 && error != nullptr) reader->errorLine = error->line;
  }
};

// When a throw below leaves the constructor, reader_ is already a complete member, so its
// destructor closes what was opened.
XmlPart::XmlPart(DocumentArchive& archive, const std::string& name)
    : reader_(std::make_unique<Reader>()), name_(files::PrintableText(name, 80)) {
  RefuseExternalEntitiesOnce();
  reader_->archive = &archive;
  reader_->file = zip_fopen(archive.zip_->archive, name.c_str(), ZIP_FL_NOCASE);
  if (reader_->file == nullptr) throw DocumentRefused(std::string(kDamaged) + "нет части " + name_);
  // No entity substitution, no DTD loading, no network: only the part's own bytes.
  reader_->xml = xmlReaderForIO(Reader::Inflate, Reader::Close, reader_.get(), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
  if (reader_->xml == nullptr) throw DocumentRefused(std::string(kDamaged) + "часть " + name_ + " не читается");
  xmlTextReaderSetStructuredErrorHandler(reader_->xml, Reader::Complain, reader_.get());
}

XmlPart::~XmlPart() = default;

// The recorded reasons are checked before `result`, because the parser reports a stopped Inflate
// as an ordinary XML error and the true cause would be lost.
bool XmlPart::Next() {
  // Skipped content is still inflated and parsed on the way, so it counts against the limit and
  // can be refused too.
  const int result = reader_->skip ? xmlTextReaderNext(reader_->xml) : xmlTextReaderRead(reader_->xml);
  reader_->skip = false;
  if (reader_->overLimit) {
    throw DocumentRefused("документ распаковывается больше чем в 256 МиБ: столько не нужно ни одному тесту");
  }
  if (reader_->damagedZip) throw DocumentRefused(std::string(kDamaged) + "архив не распаковывается");
  if (reader_->misshapen != nullptr) {
    throw DocumentRefused("часть документа " + name_ + " не читается: " + reader_->misshapen + kNoTestNeeds);
  }
  if (result < 0) {
    throw DocumentRefused(std::string(kDamaged) + "ошибка XML в " + name_ +
                          (reader_->errorLine > 0 ? ", строка " + std::to_string(reader_->errorLine) : ""));
  }
  if (result == 0) return false;
  const int type = xmlTextReaderNodeType(reader_->xml);
  // Each element costs the parser however little it holds.
  if (type == XML_READER_TYPE_ELEMENT && ++reader_->elements > kMostElements) {
    throw DocumentRefused("часть документа " + name_ + " не читается: в ней больше 4 000 000 элементов XML" +
                          kNoTestNeeds);
  }
  // Word processors never write a DTD or entities; a part that has them is
  // made to attack the reader.
  if (type == XML_READER_TYPE_DOCUMENT_TYPE || type == XML_READER_TYPE_ENTITY_REFERENCE ||
      type == XML_READER_TYPE_ENTITY) {
    throw DocumentRefused(std::string(kDamaged) + "в " + name_ + " есть DTD или сущности XML");
  }
  return true;
}

bool XmlPart::IsStart() const { return xmlTextReaderNodeType(reader_->xml) == XML_READER_TYPE_ELEMENT; }
bool XmlPart::IsEnd() const { return xmlTextReaderNodeType(reader_->xml) == XML_READER_TYPE_END_ELEMENT; }
// True for a self-closed element alone; one written as a start tag and an end tag with nothing
// between still gives its end.
bool XmlPart::IsEmpty() const { return IsStart() && xmlTextReaderIsEmptyElement(reader_->xml) == 1; }

bool XmlPart::IsText() const {
  const int type = xmlTextReaderNodeType(reader_->xml);
  return type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA || type == XML_READER_TYPE_WHITESPACE ||
         type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE;
}

// The root element is at 0, and an element's end has the depth of its start.
int XmlPart::Depth() const { return xmlTextReaderDepth(reader_->xml); }

namespace {
std::string_view ViewOf(const xmlChar* text) {
  return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text));
}
}  // namespace

std::string_view XmlPart::Local() const { return ViewOf(xmlTextReaderConstLocalName(reader_->xml)); }
std::string_view XmlPart::Namespace() const { return ViewOf(xmlTextReaderConstNamespaceUri(reader_->xml)); }
// These views point at the reader's own strings; copy what must last beyond the next call to Next.
std::string_view XmlPart::Value() const { return ViewOf(xmlTextReaderConstValue(reader_->xml)); }

// Walks the reader's cursor over the attributes and takes the first whose local name matches. The
// value is copied because moving the cursor may release it.
std::optional<std::string> XmlPart::Attribute(std::string_view local) const {
  std::optional<std::string> found;
  if (xmlTextReaderMoveToFirstAttribute(reader_->xml) != 1) return found;
  do {
    if (ViewOf(xmlTextReaderConstLocalName(reader_->xml)) == local) {
      found = std::string(ViewOf(xmlTextReaderConstValue(reader_->xml)));
      break;
    }
  } while (xmlTextReaderMoveToNextAttribute(reader_->xml) == 1);
  // Without this step back, IsStart, Local and the rest would describe an attribute instead of its
  // element.
  xmlTextReaderMoveToElement(reader_->xml);
  return found;
}

// Only marks the wish; the next Next() carries it out and passes over the element's end as well,
// so a caller that pairs starts with ends must not wait for it.
void XmlPart::SkipContent() {
  if (IsStart() && !IsEmpty()) reader_->skip = true;
}

// Joins the target to the folder of `from`, then resolves it segment by segment:
// "word/document.xml" with "../media/a.png" gives "word/../media/a.png", where ".." removes "word"
// and leaves "media/a.png".
std::string ResolvePartName(std::string_view from, std::string_view target) {
  std::string joined;
  if (target.starts_with('/')) {
    joined = target.substr(1);
  } else {
    const std::size_t slash = from.rfind('/');
    joined = std::string(slash == std::string_view::npos ? "" : from.substr(0, slash + 1)) + std::string(target);
  }
  std::vector<std::string> segments;
  for (std::size_t start = 0; start <= joined.size();) {
    // With no slash left, find gives npos and min makes it the end of the string; `start` then
    // passes the size and the loop stops.
    const std::size_t end = std::min(joined.find('/', start), joined.size());
    const std::string segment = joined.substr(start, end - start);
    if (segment == "..") {
      // A ".." above the root is dropped, so the name cannot climb out of the archive.
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string name;
  for (const std::string& segment : segments) name += (name.empty() ? "" : "/") + segment;
  return name;
}

}  // namespace quiz::documents
