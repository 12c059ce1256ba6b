// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/messages.h"

#include <system_error>

#include "authoring/encoding.h"
#include "files/file_errors.h"
#include "files/whole_file_writer.h"

namespace quiz::authoring {
namespace {

std::string TextOfCode(int code) {
  switch (code) {
    case files::kFileNotFound:
      return "файл не найден";
    case files::kInvalidFilename:
      return "недопустимое имя файла";
    case files::kTooManyOpenFiles:
      return "открыто слишком много файлов";
    case files::kFileAccessDenied:
      return "нет доступа к файлу";
    case files::kReadBeyondEndOfFile:
      return "файл кончился раньше, чем ожидалось";
    case files::kDiskFull:
      return "диск заполнен";
    default:
      break;
  }
  // Any other code is this system's base plus the errno it came from.
  return code > files::kOtherErrorBase ? SystemErrorText(code - files::kOtherErrorBase)
                                       : "ошибка ввода-вывода (код " + std::to_string(code) + ")";
}

std::string WriteFailureText(const files::WriteFailed& failure) {
  using Reason = files::WriteFailed::Reason;
  switch (failure.Why()) {
    case Reason::System:
      return SystemErrorText(failure.Errno());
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
  return SystemErrorText(failure.Errno());
}

}  // namespace

std::string MessageOf(const QuizError& error) {
  if (const auto* write = dynamic_cast<const files::WriteFailed*>(&error)) return WriteFailureText(*write);
  std::string text;
  if (const auto* io = dynamic_cast<const files::IoError*>(&error)) {
    text = TextOfCode(io->Code());
  } else if (error.Text() == "Cannot open file ") {
    text = "не открыть файл ";
  } else if (error.Text() == "Cannot create file ") {
    text = "не создать файл ";
  } else if (error.Text() == "Text exceeds memo capacity") {
    text = "текст длиннее, чем загружают программы";
  } else {
    text = Windows1251ToUtf8(error.Text());
  }
  return text + error.FileName().string();
}

std::string SystemErrorText(int errorNumber) { return files::RussianErrorText(errorNumber); }

}  // namespace quiz::authoring
