// SPDX-License-Identifier: GPL-3.0-or-later
// Documents and the word processor's layout on inputs the fuzzer chooses.
// The first byte picks: even, the rest is a document's bytes, which must
// be read or refused without fault, its text then read in the layout; odd,
// the rest is text in the layout, whose questions, where it makes any,
// must come back from the document export writes of them (.docx for 1
// modulo 4, .odt for 3) as the same questions, unless export names one it
// cannot hold.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "authoring/check.h"
#include "authoring/document_export.h"
#include "authoring/test_pair.h"
#include "authoring/word_layout.h"
#include "documents/document_reader.h"
#include "tests/fuzz/invariants.h"

namespace {

using namespace quiz::authoring;
using quiz::documents::DocumentProblem;
using quiz::documents::DocumentText;
using quiz::documents::ReadDocument;

// Small, so that a run spends its time in the reader and not in inflating.
constexpr std::uint64_t kInflateLimit = 4 << 20;

std::vector<Question> WithoutLines(std::vector<Question> questions) {
  for (Question& question : questions) question.line = 0;
  return questions;
}

bool Refused(const DocumentText& text) { return std::ranges::any_of(text.problems, &DocumentProblem::refusal); }

void ReadsAsATest(const DocumentText& text) {
  const QuestionsRead read = ReadWordLayout(text, "t.docx", true);
  if (HasErrors(read.problems)) {
    QUIZ_FUZZ_CHECK(read.questions.empty());
    return;
  }
  const TestPair pair = MakePair(read.questions);
  QUIZ_FUZZ_CHECK(!HasErrors(CheckTest(TestOf("t.key", pair.key, pair.key.size(), pair.text))));
}

void ComesBackFromItsDocument(const std::string& source, DocumentFormat format) {
  DocumentText text;
  text.text = source;
  const QuestionsRead read = ReadWordLayout(text, "t.txt", false);
  if (HasErrors(read.problems)) return;
  const DocumentWritten written = WriteDocument(read.questions, format, "t");
  if (written.refused && written.refused->question > 0) return;  // the layout cannot hold a question
  QUIZ_FUZZ_CHECK(!written.refused);
  const DocumentText document = ReadDocument(written.bytes, kInflateLimit * 64);
  QUIZ_FUZZ_CHECK(!Refused(document));
  const QuestionsRead back = ReadWordLayout(document, "t.docx", true);
  QUIZ_FUZZ_CHECK(!HasErrors(back.problems));
  QUIZ_FUZZ_CHECK(WithoutLines(back.questions) == WithoutLines(read.questions));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    const DocumentText text = ReadDocument(rest, kInflateLimit);
    if (!Refused(text)) ReadsAsATest(text);
  } else {
    ComesBackFromItsDocument(rest, data[0] % 4 == 1 ? DocumentFormat::Docx : DocumentFormat::Odt);
  }
  return 0;
}
