// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every reader of a teacher's questions gives, whatever the format
// (GIFT, Aiken, the word processor's layout, a document's text): the
// questions that read and every problem found. The window lists the
// questions beside the errors; making a test refuses while there is any.

#include <vector>

#include "authoring/diagnostic.h"
#include "authoring/question.h"

namespace quiz::authoring {

struct QuestionsRead {
  std::vector<Question> questions;  // those that read cleanly, even beside errors
  std::vector<int> numbers;         // each one's place among the source's questions, from 1, where some failed
  std::vector<Diagnostic> problems;
};

}  // namespace quiz::authoring
