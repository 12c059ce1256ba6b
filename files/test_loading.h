// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Loading a test: its key and its question text together. A student is
// graded against the key of the text on show, so a test is taken whole or
// not at all.

#include <filesystem>
#include <string_view>

#include "engine/quiz_state.h"
#include "engine/quiz_view.h"
#include "engine/windows1251.h"
#include "files/answer_key_file.h"

namespace quiz::files {

// What the window says of a test whose last save was interrupted: its key
// and its text may come from different saves, and a student would be
// graded against a key that is not the text's.
inline constexpr std::string_view kInterruptedSaveText =
    "Тест не загружен: его запись была прервана, и ключ может не подходить к тексту вопросов. "
    "Проверьте тест командой quiztool check"_cp1251;

// Reads the key file and its question text (obj/ below folder, or below the
// real key's folder for a key whose name is a link); only when both are
// read does the state take them: the run is ended (EntryLimit 0), AnswerKey
// and tab hold the new key, QuestionText the new text, and Memo1 is
// cleared. A test whose last save was interrupted (the pair writer's kept
// files still stand) is refused with kInterruptedSaveText. When anything
// fails, its error is thrown and nothing changes. Gives the number of
// questions.
int LoadTest(QuizState& state, QuizView& view, const std::filesystem::path& folder,
             const std::filesystem::path& keyPath);

// The second half of LoadTest, for a test whose files were read elsewhere
// (the keeper reads them from descriptors it opened itself): the text is
// checked, then the state takes both.
int InstallTest(QuizState& state, QuizView& view, const KeyFileRecords& key, std::string textBytes);

}  // namespace quiz::files
