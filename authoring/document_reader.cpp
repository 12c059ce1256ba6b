// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/document_reader.h"

#include "authoring/document_archive.h"
#include "authoring/document_formats.h"

namespace quiz::authoring {
namespace {

// Sorts input by its leading bytes and turns it into document text or one refusal. KindOfBytes
// looks at the signature alone; ReadDocument starts from the same check, opens the ZIP, chooses a
// reader by the parts the archive has and catches a DocumentRefused thrown on the way. Such a
// refusal therefore reaches the caller as an entry in `problems`, not as an exception.
constexpr std::string_view kZip = "PK\x03\x04";
constexpr std::string_view kCompoundFile = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr std::string_view kRtf = "{\\rtf";

// Word puts a document under a password into a compound file whose stream
// "EncryptedPackage" holds the encrypted .docx; the name is UTF-16 there.
bool IsEncryptedPackage(std::string_view bytes) {
  static const std::string kName = [] {
    std::string name;
    // A zero byte after each ASCII letter gives its little-endian UTF-16 form.
    for (const char c : std::string_view("EncryptedPackage")) name += {c, '\0'};
    return name;
  }();
  return bytes.find(kName) != std::string_view::npos;
}

// Meant for bytes KindOfBytes has refused: what is neither RTF nor an encrypted package is then a
// compound file, and is taken for an old .doc.
std::string RefusalOf(std::string_view bytes) {
  if (bytes.starts_with(kRtf)) return "это файл RTF: сохраните его в Word или LibreOffice как .docx или .odt";
  if (IsEncryptedPackage(bytes)) return "документ защищён паролем: сохраните его без пароля";
  return "это документ старого формата Word (.doc): сохраните его как .docx или .odt";
}

DocumentText Refused(const std::string& name, std::string message) {
  DocumentText refused;
  refused.problems.push_back({Severity::Error, name, 0, std::move(message)});
  return refused;
}

constexpr std::string_view kOdtType = "application/vnd.oasis.opendocument.text";

}  // namespace

DocumentKind KindOfBytes(std::string_view bytes) {
  if (bytes.starts_with(kZip)) return DocumentKind::Archive;
  if (bytes.starts_with(kCompoundFile) || bytes.starts_with(kRtf)) return DocumentKind::Refused;
  return DocumentKind::None;
}

DocumentText ReadDocument(std::string_view bytes, const std::string& name, std::uint64_t inflateLimit) {
  if (KindOfBytes(bytes) == DocumentKind::Refused) return Refused(name, RefusalOf(bytes));
  const std::unique_ptr<DocumentArchive> archive = DocumentArchive::Open(bytes, inflateLimit);
  if (!archive) return Refused(name, "документ повреждён: архив ZIP не читается");
  try {
    if (archive->Has("mimetype")) {
      // The declared type goes before the guess by part names below. The prefix test also takes
      // longer types such as "...opendocument.text-template", while "...opendocument.spreadsheet"
      // gets its own refusal.
      const std::string type = archive->ReadSmall("mimetype", 128);
      if (type.starts_with(kOdtType)) return ReadOdt(*archive, name);
      if (type.starts_with("application/vnd.oasis.opendocument")) {
        return Refused(name, "это не текстовый документ OpenDocument: тест читается из .odt");
      }
    }
    if (archive->Has("[Content_Types].xml") || archive->Has("_rels/.rels") || archive->Has("word/document.xml")) {
      return ReadDocx(*archive, name);
    }
    if (archive->Has("content.xml")) return ReadOdt(*archive, name);
  } catch (const DocumentRefused& refusal) {
    return Refused(name, refusal.what());
  }
  return Refused(name, "это архив ZIP, а не документ .docx или .odt");
}

}  // namespace quiz::authoring
