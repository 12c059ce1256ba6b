// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/messages.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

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
  // Each failure without an errno, other than a read past the end, comes here, so a new code of
  // that sort would be shown with these words until it has a line of its own.
  return "это не обычный файл";
}

// A file name as a terminal may show it: control characters and bytes that
// are no part of UTF-8 as \xNN, so that a name cannot split or forge a line.
std::string QuotedFileName(const std::filesystem::path& path) {
  const std::string name = path.string();
  std::string out;
  // Each round copies the valid bytes up to the next invalid one, then escapes that one byte and
  // goes on after it: "a", 0xFF, "b" becomes a\xFFb in two rounds.
  for (std::size_t at = 0; at < name.size();) {
    // The minimum keeps the count inside the name; where the rest is all valid it reaches the end,
    // and nothing is left to escape.
    const std::size_t bad = std::min(FirstInvalidUtf8(std::string_view(name).substr(at)), name.size() - at);
    for (const char byte : std::string_view(name).substr(at, bad)) {
      const auto code = static_cast<unsigned char>(byte);
      // Testing byte by byte cannot cut a character in two: in UTF-8 every byte of a multibyte
      // character is 0x80 or above.
      if (code < 0x20 || code == 0x7F) {
        out += PrintableUtf8(std::string_view(&byte, 1));
      } else {
        out += byte;
      }
    }
    at += bad;
    if (at < name.size()) {
      char escaped[8];
      // Without the cast to unsigned char, a byte of 0x80 or above would be sign-extended where
      // char is signed, and print as more than two digits.
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(name[at]));
      out += escaped;
      ++at;
    }
  }
  return "«" + out + "»";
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
      // The message names the last folder of the target's path: for a/b/test.txt it is "b".
      return QuotedFileName(failure.Target().parent_path().filename()) + " — это файл, а не папка";
    // From here on Input() is whichever path the reason is about: the file being read, the other
    // target, the link, or the folder that refuses writing.
    case Reason::SameAsInput:
      return "это тот же файл, что и " + QuotedFileName(failure.Input()) + ": команда не пишет поверх того, что читает";
    case Reason::SameTarget:
      return "это тот же файл, что и " + QuotedFileName(failure.Input());
    case Reason::ForeignLink:
      return "ссылка принадлежит другому пользователю: " + QuotedFileName(failure.Input()) +
             " стоит в папке, куда пишут и другие, и запись по ней могла бы попасть в чужой файл";
    case Reason::FolderNotWritable:
      return "нет прав на запись в папку " + QuotedFileName(failure.Input());
    case Reason::Busy:
      return "этот тест сейчас записывает другая программа; попробуйте ещё раз";
  }
  // Reached only by a reason the switch has no case for.
  return files::RussianErrorText(failure.Errno());
}

}  // namespace

// The kind picks the type DetailsOf is asked for, so each case and its type must stay a pair.
// Texts the engine holds in Windows-1251 are converted before they join the UTF-8 literals here.
std::string MessageOf(const QuizError& error) {
  switch (error.Kind()) {
    case ErrorKind::NotANumber:
      return "«" + Windows1251ToUtf8(DetailsOf<NotANumber>(error).Refused()) + "» — не целое число";
    case ErrorKind::TooManyQuestions:
    case ErrorKind::TextWouldNotLoad:
    case ErrorKind::InterruptedSave:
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
