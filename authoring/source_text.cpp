// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/source_text.h"

#include <algorithm>
#include <array>

#include "documents/document_reader.h"
#include "files/file_errors.h"
#include "files/regular_file.h"

namespace quiz::authoring {
namespace {

namespace fs = std::filesystem;
using enum SourceEncoding;

// Turns a source file into LF text for editing plus a note of its byte form, and turns edited text
// back into bytes of that form. Reading branches on the content: a document's bytes go through the
// document reader and leave the form at its defaults, while any other file is decoded, matched to
// a form by encoding the text again, and only then stripped of its own line ends. Saving runs the
// other way through InForm, so it needs the form that the reading returned.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";

// Empty also for a form without a mark. Every byte string starts with an empty mark, so such
// candidates pass the prefix test in FormGivingBack.
std::string_view MarkOf(const SourceForm& form) {
  if (!form.byteOrderMark) return {};
  if (form.encoding == Utf8) return kUtf8Mark;
  if (form.encoding == Utf16) return form.bigEndian ? kUtf16BigMark : kUtf16LittleMark;
  return {};
}

// The line end the file's first line ends with; LF for a file of one line.
LineEnd FirstLineEnd(std::string_view utf8) {
  // Only the first line end counts: "a\r\nb" gives CrLf and "a\rb" gives Cr. A CR as the very last
  // byte is Cr too, and the size test keeps the look ahead inside the text.
  const std::size_t at = utf8.find_first_of("\r\n");
  if (at == std::string_view::npos || utf8[at] == '\n') return LineEnd::Lf;
  return at + 1 < utf8.size() && utf8[at + 1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
}

// The encoding that gives the file's bytes back from its text: the one the
// reader took, found without a second guess at it. A text that several
// encodings give back alike (plain ASCII) is the same bytes in each.
std::optional<SourceForm> FormGivingBack(std::string_view bytes, std::string_view utf8) {
  std::vector<SourceForm> candidates;
  for (const KnownEncoding& known : kKnownEncodings) {
    // UTF-16 is held back here because one entry is not enough for it: the loop below adds it in
    // both byte orders, each with and without a mark.
    if (known.encoding != Utf16) candidates.push_back({known.encoding, false, false, LineEnd::Lf});
  }
  for (const bool big : {false, true}) {
    candidates.push_back({Utf16, true, big, LineEnd::Lf});
    candidates.push_back({Utf16, false, big, LineEnd::Lf});
  }
  for (const SourceForm& form : candidates) {
    const std::string_view mark = MarkOf(form);
    // This also keeps substr below in range when the file is shorter than the mark.
    if (!bytes.starts_with(mark)) continue;
    const EncodedSource encoded = EncodeSource(utf8, form.encoding, form.bigEndian);
    // The first match wins, so for plain ASCII the order of kKnownEncodings decides which encoding
    // is noted.
    if (!encoded.refused && bytes.substr(mark.size()) == encoded.bytes) return form;
  }
  return std::nullopt;
}

void ToLf(std::string& text) { NormaliseLineEnds(text); }

}  // namespace

SourceText ReadSourceText(const fs::path& source, const SourceOptions& options, QuestionsRead* documentQuestions) {
  SourceText read;
  std::optional<std::string> bytes = ReadSourceBytes(source, read.problems);
  if (!bytes) return read;
  // The kind is judged from the bytes, not from the file's extension, and before any decoding.
  if (documents::KindOfBytes(*bytes) != documents::DocumentKind::None) {
    documents::DocumentText document = ReadDocumentOf(*bytes);
    read.problems = DiagnosticsOf(document, source.string());
    if (HasErrors(read.problems)) return read;
    read.document = true;
    // The continued lines and the text are taken out before the document is moved into
    // QuestionsOfDocument.
    read.continuedLines = document.continuedLines;
    read.utf8 = document.text;
    if (documentQuestions != nullptr) *documentQuestions = QuestionsOfDocument(std::move(document), source, options);
    return read;
  }
  DecodedSource decoded = DecodeSource(*bytes, options.encoding);
  if (decoded.refused) {
    read.problems.push_back(DiagnosticOf(source.string(), std::move(*decoded.refused)));
    return read;
  }
  if (!decoded.warning.empty()) {
    read.problems.push_back({Severity::Warning, source.string(), decoded.warningLine, decoded.warning});
  }
  std::string text = std::move(decoded.utf8);
  const bool utf8Mark = std::string_view(text).starts_with(kUtf8Mark);
  if (utf8Mark) text.erase(0, kUtf8Mark.size());
  // The UTF-8 candidates carry no mark, so a mark found in the text is put back for the comparison
  // with the whole file, and noted in the form only after a match.
  std::optional<SourceForm> form = FormGivingBack(*bytes, utf8Mark ? std::string(kUtf8Mark) + text : text);
  bytes.reset();
  // Without a form the text could not be saved as it was, so utf8 stays unset and the caller gets
  // an error instead of a text.
  if (!form) {
    read.problems.push_back({Severity::Error, source.string(), 0,
                             "текст файла не записать обратно в той кодировке, в какой он прочитан: "
                             "сохраните его в UTF-8"});
    return read;
  }
  if (utf8Mark) form->byteOrderMark = true;
  // Must come before ToLf, after which the original line ends can no longer be seen.
  form->lineEnd = FirstLineEnd(text);
  read.form = *form;
  ToLf(text);
  read.utf8 = std::move(text);
  return read;
}

int SourceText::LineOf(const Diagnostic& problem) const {
  // Only a paragraph number needs converting; other line numbers pass through, with negatives
  // raised to 0.
  if (!problem.inParagraphs || problem.line <= 0) return std::max(problem.line, 0);
  // Paragraph p starts at the line p plus the continued lines before it.
  int line = problem.line;
  for (const int continued : continuedLines) {
    if (continued > line) break;
    ++line;
  }
  return line;
}

FormedText InForm(std::string_view utf8, const SourceForm& form) {
  std::string lines;
  // CR LF takes one byte more than the LF it replaces, so "a\nb" needs 4 bytes, not 3.
  lines.reserve(utf8.size() +
                (form.lineEnd == LineEnd::CrLf ? static_cast<std::size_t>(std::ranges::count(utf8, '\n')) : 0));
  for (const char c : utf8) {
    if (c != '\n') {
      lines += c;
    } else {
      lines += form.lineEnd == LineEnd::Lf ? "\n" : form.lineEnd == LineEnd::Cr ? "\r" : "\r\n";
    }
  }
  // Line ends are put in before encoding, so that in UTF-16 they become two-byte units like the
  // rest.
  EncodedSource encoded = EncodeSource(lines, form.encoding, form.bigEndian);
  if (encoded.refused) {
    encoded.refused->why += ", в которой файл прочитан: текст не записан";
    return {std::nullopt, std::move(encoded.refused)};
  }
  // The mark is already in its encoded bytes, so it goes in after the encoding.
  encoded.bytes.insert(0, MarkOf(form));
  return {std::move(encoded.bytes), std::nullopt};
}

std::optional<Diagnostic> SaveSourceText(std::string_view utf8, const SourceForm& form, const fs::path& source) {
  // The whole text is encoded before anything is written, so a character the encoding cannot hold
  // leaves the source untouched.
  FormedText formed = InForm(utf8, form);
  if (!formed.bytes) return DiagnosticOf(source.string(), std::move(*formed.refused));
  const files::FileToWrite file{.target = source, .bytes = *formed.bytes, .createErrorName = {}, .createFolder = false};
  return WriteWhole({&file, 1}, {});
}

}  // namespace quiz::authoring
