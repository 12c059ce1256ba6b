// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/messages.h"

#include "authoring/encoding.h"
#include "engine/numbers.h"
#include "files/file_errors.h"
#include "files/whole_file_writer.h"

namespace quiz::authoring {
namespace {

std::string IoFailureText(const files::IoError& failure) {
  if (failure.Errno() != 0) return files::RussianErrorText(failure.Errno());
  // The failures this system finds itself have no errno.
  if (failure.Code() == files::kReadBeyondEndOfFile) return "файл кончился раньше, чем ожидалось";
  return "это не обычный файл";
}

std::string WriteFailureText(const files::WriteFailed& failure) {
  using Reason = files::WriteFailed::Reason;
  switch (failure.Why()) {
    case Reason::System:
      return files::RussianErrorText(failure.Errno());
    case Reason::ReadOnly:
      return "файл только для чтения";
    case Reason::NoWriteAccess:
      return "нет прав на запись в этот файл";
    case Reason::NotRegular:
      return "это не обычный файл";
    case Reason::Folder:
      return "это папка, а не файл теста";
    case Reason::FolderIsFile:
      return "«" + failure.Target().parent_path().filename().string() + "» — это файл, а не папка";
    case Reason::SameAsInput:
      return "это тот же файл, что и " + failure.Input().string() + ": команда не пишет поверх того, что читает";
    case Reason::SameTarget:
      return "это тот же файл, что и " + failure.Input().string();
    case Reason::Busy:
      return "этот тест сейчас записывает другая программа; попробуйте ещё раз";
  }
  return files::RussianErrorText(failure.Errno());
}

}  // namespace

std::string MessageOf(const QuizError& error) {
  switch (error.Kind()) {
    case ErrorKind::NotANumber:
      return "«" + Windows1251ToUtf8(DetailsOf<NotANumber>(error).Refused()) + "» — не целое число";
    case ErrorKind::TooManyQuestions:
    case ErrorKind::TextWouldNotLoad:
      return Windows1251ToUtf8(error.Text());  // this system's own words, Russian in the window too
    case ErrorKind::TextTooLong:
      return "текст длиннее, чем загружают программы";
    case ErrorKind::CannotOpenText:
      return "не открыть файл " + error.FileName().string();
    case ErrorKind::Io:
      return IoFailureText(DetailsOf<files::IoError>(error));
    case ErrorKind::Write:
      return WriteFailureText(DetailsOf<files::WriteFailed>(error));
  }
  return Windows1251ToUtf8(error.Text());
}

}  // namespace quiz::authoring
