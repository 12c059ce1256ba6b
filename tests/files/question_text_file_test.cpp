// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/question_text_file.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/windows1251.h"
#include "files/file_errors.h"
#include "tests/support/recording_view.h"
#include "tests/support/temp_folder.h"

namespace quiz::files {
namespace {

using testing::RecordingView;
using testing::TempFolder;

// Checks how a key's path becomes the name of its text file, and how that text is loaded and
// saved. Loading reads from obj under the given folder into state.QuestionText and leaves Memo1
// empty, while saving takes Memo1 and writes directly in the folder. Only the key's file name
// counts in either direction. A load that fails is expected to leave the old text standing.
TEST(TextFileNames, KeepTheKeysFileNameAndExtension) {
  EXPECT_EQ(TextFileToLoad("tests/math.key"), std::filesystem::path("obj") / "math.key.otv");
  EXPECT_EQ(TextFileToSave("tests/math.key"), "math.key.otv");
  EXPECT_EQ(TextFileToSave("/home/teacher/test1"), "test1.otv");
  EXPECT_EQ(TextFileToLoad("test1").generic_string(), "obj/test1.otv");
}

struct LineEndCase {
  const char* name;
  std::string file;
  std::string text;
};

// CR LF counts as one line end but LF CR as two. In the mixed case the LF and the CR after a give
// two ends, then the lone CR and the CR LF pair after b give two more. Cases with a zero byte pass
// an explicit length, because a plain literal would stop there.
TEST(LoadTextFile, MakesEveryLineEndCrLfAndStopsAtAZeroByte) {
  const LineEndCase cases[] = {
      {"crlf", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"lf", "a\nb\n", "a\r\nb\r\n"},
      {"cr", "a\rb\r", "a\r\nb\r\n"},
      {"mixed", "a\n\rb\r\r\nc", "a\r\n\r\nb\r\n\r\nc"},
      {"zero byte", std::string("ab\0cd", 5), "ab"},
      {"cr before zero", std::string("a\r\0b", 4), "a\r\n"},
      {"empty", "", ""},
      {"no line end", "Вопрос№1", "Вопрос№1"},
  };
  for (const LineEndCase& c : cases) {
    TempFolder folder;
    folder.Write("obj/k.otv", c.file);
    QuizState state;
    RecordingView view;
    LoadText(state, view, folder.Path(), "/anywhere/k");
    EXPECT_EQ(state.QuestionText, c.text) << c.name;
    EXPECT_EQ(view.Text(TextBox::Memo1), "") << c.name;
  }
}

TEST(LoadTextFile, ALineEndSplitAcrossReadsStaysOneLineEnd) {
  TempFolder folder;
  // The CR is then at offset 65535, the last byte of a 65536-byte block, and the LF opens the
  // next. A reader that works in such blocks and forgets the CR would make two line ends of the
  // pair.
  const std::string head(65535, 'x');
  folder.Write("obj/k.otv", head + "\r\ny");
  QuizState state;
  RecordingView view;
  LoadText(state, view, folder.Path(), "k");
  EXPECT_EQ(state.QuestionText, head + "\r\ny");
}

TEST(LoadTextFile, AMissingFileNamesItAndKeepsTheOldText) {
  TempFolder folder;
  QuizState state;
  state.QuestionText = "old";
  RecordingView view;
  view.SetText(TextBox::Memo1, "typed");
  try {
    LoadText(state, view, folder.Path(), "/tests/math.key");
    FAIL() << "loaded a missing file";
  } catch (const TextFileError& error) {
    // In the system's own separator: obj/ on Linux, obj\ on Windows.
    const std::string name = (std::filesystem::path("obj") / "math.key.otv").string();
    EXPECT_EQ(std::string(error.what()), "Cannot open file " + name);
    EXPECT_EQ(error.FileName(), std::filesystem::path("obj") / "math.key.otv");
  }
  EXPECT_EQ(state.QuestionText, "old");
  EXPECT_EQ(view.Text(TextBox::Memo1), "typed");
}

TEST(LoadTextFile, TakesTheLargestTextAndRefusesALargerOne) {
  TempFolder folder;
  QuizState state;
  RecordingView view;
  folder.Write("obj/fits.otv", std::string(kQuestionTextCapacity, 'a'));
  LoadText(state, view, folder.Path(), "fits");
  EXPECT_EQ(state.QuestionText.size(), kQuestionTextCapacity);

  // A known text in place of the large one lets the last check show that neither refused load
  // touched it.
  state.QuestionText = "old";
  folder.Write("obj/big.otv", std::string(kQuestionTextCapacity + 1, 'a'));
  EXPECT_THROW(LoadText(state, view, folder.Path(), "big"), QuizError);
  // Line ends count as they become: half the capacity in LFs is too much.
  folder.Write("obj/lines.otv", std::string(kQuestionTextCapacity / 2 + 1, '\n'));
  try {
    LoadText(state, view, folder.Path(), "lines");
    FAIL() << "loaded too long a text";
  } catch (const QuizError& error) {
    EXPECT_EQ(std::string(error.what()), "Text exceeds memo capacity");
  }
  EXPECT_EQ(state.QuestionText, "old");
}

// The new text is 15 bytes in Windows-1251 and the old one 21, so writing over it without
// truncating would leave six old bytes at the end.
TEST(SaveTextFile, WritesTheQuestionAreaUnchangedAndReplacesAnOldFile) {
  TempFolder folder;
  folder.Write("math.key.otv", "an older, longer text");
  RecordingView view;
  view.SetText(TextBox::Memo1, std::string("Вопрос№1\r\nа) да"_cp1251));
  SaveText(view, folder.Path(), "/elsewhere/math.key");
  EXPECT_EQ(folder.Read("math.key.otv"), std::string("Вопрос№1\r\nа) да"_cp1251));
}

TEST(SaveTextFile, AFileThatCannotBeCreatedIsNamed) {
  TempFolder folder;
  RecordingView view;
  try {
    // The message carries the file name alone, without the folder.
    SaveText(view, folder / "no-such-folder", "t");
    FAIL() << "created a file in a missing folder";
  } catch (const QuizError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot create file t.otv");
  }
}

}  // namespace
}  // namespace quiz::files
