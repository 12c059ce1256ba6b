// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading the part of the GIFT question format that a test can ask:
// multiple choice with one right answer and two to four options,
//
//   ::title:: [plain] Question text {=right ~wrong ~wrong # feedback}
//
// with "//" comment lines, blank lines between questions and the escapes
// \~ \= \# \{ \} \: \\ and \n. Titles are dropped; feedback and $CATEGORY
// lines are dropped with a warning. Every other question type, [html] and
// [markdown] text, and any character Windows-1251 cannot hold are errors,
// each with its line and the question it is in; the questions that read
// cleanly are given even where others have errors, for a window to list,
// and a caller that makes a test refuses while there is any error.

#include <string>
#include <string_view>
#include <vector>

#include "authoring/diagnostic.h"
#include "authoring/question.h"
#include "authoring/questions_read.h"

namespace quiz::authoring {

// source is UTF-8; sourceName is the name the diagnostics show.
[[nodiscard]] QuestionsRead ReadGift(std::string source, const std::string& sourceName);

// CR LF and a lone CR become LF, in place: the text only shrinks. Every
// reader of sources counts lines so, as the programs do.
void NormaliseLineEnds(std::string& text);

// How the reader takes a Windows-1251 line before it is any part of a
// question, so that a writer can keep a question's lines clear of both: a
// line of nothing but blanks, tabs, vertical tabs, form feeds and no-break
// spaces is empty (it ends a question, as in Moodle), and one that starts
// with "//" after them is a comment.
bool GiftTakesForEmpty(std::string_view line);
bool GiftTakesForComment(std::string_view line);

}  // namespace quiz::authoring
