// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writing questions as GIFT, in the form the reader takes back unchanged:
// the question's text, then its options in braces, "=" before the right one
// and "~" before the others, one question a paragraph.

#include <span>
#include <string>

#include "authoring/question.h"

namespace quiz::authoring {

// UTF-8 GIFT text of the questions.
std::string WriteGift(std::span<const Question> questions);

}  // namespace quiz::authoring
