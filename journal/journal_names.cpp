// SPDX-License-Identifier: GPL-3.0-or-later
// The names of journal files, the same on every system.
#include <string>

#include "journal/journal_file.h"

namespace quiz::journal {

std::string JournalFilePrefix(const std::string& host, const std::string& user) {
  std::string name = host + "-" + user + "-";
  for (char& c : name) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  if (name.front() == '.') name.front() = '_';
  return name;
}

std::string JournalFileName(const std::string& host, const std::string& user, const std::string& writer) {
  return JournalFilePrefix(host, user) + writer + ".jsonl";
}

}  // namespace quiz::journal
