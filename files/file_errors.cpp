// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/file_errors.h"

#include <cerrno>
#include <cstring>

namespace quiz::files {

std::string IoErrorText(int code) {
  switch (code) {
    case kFileNotFound:
      return "File not found";
    case kInvalidFilename:
      return "Invalid filename";
    case kTooManyOpenFiles:
      return "Too many open files";
    case kFileAccessDenied:
      return "File access denied";
    case kReadBeyondEndOfFile:
      return "Read beyond end of file";
    case kDiskFull:
      return "Disk full";
    default:
      break;
  }
  // Appended, not added: g++ 12 warns wrongly of overlap on "..." + string
  // when the build is fortified.
  std::string text = "I/O error ";
  text += std::to_string(code);
  return text;
}

int IoCodeOf(std::error_code error) {
  using std::errc;
  const auto is = [&error](auto... conditions) { return ((error == conditions) || ...); };
  // A loop of links is a broken path, like a missing part of it.
  if (is(errc::no_such_file_or_directory, errc::not_a_directory, errc::too_many_symbolic_link_levels)) {
    return kFileNotFound;
  }
  if (is(errc::filename_too_long, errc::invalid_argument, errc::illegal_byte_sequence)) return kInvalidFilename;
  if (is(errc::too_many_files_open, errc::too_many_files_open_in_system)) return kTooManyOpenFiles;
  if (is(errc::permission_denied, errc::operation_not_permitted, errc::is_a_directory, errc::read_only_file_system,
         errc::text_file_busy, errc::device_or_resource_busy)) {
    return kFileAccessDenied;
  }
  // A quota and a size limit are a full disk to the user who meets them.
  if (is(errc::no_space_on_device, errc::file_too_large) || error.value() == EDQUOT) return kDiskFull;
  return kOtherErrorBase + error.value();
}

IoError LastIoError() {
  // A stream that failed without saying why still failed: report an I/O error.
  const int number = errno != 0 ? errno : EIO;
  return IoError(IoCodeOf(std::error_code(number, std::generic_category())));
}

std::string RussianErrorText(int errorNumber) {
  switch (errorNumber) {
    case ENOENT:
      return "файл не найден";
    case ENOTDIR:
      return "часть пути — не папка";
    case ELOOP:
      return "слишком много символьных ссылок подряд";
    case EACCES:
    case EPERM:
      return "нет доступа к файлу";
    case EROFS:
      return "файловая система только для чтения";
    case EISDIR:
      return "это папка, а не файл";
    case ENOSPC:
    case EDQUOT:
      return "диск заполнен";
    case EFBIG:
      return "файл больше, чем разрешено записывать (ulimit -f)";
    case EMFILE:
    case ENFILE:
      return "открыто слишком много файлов";
    case ENAMETOOLONG:
      return "слишком длинное имя файла";
    case EIO:
      return "ошибка ввода-вывода";
    case EBUSY:
    case ETXTBSY:
      return "файл занят";
    case EBADF:
      return "поток закрыт";
    case EPIPE:
      return "читающая сторона закрыла канал";
    default:
      // Anything else in the C library's own words, never a bare number.
      return std::string("ошибка системы: ") + std::strerror(errorNumber);
  }
}

}  // namespace quiz::files
