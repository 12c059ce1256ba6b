// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A fresh folder for one test's files, removed afterwards, with helpers to
// write and read files byte for byte.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace quiz::testing {

// Creates a uniquely named folder under the system's temporary directory on construction and
// deletes it with its contents on destruction, so files last only as long as the object. Reads and
// writes use binary mode, which keeps line endings and other bytes unchanged.
class TempFolder {
 public:
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() /
            ("quiz-" + std::string(info ? info->name() : "test") + "-" + std::to_string(seed()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    // A test may have taken away the folder's permissions, which would stop the removal, so the
    // owner's rights come back first. The error_code overloads report failure without throwing
    // from the destructor.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would delete the same folder a second time, possibly while the other object still uses
  // it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

  std::filesystem::path Write(const std::filesystem::path& name, std::string_view bytes) const {
    const std::filesystem::path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the data is flushed before the
    // path is returned.
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

  std::string Read(const std::filesystem::path& name) const { return ReadFile(path_ / name); }

  static std::string ReadFile(const std::filesystem::path& file) {
    // A file that cannot be opened gives an empty string, just as an empty file does.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::filesystem::path path_;
};

// One 256-byte key record: the length byte, the text, then filler bytes.
inline std::string KeyRecord(std::string_view answer, char filler = '\0') {
  // The answer may have at most 255 bytes, to fit the length byte and the record. For "abc", byte
  // 0 is 3, bytes 1 to 3 hold the text and 252 filler bytes remain.
  std::string record(256, filler);
  record[0] = static_cast<char>(answer.size());
  record.replace(1, answer.size(), answer);
  return record;
}

}  // namespace quiz::testing
