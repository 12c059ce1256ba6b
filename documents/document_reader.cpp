// SPDX-License-Identifier: GPL-3.0-or-later
#include "documents/document_reader.h"

#include "documents/document_archive.h"
#include "documents/document_formats.h"

namespace quiz::documents {
namespace {

// Tells a document by its first bytes, then an archive by the parts inside it, and hands it to
// ReadOdt or ReadDocx. KindOfBytes runs first, and what it refuses gets its message from RefusalOf
// without being opened as an archive. Later refusals, a DocumentRefused thrown by the readers
// included, also come back as a DocumentText holding one problem.
constexpr std::string_view kZip = "PK\x03\x04";
constexpr std::string_view kCompoundFile = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::string_view kRtf = "{\\rtf";

// Word puts a document under a password into a compound file whose stream
// "EncryptedPackage" holds the encrypted .docx; the name is UTF-16 there.
bool IsEncryptedPackage(std::string_view bytes) {
  // The search key is made once, with a zero byte after each letter as in little-endian UTF-16, so
  // 16 letters give 32 bytes.
  static const std::string kName = [] {
    std::string name;
    for (const char c : std::string_view("EncryptedPackage")) name += {c, '\0'};
    return name;
  }();
  return bytes.find(kName) != std::string_view::npos;
}

std::string RefusalOf(std::string_view bytes) {
  if (bytes.starts_with(kRtf)) return "это файл RTF: сохраните его в Word или LibreOffice как .docx или .odt";
  if (IsEncryptedPackage(bytes)) return "документ защищён паролем: сохраните его без пароля";
  // The caller passes only bytes that KindOfBytes refused, so what is left here starts as a
  // compound file.
  return "это документ старого формата Word (.doc): сохраните его как .docx или .odt";
}

DocumentText Refused(std::string message) {
  DocumentText refused;
  refused.problems.push_back({true, 0, std::move(message)});
  return refused;
}

constexpr std::string_view kOdtType = "application/vnd.oasis.opendocument.text";

}  // namespace

DocumentKind KindOfBytes(std::string_view bytes) {
  if (bytes.starts_with(kZip)) return DocumentKind::Archive;
  if (bytes.starts_with(kCompoundFile) || bytes.starts_with(kRtf)) return DocumentKind::Refused;
  return DocumentKind::None;
}

DocumentText ReadDocument(std::string_view bytes, std::uint64_t inflateLimit) {
  if (KindOfBytes(bytes) == DocumentKind::Refused) return Refused(RefusalOf(bytes));
  const std::unique_ptr<DocumentArchive> archive = DocumentArchive::Open(bytes, inflateLimit);
  if (!archive) return Refused("документ повреждён: архив ZIP не читается");
  if (const std::string twice = archive->TwiceNamed(); !twice.empty()) {
    return Refused("документ повреждён: в архиве две части " + twice);
  }
  if (const std::string why = archive->Unreadable(); !why.empty()) return Refused(why);
  try {
    if (archive->Has("mimetype")) {
      // The text type is tested before the wider prefix, which it also begins with. A spreadsheet
      // must stop here: it has a content.xml too and would pass for text below.
      const std::string type = archive->ReadSmall("mimetype", 128);
      if (type.starts_with(kOdtType)) return ReadOdt(*archive);
      if (type.starts_with("application/vnd.oasis.opendocument")) {
        return Refused("это не текстовый документ OpenDocument: тест читается из .odt");
      }
    }
    if (archive->Has("[Content_Types].xml") || archive->Has("_rels/.rels") || archive->Has("word/document.xml")) {
      return ReadDocx(*archive);
    }
    // An archive without a mimetype part, or with an unfamiliar type in it, can still be read as
    // .odt.
    if (archive->Has("content.xml")) return ReadOdt(*archive);
  } catch (const DocumentRefused& refusal) {
    return Refused(refusal.what());
  }
  return Refused("это архив ZIP, а не документ .docx или .odt");
}

}  // namespace quiz::documents
