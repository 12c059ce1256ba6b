// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How the files layer carries an error. A failure that ends a command is
// thrown as a QuizError of a kind from engine/quiz_error.h: an IoError for
// a failed open or read (its platform code gives the window's English, its
// errno the Russian), a WriteFailed for a save (files/whole_file_writer.h),
// a plain QuizError for the rest. The thin wrappers of system calls beneath
// them (files/regular_file.h, files/checked_output.h) return the errno, 0
// for none, or a struct that holds it, because what a failure means is
// their caller's to say; the caller makes it an error with IoErrorOf or
// words with RussianErrorText.
//
// The system's errors are in one table (file_errors.cpp): each errno with
// the platform code the window's text comes from and its Russian words.

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/quiz_error.h"

namespace quiz::files {

// The platform codes that have a text of their own.
enum IoCode : int {
  kFileNotFound = 2,
  kInvalidFilename = 3,
  kTooManyOpenFiles = 4,
  kFileAccessDenied = 5,
  kReadBeyondEndOfFile = 100,
  kDiskFull = 101,
  // Any other error of this system becomes this base plus its own number.
  kOtherErrorBase = 1000,
};

// "File not found", "Disk full", ... or "I/O error <code>".
std::string IoErrorText(int code);

// A failed open or read of a file: the platform's code, and the errno it
// came from (0 where this system found the failure itself: a file shorter
// than its records, or one that is no regular file).
class IoError : public QuizError {
 public:
  explicit IoError(int code, int errorNumber = 0)
      : QuizError(ErrorKind::Io, IoErrorText(code)), code_(code), errno_(errorNumber) {}
  int Code() const { return code_; }
  int Errno() const { return errno_; }

 private:
  int code_;
  int errno_;
};

// The platform code for an error of this system.
int IoCodeOf(std::error_code error);

// The IoError for a failed call's errno.
IoError IoErrorOf(int errorNumber);

// The Russian words for an errno value, for this system's own messages
// (the teacher's tool, the journal).
std::string RussianErrorText(int errorNumber);

// A question-text file that could not be opened: the text names the file as
// the program built its name.
class TextFileError : public QuizError {
 public:
  explicit TextFileError(std::filesystem::path fileName)
      : QuizError(ErrorKind::CannotOpenText, "Cannot open file ", std::move(fileName)) {}
};

}  // namespace quiz::files
