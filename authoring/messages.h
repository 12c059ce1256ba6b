// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The files layer's errors in the teacher's tool's own language. The
// programs show these texts in English, as the platform they came from did;
// the tool speaks Russian throughout.

#include <string>

#include "engine/quiz_error.h"

namespace quiz::authoring {

// The error's text in Russian and UTF-8, with the file name it carries as
// the file system spells it.
std::string MessageOf(const QuizError& error);

// The Russian text of an errno value.
std::string SystemErrorText(int errorNumber);

}  // namespace quiz::authoring
