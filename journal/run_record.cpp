// SPDX-License-Identifier: GPL-3.0-or-later
#include "journal/run_record.h"

#include <simdjson.h>

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace quiz::journal {
namespace {

using nlohmann::json;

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
    simdjson::dom::element object;
    if (parser_.parse(line.data(), line.size()).get(object) != simdjson::SUCCESS) return std::string(kDamaged);
    if (!object.is_object()) return std::string(kOtherShape);
    const bool whole = Field(object, "id", record.id) && Field(object, "time", record.time) &&
                       Field(object, "program", record.program) && Field(object, "student", record.student) &&
                       Field(object, "user", record.user) && Field(object, "host", record.host) &&
                       Field(object, "test", record.test) && Field(object, "test_id", record.testId) &&
                       Field(object, "questions", record.questions) && Field(object, "answers", record.answers) &&
                       Field(object, "right", record.right) && Field(object, "attempts", record.attempts) &&
                       Field(object, "right_count", record.rightCount) && Field(object, "asked", record.asked) &&
                       Field(object, "score", record.score) && Field(object, "grade", record.grade) &&
                       Field(object, "seconds", record.seconds) && Field(object, "version", record.version) &&
                       Field(object, "finished", record.finished);
    if (!whole) return std::string(kOtherShape);
    return std::nullopt;
  }

 private:
  static constexpr const char* kDamaged = "строка не JSON (оборвана или повреждена)";
  static constexpr const char* kOtherShape = "в записи нет нужного поля или оно другого вида";
  using Element = simdjson::dom::element;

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
  template <typename T>
  static bool Value(Element value, std::vector<T>& field) {
    simdjson::dom::array array;
    if (value.get(array) != simdjson::SUCCESS) return false;
    for (const Element item : array) {
      T element{};
      if (!Value(item, element)) return false;
      field.push_back(std::move(element));
    }
    return true;
  }

  // A field that must be there; an optional one may also be null.
  template <typename T>
  static bool Field(Element object, const char* key, T& field) {
    Element value;
    return object[key].get(value) == simdjson::SUCCESS && Value(value, field);
  }
  template <typename T>
  static bool Field(Element object, const char* key, std::optional<T>& field) {
    Element value;
    if (object[key].get(value) != simdjson::SUCCESS) return false;
    return value.is_null() || Value(value, field.emplace());
  }

  simdjson::dom::parser parser_;
};

}  // namespace

std::string ToJsonLine(const RunRecord& record) {
  const json line = {
      {"id", record.id},
      {"time", record.time},
      {"program", record.program},
      {"student", OrNull(record.student)},
      {"user", record.user},
      {"host", record.host},
      {"test", record.test},
      {"test_id", record.testId},
      {"questions", record.questions},
      {"answers", record.answers},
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
  // Invalid UTF-8 (a path of odd bytes) is replaced, never a reason to lose the record.
  return line.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<RunRecord> FromJsonLine(std::string_view line, std::string& error) {
  // One parser a thread: it keeps its buffers from line to line.
  thread_local RecordReader reader;
  RunRecord record;
  if (const std::optional<std::string> failure = reader.Read(line, record)) {
    error = *failure;
    return std::nullopt;
  }
  if (record.id.empty()) {
    error = "запись без поля id";
    return std::nullopt;
  }
  return record;
}

}  // namespace quiz::journal
