// SPDX-License-Identifier: GPL-3.0-or-later
#include "quiztool/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "authoring/encoding.h"
#include "authoring/encoding_names.h"
#include "files/checked_output.h"
#include "files/file_errors.h"
#include "files/printable_text.h"
#include "files/whole_file_writer.h"
#include "quiztool/commands.h"

namespace quiz::tool {
namespace {

namespace fs = std::filesystem;

// The help, in two parts around the names of the encodings, which come
// from authoring's one table of them.
constexpr std::string_view kHelpBeforeEncodings =
    "Использование:\n"
    "  quiztool make [-v] [--format gift|aiken|word] [--encoding КОДИРОВКА] ИСХОДНИК КЛЮЧ\n"
    "      сделать тест из вопросов в формате GIFT, Aiken или в раскладке\n"
    "      текстового редактора (word: вопросы «1.», варианты «а)»), из текста\n"
    "      или документа .docx, .docm, .odt: файл ответов КЛЮЧ и текст вопросов\n"
    "      obj/КЛЮЧ.otv рядом с ним; формат и кодировка исходника узнаются\n";
// Carries on the sentence that kHelpBeforeEncodings leaves open at its last line. It has no indent
// or line breaks of its own, because Help joins the names and ";" to it and HelpParagraph lays out
// the whole.
constexpr std::string_view kEncodingsSentence = "по нему самому, если не указаны; КОДИРОВКА - ";
constexpr std::string_view kHelpAfterEncodings =
    "      -v, --verbose: сказать и то, в какой кодировке прочитан исходник\n"
    "  quiztool check КЛЮЧ\n"
    "      проверить тест так, как его прочитают программы training и exam,\n"
    "      и сказать, могут ли ученики прочитать его ключ\n"
    "  quiztool publish [--training] КЛЮЧ ПАПКА\n"
    "      опубликовать тест для класса: копия в ПАПКЕ, которую читает только\n"
    "      группа training-exam (программа, хранящая ключ), а не ученики;\n"
    "      только для экзамена, а с --training и для тренировки\n"
    "  quiztool export [--format gift|aiken|docx|odt] КЛЮЧ [ИСХОДНИК]\n"
    "      записать тест в формате GIFT (или Aiken) в UTF-8: в файл ИСХОДНИК\n"
    "      или на стандартный вывод; в документ .docx или .odt для печати:\n"
    "      вопросы, варианты и ключ на последней странице\n"
    "  quiztool results [--test КЛЮЧ] [--since ДАТА] [--until ДАТА] [--tests ПАПКА]\n"
    "                   [--csv ФАЙЛ] [--xlsx ФАЙЛ] [--html ФАЙЛ] ПУТЬ...\n"
    "      результаты из журналов (файлы .jsonl или папки с ними): таблица попыток\n"
    "      и итог; ДАТА в виде ДД.ММ.ГГГГ или ГГГГ-ММ-ДД; --tests: где искать\n"
    "      тесты по имени файла для текста вопросов; --csv пишет таблицу и\n"
    "      ФАЙЛ-вопросы.csv с разбором вопросов, --xlsx рабочую книгу,\n"
    "      --html страницу отчёта\n"
    "  quiztool -h, --help  эта справка\n"
    "  quiztool --version   версия\n"
    "\n"
    "Ошибки выводятся как ФАЙЛ:СТРОКА: сообщение.\n"
    "Коды выхода: 0 - готово, 1 - найдены ошибки или отказано, 2 - неверный вызов.\n";

// The help's paragraphs are indented by six and broken at 78 characters.
constexpr std::string_view kHelpIndent = "      ";
// The indent counts towards the width, so 72 characters are left for words.
constexpr std::size_t kHelpWidth = 78;

// UTF-8 text broken at blanks into lines of at most kHelpWidth characters,
// each indented.
std::string HelpParagraph(std::string_view text) {
  // Counts the bytes that do not continue a UTF-8 character (10xxxxxx), so "по" is four bytes but
  // two characters. Counting bytes would break Russian lines at about half the width.
  const auto characters = [](std::string_view piece) {
    return static_cast<std::size_t>(std::ranges::count_if(piece, [](char c) { return (c & 0xC0) != 0x80; }));
  };
  std::string out;
  std::size_t width = 0;
  for (std::size_t start = 0; start < text.size();) {
    // At the last word find gives npos, and min turns it into the text's end. Without that, end +
    // 1 would wrap to 0 and the loop would start again from the first word.
    const std::size_t end = std::min(text.find(' ', start), text.size());
    const std::string_view word = text.substr(start, end - start);
    // The 1 is the blank before the word: at width 70 a word of 7 characters makes 78 and stays,
    // one of 8 makes 79 and goes to the next line. Width 0 marks a line not yet indented. A word
    // too long for any line is put on its own line and runs over.
    if (width > 0 && width + 1 + characters(word) > kHelpWidth) out += '\n', width = 0;
    if (width == 0) {
      out += kHelpIndent;
      width = kHelpIndent.size();
    } else {
      out += ' ';
      ++width;
    }
    out += word;
    width += characters(word);
    start = end + 1;
  }
  return out + '\n';
}

// Put together at the first call and kept, so the reference stays good for the rest of the run.
const std::string& Help() {
  static const std::string help =
      std::string(kHelpBeforeEncodings) +
      HelpParagraph(std::string(kEncodingsSentence) + std::string(authoring::EncodingNames()) + ";") +
      std::string(kHelpAfterEncodings);
  return help;
}

// What a command takes: its options and how many operands.
struct CommandShape {
  std::string_view name;
  std::vector<std::string_view> options;
  std::vector<std::string_view> formats;  // the values --format takes
  // Operands are counted without the command's own name; SIZE_MAX stands for no upper limit.
  std::size_t fewest, most;
  std::string_view operands;  // as the help names them, for a message on too few
};

// ShapeError checks a line against this table, but RunQuiztool picks the command by its own
// comparisons and takes what is left for results. A row added here needs a branch there too, and a
// new option also has to be known to Parse.
const std::vector<CommandShape> kCommands = {
    {"make", {"format", "encoding", "verbose"}, {"gift", "aiken", "word"}, 2, 2, "ИСХОДНИК и КЛЮЧ"},
    {"check", {}, {}, 1, 1, "КЛЮЧ"},
    {"publish", {"training"}, {}, 2, 2, "КЛЮЧ и ПАПКА"},
    {"export", {"format"}, {"gift", "aiken", "docx", "odt"}, 1, 2, "КЛЮЧ"},
    {"results", {"test", "tests", "since", "until", "csv", "xlsx", "html"}, {}, 1, SIZE_MAX, "ПУТЬ к журналу"},
};

// The value each option takes, as a usage error names it when it is missing.
const std::map<std::string_view, std::string> kValueOf = {
    {"format", "нужен формат: gift, aiken, word (для make), docx или odt (для export)"},
    {"encoding", "нужна кодировка: " + std::string(authoring::EncodingNames())},
    {"test", "нужен ключ теста"},
    {"tests", "нужна папка с тестами"},
    {"since", "нужна дата"},
    {"until", "нужна дата"},
    {"csv", "нужен файл"},
    {"xlsx", "нужен файл"},
    {"html", "нужен файл"},
};

// Holds copies, since the words and values getopt points to lie in buffers that end with Parse.
struct CommandLine {
  bool help = false, version = false;
  std::map<std::string, std::string> options;  // by name without "--", the last value given; "" for a flag
  std::vector<std::string> words;              // the command and its operands
};

// The message alone: WrongUsage puts the program's name before it and the hint about --help after
// it.
struct UsageError {
  std::string message;
};

// What was typed is UTF-8 from the terminal, shown back printable.
std::string Quoted(std::string_view text) { return "«" + files::PrintableText(text, 80) + "»"; }

// Reads the line as GNU getopt does: options anywhere ("--format aiken" or
// "--format=aiken"), "--" ending them.
std::variant<CommandLine, UsageError> Parse(std::span<const std::string> arguments) {
  std::vector<option> longOptions;
  // Filled to the end before any c_str() is taken below: a vector that grows moves its strings,
  // and the pointers in longOptions would be left dangling.
  std::vector<std::string> names;
  for (const auto& [name, value] : kValueOf) names.emplace_back(name);
  // The options with a value go in first and in the order of names, so the index getopt_long
  // reports for one of them is also its index in names.
  for (const std::string& name : names) longOptions.push_back({name.c_str(), required_argument, nullptr, 0});
  // The flags return letters of their own and so do not reach case 0. -v and -h work as short
  // options too; 't' and 'V' are missing from the short list ":hv", so -t and -V are refused.
  longOptions.push_back({"verbose", no_argument, nullptr, 'v'});
  longOptions.push_back({"training", no_argument, nullptr, 't'});
  longOptions.push_back({"help", no_argument, nullptr, 'h'});
  longOptions.push_back({"version", no_argument, nullptr, 'V'});
  // getopt_long finds the end of the table by this row of zeros.
  longOptions.push_back({nullptr, 0, nullptr, 0});

  // getopt reorders the pointers it is given, and the caller's arguments are const, so it works on
  // copies. The first word stands for the program's name, which getopt skips. copies must not grow
  // once argv points into it.
  std::vector<std::string> copies{"quiztool"};
  copies.insert(copies.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& copy : copies) argv.push_back(copy.data());
  argv.push_back(nullptr);

  CommandLine line;
  optind = 0;  // glibc: start afresh, as each call of this function must
  // Keeps getopt from printing its own messages to stderr; errors go back to the caller as a
  // UsageError.
  opterr = 0;
  int index = -1;
  // The colon that opens ":hv" makes getopt tell a missing value (':') from an unknown option
  // ('?').
  for (int c; (c = getopt_long(static_cast<int>(copies.size()), argv.data(), ":hv", longOptions.data(), &index)) != -1;
       index = -1) {
    const std::string_view given = argv[optind - 1];
    switch (c) {
      case 'h':
        line.help = true;
        break;
      case 'V':
        line.version = true;
        break;
      case 'v':
        line.options["verbose"] = "";
        break;
      case 't':
        line.options["training"] = "";
        break;
      case 0:
        // The name comes from the table and not from what was typed, so the abbreviation --enc,
        // which getopt_long accepts, is still stored as "encoding". A repeated option overwrites
        // the earlier value.
        line.options[names[static_cast<std::size_t>(index)]] = optarg;
        break;
      case ':': {
        const std::string_view name = given.substr(2, given.find('=') - 2);
        return UsageError{"для --" + std::string(name) + " " + kValueOf.at(name)};
      }
      // For an unknown short option getopt leaves its letter in optopt; for an unknown long one
      // optopt is 0, and the word is shown as typed.
      default:
        return UsageError{"неизвестный параметр " +
                          Quoted(optopt ? std::string{'-', static_cast<char>(optopt)} : std::string(given))};
    }
  }
  // getopt has moved the operands behind the options, in their order.
  for (std::size_t i = static_cast<std::size_t>(optind); i + 1 < argv.size(); ++i) line.words.emplace_back(argv[i]);
  return line;
}

// A command line whose words and options fit its command, or what is wrong.
std::optional<UsageError> ShapeError(const CommandLine& line) {
  // Settled before the command is looked for, since neither needs one. With a command they are
  // refused: "quiztool make --help" reports make as an extra operand.
  if (line.help || line.version) {
    if (!line.words.empty()) return UsageError{"лишний операнд " + Quoted(line.words.front())};
    if (!line.options.empty()) return UsageError{"--help и --version не берут других параметров"};
    return std::nullopt;
  }
  // Past this check there is a first word, which RunQuiztool relies on when it takes
  // words.front().
  if (line.words.empty()) return UsageError{"не указана команда: make, check, export или results"};
  const std::string& command = line.words.front();
  const auto shape = std::ranges::find(kCommands, std::string_view(command), &CommandShape::name);
  if (shape == kCommands.end()) return UsageError{"неизвестная команда " + Quoted(command)};
  // The map is sorted by name, so of several unfit options the first in the alphabet is reported:
  // "check --test a --csv b" names csv.
  for (const auto& [name, value] : line.options) {
    if (std::ranges::find(shape->options, std::string_view(name)) == shape->options.end()) {
      return UsageError{"параметр --" + name + " не для команды " + command};
    }
  }
  const std::size_t operands = line.words.size() - 1;
  if (operands < shape->fewest) return UsageError{"для " + command + " нужен " + std::string(shape->operands)};
  // Word 0 is the command, so the first operand too many is at most + 1: for check, which takes
  // one, that is words[2]. With SIZE_MAX the comparison is never true and the sum is not reached.
  if (operands > shape->most) return UsageError{"лишний операнд " + Quoted(line.words[shape->most + 1])};
  // Only a command that takes --format gets this far with one, so its list of formats is not
  // empty. ExportFormatOf looks the name up without a check of its own and depends on this one.
  if (line.options.contains("format") &&
      std::ranges::find(shape->formats, line.options.at("format")) == shape->formats.end()) {
    std::string formats;
    // Joins the names as a sentence would, with "или" before the last: for make, "gift, aiken или
    // word".
    for (const std::string_view format : shape->formats) {
      formats += std::string(formats.empty()                   ? ""
                             : format == shape->formats.back() ? " или "
                                                               : ", ") +
                 std::string(format);
    }
    return UsageError{"неизвестный формат " + Quoted(line.options.at("format")) + " для " + command + ": нужен " +
                      formats};
  }
  if (line.options.contains("encoding") && !authoring::EncodingNamed(line.options.at("encoding"))) {
    return UsageError{"неизвестная кодировка " + Quoted(line.options.at("encoding")) + ": нужна " +
                      std::string(authoring::EncodingNames())};
  }
  return std::nullopt;
}

// Returns the exit code as well as printing, so a caller can end with it in one statement.
int WrongUsage(const UsageError& error, std::ostream& err) {
  err << "quiztool: " << error.message << "\nсправка: quiztool --help\n";
  return 2;
}

// RunQuiztool calls this for every command, though only make is given the result. That is why
// export's docx and odt may fall through to Gift here without effect. An option not typed leaves
// its field at the default.
authoring::SourceOptions SourceOptionsOf(const CommandLine& line) {
  authoring::SourceOptions options;
  if (line.options.contains("format")) {
    const std::string& format = line.options.at("format");
    options.format = format == "aiken"  ? authoring::SourceFormat::Aiken
                     : format == "word" ? authoring::SourceFormat::Word
                                        : authoring::SourceFormat::Gift;
  }
  if (line.options.contains("encoding")) options.encoding = authoring::EncodingNamed(line.options.at("encoding"));
  return options;
}

// --format as given, else the target's extension, else GIFT; nothing for a
// document without a file to write it to.
std::optional<ExportFormat> ExportFormatOf(const CommandLine& line, const std::optional<fs::path>& target) {
  // Has to hold each format in export's row of kCommands: at() throws for a name that passes
  // ShapeError but is missing here.
  static const std::map<std::string, ExportFormat, std::less<>> kByName = {{"gift", ExportFormat::Gift},
                                                                           {"aiken", ExportFormat::Aiken},
                                                                           {"docx", ExportFormat::Docx},
                                                                           {"odt", ExportFormat::Odt}};
  ExportFormat format = ExportFormat::Gift;
  if (line.options.contains("format")) {
    format = kByName.at(line.options.at("format"));
  } else if (target) {
    // Lowercased so that TEST.DOCX is a document too. The cast to unsigned char is needed because
    // tolower is undefined for negative values, which the bytes of a Russian name can be. Any
    // other extension, or none, leaves GIFT.
    std::string extension = target->extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".docx") format = ExportFormat::Docx;
    if (extension == ".odt") format = ExportFormat::Odt;
  }
  const bool document = format == ExportFormat::Docx || format == ExportFormat::Odt;
  if (document && !target) return std::nullopt;
  return format;
}

}  // namespace

// Parse reads the line, ShapeError checks it, and the command is run last. The operands below are
// indexed without a check because ShapeError has counted them. line and operands refer into
// parsed, which has to outlive them.
int RunQuiztool(std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
  const auto parsed = Parse(arguments);
  if (const auto* error = std::get_if<UsageError>(&parsed)) return WrongUsage(*error, err);
  const CommandLine& line = std::get<CommandLine>(parsed);
  if (const auto error = ShapeError(line)) return WrongUsage(*error, err);
  if (line.help || line.version) {
    out << (line.version ? std::string("quiztool ") + QUIZ_VERSION + "\n" : Help());
    return 0;
  }
  const std::string& command = line.words.front();
  const std::span<const std::string> operands = std::span(line.words).subspan(1);
  const authoring::SourceOptions options = SourceOptionsOf(line);
  if (command == "make") return Make(operands[0], operands[1], options, line.options.contains("verbose"), out, err);
  if (command == "check") return Check(operands[0], out, err);
  if (command == "publish") return Publish(operands[0], operands[1], line.options.contains("training"), out, err);
  if (command == "export") {
    const std::optional<fs::path> target = operands.size() == 2 ? std::optional<fs::path>(operands[1]) : std::nullopt;
    const std::optional<ExportFormat> format = ExportFormatOf(line, target);
    if (!format) return WrongUsage({"документ пишется только в файл: укажите ИСХОДНИК .docx или .odt"}, err);
    return Export(operands[0], target, *format, out, err);
  }
  return Results(line.options, operands, out, err);
}

int QuiztoolMain(int argc, char** argv) {
  // Comes before anything opens a file: the system gives out the lowest free descriptor, so with
  // stdout closed a file could become descriptor 1 and receive the printed text.
  files::HoldClosedStandardStreams();
  files::IgnoreFileSizeLimitSignal();
  // With argc 0 there is no program name to skip, and starting at argv + 1 would put the beginning
  // of the range after its end.
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  files::CheckedOutput outBuffer(1);
  files::CheckedOutput errBuffer(2);
  std::ostream out(&outBuffer);
  std::ostream err(&errBuffer);
  int code = RunQuiztool(arguments, out, err);
  // out is finished while err can still take a message about it. A failed write turns any code
  // into 1, so "quiztool export" sent to a full disk does not pass for done.
  outBuffer.Finish();
  if (outBuffer.Error() != 0) {
    err << "quiztool: ошибка записи: " << files::RussianErrorText(outBuffer.Error()) << '\n';
    code = 1;
  }
  errBuffer.Finish();
  return code;
}

}  // namespace quiz::tool
