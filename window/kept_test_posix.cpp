// SPDX-License-Identifier: GPL-3.0-or-later
// The installed keeper, as Linux has it.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "window/kept_test.h"

namespace quiz::window {

// Judges by file ownership and permissions whether a test belongs to the keeper: the group id
// found here is the one IsKeptTest then compares with the key's own.
std::optional<unsigned> InstalledKeeperGroup() {
  struct stat program {};
  if (::stat(QUIZ_KEEPER_PROGRAM, &program) != 0 || !S_ISREG(program.st_mode)) return std::nullopt;
  const struct group* group = ::getgrnam(QUIZ_KEEPER_GROUP);
  if (group == nullptr || program.st_uid != 0 || program.st_gid != group->gr_gid || (program.st_mode & S_ISGID) == 0) {
    return std::nullopt;
  }
  return group->gr_gid;
}

bool IsKeptTest(const std::filesystem::path& key, unsigned group) {
  struct stat status {};
  // A key that cannot be found also fails StudentCanRead, so stat must succeed first.
  return ::stat(key.c_str(), &status) == 0 && status.st_gid == group && !StudentCanRead(key);
}

bool StudentCanRead(const std::filesystem::path& key) { return ::access(key.c_str(), R_OK) == 0; }

}  // namespace quiz::window
