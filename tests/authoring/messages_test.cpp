// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "engine/numbers.h"
#include "engine/quiz_state.h"
#include "engine/windows1251.h"
#include "files/answer_key_file.h"
#include "files/file_errors.h"
#include "files/question_text_file.h"
#include "files/whole_file_writer.h"
#include "tests/support/temp_folder.h"

namespace quiz::authoring {
namespace {

namespace fs = std::filesystem;

// What one failed command leaves behind, in the order Catch fills it: the kind, what() for the
// window, and MessageOf's Russian.
struct Caught {
  ErrorKind kind;
  std::string windowText;
  std::string russian;
};

// Takes a QuizError and turns it into its three comparable parts. An exception that is not a
// QuizError passes through and fails the test by itself. A command that throws nothing is recorded
// as a failure, and the empty Caught returned lets the remaining rows still run.
Caught Catch(const std::function<void()>& command) {
  try {
    command();
  } catch (const QuizError& error) {
    return {error.Kind(), error.what(), MessageOf(error)};
  }
  ADD_FAILURE() << "no error";
  return {};
}

// Each failure of the layers below, as the tool meets it: the window keeps
// its text, the tool says it in Russian by the kind.
TEST(ErrorMessages, ComeFromTheKindTheErrorCarries) {
  const std::string kTextInObj = (fs::path("obj") / "t.key.otv").string();
  testing::TempFolder folder;
  folder.Write("plain", "a file");
  fs::create_directories(folder / "folder");
  const fs::path large = folder.Write("large.key", "");
  fs::resize_file(large, (kKeyCapacity + 1) * 256);
  const struct {
    const char* name;
    std::function<void()> command;
    ErrorKind kind;
    std::string windowText;
    std::string russian;
  } cases[] = {
      {"missing key", [&] { files::ReadKey(folder / "missing.key"); }, ErrorKind::Io, "File not found",
       "файл не найден"},
      // The same platform code, the Russian of the errno it came from.
      {"key under a file", [&] { files::ReadKey(folder / "plain/t.key"); }, ErrorKind::Io, "File not found",
       "часть пути — не папка"},
      {"key too large", [&] { files::ReadKey(large); }, ErrorKind::TooManyQuestions,
       std::string("Слишком много вопросов: 10001. В тесте может быть не больше 10000 вопросов"_cp1251),
       "Слишком много вопросов: 10001. В тесте может быть не больше 10000 вопросов"},
      {"missing text", [&] { files::ReadTextFileBytes(folder.Path(), "t.key"); }, ErrorKind::CannotOpenText,
       // In the system's separator, as the programs always named it.
       "Cannot open file " + kTextInObj, "не открыть файл " + kTextInObj},
      {"text too long", [] { files::LoadedText(std::string(files::kQuestionTextCapacity + 1, 'a')); },
       ErrorKind::TextTooLong, "Text exceeds memo capacity", "текст длиннее, чем загружают программы"},
      {"typed number", [] { StrictNumber("12a"); }, ErrorKind::NotANumber, "'12a' is not a valid integer value",
       "«12a» — не целое число"},
      {"save over a folder",
       [&] {
         const files::FileToWrite file{.target = folder / "folder", .bytes = "k", .createErrorName = {}};
         files::WriteFilesWhole({&file, 1});
       },
       ErrorKind::Write, "File access denied", "это папка, а не файл теста"},
  };
  for (const auto& c : cases) {
    const Caught caught = Catch(c.command);
    EXPECT_EQ(caught.kind, c.kind) << c.name;
    EXPECT_EQ(caught.windowText, c.windowText) << c.name;
    EXPECT_EQ(caught.russian, c.russian) << c.name;
  }
}

TEST(ErrorMessages, StayWhenTheWindowsTextIsReworded) {
  // The table above has "Text exceeds memo capacity" for this kind; other English words with the
  // same Russian show that MessageOf goes by the kind.
  EXPECT_EQ(MessageOf(QuizError(ErrorKind::TextTooLong, "Text is too long")), "текст длиннее, чем загружают программы");
  EXPECT_EQ(MessageOf(QuizError(ErrorKind::CannotOpenText, "Could not open ", "obj/a.otv")),
            "не открыть файл obj/a.otv");
  // A short key and one that is no regular file have no errno of the system's.
  EXPECT_EQ(MessageOf(files::IoError(files::kReadBeyondEndOfFile)), "файл кончился раньше, чем ожидалось");
  EXPECT_EQ(MessageOf(files::IoError(files::kFileAccessDenied)), "это не обычный файл");
  // One errno gives both texts: the Russian here, the window's English in the next check.
  EXPECT_EQ(MessageOf(files::IoErrorOf(ENOSPC)), "диск заполнен");
  EXPECT_EQ(files::IoErrorOf(ENOSPC).Text(), "Disk full");
}

TEST(SystemErrorWords, AreRussianWithTheLibrarysWordsOnlyForAnErrnoTheTableLacks) {
  for (const int number :
       {ENOENT, ENOTDIR, EACCES, EROFS, ENOSPC, EDQUOT, EMFILE, EINVAL, EIO, ESTALE, ENOLCK, ETIMEDOUT, EPIPE, EBADF}) {
    // The fallback begins with these words, so a number the table lacks shows itself by its
    // prefix.
    EXPECT_FALSE(files::RussianErrorText(number).starts_with("ошибка системы")) << number;
  }
  // EDOM belongs to mathematics, not files, so it reaches the fallback. The English after the
  // colon is glibc's own wording in the C locale.
  EXPECT_EQ(files::RussianErrorText(EDOM), "ошибка системы: Numerical argument out of domain");
  // An errno without a platform code of its own keeps its number in the window's text.
  EXPECT_EQ(files::IoErrorOf(ESTALE).Text(), "I/O error " + std::to_string(files::kOtherErrorBase + ESTALE));
  // Zero means no error in errno, so it is replaced by EIO and the exception still carries a
  // failure.
  EXPECT_EQ(files::IoErrorOf(0).Errno(), EIO);
}

}  // namespace
}  // namespace quiz::authoring
