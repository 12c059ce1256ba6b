#include "messages.h"

#include <system_error>

#include "encoding.h"
#include "file_errors.h"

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
      return "ошибка ввода-вывода " + std::to_string(code);
  }
}

}  // namespace

std::string MessageOf(const QuizError& error) {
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

std::string SystemErrorText(int errorNumber) {
  return TextOfCode(files::IoCodeOf(std::error_code(errorNumber, std::generic_category())));
}

}  // namespace quiz::authoring
