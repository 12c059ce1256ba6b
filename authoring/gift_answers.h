// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether a text holds GIFT's answers: a brace that opens them ("{=",
// "{~", "{#", "{T}", "{FALSE}", "{}"), not escaped by a backslash. A brace
// alone is text ("Множество {1, 2}"), as the word processor's layout and
// Aiken write it, so that a text in either with braces is not taken for
// GIFT.

#include <string_view>

namespace quiz::authoring {

// One pass over the text, each blank looked at once.
bool HasGiftAnswers(std::string_view utf8);

}  // namespace quiz::authoring
