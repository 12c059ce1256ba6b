// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/run_record.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "engine/grades.h"
#include "engine/numbers.h"
#include "engine/quiz_state.h"
#include "files/printable_text.h"

namespace quiz::journal {
namespace {

using nlohmann::json;

// Turns the record of a run into one line of JSON and back, and checks that its fields agree with
// each other. ToJsonLine writes with nlohmann::json; FromJsonLine reads through RecordReader on
// simdjson and then has ProblemOf judge the result. ProblemOf names the first problem it meets,
// taking the counts before the score and grade, whose checks rely on them. The keys in ToJsonLine
// and in RecordReader must stay the same, and a field without a value is written as null because
// the reader refuses a missing key.
template <typename T>
json OrNull(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

// A record read with simdjson: a class's journals of a hundred thousand
// runs are read in a fraction of a second. Every field must be there, of
// its own kind; other keys are passed over.
class RecordReader {
 public:
  std::optional<std::string> Read(std::string_view line, RunRecord& record) {
    simdjson::dom::element element;
    if (parser_.parse(line.data(), line.size()).get(element) != simdjson::SUCCESS) return std::string(kDamaged);
    simdjson::dom::object object;
    if (element.get(object) != simdjson::SUCCESS) return std::string(kOtherShape);
    // One pass over the fields, each of a record's read as it comes and
    // every key noted: a key given twice is read as its first value by one
    // reader and as its last by another, so such a line is no record a run
    // left, whatever the key.
    std::uint32_t seen = 0;
    bool whole = true;
    std::optional<std::string_view> twice;
    others_.clear();
    for (const simdjson::dom::key_value_pair field : object) {
      // The first letter before the rest: most keys differ in it, and a call of memcmp a key costs.
      const auto known = std::ranges::find_if(kKeys, [&field](std::string_view key) {
        return key.size() == field.key.size() && key[0] == field.key[0] && key == field.key;
      });
      if (known == std::end(kKeys)) {
        others_.push_back(field.key);
        continue;
      }
      const auto index = static_cast<std::size_t>(known - std::begin(kKeys));
      if ((seen >> index & 1) != 0) {
        twice = std::min(twice.value_or(field.key), field.key);
        continue;
      }
      seen |= std::uint32_t{1} << index;
      whole = whole && Field(index, field.value, record);
    }
    std::ranges::sort(others_);
    if (const auto other = std::ranges::adjacent_find(others_); other != others_.end()) {
      twice = std::min(twice.value_or(*other), *other);
    }
    if (twice) return "ключ «" + files::PrintableText(*twice, 40) + "» в записи дважды: запись повреждена";
    // Every field but the last, "kept", must be there: only a kept record has it.
    constexpr std::uint32_t kRequired = (std::uint32_t{1} << (std::size(kKeys) - 1)) - 1;
    if (!whole || (seen & kRequired) != kRequired) return std::string(kOtherShape);
    return std::nullopt;
  }

 private:
  static constexpr const char* kDamaged = "строка не JSON (оборвана или повреждена)";
  static constexpr const char* kOtherShape = "в записи нет нужного поля или оно другого вида";
  using Element = simdjson::dom::element;

  static constexpr std::string_view kKeys[] = {
      "id",    "time",     "program",     "student", "user",  "host",  "test",    "test_id", "questions", "answers",
      "right", "attempts", "right_count", "asked",   "score", "grade", "seconds", "version", "finished",  "kept"};

  // The value of kKeys[index], of its field's own kind; false for another.
  static bool Field(std::size_t index, Element value, RunRecord& record) {
    switch (index) {
      case 0:
        return Value(value, record.id);
      case 1:
        return Value(value, record.time);
      case 2:
        return Value(value, record.program);
      case 3:
        return Optional(value, record.student);
      case 4:
        return Value(value, record.user);
      case 5:
        return Value(value, record.host);
      case 6:
        return Value(value, record.test);
      case 7:
        return Value(value, record.testId);
      case 8:
        return Value(value, record.questions);
      case 9:
        return Value(value, record.answers);
      case 10:
        return Value(value, record.right);
      case 11:
        return Optional(value, record.attempts);
      case 12:
        return Value(value, record.rightCount);
      case 13:
        return Value(value, record.asked);
      case 14:
        return Optional(value, record.score);
      case 15:
        return Optional(value, record.grade);
      case 16:
        return Value(value, record.seconds);
      case 17:
        return Value(value, record.version);
      case 18:
        return Value(value, record.finished);
      default:
        return Value(value, record.kept);
    }
  }

  // A value of each kind a record holds; false for a value of another kind.
  static bool Value(Element value, std::string& field) {
    std::string_view text;
    if (value.get(text) != simdjson::SUCCESS) return false;
    field.assign(text);
    return true;
  }
  static bool Value(Element value, std::int32_t& field) {
    std::int64_t number = 0;
    if (value.get(number) != simdjson::SUCCESS || number < INT32_MIN || number > INT32_MAX) return false;
    field = static_cast<std::int32_t>(number);
    return true;
  }
  static bool Value(Element value, double& field) {
    if (value.is_double()) return value.get(field) == simdjson::SUCCESS;
    std::int64_t whole = 0;
    if (value.get(whole) != simdjson::SUCCESS) return false;
    field = static_cast<double>(whole);
    return true;
  }
  static bool Value(Element value, bool& field) { return value.get(field) == simdjson::SUCCESS; }
  static bool Value(Element value, AnswerLetters& field) {
    simdjson::dom::array array;
    if (value.get(array) != simdjson::SUCCESS) return false;
    field.reserve(array.size());
    for (const Element item : array) {
      std::string_view text;
      if (item.get(text) != simdjson::SUCCESS) return false;
      field.push_back(text);
    }
    return true;
  }
  template <typename T>
  static bool Value(Element value, std::vector<T>& field) {
    simdjson::dom::array array;
    if (value.get(array) != simdjson::SUCCESS) return false;
    field.reserve(array.size());
    for (const Element item : array) {
      T element{};
      if (!Value(item, element)) return false;
      field.push_back(std::move(element));
    }
    return true;
  }

  // An optional field's value, or null.
  template <typename T>
  static bool Optional(Element value, std::optional<T>& field) {
    return value.is_null() || Value(value, field.emplace());
  }

  simdjson::dom::parser parser_;
  std::vector<std::string_view> others_;  // keys of no field of a record, kept from line to line
};

// The most answers a training run can be given: a press of Enter, held
// down and repeated by the keyboard, a hundred times a second for a day.
constexpr std::int64_t kMostPresses = static_cast<std::int64_t>(kLongestRunSeconds) * 100;

// Days from 1970-01-01 to the day, by the proleptic Gregorian calendar.
std::int64_t DaysSinceEpoch(int year, int month, int day) {
  // Years are counted from March, which puts the leap day at the very end: January and February
  // belong to the year before.
  const int y = year - (month <= 2);
  // An era is 400 years, always 146097 days. The adjustment makes the division round down for
  // negative years too.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  // With March as month 0, (153 * m + 2) / 5 gives the days before month m: 31 for April, 61 for
  // May.
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // The last number is the days from 0000-03-01 to 1970-01-01. For that day itself era is 4 and
  // dayOfEra 135080, so 584388 + 135080 - 719468 gives 0.
  return std::int64_t{era} * 146'097 + dayOfEra - 719'468;
}

// Digits at text[at..at+count), as a number; nothing when any is no digit.
std::optional<int> DigitsAt(std::string_view text, std::size_t at, std::size_t count) {
  // A text too short gives nothing, so callers may ask for digits at any place without checking
  // the length.
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!IsDigit(text[i])) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

std::optional<std::string> CountsProblem(const RunRecord& record) {
  if (record.asked < 0 || record.rightCount < 0) return "число вопросов или верных ответов меньше нуля";
  if (record.rightCount > record.asked) return "верных ответов больше, чем отвеченных вопросов";
  if (static_cast<std::size_t>(record.asked) > record.questions.size()) return "отвечено больше вопросов, чем задано";
  if (record.answers.size() > static_cast<std::size_t>(record.asked) ||
      record.right.size() > static_cast<std::size_t>(record.asked)) {
    return "ответов больше, чем отвеченных вопросов";
  }
  const auto marked = static_cast<std::int32_t>(std::ranges::count(record.right, true));
  const auto unmarked = static_cast<std::int32_t>(record.asked - record.right.size());
  if (record.rightCount < marked || record.rightCount > marked + unmarked) {
    return "число верных ответов не то, что отмечено в right";
  }
  if (!record.answers.AllLetters()) return "ответ не из букв а, б, в, г";
  return std::nullopt;
}

// The questions a run was to ask are numbers of its test's questions, and
// a training run's tries are a count of presses for each answer given.
std::optional<std::string> NumbersProblem(const RunRecord& record) {
  if (record.questions.size() > kEntryCapacity) return "вопросов больше, чем может задать одна попытка";
  const auto outOfTest = [](std::int32_t number) {
    return number < 1 || number > static_cast<std::int32_t>(kKeyCapacity);
  };
  if (std::ranges::any_of(record.questions, outOfTest)) {
    return "номер вопроса не от 1 до " + std::to_string(kKeyCapacity);
  }
  if (!record.attempts) return std::nullopt;
  const std::vector<std::int32_t>& attempts = *record.attempts;
  if (attempts.size() != record.answers.size() && attempts.size() != record.answers.size() + 1) {
    return "попыток не столько, сколько ответов";
  }
  std::int64_t presses = 0;
  for (const std::int32_t tries : attempts) {
    if (tries < 1) return "число попыток меньше одной";
    presses += tries;
  }
  if (presses > kMostPresses) return "попыток больше, чем можно сделать за сутки";
  for (std::size_t i = 0; i < record.right.size() && i < attempts.size(); ++i) {
    if (record.right[i] != (attempts[i] == 1)) return "верный с первой попытки ответ не тот, что в attempts";
  }
  return std::nullopt;
}

std::optional<std::string> ResultProblem(const RunRecord& record) {
  if (record.score) {
    if (!(*record.score >= 0 && *record.score <= 100)) return "балл не от 0 до 100";
    if (record.asked == 0) return "балл при ни одном отвеченном вопросе";
    const double exact = ScoreOf(record.rightCount, record.asked);
    if (std::abs(*record.score - exact) > 1e-6) return "балл не равен доле верных ответов";
  }
  if (record.grade) {
    if (*record.grade < 2 || *record.grade > 5) return "оценка не от 2 до 5";
    if (!record.score) return "оценка без балла";
    // The grade the programs gave the score its counts make.
    if (GradeOfScore(ScoreOf(record.rightCount, record.asked)) != *record.grade) return "оценка не та, что даёт балл";
  }
  if (!(record.seconds >= 0 && record.seconds <= kLongestRunSeconds)) return "время попытки не от 0 до суток";
  return std::nullopt;
}

}  // namespace

bool IsRealDay(int year, int month, int day) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  // So 2000 was a leap year and 1900 was not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The table holds 29 for February, and only a common year lowers it. The month has been checked
  // by now, so the index is in range.
  return day <= (month == 2 && !leap ? 28 : kDays[month - 1]);
}

std::optional<double> InstantOf(std::string_view time) {
  // 2026-12-24T10:15:00[.fraction]+03:00
  const auto year = DigitsAt(time, 0, 4), month = DigitsAt(time, 5, 2), day = DigitsAt(time, 8, 2);
  const auto hour = DigitsAt(time, 11, 2), minute = DigitsAt(time, 14, 2), second = DigitsAt(time, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second || time[4] != '-' || time[7] != '-' || time[10] != 'T' ||
      time[13] != ':' || time[16] != ':') {
    return std::nullopt;
  }
  // No run ended before 1970, and a spreadsheet counts its dates from 1900.
  if (*year < 1970 || !IsRealDay(*year, *month, *day) || *hour > 23 || *minute > 59 || *second > 59) {
    return std::nullopt;
  }
  std::size_t at = 19;
  double fraction = 0;
  if (at < time.size() && time[at] == '.') {
    double scale = 0.1;
    const std::size_t first = ++at;
    for (; at < time.size() && time[at] >= '0' && time[at] <= '9'; ++at, scale /= 10)
      fraction += (time[at] - '0') * scale;
    if (at == first || at - first > 9) return std::nullopt;
  }
  if (time.size() != at + 6 || (time[at] != '+' && time[at] != '-') || time[at + 3] != ':') return std::nullopt;
  const auto offsetHours = DigitsAt(time, at + 1, 2), offsetMinutes = DigitsAt(time, at + 4, 2);
  // No zone on Earth is further than 14 hours from UTC.
  if (!offsetHours || !offsetMinutes || *offsetMinutes > 59 || *offsetHours * 60 + *offsetMinutes > 14 * 60) {
    return std::nullopt;
  }
  const int offset = (time[at] == '+' ? 1 : -1) * (*offsetHours * 3600 + *offsetMinutes * 60);
  const std::int64_t local = DaysSinceEpoch(*year, *month, *day) * 86'400 + *hour * 3600 + *minute * 60 + *second;
  return static_cast<double>(local - offset) + fraction;
}

std::optional<std::string> ProblemOf(const RunRecord& record) {
  if (record.id.empty()) return "запись без id";
  if (!InstantOf(record.time))
    return "время «" + files::PrintableText(record.time, 40) + "» не местное время ГГГГ-ММ-ДДTЧЧ:ММ:СС±ЧЧ:ММ";
  if (record.program != "exam" && record.program != "training") return "программа не exam и не training";
  if (std::optional<std::string> problem = CountsProblem(record)) return problem;
  if (std::optional<std::string> problem = NumbersProblem(record)) return problem;
  return ResultProblem(record);
}

std::string ToJsonLine(const RunRecord& record) {
  json line = {
      {"id", record.id},
      {"time", record.time},
      {"program", record.program},
      {"student", OrNull(record.student)},
      {"user", record.user},
      {"host", record.host},
      {"test", record.test},
      {"test_id", record.testId},
      {"questions", record.questions},
      {"answers", std::vector<std::string_view>(record.answers.begin(), record.answers.end())},
      {"right", record.right},
      {"attempts", OrNull(record.attempts)},
      {"right_count", record.rightCount},
      {"asked", record.asked},
      {"score", OrNull(record.score)},
      {"grade", OrNull(record.grade)},
      {"seconds", record.seconds},
      {"version", record.version},
      {"finished", record.finished},
  };
  if (record.kept) line["kept"] = true;
  // Invalid UTF-8 (a path of odd bytes) is replaced, never a reason to lose the record.
  return line.dump(-1, ' ', false, json::error_handler_t::replace);
}

struct RecordLines::Parser {
  RecordReader reader;
};

RecordLines::RecordLines() : parser_(std::make_unique<Parser>()) {}
RecordLines::~RecordLines() = default;

std::optional<RunRecord> RecordLines::Read(std::string_view line, std::string& error) {
  RunRecord record;
  if (const std::optional<std::string> failure = parser_->reader.Read(line, record)) {
    error = *failure;
    return std::nullopt;
  }
  if (std::optional<std::string> problem = ProblemOf(record)) {
    error = std::move(*problem);
    return std::nullopt;
  }
  return record;
}

std::optional<RunRecord> FromJsonLine(std::string_view line, std::string& error) {
  return RecordLines().Read(line, error);
}

}  // namespace quiz::journal
