// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/test_loading.h"

#include <string>

#include "files/answer_key_file.h"
#include "files/question_text_file.h"
#include "files/whole_file_writer.h"

namespace quiz::files {

// Reads a test's key, then its text, and hands both to InstallTest, which checks the text before
// it replaces anything in the state.
int LoadTest(QuizState& state, QuizView& view, const std::filesystem::path& folder,
             const std::filesystem::path& keyPath) {
  if (HasInterruptedSave(keyPath)) throw QuizError(ErrorKind::InterruptedSave, kInterruptedSaveText);
  const KeyFileRecords key = ReadKey(keyPath);
  return InstallTest(state, view, key, ReadTextFileBytes(folder, keyPath));
}

int InstallTest(QuizState& state, QuizView& view, const KeyFileRecords& key, std::string textBytes) {
  // Must stay ahead of the assignments below: a text refused here leaves the old key, text and
  // EntryLimit as they were.
  std::string text = LoadedText(std::move(textBytes));
  state.EntryLimit = 0;
  InstallKey(state, key);
  state.QuestionText = std::move(text);
  view.SetText(TextBox::Memo1, "");
  return key.count;
}

}  // namespace quiz::files
