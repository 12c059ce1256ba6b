// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/test_export.h"

#include <algorithm>

#include "authoring/aiken.h"
#include "authoring/document_export.h"
#include "authoring/gift_writer.h"
#include "authoring/russian_plural.h"
#include "authoring/test_pair.h"
#include "engine/short_text.h"

namespace quiz::authoring {

// Takes a loaded test back to questions, writes questions out as GIFT, a document or Aiken, saves
// the result and words the outcome of a check. An export goes from QuestionsOfTest through
// ExportQuestions to SaveExported, which should be reached only when the export holds text and no
// refusal. A test whose question text was not loaded gives no questions.
std::vector<Question> QuestionsOfTest(const LoadedTest& test) {
  if (!test.loadedText) return {};
  // The count comes from the key alone, one slot a question: 768 bytes of 256-byte records make 3
  // questions.
  return QuestionsOfPair(test.records, *test.loadedText, static_cast<int>(test.records.size() / ShortText::kSlotSize));
}

namespace {

// "вопрос 2 нельзя записать …": the format's refusal of a question in a
// sentence, with what to do instead.
ExportedText Refused(Refusal refusal, std::string_view as, std::string_view instead) {
  // The two phrases wrap the format's own reason, so a caller may open a bracket in the first and
  // close it in the second, as the Aiken export does.
  refusal.why = "вопрос " + std::to_string(refusal.question) + " нельзя записать " + std::string(as) + refusal.why +
                std::string(instead);
  return {std::nullopt, std::move(refusal)};
}

}  // namespace

ExportedText ExportQuestions(std::span<const Question> questions, ExportFormat format, std::string_view title) {
  if (format == ExportFormat::Gift) return {WriteGift(questions), std::nullopt};
  if (format == ExportFormat::Docx || format == ExportFormat::Odt) {
    DocumentWritten document =
        WriteDocument(questions, format == ExportFormat::Docx ? DocumentFormat::Docx : DocumentFormat::Odt, title);
    if (!document.refused) return {std::move(document.bytes), std::nullopt};
    // Question 0 means the refusal is not about one question; it is passed on as it stands, since
    // Refused would name a "вопрос 0".
    if (document.refused->question == 0) return {std::nullopt, std::move(document.refused)};
    return Refused(std::move(*document.refused), "документом: ", "; исправьте его или выгрузите тест в GIFT");
  }
  AikenWritten aiken = WriteAiken(questions);
  if (!aiken.refused) return {std::move(aiken.text), std::nullopt};
  return Refused(std::move(*aiken.refused), "в формате Aiken (", "): выгрузите тест в GIFT");
}

std::optional<Diagnostic> SaveExported(std::string_view text, const std::filesystem::path& target,
                                       const std::filesystem::path& key) {
  const files::FileToWrite file{.target = target, .bytes = text, .createErrorName = {}, .createFolder = false};
  // Both files of the pair are named as inputs, because the target must be neither the key nor its
  // question text.
  const std::filesystem::path inputs[] = {key, TextPathOf(key)};
  return WriteWhole({&file, 1}, inputs);
}

std::string CheckSummary(std::size_t questionCount, std::span<const Diagnostic> problems) {
  const auto errors = static_cast<std::uint64_t>(std::ranges::count(problems, Severity::Error, &Diagnostic::severity));
  const auto warnings =
      static_cast<std::uint64_t>(std::ranges::count(problems, Severity::Warning, &Diagnostic::severity));
  std::string summary =
      errors > 0 ? Counted(errors, kErrorWords) : Counted(questionCount, kQuestionWords) + ", ошибок нет";
  if (warnings > 0) summary += ", " + Counted(warnings, kWarningWords);
  return summary;
}

}  // namespace quiz::authoring
