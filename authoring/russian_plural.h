// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Counts as a Russian reader expects them: "1 вопрос", "2 вопроса",
// "5 вопросов", "21 вопрос", "111 вопросов".

#include <cstdint>
#include <string>
#include <string_view>

namespace quiz::authoring {

// The three forms of a noun after a number: after 1, after 2-4, after 5-20.
struct NounForms {
  std::string_view one, few, many;
};

inline constexpr NounForms kQuestionWords{"вопрос", "вопроса", "вопросов"};
inline constexpr NounForms kRecordWords{"запись", "записи", "записей"};
inline constexpr NounForms kByteWords{"байт", "байта", "байт"};
inline constexpr NounForms kDigitWords{"цифра", "цифры", "цифр"};
inline constexpr NounForms kLineWords{"строка", "строки", "строк"};
inline constexpr NounForms kErrorWords{"ошибка", "ошибки", "ошибок"};
inline constexpr NounForms kWarningWords{"предупреждение", "предупреждения", "предупреждений"};

// The form of the noun that follows the number.
std::string_view NounFor(std::uint64_t count, const NounForms& forms);

// The number, a blank and the noun's form: "2 вопроса".
std::string Counted(std::uint64_t count, const NounForms& forms);

}  // namespace quiz::authoring
