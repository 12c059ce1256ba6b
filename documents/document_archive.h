// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The parts of a word processor's document, a ZIP archive of XML files,
// read as a stream of XML nodes. Reading is bounded whatever the archive
// claims: the bytes that inflate are counted as they come, over all the
// parts read, and reading stops at the limit. XML is read without entity
// expansion, without a DTD and without any access beyond the archive.
//
// A part that cannot be read, or a limit reached, throws DocumentRefused
// with the Russian reason; the reader of the whole document turns it into
// the document's one refusal.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quiz::documents {

class DocumentRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DocumentArchive {
 public:
  // The bytes must outlive the archive. Nothing when they are no ZIP archive.
  [[nodiscard]] static std::unique_ptr<DocumentArchive> Open(std::string_view bytes, std::uint64_t inflateLimit);
  ~DocumentArchive();
  DocumentArchive(const DocumentArchive&) = delete;
  DocumentArchive& operator=(const DocumentArchive&) = delete;

  bool Has(const std::string& name) const;
  // A part's name that two entries share, in any case, printable; empty
  // when every name is one entry's. Readers disagree on which of two such
  // entries is the document, so that no reading can be trusted.
  std::string TwiceNamed() const;
  // Why no part can be read although the archive opened: its entries are
  // under a password, or packed by a method libzip cannot unpack; empty
  // when it can read them.
  std::string Unreadable() const;
  std::uint64_t Inflated() const { return limit_ - left_; }  // bytes inflated so far, over all parts
  // A small part whole (a few bytes such as ODF's mimetype), within the limit.
  std::string ReadSmall(const std::string& name, std::size_t most);

 private:
  friend class XmlPart;
  DocumentArchive() = default;
  struct Zip;
  std::unique_ptr<Zip> zip_;
  std::uint64_t limit_ = 0, left_ = 0;  // bytes that may inflate, and may still, over all parts
};

// One XML part, node by node.
class XmlPart {
 public:
  XmlPart(DocumentArchive& archive, const std::string& name);
  ~XmlPart();
  XmlPart(const XmlPart&) = delete;
  XmlPart& operator=(const XmlPart&) = delete;

  // The next node; false at the part's end. Throws on damage or the limit.
  [[nodiscard]] bool Next();

  bool IsStart() const;  // an element's start (an empty element has no end)
  bool IsEnd() const;    // an element's end
  bool IsEmpty() const;  // the start of an element without content
  bool IsText() const;   // text, CDATA or white space
  int Depth() const;
  std::string_view Local() const;      // an element's local name
  std::string_view Namespace() const;  // its namespace's URI
  std::string_view Value() const;      // a text node's text
  // An attribute of the current element by its local name, whatever its prefix.
  std::optional<std::string> Attribute(std::string_view local) const;

  // Skips the current element's content: the next Next() gives what follows it.
  void SkipContent();

 private:
  struct Reader;
  std::unique_ptr<Reader> reader_;
  std::string name_;
};

// Where a relationship's target points from the part `from`: "word/document.xml"
// with "numbering.xml" gives "word/numbering.xml"; "/x" is from the root.
std::string ResolvePartName(std::string_view from, std::string_view target);

}  // namespace quiz::documents
