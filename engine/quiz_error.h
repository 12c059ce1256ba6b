// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How an error travels in the libraries below the window (engine, files):
// one type, QuizError, thrown. It ends the command, and everything done
// before it stays. An error has
//  - a kind (ErrorKind), which says what went wrong, and
//  - its details: the text the window shows (Windows-1251; the platform's
//    own English where the programs always showed that), the file it names,
//    and, for the kinds that say so below, what the subclass throwing them
//    adds (a code, an errno, a reason).
// Whoever speaks another language (the teacher's tool speaks Russian)
// chooses its text by the kind and the details, never by the window's text,
// so that rewording one language can never lose the other. The kinds of
// every library below the window are listed here, in one enum, so that a
// switch over them is checked by the compiler to miss none.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quiz {

enum class ErrorKind {
  NotANumber,        // a text the strict number conversion refuses: quiz::NotANumber, with the text
  TooManyQuestions,  // a test larger than the key holds
  TextTooLong,       // a question text on loading larger than the question area holds
  TextWouldNotLoad,  // a question text to save that loading would refuse
  CannotOpenText,    // a question-text file that cannot be opened; FileName() is its name as built
  Io,                // a failed open or read: files::IoError, with the platform's code and the errno
  Write,             // a failed save: files::WriteFailed, with the reason and the files
  InterruptedSave,   // a test whose last save was interrupted, so that its key and text may not match
};

class QuizError : public std::runtime_error {
 public:
  QuizError(ErrorKind kind, std::string_view text, std::filesystem::path fileName = {})
      : std::runtime_error(std::string(text) + fileName.string()),
        kind_(kind),
        text_(text),
        fileName_(std::move(fileName)) {}

  ErrorKind Kind() const { return kind_; }
  // The window's text before the file name, or the whole text when there is none.
  const std::string& Text() const { return text_; }
  const std::filesystem::path& FileName() const { return fileName_; }

 private:
  ErrorKind kind_;
  std::string text_;
  std::filesystem::path fileName_;
};

// The subclass whose details an error of this kind carries, as the kinds
// above name it; a mismatch is a fault of this system and throws
// std::bad_cast rather than read the wrong object.
template <typename Details>
const Details& DetailsOf(const QuizError& error) {
  return dynamic_cast<const Details&>(error);
}

}  // namespace quiz
