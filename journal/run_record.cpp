// SPDX-License-Identifier: GPL-3.0-or-later
#include "run_record.h"

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <array>
#include <cstdint>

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
    const bool whole =
        Text(object, "id", record.id) && Text(object, "time", record.time) && Text(object, "program", record.program) &&
        OptionalText(object, "student", record.student) && Text(object, "user", record.user) &&
        Text(object, "host", record.host) && Text(object, "test", record.test) &&
        Text(object, "test_id", record.testId) && Numbers(object, "questions", record.questions) &&
        Texts(object, "answers", record.answers) && Flags(object, "right", record.right) &&
        OptionalNumbers(object, "attempts", record.attempts) && Whole(object, "right_count", record.rightCount) &&
        Whole(object, "asked", record.asked) && OptionalReal(object, "score", record.score) &&
        OptionalWhole(object, "grade", record.grade) && Real(object, "seconds", record.seconds) &&
        Text(object, "version", record.version) && Flag(object, "finished", record.finished);
    if (!whole) return std::string(kOtherShape);
    return std::nullopt;
  }

 private:
  static constexpr const char* kDamaged = "строка не JSON (оборвана или повреждена)";
  static constexpr const char* kOtherShape = "в записи нет нужного поля или оно другого вида";
  using Element = simdjson::dom::element;

  static bool Text(Element object, const char* key, std::string& field) {
    std::string_view value;
    if (object[key].get(value) != simdjson::SUCCESS) return false;
    field.assign(value);
    return true;
  }
  static bool OptionalText(Element object, const char* key, std::optional<std::string>& field) {
    Element value;
    if (object[key].get(value) != simdjson::SUCCESS) return false;
    if (value.is_null()) return true;
    std::string_view text;
    if (value.get(text) != simdjson::SUCCESS) return false;
    field.emplace(text);
    return true;
  }
  static bool Whole(Element value, std::int32_t& field) {
    std::int64_t number = 0;
    if (value.get(number) != simdjson::SUCCESS || number < INT32_MIN || number > INT32_MAX) return false;
    field = static_cast<std::int32_t>(number);
    return true;
  }
  static bool Whole(Element object, const char* key, std::int32_t& field) {
    Element value;
    return object[key].get(value) == simdjson::SUCCESS && Whole(value, field);
  }
  static bool OptionalWhole(Element object, const char* key, std::optional<std::int32_t>& field) {
    Element value;
    if (object[key].get(value) != simdjson::SUCCESS) return false;
    if (value.is_null()) return true;
    return Whole(value, field.emplace());
  }
  static bool Real(Element value, double& field) {
    if (value.is_double()) return value.get(field) == simdjson::SUCCESS;
    std::int64_t whole = 0;
    if (value.get(whole) != simdjson::SUCCESS) return false;
    field = static_cast<double>(whole);
    return true;
  }
  static bool Real(Element object, const char* key, double& field) {
    Element value;
    return object[key].get(value) == simdjson::SUCCESS && Real(value, field);
  }
  static bool OptionalReal(Element object, const char* key, std::optional<double>& field) {
    Element value;
    if (object[key].get(value) != simdjson::SUCCESS) return false;
    if (value.is_null()) return true;
    return Real(value, field.emplace());
  }
  static bool Flag(Element object, const char* key, bool& field) { return object[key].get(field) == simdjson::SUCCESS; }
  template <typename Each>
  static bool Array(Element object, const char* key, Each&& each) {
    simdjson::dom::array array;
    if (object[key].get(array) != simdjson::SUCCESS) return false;
    for (const Element item : array) {
      if (!each(item)) return false;
    }
    return true;
  }
  static bool Numbers(Element object, const char* key, std::vector<std::int32_t>& field) {
    return Array(object, key, [&field](Element item) { return Whole(item, field.emplace_back()); });
  }
  static bool OptionalNumbers(Element object, const char* key, std::optional<std::vector<std::int32_t>>& field) {
    Element value;
    if (object[key].get(value) != simdjson::SUCCESS) return false;
    if (value.is_null()) return true;
    return Numbers(object, key, field.emplace());
  }
  static bool Texts(Element object, const char* key, std::vector<std::string>& field) {
    return Array(object, key, [&field](Element item) {
      std::string_view text;
      if (item.get(text) != simdjson::SUCCESS) return false;
      field.emplace_back(text);
      return true;
    });
  }
  static bool Flags(Element object, const char* key, std::vector<bool>& field) {
    return Array(object, key, [&field](Element item) {
      bool flag = false;
      if (item.get(flag) != simdjson::SUCCESS) return false;
      field.push_back(flag);
      return true;
    });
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
