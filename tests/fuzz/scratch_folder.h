// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One scratch folder for a fuzz target's files, made on first use and
// removed with everything in it when the process ends.

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace quiz::fuzzing {

class ScratchFolder {
 public:
  static const std::filesystem::path& Path() {
    static const ScratchFolder folder;
    return folder.path_;
  }

 private:
  ScratchFolder() {
    std::string name = (std::filesystem::temp_directory_path() / "quiz-fuzz-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) std::abort();
    path_ = name;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  std::filesystem::path path_;
};

}  // namespace quiz::fuzzing
