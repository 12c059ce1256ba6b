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

namespace {

// One system error: its errno, the platform code it is reported with (0
// where it has none of its own), and its Russian words.
struct SystemError {
  int number;
  int code;
  const char* russian;
};

constexpr SystemError kSystemErrors[] = {
    {ENOENT, kFileNotFound, "файл не найден"},
    // A loop of links is a broken path, like a missing part of it.
    {ENOTDIR, kFileNotFound, "часть пути — не папка"},
    {ELOOP, kFileNotFound, "слишком много символьных ссылок подряд"},
    {ENAMETOOLONG, kInvalidFilename, "слишком длинное имя файла"},
    {EINVAL, kInvalidFilename, "недопустимое имя файла или действие с ним"},
    {EILSEQ, kInvalidFilename, "недопустимые символы в имени файла"},
    {EMFILE, kTooManyOpenFiles, "открыто слишком много файлов"},
    {ENFILE, kTooManyOpenFiles, "открыто слишком много файлов"},
    {EACCES, kFileAccessDenied, "нет доступа к файлу"},
    {EPERM, kFileAccessDenied, "нет доступа к файлу"},
    {EISDIR, kFileAccessDenied, "это папка, а не файл"},
    {EROFS, kFileAccessDenied, "файловая система только для чтения"},
    {ETXTBSY, kFileAccessDenied, "файл занят"},
    {EBUSY, kFileAccessDenied, "файл занят"},
    // A quota and a size limit are a full disk to the user who meets them.
    {ENOSPC, kDiskFull, "диск заполнен"},
    {EDQUOT, kDiskFull, "диск заполнен"},
    {EFBIG, kDiskFull, "файл больше, чем разрешено записывать (ulimit -f)"},
    {EIO, 0, "ошибка ввода-вывода"},
    {EBADF, 0, "поток закрыт"},
    {EPIPE, 0, "читающая сторона закрыла канал"},
    {EAGAIN, 0, "файл временно недоступен; попробуйте ещё раз"},
    {EINTR, 0, "операция прервана"},
    {ENOMEM, 0, "не хватает памяти"},
    {EEXIST, 0, "файл уже существует"},
    {ENOTEMPTY, 0, "папка не пуста"},
    {EXDEV, 0, "файлы на разных дисках"},
    {EMLINK, 0, "у файла слишком много ссылок"},
    {ENXIO, 0, "устройство не найдено"},
    {ENODEV, 0, "устройство не найдено"},
    {EOPNOTSUPP, 0, "файловая система этого не умеет"},
    {ENOSYS, 0, "файловая система этого не умеет"},
    {ENOLCK, 0, "файловая система не даёт заблокировать файл"},
    {ESTALE, 0, "файл на сетевом диске пропал: откройте папку заново"},
    {ETIMEDOUT, 0, "сетевой диск не отвечает"},
    {ENOTCONN, 0, "сетевой диск отключён"},
    {EHOSTDOWN, 0, "сетевой диск недоступен"},
    {EHOSTUNREACH, 0, "сетевой диск недоступен"},
    {ECONNREFUSED, 0, "сетевой диск недоступен"},
    {ECONNRESET, 0, "связь с сетевым диском прервалась"},
};

const SystemError* Find(int errorNumber) {
  for (const SystemError& error : kSystemErrors) {
    if (error.number == errorNumber) return &error;
  }
  return nullptr;
}

}  // namespace

int IoCodeOf(std::error_code error) {
  const SystemError* found = Find(error.value());
  return found != nullptr && found->code != 0 ? found->code : kOtherErrorBase + error.value();
}

IoError IoErrorOf(int errorNumber) {
  // A call that failed without saying why still failed: report an I/O error.
  const int number = errorNumber != 0 ? errorNumber : EIO;
  return IoError(IoCodeOf(std::error_code(number, std::generic_category())), number);
}

std::string RussianErrorText(int errorNumber) {
  if (const SystemError* found = Find(errorNumber)) return found->russian;
  // The last resort, for an errno the table lacks: the C library's English
  // words, marked as the system's, never a bare number.
  return std::string("ошибка системы: ") + std::strerror(errorNumber);
}

}  // namespace quiz::files
