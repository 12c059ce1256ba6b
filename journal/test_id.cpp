// SPDX-License-Identifier: GPL-3.0-or-later
// The id of a test, the same on every system.
#include "files/digest.h"
#include "files/regular_file.h"
#include "journal/identity.h"

namespace quiz::journal {

std::optional<std::string> TestIdOf(std::string_view keyBytes, std::string_view textBytes) {
  return files::Sha256Hex({keyBytes, textBytes});
}

std::optional<std::string> TestIdOfFiles(const std::filesystem::path& key, const std::filesystem::path& text) {
  std::string keyBytes, textBytes;
  if (files::ReadWholeRegularFile(key, keyBytes) != 0 || files::ReadWholeRegularFile(text, textBytes) != 0) {
    return std::nullopt;
  }
  return TestIdOf(keyBytes, textBytes);
}

}  // namespace quiz::journal
