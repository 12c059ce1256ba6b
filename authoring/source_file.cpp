// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/source_file.h"

#include "authoring/aiken.h"
#include "authoring/check.h"
#include "authoring/messages.h"
#include "authoring/russian_plural.h"
#include "authoring/source_text.h"
#include "authoring/word_layout.h"
#include "documents/document_reader.h"
#include "files/file_errors.h"
#include "files/question_text_file.h"
#include "files/regular_file.h"

namespace quiz::authoring {
namespace {

namespace fs = std::filesystem;
using documents::DocumentKind;
using documents::DocumentObject;
using documents::DocumentText;

// A source may hold more than the text it makes (UTF-8 takes two bytes for a
// Cyrillic letter), but no test needs this much or more.
constexpr std::size_t kSourceLimit = 4 * files::kQuestionTextCapacity;

Diagnostic ErrorOf(const fs::path& file, std::string message) {
  return {Severity::Error, file.string(), 0, std::move(message)};
}

}  // namespace

std::optional<std::string> ReadSourceBytes(const fs::path& path, std::vector<Diagnostic>& problems) {
  const auto fail = [&](std::string message) {
    problems.push_back(ErrorOf(path, std::move(message)));
    return std::optional<std::string>();
  };
  const files::OpenedForReading opened = files::OpenRegularFileForReading(path);
  if (opened.notRegular) return fail("это не обычный файл");
  if (!opened.Ok()) return fail(files::RussianErrorText(opened.error));
  // Refused from its size, before a byte of it is read.
  const std::string tooLarge = "в исходнике должно быть меньше " + Counted(kSourceLimit, kByteWords);
  if (opened.size >= kSourceLimit) return fail(tooLarge);
  std::string bytes;
  if (const int error = files::ReadUpTo(opened.file, bytes, opened.size, kSourceLimit)) {
    return fail(files::RussianErrorText(error));
  }
  if (bytes.size() >= kSourceLimit) return fail(tooLarge);  // it grew while being read
  return bytes;
}

DocumentText ReadDocumentOf(std::string_view bytes) { return documents::ReadDocument(bytes, kSourceLimit); }

std::vector<Diagnostic> DiagnosticsOf(const DocumentText& document, const std::string& name) {
  std::vector<Diagnostic> diagnostics;
  for (const documents::DocumentProblem& problem : document.problems) {
    if (problem.refusal) {
      diagnostics.push_back({Severity::Error, name, 0, problem.message});
    } else {
      diagnostics.push_back({Severity::Warning, name, problem.paragraph, problem.message, 0, true});
    }
  }
  return diagnostics;
}

namespace {

SourceFormat FormatOf(const DocumentText& text, const SourceOptions& options) {
  if (options.format) return *options.format;
  if (LooksLikeWordLayout(text)) return SourceFormat::Word;
  return LooksLikeAiken(text.text) ? SourceFormat::Aiken : SourceFormat::Gift;
}

// The text as a test in its format. A document's text keeps its facts for
// the word processor's layout; for GIFT and Aiken it is given up, and
// their lines are counted as the document's paragraphs.
QuestionsRead ReadText(DocumentText& text, SourceFormat format, const std::string& name, bool fromDocument) {
  if (format == SourceFormat::Word) return ReadWordLayout(text, name, fromDocument);
  QuestionsRead read =
      format == SourceFormat::Aiken ? ReadAiken(std::move(text.text), name) : ReadGift(std::move(text.text), name);
  if (!fromDocument) return read;
  for (Diagnostic& problem : read.problems) {
    if (problem.line > 0) problem.line = text.ParagraphOf(problem.line), problem.inParagraphs = true;
  }
  for (Question& question : read.questions) question.line = text.ParagraphOf(question.line);
  return read;
}

// What a test cannot show is refused with the question it stands in; in
// the heading before the first question it goes with the heading.
void RefuseObjects(const DocumentText& document, const std::string& name, QuestionsRead& read) {
  // Beside the text's own errors the questions are some of the source's,
  // and make has always named no question there.
  const bool placed = !read.questions.empty() && !HasErrors(read.problems);
  bool refused = false;
  for (const DocumentObject& object : document.objects) {
    const int paragraph = document.ParagraphOf(object.line);
    Diagnostic problem{Severity::Error,
                       name,
                       paragraph,
                       std::string(documents::ObjectName(object.kind)) + ": тест показывает только текст",
                       0,
                       true};
    if (placed) {
      const auto after = std::ranges::upper_bound(read.questions, paragraph, {}, &Question::line);
      if (after == read.questions.begin()) continue;
      problem.question = static_cast<int>(after - read.questions.begin());
    }
    read.problems.push_back(std::move(problem));
    refused = true;
  }
  if (refused) {
    read.questions.clear();
    read.numbers.clear();
  }
}

QuestionsRead ReadDocumentSource(std::string bytes, const fs::path& source, const SourceOptions& options) {
  DocumentText document = ReadDocumentOf(bytes);
  bytes = {};
  return QuestionsOfDocument(std::move(document), source, options);
}

}  // namespace

QuestionsRead QuestionsOfDocument(DocumentText document, const fs::path& source, const SourceOptions& options) {
  const std::string name = source.string();
  std::vector<Diagnostic> notes = DiagnosticsOf(document, name);
  QuestionsRead read;
  if (!HasErrors(notes)) {
    const SourceFormat format = FormatOf(document, options);
    read = ReadText(document, format, name, true);
    RefuseObjects(document, name, read);
  }
  read.problems.insert(read.problems.begin(), notes.begin(), notes.end());
  return read;
}

QuestionsRead ReadQuestionsOfText(std::string utf8, const std::string& name, std::optional<SourceFormat> format) {
  DocumentText text;
  text.text = std::move(utf8);
  SourceOptions options;
  options.format = format;
  return ReadText(text, FormatOf(text, options), name, false);
}

QuestionsRead ReadSourceFile(const fs::path& source, const SourceOptions& options) {
  QuestionsRead failed;
  std::optional<std::string> bytes = ReadSourceBytes(source, failed.problems);
  if (!bytes) return failed;
  if (documents::KindOfBytes(*bytes) != DocumentKind::None)
    return ReadDocumentSource(std::move(*bytes), source, options);
  DecodedSource decoded = DecodeSource(std::move(*bytes), options.encoding);
  bytes.reset();
  if (decoded.refused) {
    failed.problems.push_back(DiagnosticOf(source.string(), std::move(*decoded.refused)));
    return failed;
  }
  std::vector<Diagnostic> notes;
  if (!decoded.warning.empty()) {
    notes.push_back({Severity::Warning, source.string(), decoded.warningLine, decoded.warning});
  }
  if (!decoded.note.empty()) notes.push_back({Severity::Note, source.string(), 0, decoded.note});
  DocumentText text;
  text.text = std::move(decoded.utf8);
  const SourceFormat format = FormatOf(text, options);
  QuestionsRead read = ReadText(text, format, source.string(), false);
  read.problems.insert(read.problems.begin(), notes.begin(), notes.end());
  return read;
}

MadeTest MakeTest(QuestionsRead read, const fs::path& key, const fs::path& source) {
  MadeTest made;
  made.problems = std::move(read.problems);
  if (HasErrors(made.problems)) return made;
  TestPair pair = MakePair(read.questions);
  made.questionCount = read.questions.size();
  read.questions = {};
  try {
    files::RefuseTextThatWouldNotLoad(pair.text);
  } catch (const QuizError& error) {
    made.problems.push_back(ErrorOf(source, MessageOf(error)));
    return made;
  }
  // What is written must pass the check. The check borrows the pair and
  // gives it back unchanged.
  LoadedTest loaded = TestOf(key, std::move(pair.key), 0, std::move(pair.text));
  loaded.keySize = loaded.records.size();
  std::vector<Diagnostic> found = CheckTest(loaded);
  pair.key = std::move(loaded.records);
  pair.text = loaded.textBytes ? std::move(*loaded.textBytes) : std::move(*loaded.loadedText);
  if (HasErrors(found)) {
    made.problems.insert(made.problems.end(), found.begin(), found.end());
    made.problems.push_back(ErrorOf(key, "тест не записан: в нём нашлись ошибки"));
    return made;
  }
  made.pair = std::move(pair);
  return made;
}

std::optional<Diagnostic> WriteWhole(std::span<const files::FileToWrite> targets, std::span<const fs::path> inputs) {
  try {
    files::WriteFilesWhole(targets, inputs);
    return std::nullopt;
  } catch (const files::WriteFailed& failure) {
    const bool ofFolder = failure.Why() == files::WriteFailed::Reason::FolderIsFile;
    return ErrorOf(ofFolder ? failure.Target().parent_path() : failure.Target(), MessageOf(failure));
  }
}

std::optional<Diagnostic> SavePair(const TestPair& pair, const fs::path& key, const fs::path& source) {
  // The text goes beside the file the key's name stands for, not beside a
  // link to it, so that the pair stays one.
  fs::path realKey;
  try {
    realKey = files::RealTarget(key);
  } catch (const files::WriteFailed& failure) {
    return ErrorOf(key, MessageOf(failure));
  }
  const files::FileToWrite targets[] = {
      {.target = realKey, .bytes = pair.key, .createErrorName = {}, .createFolder = false},
      {.target = TextPathOf(realKey), .bytes = pair.text, .createErrorName = {}, .createFolder = true},
  };
  return WriteWhole(targets, {&source, 1});
}

}  // namespace quiz::authoring
