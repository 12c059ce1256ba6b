// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The errors of file operations, with the texts the user reads in the error
// box. This system's error numbers are mapped onto the platform codes here,
// in one place.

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

// A failed read or write of a file, or one that could not be opened.
class IoError : public QuizError {
 public:
  explicit IoError(int code) : QuizError(IoErrorText(code)), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

// The platform code for an error of this system.
int IoCodeOf(std::error_code error);

// The IoError for the error number that the last failed call left in errno.
IoError LastIoError();

// The Russian words for an errno value, for this system's own messages
// (the teacher's tool, the journal); the C library's text for any other.
std::string RussianErrorText(int errorNumber);

// A question-text file that could not be opened or created: the text names
// the file as the program built its name.
class TextFileError : public QuizError {
 public:
  using QuizError::QuizError;
};

}  // namespace quiz::files
