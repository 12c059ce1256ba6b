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

std::vector<Question> QuestionsOfTest(const LoadedTest& test) {
  if (!test.loadedText) return {};
  return QuestionsOfPair(test.records, *test.loadedText, static_cast<int>(test.records.size() / ShortText::kSlotSize));
}

ExportedText ExportQuestions(std::span<const Question> questions, ExportFormat format) {
  if (format == ExportFormat::Gift) return {WriteGift(questions), {}};
  if (format == ExportFormat::Docx || format == ExportFormat::Odt) {
    DocumentWritten document =
        WriteDocument(questions, format == ExportFormat::Docx ? DocumentFormat::Docx : DocumentFormat::Odt);
    if (document.Ok()) return {std::move(document.bytes), {}};
    if (!document.refused) return {std::nullopt, std::move(document.why)};
    return {std::nullopt, "вопрос " + std::to_string(*document.refused) + " нельзя записать документом: " +
                              document.why + "; исправьте его или выгрузите тест в GIFT"};
  }
  AikenWritten aiken = WriteAiken(questions);
  if (!aiken.refused) return {std::move(aiken.text), {}};
  return {std::nullopt, "вопрос " + std::to_string(*aiken.refused) +
                            " нельзя записать в формате Aiken (пустая строка в тексте, строка текста, похожая на "
                            "вариант или ответ, или пробелы по краям варианта): выгрузите тест в GIFT"};
}

std::optional<Diagnostic> SaveExported(std::string_view text, const std::filesystem::path& target,
                                       const std::filesystem::path& key) {
  const files::FileToWrite file{.target = target, .bytes = text, .createErrorName = {}, .createFolder = false};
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
