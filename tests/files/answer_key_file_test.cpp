// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/answer_key_file.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/run.h"
#include "engine/windows1251.h"
#include "files/file_errors.h"
#include "tests/support/quiz_fixtures.h"
#include "tests/support/recording_view.h"
#include "tests/support/temp_folder.h"

namespace quiz::files {
namespace {

using testing::ErrorText;
using testing::KeyRecord;
using testing::TempFolder;

// Exercises the path of an answer key from file to memory and back: loading fills both the key
// slots and the grid, and saving takes its answers from the grid and writes one 256-byte record
// per question. Questions are numbered from 1, and the grid has one column more than there are
// questions, since column 0 is not a question. Refusals are checked by their error text and by
// what they leave untouched. Tests that use files work in their own temporary folder with fresh
// state, so they can run in any order.
const std::string kA("а"_cp1251);
const std::string kB("б"_cp1251);
const std::string kV("в"_cp1251);
const std::string kG("г"_cp1251);

TEST(LoadKeyFile, ReadsEveryRecordIntoTheKeyAndTheGrid) {
  TempFolder folder;
  const auto path = folder.Write("math.key", KeyRecord(kB) + KeyRecord(kG, 'x') + KeyRecord(kA));
  QuizState state;
  EXPECT_EQ(LoadKey(state, path), 3);
  EXPECT_EQ(state.tab.ColumnCount(), 4);
  EXPECT_TRUE(state.tab.HasFixedColumn());
  const std::string answers[] = {kB, kG, kA};
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(state.AnswerKey[j].Text(), answers[j - 1]);
    EXPECT_EQ(state.tab.Cell(j, 0), std::to_string(j));
    EXPECT_EQ(state.tab.Cell(j, 1), answers[j - 1]);
  }
  // Byte 200 lies far beyond the one-letter answer, so it can hold the filler only if the whole
  // record was copied, not just its text.
  EXPECT_EQ(state.AnswerKey[2].Bytes()[200], 'x');  // slots are read whole
}

TEST(LoadKeyFile, IgnoresATrailingPartShorterThanARecord) {
  TempFolder folder;
  // The file is 256 + 44 = 300 bytes, which holds one whole record; the 44 left over neither count
  // as a question nor raise an error.
  const auto path = folder.Write("k", KeyRecord(kV) + std::string(44, 'z'));
  QuizState state;
  EXPECT_EQ(LoadKey(state, path), 1);
  EXPECT_EQ(state.tab.ColumnCount(), 2);
}

TEST(LoadKeyFile, AnEmptyFileLeavesAOneColumnGridThatRefusesEveryQuestion) {
  TempFolder folder;
  QuizState state;
  EXPECT_EQ(LoadKey(state, folder.Write("empty", "")), 0);
  EXPECT_EQ(state.tab.ColumnCount(), 1);
  EXPECT_FALSE(state.tab.HasFixedColumn());

  testing::RecordingView view;
  view.SetText(TextBox::Edit2, "1");
  EXPECT_FALSE(StartRun(state, view, Variant::Exam));
  // Stops the test here if no message came, because the next check indexes the first one.
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_NE(view.messages[0].find(std::string(" всего 0 "_cp1251)), std::string::npos);

  // A 0 is no question either.
  view.SetText(TextBox::Edit2, "0");
  EXPECT_FALSE(StartRun(state, view, Variant::Exam));
  EXPECT_EQ(view.messages.size(), 2u);
}

TEST(LoadKeyFile, OpensAReadOnlyFile) {
  TempFolder folder;
  const auto path = folder.Write("read-only.key", KeyRecord(kA));
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  QuizState state;
  EXPECT_EQ(LoadKey(state, path), 1);
}

// Loading overwrites slots and cells from question 1 up to the new count and clears nothing above
// it. The grid shrinks from 4 columns to 2, yet question 3 can still be read from both places.
TEST(LoadKeyFile, ASecondKeyReplacesOnlyItsOwnQuestions) {
  TempFolder folder;
  QuizState state;
  LoadKey(state, folder.Write("long", KeyRecord(kA) + KeyRecord(kB) + KeyRecord(kV)));
  LoadKey(state, folder.Write("short", KeyRecord(kG)));
  EXPECT_EQ(state.tab.ColumnCount(), 2);
  EXPECT_EQ(state.AnswerKey[1].Text(), kG);
  EXPECT_EQ(state.AnswerKey[3].Text(), kV);  // above the new count, kept
  EXPECT_EQ(state.tab.Cell(3, 1), kV);
}

TEST(LoadKeyFile, RefusesAKeyLargerThanATestMayBeAndLoadsNothing) {
  TempFolder folder;
  std::string records;
  // The bound is inclusive, so this builds one record more than the capacity: 10001 for a limit of
  // 10000.
  for (std::size_t j = 0; j <= kKeyCapacity; ++j) records += KeyRecord(kB);
  QuizState state;
  // A two-question key is in place first. Its first answer and its 3 columns must survive, which
  // shows that the size is checked before any slot or the grid is changed.
  testing::LoadLetters(state, "00");
  const std::string error = ErrorText([&] { LoadKey(state, folder.Write("huge", records)); });
  EXPECT_EQ(error, std::string("Слишком много вопросов: 10001. В тесте может быть не больше 10000 вопросов"_cp1251));
  EXPECT_EQ(state.AnswerKey[1].Text(), kA);
  EXPECT_EQ(state.tab.ColumnCount(), 3);
}

TEST(LoadKeyFile, ALargestKeyLoads) {
  TempFolder folder;
  std::string records;
  for (std::size_t j = 0; j < kKeyCapacity; ++j) records += KeyRecord(kB);
  QuizState state;
  EXPECT_EQ(LoadKey(state, folder.Write("largest", records)), static_cast<int>(kKeyCapacity));
  // Slots are numbered from 1, so the last valid index is the capacity itself, not one less.
  EXPECT_EQ(state.AnswerKey[static_cast<long long>(kKeyCapacity)].Text(), kB);
}

// A missing folder on the way reads the same as a missing file, and a folder in the file's place
// counts as denied access, for loading and saving alike.
TEST(KeyFileErrors, CarryThePlatformsTexts) {
  TempFolder folder;
  QuizState state;
  EXPECT_EQ(ErrorText([&] { LoadKey(state, folder / "missing.key"); }), "File not found");
  EXPECT_EQ(ErrorText([&] { LoadKey(state, folder / "no-such-folder" / "k"); }), "File not found");
  EXPECT_EQ(ErrorText([&] { LoadKey(state, folder.Path()); }), "File access denied");
  EXPECT_EQ(ErrorText([&] { SaveKey(state, folder / "no-such-folder" / "k", 1); }), "File not found");
  EXPECT_EQ(ErrorText([&] { SaveKey(state, folder.Path(), 1); }), "File access denied");
}

TEST(IoErrorTexts, NameTheirCodes) {
  // Codes without a text of their own, such as 7 and 1005, fall back to the bare number.
  const std::pair<int, const char*> texts[] = {
      {2, "File not found"},     {3, "Invalid filename"},          {4, "Too many open files"},
      {5, "File access denied"}, {100, "Read beyond end of file"}, {101, "Disk full"},
      {7, "I/O error 7"},        {1005, "I/O error 1005"},
  };
  for (const auto& [code, text] : texts) EXPECT_EQ(IoErrorText(code), text);

  const std::pair<std::errc, int> codes[] = {
      {std::errc::no_such_file_or_directory, 2}, {std::errc::not_a_directory, 2},
      {std::errc::filename_too_long, 3},         {std::errc::too_many_files_open, 4},
      {std::errc::permission_denied, 5},         {std::errc::is_a_directory, 5},
      {std::errc::read_only_file_system, 5},     {std::errc::no_space_on_device, 101},
      {std::errc::file_too_large, 101},          {std::errc::too_many_symbolic_link_levels, 2},
  };
  for (const auto& [condition, code] : codes) EXPECT_EQ(IoCodeOf(std::make_error_code(condition)), code);
  // An errno with no counterpart is shifted by a base. EIO is 5 on Linux, so unshifted it would
  // read as "File access denied".
  EXPECT_EQ(IoCodeOf(std::make_error_code(std::errc::io_error)), kOtherErrorBase + EIO);
  // std::errc has no name for an exceeded quota, so the code is built from the raw errno; it
  // counts as a full disk.
  EXPECT_EQ(IoCodeOf(std::error_code(EDQUOT, std::generic_category())), kDiskFull);
}

TEST(PrepareKeyGridCommand, NumbersTheGridAndKeepsTheCountInPosition) {
  QuizState state;
  PrepareKeyGrid(state, "3");
  EXPECT_EQ(state.Position, 3);
  EXPECT_EQ(state.tab.ColumnCount(), 4);
  EXPECT_EQ(state.tab.Cell(3, 0), "3");

  // A negative count is accepted as a number, but the grid never goes below its one heading
  // column.
  PrepareKeyGrid(state, "-2");
  EXPECT_EQ(state.tab.ColumnCount(), 1);
}

TEST(PrepareKeyGridCommand, RefusesWhatIsNotANumberOrTooManyQuestions) {
  QuizState state;
  EXPECT_EQ(ErrorText([&] { PrepareKeyGrid(state, " "); }), "' ' is not a valid integer value");
  EXPECT_EQ(ErrorText([&] { PrepareKeyGrid(state, "5x"); }), "'5x' is not a valid integer value");
  EXPECT_NE(ErrorText([&] { PrepareKeyGrid(state, "10001"); }), "no error");
  // Five columns and position 0 are what a fresh state starts with, so none of the three refusals
  // changed anything.
  EXPECT_EQ(state.tab.ColumnCount(), 5);
  EXPECT_EQ(state.Position, 0);
}

TEST(SaveKeyFile, WritesTheGridsAnswersAndRoundTrips) {
  TempFolder folder;
  QuizState state;
  PrepareKeyGrid(state, "3");
  state.tab.SetCell(1, 1, kV);
  state.tab.SetCell(2, 1, kA);
  state.tab.SetCell(3, 1, kG + " ");  // a trailing blank is kept
  SaveKey(state, folder / "t.key", 3);
  EXPECT_EQ(folder.Read("t.key"), KeyRecord(kV) + KeyRecord(kA) + KeyRecord(kG + " "));

  QuizState loaded;
  EXPECT_EQ(LoadKey(loaded, folder / "t.key"), 3);
  EXPECT_EQ(loaded.AnswerKey[3].Text(), kG + " ");
}

// The count argument, not the grid's width, sets the file's length: 5 questions saved as 3 give
// 768 bytes, and 3 saved as 5 give 1280, the last 512 being two empty records. Zero and negative
// counts give an empty file.
TEST(SaveKeyFile, CountDecidesTheRecordsWhateverTheGridShows) {
  TempFolder folder;
  QuizState state;
  testing::LoadLetters(state, "01230");
  SaveKey(state, folder / "three", 3);
  EXPECT_EQ(folder.Read("three").size(), 3u * 256);

  QuizState fewer;
  testing::LoadLetters(fewer, "012");
  SaveKey(fewer, folder / "five", 5);
  const std::string five = folder.Read("five");
  ASSERT_EQ(five.size(), 5u * 256);
  EXPECT_EQ(five.substr(3 * 256), KeyRecord("") + KeyRecord(""));  // cells never written

  SaveKey(state, folder / "none", 0);
  EXPECT_EQ(folder.Read("none"), "");
  SaveKey(state, folder / "negative", -4);
  EXPECT_EQ(folder.Read("negative"), "");
}

TEST(SaveKeyFile, CellsBeyondThePreparedGridStillGiveTheirAnswers) {
  TempFolder folder;
  QuizState state;
  testing::LoadLetters(state, "0123012301");
  PrepareKeyGrid(state, "5");
  SaveKey(state, folder / "ten", 10);
  QuizState loaded;
  LoadKey(loaded, folder / "ten");
  // Starts at 6 because the grid was prepared for 5: these cells are outside its columns but still
  // hold their answers.
  for (int j = 6; j <= 10; ++j) EXPECT_EQ(loaded.AnswerKey[j].Text(), state.tab.Cell(j, 1));
}

// Saving lays the cell's text over the slot that was loaded, without clearing the rest. Replacing
// a three-letter answer by one letter changes just the length byte, 3 to 1, and the first letter;
// the old second and third letters and the filler go to the file again.
TEST(SaveKeyFile, WritesTheBytesLeftInASlotAfterItsText) {
  TempFolder folder;
  QuizState state;
  LoadKey(state, folder.Write("old", KeyRecord(kA + kB + kV, '#')));
  state.tab.SetCell(1, 1, kG);
  SaveKey(state, folder / "new", 1);
  std::string expected = KeyRecord(kA + kB + kV, '#');
  expected[0] = 1;
  expected[1] = kG[0];
  EXPECT_EQ(folder.Read("new"), expected);
}

TEST(SaveKeyFile, RefusesTooManyQuestionsBeforeCreatingTheFile) {
  TempFolder folder;
  QuizState state;
  EXPECT_NE(ErrorText([&] { SaveKey(state, folder / "big", 10001); }), "no error");
  // The count has to be checked before the file is opened, or a refused save would leave an empty
  // file behind.
  EXPECT_FALSE(std::filesystem::exists(folder / "big"));
}

}  // namespace
}  // namespace quiz::files
