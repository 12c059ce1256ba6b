// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small documents made by the test itself, part by part: a .docx or an
// .odt around a body of XML written in the test, zipped by libzip as a
// word processor zips them; and a ZIP bomb, deflated by zlib.

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quiz::testing {

using Parts = std::vector<std::pair<std::string, std::string>>;

// With a password, each entry is under it, as an archiver's "zip -e" makes them.
inline std::string Zip(const Parts& parts, const char* password = nullptr) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  zip_source_keep(buffer);
  for (const auto& [name, bytes] : parts) {
    zip_source_t* data = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (name == "mimetype") zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    if (password != nullptr) {
      zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), ZIP_EM_TRAD_PKWARE, password);
    }
  }
  zip_close(archive);
  zip_source_open(buffer);
  zip_source_seek(buffer, 0, SEEK_END);
  std::string bytes(static_cast<std::size_t>(zip_source_tell(buffer)), '\0');
  zip_source_seek(buffer, 0, SEEK_SET);
  zip_source_read(buffer, bytes.data(), bytes.size());
  zip_source_close(buffer);
  zip_source_free(buffer);
  return bytes;
}

// The archive with each entry's compression method in both its headers
// set to `method`, whatever its bytes are: a method the reader may not know.
inline std::string WithMethod(std::string zip, std::uint16_t method) {
  for (const auto& [signature, at] :
       {std::pair{std::string("PK\x03\x04"), 8}, std::pair{std::string("PK\x01\x02"), 10}}) {
    for (std::size_t found = zip.find(signature); found != std::string::npos; found = zip.find(signature, found + 4)) {
      zip[found + at] = static_cast<char>(method & 0xFF);
      zip[found + at + 1] = static_cast<char>(method >> 8);
    }
  }
  return zip;
}

inline const std::string kCompatibilityNamespaces =
    "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\" "
    "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" "
    "xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\" "
    "xmlns:wp14=\"http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing\" "
    "xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\" "
    "xmlns:wpg=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\" xmlns:zz=\"urn:example:unknown\"";

// A document whose alternatives show `text` (documents/docx_definitions.h).
struct AlternativesCase {
  std::string name, document, text;
};
const std::vector<AlternativesCase>& AlternativesCases();  // tests/documents/document_reader_test.cpp

inline const std::string kWordTransitional = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline const std::string kWordStrict = "http://purl.oclc.org/ooxml/wordprocessingml/main";

struct DocxParts {
  std::string body;       // what w:body holds
  std::string numbering;  // what w:numbering holds; none when empty
  std::string styles;     // what w:styles holds; none when empty
  bool strict = false;
};

// A .docx as Word writes it, in the transitional or the strict namespaces.
inline std::string Docx(const std::string& body, const std::string& numbering = {}, const std::string& styles = {},
                        bool strict = false) {
  const DocxParts parts{body, numbering, styles, strict};
  const std::string w = parts.strict ? kWordStrict : kWordTransitional;
  const std::string relations = parts.strict ? "http://purl.oclc.org/ooxml/officeDocument/relationships/"
                                             : "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  const std::string ns = " xmlns:w=\"" + w +
                         "\" xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\""
                         " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
                         " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
                         " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
                         " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
                         " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
                         " xmlns:v=\"urn:schemas-microsoft-com:vml\"";
  Parts zipped = {
      // The types LibreOffice needs to tell a .docx, as Word writes them.
      {"[Content_Types].xml",
       head +
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
           "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></"
           "Types>"},
      {"_rels/.rels", head +
                          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                          "<Relationship Id=\"rId1\" Type=\"" +
                          relations + "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
      {"word/document.xml", head + "<w:document" + ns + "><w:body>" + parts.body + "</w:body></w:document>"},
      {"word/_rels/document.xml.rels",
       head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
           "<Relationship Id=\"rId1\" Type=\"" + relations + "numbering\" Target=\"numbering.xml\"/>" +
           "<Relationship Id=\"rId2\" Type=\"" + relations + "styles\" Target=\"/word/styles.xml\"/></Relationships>"},
  };
  if (!parts.numbering.empty()) {
    zipped.push_back({"word/numbering.xml", head + "<w:numbering" + ns + ">" + parts.numbering + "</w:numbering>"});
  }
  if (!parts.styles.empty())
    zipped.push_back({"word/styles.xml", head + "<w:styles" + ns + ">" + parts.styles + "</w:styles>"});
  return Zip(zipped);
}

// A list as Word makes one of a numbering style: the paragraphs' list
// names an abstract numbering that only links to the style (w:numStyleLink),
// whose own list has the levels.
inline std::string StyleLinkedList() {
  const std::string numbering =
      "<w:abstractNum w:abstractNumId=\"0\"><w:styleLink w:val=\"Questions\"/><w:lvl w:ilvl=\"0\"><w:start "
      "w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum>"
      "<w:abstractNum w:abstractNumId=\"1\"><w:numStyleLink w:val=\"Questions\"/></w:abstractNum>"
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num><w:num w:numId=\"2\"><w:abstractNumId "
      "w:val=\"1\"/></w:num>";
  const std::string styles =
      "<w:style w:type=\"numbering\" w:styleId=\"Questions\"><w:name w:val=\"Questions\"/><w:pPr><w:numPr><w:numId "
      "w:val=\"1\"/></w:numPr></w:pPr></w:style>";
  std::string body;
  for (const char* text : {"Столица?", "Река?", "Озеро?"}) {
    body += "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/></w:numPr></w:pPr><w:r><w:t>" +
            std::string(text) + "</w:t></w:r></w:p>";
  }
  return Docx(body, numbering, styles);
}

// A paragraph of plain text, for Word.
inline std::string P(const std::string& text) {
  return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

inline const std::string kOdfNamespaces =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
    " xmlns:xlink=\"http://www.w3.org/1999/xlink\""
    " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\""
    " xmlns:loext=\"urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0\"";

// An .odt around automatic styles and a body of office:text.
inline std::string Odt(const std::string& automaticStyles, const std::string& text) {
  return Zip({
      {"mimetype", "application/vnd.oasis.opendocument.text"},
      {"content.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content" + kOdfNamespaces +
                          "><office:automatic-styles>" + automaticStyles +
                          "</office:automatic-styles><office:body><office:text>" + text +
                          "</office:text></office:body></office:document-content>"},
  });
}

// A ZIP archive of one part that inflates to `head`, `piece` `count` times
// and `tail`, deflated as it is made so that neither is held whole, its
// headers claiming `claimed` bytes: the shapes a hostile document takes,
// and a ZIP bomb that lies about its size.
inline std::string StreamedZip(const std::string& name, const std::string& head, const std::string& piece,
                               std::uint64_t count, const std::string& tail, std::uint32_t claimed) {
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  std::string deflated;
  uLong crc = crc32(0, nullptr, 0);
  const auto feed = [&](const std::string& bytes, int flush) {
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    char out[1 << 16];
    do {
      stream.next_out = reinterpret_cast<Bytef*>(out);
      stream.avail_out = sizeof out;
      deflate(&stream, flush);
      deflated.append(out, sizeof out - stream.avail_out);
    } while (stream.avail_out == 0);
  };
  feed(head, Z_NO_FLUSH);
  // Pieces a megabyte at a time, so that small ones deflate as fast as large.
  const std::uint64_t perChunk = std::max<std::uint64_t>(1, (1u << 20) / std::max<std::size_t>(1, piece.size()));
  std::string chunk;
  for (std::uint64_t i = 0; i < std::min(perChunk, count); ++i) chunk += piece;
  for (std::uint64_t left = count; left > 0;) {
    const std::uint64_t take = std::min(left, perChunk);
    feed(take == perChunk ? chunk : chunk.substr(0, take * piece.size()), Z_NO_FLUSH);
    left -= take;
  }
  feed(tail, Z_FINISH);
  deflateEnd(&stream);
  const auto le = [](std::uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
  };
  const std::string common = le(20, 2) + le(0, 2) + le(8, 2) + le(0, 4) + le(crc, 4) + le(deflated.size(), 4) +
                             le(claimed, 4) + le(name.size(), 2) + le(0, 2);
  const std::string local = "PK\x03\x04" + common + name;
  const std::string central =
      "PK\x01\x02" + le(20, 2) + common + le(0, 2) + le(0, 2) + le(0, 2) + le(0, 4) + le(0, 4) + name;
  const std::string end = std::string("PK\x05\x06", 4) + le(0, 2) + le(0, 2) + le(1, 2) + le(1, 2) +
                          le(central.size(), 4) + le(local.size() + deflated.size(), 4) + le(0, 2);
  return local + deflated + central + end;
}

// A ZIP archive of one part whose headers claim `claimed` bytes while it
// inflates to the XML head, `filler` bytes of text and the XML tail: a ZIP
// bomb that lies about its size.
inline std::string LyingZip(const std::string& name, const std::string& head, std::uint64_t filler,
                            const std::string& tail, std::uint32_t claimed) {
  return StreamedZip(name, head, "a", filler, tail, claimed);
}

}  // namespace quiz::testing
