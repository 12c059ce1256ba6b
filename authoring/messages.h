// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The errors of the layers below in the teacher's tool's own language. The
// programs show the platform's English for many of them; the tool speaks
// Russian throughout, and chooses each text by the error's kind.

#include <string>

#include "engine/quiz_error.h"

namespace quiz::authoring {

// The error's text in Russian and UTF-8, with the file name it carries as
// the file system spells it.
std::string MessageOf(const QuizError& error);

}  // namespace quiz::authoring
