// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The error that ends a command: its text, in Windows-1251, goes to the
// window's error box, and everything done before it stays. A file error also
// names its file, kept as a path so that the window can show the name in the
// file system's own encoding.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quiz {

class QuizError : public std::runtime_error {
 public:
  explicit QuizError(std::string_view text, std::filesystem::path fileName = {})
      : std::runtime_error(std::string(text) + fileName.string()), text_(text), fileName_(std::move(fileName)) {}

  // The text before the file name, or the whole text when there is none.
  const std::string& Text() const { return text_; }
  const std::filesystem::path& FileName() const { return fileName_; }

 private:
  std::string text_;
  std::filesystem::path fileName_;
};

}  // namespace quiz
