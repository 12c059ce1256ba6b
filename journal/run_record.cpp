// SPDX-License-Identifier: GPL-3.0-or-later
#include "run_record.h"

#include <nlohmann/json.hpp>

namespace quiz::journal {
namespace {

using nlohmann::json;

template <typename T>
json OrNull(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

template <typename T>
std::optional<T> Optional(const json& object, const char* key) {
  const json& value = object.at(key);
  if (value.is_null()) return std::nullopt;
  return value.get<T>();
}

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
  try {
    const json object = json::parse(line);
    RunRecord record;
    record.id = object.at("id").get<std::string>();
    record.time = object.at("time").get<std::string>();
    record.program = object.at("program").get<std::string>();
    record.student = Optional<std::string>(object, "student");
    record.user = object.at("user").get<std::string>();
    record.host = object.at("host").get<std::string>();
    record.test = object.at("test").get<std::string>();
    record.testId = object.at("test_id").get<std::string>();
    record.questions = object.at("questions").get<std::vector<std::int32_t>>();
    record.answers = object.at("answers").get<std::vector<std::string>>();
    record.right = object.at("right").get<std::vector<bool>>();
    record.attempts = Optional<std::vector<std::int32_t>>(object, "attempts");
    record.rightCount = object.at("right_count").get<std::int32_t>();
    record.asked = object.at("asked").get<std::int32_t>();
    record.score = Optional<double>(object, "score");
    record.grade = Optional<std::int32_t>(object, "grade");
    record.seconds = object.at("seconds").get<double>();
    record.version = object.at("version").get<std::string>();
    record.finished = object.at("finished").get<bool>();
    if (record.id.empty()) {
      error = "запись без поля id";
      return std::nullopt;
    }
    return record;
  } catch (const json::exception& failure) {
    error = failure.id == 101 ? "строка не JSON (оборвана или повреждена)" : "в записи нет нужного поля или оно другого вида";
    return std::nullopt;
  }
}

}  // namespace quiz::journal
