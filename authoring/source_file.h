// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A teacher's source file made into a test, step by step, for the tool's
// commands and the teacher's window alike: read the file, tell its encoding
// and format, read its questions, make the pair and check it, write it.
// Every step reports what it finds as diagnostics and gives its result only
// when there is no error among them.
//
// Each step lets go of what the next no longer needs, so that a large
// source is held a few times at most.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "authoring/diagnostic.h"
#include "authoring/gift_reader.h"
#include "authoring/source_encoding.h"
#include "authoring/test_pair.h"
#include "documents/document_text.h"
#include "files/whole_file_writer.h"

namespace quiz::authoring {

enum class SourceFormat { Gift, Aiken, Word };

struct SourceOptions {
  std::optional<SourceFormat> format;      // told by the source when not given
  std::optional<SourceEncoding> encoding;  // told by the source's bytes when not given; a document is Unicode
};

// A source file's bytes, refused (with why in `problems`) when it is not a
// regular file, cannot be read or is larger than any test needs.
[[nodiscard]] std::optional<std::string> ReadSourceBytes(const std::filesystem::path& path,
                                                         std::vector<Diagnostic>& problems);

// A document's body text as a source reads it, within the source's limit.
documents::DocumentText ReadDocumentOf(std::string_view bytes);
// A document's problems as the file's diagnostics, named `name`.
std::vector<Diagnostic> DiagnosticsOf(const documents::DocumentText& document, const std::string& name);
// The questions of a document read (ReadDocumentOf) as `make` makes them
// of the file `source`.
[[nodiscard]] QuestionsRead QuestionsOfDocument(documents::DocumentText document, const std::filesystem::path& source,
                                                const SourceOptions& options);

// The questions of a source's text (UTF-8, any line ends) as `make` reads
// them, its format told as from a file's; `name` is the name the
// diagnostics show.
[[nodiscard]] QuestionsRead ReadQuestionsOfText(std::string utf8, const std::string& name,
                                                std::optional<SourceFormat> format);

// The source's questions, its encoding and format from its bytes where the
// options do not name them. Problems of reading, decoding and the questions
// themselves are all in `problems`. A word processor's document (.docx,
// .docm, .odt) is told by its bytes too: its body text is read, and that
// text as a test; its problems name paragraphs instead of lines.
[[nodiscard]] QuestionsRead ReadSourceFile(const std::filesystem::path& source, const SourceOptions& options);

struct MadeTest {
  std::optional<TestPair> pair;  // none when there is an error in `problems`
  std::size_t questionCount = 0;
  std::vector<Diagnostic> problems;
};

// The pair the questions make for a key at `key`, checked as the programs
// will read it: a broken pair is never given.
[[nodiscard]] MadeTest MakeTest(QuestionsRead read, const std::filesystem::path& key,
                                const std::filesystem::path& source);

// Writes files whole, never over one of `inputs`; a failure is one
// diagnostic against the file whose step failed.
[[nodiscard]] std::optional<Diagnostic> WriteWhole(std::span<const files::FileToWrite> targets,
                                                   std::span<const std::filesystem::path> inputs);

// Writes a made pair: the key at `key`, its text in obj/ beside it, both
// whole or neither, never over the source.
[[nodiscard]] std::optional<Diagnostic> SavePair(const TestPair& pair, const std::filesystem::path& key,
                                                 const std::filesystem::path& source);

}  // namespace quiz::authoring
