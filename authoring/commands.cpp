// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"

#include "russian_plural.h"

#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "aiken.h"
#include "check.h"
#include "identity.h"
#include "journal_reader.h"
#include "report.h"
#include "report_files.h"
#include "encoding.h"
#include "gift_reader.h"
#include "gift_writer.h"
#include "messages.h"
#include "question_text_file.h"
#include "regular_file.h"
#include "short_text.h"
#include "source_encoding.h"
#include "test_pair.h"
#include "whole_file_writer.h"

namespace quiz::authoring {
namespace {

namespace fs = std::filesystem;

// Runs the quiztool commands. RunQuiztool, at the end, sorts the arguments with ReadOptions and
// hands them to Make, Check, Export or Results, whose return value becomes the exit code. Make
// goes from source bytes through decoded text and questions to a key and text pair, and writes the
// pair only when CheckTest finds no error in it. Export goes the other way, from a test that has
// passed the same check, and Results turns journals into reports. Files are written through
// WriteWhole; problems go to err and results to out.
constexpr std::string_view kHelp =
    "Использование:\n"
    "  quiztool make [--format gift|aiken] [--encoding utf-8|windows-1251|utf-16] ИСХОДНИК КЛЮЧ\n"
    "      сделать тест из вопросов в формате GIFT или Aiken: файл ответов КЛЮЧ\n"
    "      и текст вопросов obj/КЛЮЧ.otv рядом с ним; формат и кодировка\n"
    "      исходника узнаются по нему самому, если не указаны\n"
    "  quiztool check КЛЮЧ\n"
    "      проверить тест так, как его прочитают программы training и exam\n"
    "  quiztool export [--format gift|aiken] КЛЮЧ [ИСХОДНИК]\n"
    "      записать тест в формате GIFT (или Aiken) в UTF-8: в файл ИСХОДНИК\n"
    "      или на стандартный вывод\n"
    "  quiztool results [--test КЛЮЧ] [--since ДАТА] [--until ДАТА] [--csv ФАЙЛ]\n"
    "                   [--xlsx ФАЙЛ] [--html ФАЙЛ] ПУТЬ...\n"
    "      результаты из журналов (файлы .jsonl или папки с ними): таблица прогонов\n"
    "      и итог; ДАТА в виде ГГГГ-ММ-ДД; --csv пишет таблицу и ФАЙЛ-questions\n"
    "      с разбором вопросов, --xlsx рабочую книгу, --html страницу отчёта\n"
    "  quiztool -h, --help  эта справка\n"
    "  quiztool --version   версия\n"
    "\n"
    "Ошибки выводятся как ФАЙЛ:СТРОКА: сообщение.\n"
    "Коды выхода: 0 - готово, 1 - найдены ошибки или отказано, 2 - неверный вызов.\n";

// A GIFT source may hold more than the text it makes (UTF-8 takes two bytes
// for a Cyrillic letter), but no test needs this much or more.
constexpr std::size_t kSourceLimit = 4 * files::kQuestionTextCapacity;

// Has to stand above the enum Format declared further down: from there on the name means the enum
// inside this unnamed namespace and hides the function that formats a Diagnostic.
void Print(std::span<const Diagnostic> problems, std::ostream& err) {
  for (const Diagnostic& problem : problems) err << Format(problem) << '\n';
}

// Gives back 1, the exit code of a refusal, so that a command can report and end in one statement.
int Refuse(std::ostream& err, const fs::path& file, std::string_view message) {
  err << file.string() << ": " << message << '\n';
  return 1;
}

// Gives the raw bytes, still undecoded, or nothing once the reason has been printed, so a caller
// adds no message of its own.
std::optional<std::string> ReadSource(const fs::path& path, std::ostream& err) {
  const auto fail = [&](std::string_view message) {
    Refuse(err, path, message);
    return std::optional<std::string>();
  };
  const files::OpenedForReading opened = files::OpenRegularFileForReading(path);
  // Tested before Ok(), so that such a path gets this message and not the system's text for an
  // error code.
  if (opened.notRegular) return fail("это не обычный файл");
  if (!opened.Ok()) return fail(SystemErrorText(opened.error));
  // Refused from its size, before a byte of it is read.
  const std::string tooLarge = "в исходнике должно быть меньше " + Counted(kSourceLimit, kByteWords);
  // The limit itself is already too much: a file of exactly kSourceLimit bytes is refused, here
  // and again after reading.
  if (opened.size >= kSourceLimit) return fail(tooLarge);
  std::string bytes;
  if (const int error = files::ReadUpTo(opened.file, bytes, opened.size, kSourceLimit)) return fail(SystemErrorText(error));
  if (bytes.size() >= kSourceLimit) return fail(tooLarge);  // it grew while being read
  return bytes;
}

// Writes files whole, never over one of the command's inputs, reporting a
// failure against the file whose step failed.
bool WriteWhole(std::span<const files::FileToWrite> targets, std::span<const fs::path> inputs, std::ostream& err) {
  // Only WriteFailed is turned into a message; another exception passes through to the caller.
  try {
    files::WriteFilesWhole(targets, inputs);
    return true;
  } catch (const files::WriteFailed& failure) {
    // When a file stands where a folder is needed, the path at fault is the parent: for the target
    // obj/a.otv the message names obj.
    const bool ofFolder = failure.Why() == files::WriteFailed::Reason::FolderIsFile;
    Refuse(err, ofFolder ? failure.Target().parent_path() : failure.Target(), MessageOf(failure));
    return false;
  }
}

// Each step lets go of what the next no longer needs, so that a large
// source is held a few times at most.
enum class Format { Gift, Aiken };

// An empty format means different things to the commands: make then looks at the source, export
// writes GIFT. An empty encoding leaves the choice to DecodeSource.
struct Options {
  std::optional<Format> format;
  std::optional<SourceEncoding> encoding;
  // The report's: --test, --since, --until, --csv, by name without "--".
  std::map<std::string, std::string> report;
};

// The source as questions: its encoding and format from its bytes, where
// the options do not name them.
std::optional<GiftRead> ReadQuestions(const fs::path& source, const Options& options, std::ostream& err) {
  std::optional<std::string> bytes = ReadSource(source, err);
  if (!bytes) return std::nullopt;
  DecodedSource decoded = DecodeSource(std::move(*bytes), options.encoding);
  // The raw bytes are let go before parsing starts, so that from here only the decoded text is
  // held.
  bytes.reset();
  if (!decoded.refusal.empty()) {
    Print(std::vector<Diagnostic>{{Severity::Error, source.string(), decoded.refusedLine, decoded.refusal}}, err);
    return std::nullopt;
  }
  if (!decoded.warning.empty()) {
    Print(std::vector<Diagnostic>{{Severity::Warning, source.string(), 0, decoded.warning}}, err);
  }
  // Has to look at the text here, since the next statement moves it into the reader.
  const Format format = options.format.value_or(LooksLikeAiken(decoded.utf8) ? Format::Aiken : Format::Gift);
  return format == Format::Aiken ? ReadAiken(std::move(decoded.utf8), source.string())
                                 : ReadGift(std::move(decoded.utf8), source.string());
}

int Make(const fs::path& source, const fs::path& key, const Options& options, std::ostream& out, std::ostream& err) {
  std::optional<GiftRead> questions = ReadQuestions(source, options, err);
  if (!questions) return 1;
  GiftRead read = std::move(*questions);
  questions.reset();
  // Printed before the test for errors, so that warnings are seen also when the test is made.
  Print(read.problems, err);
  if (HasErrors(read.problems)) return 1;

  TestPair pair = MakePair(read.questions);
  // Counted now, because the questions are released on the next line and the closing message still
  // needs their number.
  const std::size_t count = read.questions.size();
  read.questions = {};
  try {
    files::RefuseTextThatWouldNotLoad(pair.text);
  } catch (const QuizError& error) {
    // Reported against the source, the file the teacher can correct; nothing has been written at
    // this point.
    return Refuse(err, source, MessageOf(error));
  }
  // What is written must pass the check: a broken pair is never made. The
  // check borrows the pair and gives it back unchanged.
  LoadedTest made = TestOf(key, std::move(pair.key), 0, std::move(pair.text));
  // Taken from the records inside `made`, as pair.key has been moved from and can no longer tell
  // its size.
  made.keySize = made.records.size();
  const std::vector<Diagnostic> problems = CheckTest(made);
  pair.key = std::move(made.records);
  // The text comes back from whichever member holds it: textBytes if that is set, otherwise
  // loadedText, which must then be filled.
  pair.text = made.textBytes ? std::move(*made.textBytes) : std::move(*made.loadedText);
  // Problems found here are printed only when an error is among them; warnings alone are dropped
  // and the test is written.
  if (HasErrors(problems)) {
    Print(problems, err);
    return Refuse(err, key, "тест не записан: в нём нашлись ошибки");
  }
  // The text lies in obj beside the key, and only for it may a folder be created; the key's own
  // folder has to exist already.
  const fs::path textPath = TextPathOf(key);
  const files::FileToWrite targets[] = {
      {.target = key, .bytes = pair.key, .createErrorName = {}, .createFolder = false},
      {.target = textPath, .bytes = pair.text, .createErrorName = {}, .createFolder = true},
  };
  // Key and text go in one call, as neither is of use without the other. The source is named as an
  // input, so that giving the same path as the key cannot replace it.
  if (!WriteWhole(targets, {&source, 1}, err)) return 1;
  out << key.string() << ": " << Counted(count, kQuestionWords) << "\n";
  return 0;
}

// Reads and checks a test, printing every problem; the test when it has no error.
std::optional<LoadedTest> ReadCheckedTest(const fs::path& key, std::ostream& err) {
  std::vector<Diagnostic> problems;
  std::optional<LoadedTest> test = ReadTest(key, problems);
  // A test that could be read is checked even if reading it already raised problems, so that one
  // run shows both lists, those of reading first.
  if (test) {
    const std::vector<Diagnostic> found = CheckTest(*test);
    problems.insert(problems.end(), found.begin(), found.end());
  }
  Print(problems, err);
  if (HasErrors(problems)) return std::nullopt;
  return test;
}

int Check(const fs::path& key, std::ostream& out, std::ostream& err) {
  const std::optional<LoadedTest> test = ReadCheckedTest(key, err);
  if (!test) return 1;
  // The records hold one slot of kSlotSize bytes for each question, so 3 * kSlotSize bytes make
  // three questions.
  out << key.string() << ": " << Counted(test->records.size() / ShortText::kSlotSize, kQuestionWords)
      << ", ошибок нет\n";
  return 0;
}

int Export(const fs::path& key, const std::optional<fs::path>& source, const Options& options, std::ostream& out,
           std::ostream& err) {
  std::optional<LoadedTest> test = ReadCheckedTest(key, err);
  if (!test) return Refuse(err, key, "тест не выгружен: сначала исправьте ошибки");
  // Kept apart from the test, which is released before the count is last used.
  const int count = static_cast<int>(test->records.size() / ShortText::kSlotSize);
  std::vector<Question> questions = QuestionsOfPair(test->records, *test->loadedText, count);
  test.reset();  // the questions hold all of it now
  std::string gift;
  if (options.format == Format::Aiken) {
    AikenWritten aiken = WriteAiken(questions);
    // One question that Aiken cannot express refuses the whole export; no shortened file is
    // written.
    if (aiken.refused) {
      return Refuse(err, key, "вопрос " + std::to_string(*aiken.refused) +
                                  " нельзя записать в формате Aiken (пустая строка в тексте, строка текста, похожая на "
                                  "вариант или ответ, или пробелы по краям варианта): выгрузите тест в GIFT");
    }
    gift = std::move(aiken.text);
  } else {
    gift = WriteGift(questions);
  }
  questions = {};
  // On standard output the questions stand alone, without the closing line that counts them, so
  // that the output can be redirected into a file and read back.
  if (!source) {
    out << gift;
    return 0;
  }
  const files::FileToWrite target{.target = *source, .bytes = gift, .createErrorName = {}, .createFolder = false};
  // Both files of the test are inputs, so the export cannot be written over the key or the text it
  // was made from.
  const fs::path inputs[] = {key, TextPathOf(key)};
  if (!WriteWhole({&target, 1}, inputs, err)) return 1;
  out << source->string() << ": " << Counted(static_cast<std::uint64_t>(count), kQuestionWords) << "\n";
  return 0;
}

int WrongUsage(std::ostream& err) {
  err << "quiztool: неверный вызов; справка: quiztool --help\n";
  return 2;
}

// "results.csv" gives "results-questions.csv"; "results" "results-questions".
fs::path QuestionsFileOf(const fs::path& runs) {
  fs::path questions = runs;
  // Only the file name changes and only its last extension is split off: "out/may.1.csv" gives
  // "out/may.1-questions.csv".
  questions.replace_filename(runs.stem().string() + "-questions" + runs.extension().string());
  return questions;
}

// The id of a test as its files are now: SHA-256 of the key and the text.
std::optional<std::string> TestIdOfFiles(const fs::path& key, std::ostream& err) {
  std::optional<std::string> id = journal::TestIdOfFiles(key, TextPathOf(key));
  if (!id) err << "quiztool: тест " << key.string() << " не прочитать: нужны его ключ и " << TextPathOf(key).string() << '\n';
  return id;
}

int Results(const std::map<std::string, std::string>& report, std::span<const std::string> operands, std::ostream& out,
            std::ostream& err) {
  journal::ReportFilter filter;
  // The bounds and the test are settled before a journal is opened, so a mistyped date ends the
  // command with 2 and no partial output.
  for (const char* bound : {"since", "until"}) {
    if (!report.contains(bound)) continue;
    if (!journal::IsDate(report.at(bound))) {
      err << "quiztool: дата «" << report.at(bound) << "» не в виде ГГГГ-ММ-ДД\n";
      return 2;
    }
    (std::string(bound) == "since" ? filter.since : filter.until) = report.at(bound);
  }
  if (report.contains("test")) {
    filter.testId = TestIdOfFiles(report.at("test"), err);
    if (!filter.testId) return 2;
  }
  const std::vector<fs::path> paths(operands.begin(), operands.end());
  journal::JournalsRead read = journal::ReadJournals(paths);
  // Unreadable files and damaged lines do not stop the report: it is made from the records that
  // were read, and the exit code at the end tells of the rest.
  for (const std::string& unreadable : read.unreadable) err << unreadable << '\n';
  for (const journal::DamagedLine& damaged : read.damaged) {
    err << damaged.file.string() << ':' << damaged.line << ": " << damaged.reason << '\n';
  }
  // Moves only the records out of `read`; its lists of damage are still needed for the exit code.
  const std::vector<journal::RunRecord> runs = journal::Filtered(std::move(read.records), filter);
  // Goes out before the files are made, so the table is shown even when writing one of them fails.
  out << journal::TextReport(runs);
  // Every file asked for is written whole, or none is.
  std::vector<std::pair<fs::path, std::string>> files;
  if (report.contains("csv")) {
    files.emplace_back(report.at("csv"), journal::RunsCsv(runs));
    files.emplace_back(QuestionsFileOf(report.at("csv")), journal::QuestionsCsv(journal::StatsOfQuestions(runs)));
  }
  if (report.contains("xlsx")) {
    std::string failure;
    std::optional<std::string> workbook = journal::WorkbookBytes(runs, failure);
    // Leaves before the first write, so a workbook that cannot be made also keeps the CSV files
    // from appearing.
    if (!workbook) return Refuse(err, report.at("xlsx"), failure);
    files.emplace_back(report.at("xlsx"), std::move(*workbook));
  }
  if (report.contains("html")) files.emplace_back(report.at("html"), journal::HtmlReport(runs));
  // Filled in a second pass, once `files` has stopped growing: adding to a vector can move its
  // elements, and a target made earlier could then refer to one that is gone.
  std::vector<files::FileToWrite> targets;
  for (const auto& [path, bytes] : files) {
    targets.push_back({.target = path, .bytes = bytes, .createErrorName = {}, .createFolder = false});
  }
  // The journals are the inputs here, so a report cannot replace a journal named on the command
  // line.
  if (!targets.empty() && !WriteWhole(targets, paths, err)) return 1;
  return read.damaged.empty() && read.unreadable.empty() ? 0 : 1;
}

// Splits the command line into its options, which may stand anywhere as
// GNU getopt allows ("--format aiken" or "--format=aiken", "--" ending
// them), and the rest; false on an option that is unknown or lacks a value.
bool ReadOptions(std::span<const std::string> arguments, Options& options, std::vector<std::string>& rest) {
  bool optionsEnd = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // --help and --version take no value, so they pass as plain words and RunQuiztool meets them
    // as the command. "-h" gets there too, having a single dash. After "--" everything is a word:
    // "-- --csv" gives the operand "--csv".
    if (optionsEnd || !argument.starts_with("--") || argument == "--help" || argument == "--version") {
      rest.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnd = true;
      continue;
    }
    // Splits at the first "=" only: "--csv=a=b.csv" gives the name "--csv" and the value
    // "a=b.csv". Without "=" the whole argument is the name.
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    std::string value;
    if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // Takes the next argument whatever it looks like, and steps over it so that the loop does
      // not read it again.
      value = arguments[++i];
    } else {
      return false;
    }
    // A known option with an unknown value, such as "--format=word", matches no branch and ends in
    // the final refusal.
    if (name == "--format" && (value == "gift" || value == "aiken")) {
      options.format = value == "gift" ? Format::Gift : Format::Aiken;
    } else if (name == "--encoding" && EncodingNamed(value)) {
      options.encoding = EncodingNamed(value);
    } else if (name == "--test" || name == "--since" || name == "--until" || name == "--csv" || name == "--xlsx" ||
               name == "--html") {
      // Stored without its dashes, "--since" as "since", which is how Results looks it up. Given
      // twice, the last value stays.
      options.report[name.substr(2)] = value;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int RunQuiztool(std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
  Options options;
  std::vector<std::string> words;
  // An empty command line is wrong usage as well, and words[0] below relies on this test.
  if (!ReadOptions(arguments, options, words) || words.empty()) return WrongUsage(err);
  const std::string& command = words[0];
  const std::size_t operands = words.size() - 1;
  const bool noOptions = !options.format && !options.encoding && options.report.empty();
  if ((command == "--help" || command == "-h" || command == "--version") && operands == 0 && noOptions) {
    out << (command == "--version" ? std::string("quiztool ") + QUIZ_VERSION + "\n" : std::string(kHelp));
    return 0;
  }
  // Has to come before the refusal of report options below, because this is the one command that
  // accepts them.
  if (command == "results" && operands >= 1 && !options.format && !options.encoding) {
    return Results(options.report, std::span(words).subspan(1), out, err);
  }
  if (!options.report.empty()) return WrongUsage(err);
  if (command == "make" && operands == 2) return Make(words[1], words[2], options, out, err);
  if (command == "check" && operands == 1 && noOptions) return Check(words[1], out, err);
  // --encoding is refused rather than ignored: an export is written in UTF-8.
  if (command == "export" && (operands == 1 || operands == 2) && !options.encoding) {
    return Export(words[1], operands == 2 ? std::optional<fs::path>(words[2]) : std::nullopt, options, out, err);
  }
  return WrongUsage(err);
}

}  // namespace quiz::authoring
