// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Loading a test: its key and its question text together. A student is
// graded against the key of the text on show, so a test is taken whole or
// not at all.

#include <filesystem>

#include "engine/quiz_state.h"
#include "engine/quiz_view.h"

namespace quiz::files {

// Reads the key file and its question text (obj/ below folder); only when
// both are read does the state take them: the run is ended (EntryLimit 0),
// AnswerKey and tab hold the new key, QuestionText the new text, and Memo1
// is cleared. When either fails, its error is thrown and nothing changes.
// Gives the number of questions.
int LoadTest(QuizState& state, QuizView& view, const std::filesystem::path& folder,
             const std::filesystem::path& keyPath);

}  // namespace quiz::files
