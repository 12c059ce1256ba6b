// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A test back as a source a teacher edits: its questions from the pair, and
// written as GIFT, Aiken or a document, for `quiztool export` and the teacher's window
// alike.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "authoring/check.h"
#include "authoring/diagnostic.h"
#include "authoring/question.h"
#include "authoring/source_file.h"

namespace quiz::authoring {

// The questions of a test read without errors, in order.
std::vector<Question> QuestionsOfTest(const LoadedTest& test);

enum class ExportFormat { Gift, Aiken, Docx, Odt };

// The questions as a source in a format: UTF-8 text, or a document's
// bytes; nothing, with why in a sentence (naming the question the format
// cannot hold), where it is refused.
struct ExportedText {
  std::optional<std::string> text;
  std::optional<Refusal> refused;  // none when written
};
[[nodiscard]] ExportedText ExportQuestions(std::span<const Question> questions, ExportFormat format,
                                           std::string_view title);

// Writes an exported text whole, never over the test it came from.
[[nodiscard]] std::optional<Diagnostic> SaveExported(std::string_view text, const std::filesystem::path& target,
                                                     const std::filesystem::path& key);

// What a check found, in a Russian sentence: "12 вопросов, ошибок нет",
// "2 ошибки", "2 ошибки, 1 предупреждение"; a count of zero is not named.
std::string CheckSummary(std::size_t questionCount, std::span<const Diagnostic> problems);

}  // namespace quiz::authoring
