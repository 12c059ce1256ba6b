// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/check.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "authoring/encoding.h"
#include "authoring/lines.h"
#include "authoring/markers.h"
#include "authoring/messages.h"
#include "authoring/question.h"
#include "authoring/russian_plural.h"
#include "authoring/test_pair.h"
#include "engine/numbers.h"
#include "engine/question_text.h"
#include "engine/quiz_state.h"
#include "engine/short_text.h"
#include "files/answer_key_file.h"
#include "files/question_text_file.h"
#include "files/regular_file.h"
#include "files/whole_file_writer.h"

namespace quiz::authoring {
namespace {

std::string MarkerName(std::int64_t number) {
  return "«" + Windows1251ToUtf8(MarkerStem()) + std::to_string(number) + "»";
}

std::string TokenName(const MarkerToken& token) {
  return "«" + Windows1251ToUtf8(MarkerStem()) + std::string(token.digits.substr(0, 20)) +
         (token.digits.size() > 20 ? "…" : "") + "»";
}

// The largest number a question's marker is read as: five digits, as a
// test has at most 10,000 questions.
constexpr std::int64_t kLargestNumber = 99'999;

// A marker's number as a program types it: decimal without leading zeros.
// Nothing for a negative number, one with a leading zero, or one too long
// for any question.
std::optional<std::int64_t> NumberOf(const MarkerToken& token) { return WrittenNumber(token.digits, kLargestNumber); }

class Checker {
 public:
  explicit Checker(const LoadedTest& test) : test_(test) {}

  std::vector<Diagnostic> Run();

 private:
  void CheckKey();
  void CheckMarkers(const MarkerTokens& markers);
  void CheckClosingMarkers(const MarkerTokens& markers);
  void CheckOptions(std::string_view text, const MarkerTokens& markers);
  void CheckUndefinedBytes(std::string_view text);
  bool IsInAnotherEncoding(std::string_view bytes);

  void KeyError(std::string message) { problems_.push_back({Severity::Error, test_.keyName, 0, std::move(message)}); }
  void TextError(int line, std::string message) {
    problems_.push_back({Severity::Error, test_.textName, line, std::move(message)});
  }
  void TextWarning(int line, std::string message) {
    problems_.push_back({Severity::Warning, test_.textName, line, std::move(message)});
  }

  const LoadedTest& test_;
  std::int64_t count_ = 0;      // questions, as the key has records
  std::int64_t lastAsked_ = 0;  // the last question the text holds
  std::vector<int> letters_;    // the right option of each question, -1 for none; [0] unused
  std::vector<Diagnostic> problems_;
};

std::vector<Diagnostic> Checker::Run() {
  CheckKey();
  if (!test_.textRead) return std::move(problems_);
  if (IsInAnotherEncoding(test_.RawText())) return std::move(problems_);
  if (const std::size_t zero = test_.RawText().find('\0'); zero != std::string::npos) {
    TextError(LineOf(test_.RawText(), zero),
              "нулевой байт: программы обрезают текст здесь, и всего, что после него, не видно");
  }
  if (!test_.loadedText) {
    TextError(0, "текст длиннее, чем загружают программы: больше " + std::to_string(files::kQuestionTextCapacity) +
                     " байт после замены концов строк на CR LF");
    return std::move(problems_);
  }
  const std::string& text = *test_.loadedText;
  const MarkerTokens markers(text);
  CheckMarkers(markers);
  CheckOptions(text, markers);
  CheckUndefinedBytes(text);
  return std::move(problems_);
}

// Why a record is no letter of an option. A Latin "a" and a capital "А"
// look like the letter they are not, so the message says what they are.
std::string NotALetterWhy(std::string_view answer) {
  const auto byte = answer.size() == 1 ? static_cast<unsigned char>(answer[0]) : 0;
  if ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'd') return "латинская буква, а в ключе пишут кириллические а, б, в, г";
  if (byte >= 0xC0 && byte <= 0xC3) return "заглавная буква, а в ключе пишут строчные а, б, в, г";
  return "не одна из букв а, б, в, г";
}

void Checker::CheckKey() {
  count_ = static_cast<std::int64_t>(test_.records.size() / ShortText::kSlotSize);
  letters_.assign(static_cast<std::size_t>(count_) + 1, -1);
  // A GIFT source or another text given as the key: one line says so, not
  // one a record of bytes that were never records.
  if (test_.keySize % ShortText::kSlotSize != 0 && test_.keyHoldsLines) {
    return KeyError("это не файл ключа: в нём строки текста, а его размер (" + Counted(test_.keySize, kByteWords) +
                    ") не кратен 256; ключ делает quiztool make из вопросов в формате GIFT");
  }
  if (const std::size_t tail = test_.keySize % ShortText::kSlotSize; tail != 0) {
    KeyError("размер ключа " + Counted(test_.keySize, kByteWords) + " не кратен 256: последние " +
             Counted(tail, kByteWords) + " программы не читают");
  }
  if (count_ == 0) KeyError("в ключе нет ни одной записи");
  for (std::int64_t j = 1; j <= count_; ++j) {
    const std::string_view record =
        std::string_view(test_.records).substr((j - 1) * ShortText::kSlotSize, ShortText::kSlotSize);
    const std::string_view answer = record.substr(1, static_cast<unsigned char>(record[0]));
    if (answer.size() == 1 && OptionIndex(answer[0]) >= 0) {
      letters_[static_cast<std::size_t>(j)] = OptionIndex(answer[0]);
    } else if (answer.empty()) {
      KeyError("запись " + std::to_string(j) + " пуста: у вопроса " + std::to_string(j) + " нет ответа");
    } else {
      KeyError("запись " + std::to_string(j) + ": ответ «" + PrintableUtf8(answer) + "» — " + NotALetterWhy(answer));
    }
  }
}

void Checker::CheckMarkers(const MarkerTokens& markers) {
  std::map<std::int64_t, std::vector<const MarkerToken*>> byNumber;
  for (const MarkerToken& token : markers.Tokens()) {
    if (const auto number = NumberOf(token)) {
      // The first two of a number are all a repeat's error names.
      if (auto& own = byNumber[*number]; own.size() < 2) own.push_back(&token);
    } else if (token.digits[0] == '-') {
      continue;  // asks nothing; it only ends the piece before it
    } else if (token.digits[0] == '0') {
      TextError(token.line, "маркер " + TokenName(token) +
                                " программы не найдут ни для одного номера: номер пишется без нулей впереди");
    } else {
      TextError(token.line, "маркер " + TokenName(token) + ": в номере " + Counted(token.digits.size(), kDigitWords) +
                                ", такого вопроса в тесте быть не может (их не больше " + std::to_string(kKeyCapacity) +
                                ")");
    }
  }
  const std::int64_t highest = byNumber.empty() ? 0 : std::max<std::int64_t>(byNumber.rbegin()->first, 0);
  if (highest < count_) {
    TextError(0, "в тексте маркеры только до " + MarkerName(highest) + ", а в ключе " +
                     Counted(static_cast<std::uint64_t>(count_), kRecordWords) + ": маркеров меньше, чем записей");
  }
  if (const auto above = byNumber.upper_bound(count_ + 1); above != byNumber.end()) {
    TextError(above->second.front()->line, "маркер " + MarkerName(above->first) + ", а в ключе только " +
                                               Counted(static_cast<std::uint64_t>(count_), kRecordWords) +
                                               ": маркеров больше, чем записей");
  }
  // With fewer markers than records the highest is most likely the text's
  // own closing marker, not a question's.
  lastAsked_ = highest < count_ ? highest - 1 : count_;
  for (std::int64_t j = 1; j <= std::min(count_, highest); ++j) {
    if (markers.FoundFor(j) == nullptr) {
      TextError(0, "нет маркера " + MarkerName(j) + ": вопрос " + std::to_string(j) + " программы не покажут");
      continue;
    }
    if (const auto& own = byNumber[j]; own.size() > 1) {
      TextError(own[1]->line, "маркер " + MarkerName(j) + " повторяется (первый в строке " +
                                  std::to_string(own[0]->line) + "): программы показывают вопрос с первого");
    }
  }
  CheckClosingMarkers(markers);
}

// A question's piece ends at the next marker or at the text's end, so a
// test works without its closing markers; the layout make writes has them.
void Checker::CheckClosingMarkers(const MarkerTokens& markers) {
  for (const std::int64_t number : {std::int64_t{0}, count_ + 1}) {
    if (markers.FoundFor(number) != nullptr) continue;
    TextWarning(0, "нет закрывающего маркера " + MarkerName(number) +
                       ": вопрос, который стоит в тексте последним, идёт до конца текста");
  }
}

void Checker::CheckOptions(std::string_view text, const MarkerTokens& markers) {
  const auto& tokens = markers.Tokens();
  for (std::int64_t j = 1; j <= lastAsked_; ++j) {
    const MarkerToken* own = markers.FoundFor(j);
    if (own == nullptr || own->digits != std::to_string(j)) continue;
    const std::size_t index = static_cast<std::size_t>(own - tokens.data());
    const std::size_t end = index + 1 < tokens.size() ? tokens[index + 1].offset : text.size();
    bool present[kMostOptions] = {};
    for (std::size_t start = own->end; start < end;) {
      const std::size_t lineEnd = std::min(text.find('\n', start), end);
      std::string_view line = text.substr(start, lineEnd - start);
      line = TrimLeft(line, " \t");
      for (int i = 0; i < kMostOptions; ++i)
        present[i] |= line.size() >= 2 && line[0] == OptionLetter(i) && line[1] == ')';
      start = lineEnd + 1;
    }
    const int right = letters_[static_cast<std::size_t>(j)];
    if (!present[0] && !present[1]) {
      TextWarning(own->line, "у вопроса " + std::to_string(j) + " нет строк вариантов «а)»…«г)»");
    } else if (right >= 0 && !present[right]) {
      const std::string letter = Windows1251ToUtf8(std::string(1, OptionLetter(right)));
      TextWarning(own->line,
                  "ответ ключа «" + letter + "», а у вопроса " + std::to_string(j) + " нет строки «" + letter + ")»");
    }
  }
}

// A text saved as UTF-16 or UTF-8 holds no marker the programs can find;
// one line that says so, and how to mend it, serves better than an error
// for each marker.
bool Checker::IsInAnotherEncoding(std::string_view bytes) {
  const auto mend = [](std::string_view from) {
    return ": программы читают текст в Windows-1251; сохраните файл в этой кодировке (в Блокноте: «Сохранить как», "
           "кодировка ANSI; или командой iconv -f " +
           std::string(from) + " -t WINDOWS-1251 ФАЙЛ > НОВЫЙ-ФАЙЛ)";
  };
  const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ||
                     (bytes.size() >= 2 && (bytes[0] == '\0' || bytes[1] == '\0'));
  if (utf16) {
    TextError(0, "текст вопросов в кодировке UTF-16" + mend("UTF-16"));
    return true;
  }
  if (bytes.starts_with("\xEF\xBB\xBF") || IsUtf8WithLetters(bytes)) {
    TextError(0, "текст вопросов в кодировке UTF-8" + mend("UTF-8"));
    return true;
  }
  return false;
}

void Checker::CheckUndefinedBytes(std::string_view text) {
  // Lines are counted as the scan goes, so that a text full of the byte
  // costs one pass.
  LineCounter lines;
  int reported = 0;
  for (std::size_t at = text.find('\x98'); at != std::string_view::npos; at = text.find('\x98', at + 1)) {
    const int line = lines.LineOf(text, at);
    if (line == reported) continue;
    TextWarning(line, "байт 0x98: в Windows-1251 он не определён, программы покажут вместо него управляющий знак");
    reported = line;
  }
}

}  // namespace

std::filesystem::path TextPathOf(const std::filesystem::path& keyPath) {
  return files::TextFileToRead(keyPath.parent_path(), keyPath);
}

LoadedTest TestOf(const std::filesystem::path& keyPath, std::string records, std::size_t keySize,
                  std::optional<std::string> textBytes) {
  LoadedTest test{
      keyPath.string(), TextPathOf(keyPath).string(), std::move(records), keySize, false, false, std::nullopt,
      std::nullopt};
  if (!textBytes) return test;
  test.textRead = true;
  const bool loadingChangesNothing = files::LoadedTextSize(*textBytes) == textBytes->size();
  if (loadingChangesNothing && textBytes->size() <= files::kQuestionTextCapacity) {
    test.loadedText = std::move(textBytes);
    return test;
  }
  test.textBytes = std::move(textBytes);
  try {
    test.loadedText = files::LoadedText(*test.textBytes);
  } catch (const QuizError&) {
    // Above the programs' limit: the check says so.
  }
  return test;
}

namespace {

// Why a file that is there is no test file, in words; nothing for a
// regular file or one that is not there.
std::optional<std::string> NotATestFile(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status)) return std::nullopt;
  if (std::filesystem::is_directory(status)) return "это папка, а не файл теста";
  return "это не обычный файл";
}

// Whether the first bytes of a file hold a line end.
bool HoldsLines(const std::filesystem::path& path) {
  files::OpenedForReading opened = files::OpenRegularFileForReading(path);
  std::string head;
  if (!opened.Ok() || files::ReadUpTo(opened.file, head, 64 << 10, 64 << 10) != 0) return false;
  return head.find('\n') != std::string::npos;
}

}  // namespace

std::optional<LoadedTest> ReadTest(const std::filesystem::path& keyPath, std::vector<Diagnostic>& problems) {
  if (const std::optional<std::string> why = NotATestFile(keyPath)) {
    problems.push_back({Severity::Error, keyPath.string(), 0, "ключ не прочитать: " + *why});
    return std::nullopt;
  }
  files::KeyFileRecords key;
  try {
    key = files::ReadKey(keyPath);
  } catch (const QuizError& error) {
    problems.push_back({Severity::Error, keyPath.string(), 0, "ключ не прочитать: " + MessageOf(error)});
    return std::nullopt;
  }
  if (files::HasInterruptedSave(keyPath)) {
    problems.push_back({Severity::Error, keyPath.string(), 0,
                        "запись этого теста была прервана, и ключ с текстом могут быть из разных записей: сделайте "
                        "тест ещё раз (quiztool make), и прежняя пара вернётся перед записью новой"});
  }
  std::error_code error;
  std::size_t keySize = static_cast<std::size_t>(std::filesystem::file_size(keyPath, error));
  if (error) keySize = key.bytes.size();
  const bool keyHoldsLines = keySize % ShortText::kSlotSize != 0 && HoldsLines(keyPath);
  std::optional<std::string> textBytes;
  const std::filesystem::path textPath = TextPathOf(keyPath);
  if (keyHoldsLines) {
    // No key at all: its text is not looked for.
  } else if (const std::optional<std::string> why = NotATestFile(textPath)) {
    problems.push_back({Severity::Error, textPath.string(), 0, "текст вопросов не прочитать: " + *why});
  } else {
    try {
      textBytes = files::ReadTextFileBytes(keyPath.parent_path(), keyPath);
    } catch (const QuizError& failure) {
      problems.push_back({Severity::Error, textPath.string(), 0, "текст вопросов не прочитать: " + MessageOf(failure)});
    }
  }
  LoadedTest test = TestOf(keyPath, std::move(key.bytes), keySize, std::move(textBytes));
  test.keyHoldsLines = keyHoldsLines;
  return test;
}

std::vector<Diagnostic> CheckTest(const LoadedTest& test) { return Checker(test).Run(); }

}  // namespace quiz::authoring
