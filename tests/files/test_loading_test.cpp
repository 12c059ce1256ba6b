// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a test takes its key and its text together or neither: a student
// is never graded against the key of another test's text.

#include "files/test_loading.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/run.h"
#include "engine/windows1251.h"
#include "files/question_text_file.h"
#include "files/whole_file_writer.h"
#include "tests/support/child_process.h"
#include "tests/support/quiz_fixtures.h"
#include "tests/support/recording_view.h"
#include "tests/support/temp_folder.h"

namespace quiz::files {
namespace {

using testing::KeyRecord;
using testing::RecordingView;
using testing::TempFolder;

// Everything of the state and the view a load may touch, to compare whole.
struct Seen {
  std::vector<std::string> key, tab, order, given;
  std::int32_t position, limit, right;
  std::string text;
  std::vector<std::string> viewLog;
  std::string memo, label1, edit2;
  friend bool operator==(const Seen&, const Seen&) = default;
};

Seen SeenOf(const QuizState& state, const RecordingView& view) {
  Seen seen{{},
            {},
            {},
            {},
            state.Position,
            state.EntryLimit,
            state.RightCount,
            state.QuestionText,
            view.log,
            view.Text(TextBox::Memo1),
            view.Caption(Label::Label1),
            view.Text(TextBox::Edit2)};
  for (int j = 0; j <= 20; ++j) {
    const auto& slot = state.AnswerKey[j].Bytes();
    seen.key.emplace_back(reinterpret_cast<const char*>(slot.data()), slot.size());
    seen.order.push_back(std::to_string(state.QuestionOrder[j]));
    seen.given.emplace_back(state.GivenAnswers[j].Text());
  }
  seen.tab.push_back(std::to_string(state.tab.ColumnCount()));
  for (int j = 0; j <= 20; ++j)
    seen.tab.push_back(std::string(state.tab.Cell(j, 0)) + "|" + std::string(state.tab.Cell(j, 1)));
  return seen;
}

TEST(LoadTest, TakesBothFilesOrNeitherAndLeavesARunAsItWas) {
  TempFolder folder;
  folder.Write("old.key", KeyRecord("а"_cp1251) + KeyRecord("б"_cp1251) + KeyRecord("в"_cp1251));
  folder.Write("obj/old.key.otv", testing::AscendingQuestions(1, 3));
  // A key whose text is missing, a key that is a folder, a key cut short.
  folder.Write("textless.key", KeyRecord("г"_cp1251));
  folder.Write("short.key", KeyRecord("г"_cp1251) + "tail");
  folder.Write("obj/short.key.otv", "whatever");
  std::filesystem::create_directories(folder / "folder.key");
  folder.Write("obj/folder.key.otv", "text of no key");

  const auto state = std::make_unique<QuizState>();
  RecordingView view;
  ASSERT_EQ(LoadTest(*state, view, folder.Path(), folder / "old.key"), 3);
  view.SetText(TextBox::Edit2, "1-3");
  ASSERT_TRUE(StartRun(*state, view, Variant::Exam));
  view.Select(0);
  NextAnswer(*state, view, Variant::Exam);  // a run in progress, at question 2
  view.log.clear();
  const Seen before = SeenOf(*state, view);

  for (const char* key : {"textless.key", "folder.key", "missing.key"}) {
    EXPECT_THROW(LoadTest(*state, view, folder.Path(), folder / key), QuizError) << key;
    EXPECT_EQ(SeenOf(*state, view), before) << key;
  }
  // The short key loads its whole records; a good load ends the run.
  EXPECT_EQ(LoadTest(*state, view, folder.Path(), folder / "short.key"), 1);
  EXPECT_EQ(state->EntryLimit, 0);
  EXPECT_EQ(state->QuestionText.str(), "whatever");
  EXPECT_EQ(state->AnswerKey[1].Text(), "г"_cp1251);
  EXPECT_EQ(state->AnswerKey[2].Text(), "б"_cp1251);  // above the new count: kept, as the grid's cells are
  EXPECT_EQ(view.Text(TextBox::Memo1), "");
}

// However the key is named through links, its text is the one beside the
// real key; a text beside the link would belong to another test.
TEST(LoadTest, AKeyThroughALinkTakesTheTextBesideTheRealKey) {
  TempFolder folder;
  folder.Write("other/real.key", KeyRecord("в"_cp1251));
  folder.Write("other/obj/real.key.otv", "real text");
  struct LinkCase {
    const char* link;
    std::filesystem::path to;
  };
  const LinkCase cases[] = {
      {"relative.key", "other/real.key"},
      {"absolute.key", folder / "other/real.key"},
      {"chain.key", "relative.key"},
      {"up.key", "other/../other/./real.key"},
  };
  for (const LinkCase& c : cases) {
    std::filesystem::create_symlink(c.to, folder / c.link);
    folder.Write(std::string("obj/") + c.link + ".otv", "the link's own text");
  }
  std::filesystem::create_directory_symlink("other", folder / "through");
  for (const std::filesystem::path key : {"relative.key", "absolute.key", "chain.key", "up.key", "through/real.key"}) {
    const auto state = std::make_unique<QuizState>();
    RecordingView view;
    ASSERT_EQ(LoadTest(*state, view, (folder / key).parent_path(), folder / key), 1) << key;
    EXPECT_EQ(state->QuestionText.str(), "real text") << key;
    EXPECT_EQ(TextFileToRead((folder / key).parent_path(), folder / key),
              key == "through/real.key" ? folder / "through/obj/real.key.otv" : folder / "other/obj/real.key.otv")
        << key;
  }
}

// A save killed between its steps leaves a pair that may be half new: the
// new key with the old text at worst. The programs refuse it, naming the
// tool that tells more, and change nothing, as for any failed load.
TEST(LoadTest, ATestWhoseSaveWasInterruptedIsRefusedAndChangesNothing) {
  for (const char* step : {"kept", "renamed 0"}) {
    TempFolder folder;
    folder.Write("t.key", KeyRecord("а"_cp1251) + KeyRecord("б"_cp1251));
    folder.Write("obj/t.key.otv", testing::AscendingQuestions(1, 2));
    const auto state = std::make_unique<QuizState>();
    RecordingView view;
    ASSERT_EQ(LoadTest(*state, view, folder.Path(), folder / "t.key"), 2);
    view.SetText(TextBox::Edit2, "1-2");
    ASSERT_TRUE(StartRun(*state, view, Variant::Exam));
    view.log.clear();
    const Seen before = SeenOf(*state, view);

    const std::string newKey = KeyRecord("г"_cp1251) + KeyRecord("г"_cp1251);
    const std::string newText = testing::AscendingQuestions(1, 2) + "changed";
    const FileToWrite files[] = {{.target = folder / "t.key", .bytes = newKey, .createErrorName = {}},
                                 {.target = folder / "obj/t.key.otv", .bytes = newText, .createErrorName = {}}};
    const testing::ChildOutcome outcome = testing::RunInChild({}, [&] {
      SetSaveStepHookForTesting([step](std::string_view now) {
        if (now == step) ::kill(::getpid(), SIGKILL);
        return 0;
      });
      WriteFilesWhole(files);
      return std::string("not killed");
    });
    ASSERT_TRUE(outcome.killed) << step;
    std::string said;
    try {
      LoadTest(*state, view, folder.Path(), folder / "t.key");
    } catch (const QuizError& error) {
      said = error.Text();
    }
    EXPECT_EQ(said, kInterruptedSaveText) << step;
    EXPECT_NE(said.find("quiztool check"), std::string::npos);
    EXPECT_EQ(SeenOf(*state, view), before) << step;

    // The next save puts the old pair back and writes the new one whole.
    WriteFilesWhole(files);
    EXPECT_EQ(LoadTest(*state, view, folder.Path(), folder / "t.key"), 2) << step;
    EXPECT_EQ(state->QuestionText.str(), newText) << step;
  }
}

}  // namespace
}  // namespace quiz::files
