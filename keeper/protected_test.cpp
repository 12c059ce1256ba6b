// SPDX-License-Identifier: GPL-3.0-or-later
#include "keeper/protected_test.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_errors.h"
#include "files/question_text_file.h"
#include "files/regular_file.h"
#include "files/test_loading.h"
#include "files/whole_file_writer.h"

namespace quiz::keeper {
namespace {

namespace fs = std::filesystem;

// The status is read from the open descriptor, not by path, so owner, mode and size belong to the
// very file whose bytes are later read through `file`.
struct OpenedFile {
  files::FileDescriptor file;
  struct stat status {};
  fs::path path;  // where it stands, links followed
};

// Walks the path and opens its last part in the folder reached, as a
// regular file; any failure throws the error loading gives for it.
OpenedFile OpenWalked(const files::WalkedPath& walked, bool isText, const fs::path& named) {
  // Both branches throw; the return type only lets the checks below say `return fail(...)`. For
  // the text the error names the path asked for and the errno is dropped; for the key the errno
  // picks the error.
  const auto fail = [&](int error) -> OpenedFile {
    if (isText) throw files::TextFileError(named);
    throw files::IoErrorOf(error);
  };
  if (!walked.foreignLink.empty()) return fail(EACCES);
  if (walked.error != 0) return fail(walked.error);
  // Exactly one part must be left to open inside walked.folder. With none, several or ".", the
  // error is the one the walk stopped on, or ENOENT when it gave none.
  if (walked.rest.size() != 1 || walked.rest.front() == ".") {
    return fail(walked.stopError != 0 ? walked.stopError : ENOENT);
  }
  OpenedFile opened;
  opened.path = walked.path;
  // O_NONBLOCK keeps the open from hanging on a pipe with no writer before fstat can turn it down.
  opened.file = files::FileDescriptor(::openat(walked.folder.Get(), walked.rest.front().c_str(),
                                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!opened.file.IsOpen()) return fail(errno);
  if (::fstat(opened.file.Get(), &opened.status) != 0) return fail(errno);
  if (!S_ISREG(opened.status.st_mode)) {
    if (isText) throw files::TextFileError(named);
    throw files::IoError(files::kFileAccessDenied);
  }
  // A regular file never blocks; reads go on in the ordinary mode.
  const int flags = ::fcntl(opened.file.Get(), F_GETFL);
  if (flags >= 0) ::fcntl(opened.file.Get(), F_SETFL, flags & ~O_NONBLOCK);
  return opened;
}

// The real user stands for the student and the effective group for the keeper's. With real uid
// 1000 and effective gid 990, a file of uid 1001, gid 990 and mode 0640 passes.
bool Protected(const struct stat& status) {
  return IsProtectedFile(status.st_uid, status.st_gid, status.st_mode, ::getuid(), ::getegid());
}

}  // namespace

std::optional<unsigned> LabGroup() {
  const struct group* group = ::getgrnam(QUIZ_KEEPER_GROUP);
  if (group == nullptr) return std::nullopt;
  return group->gr_gid;
}

std::string WhyNoLabGroup() {
  return "нет группы " QUIZ_KEEPER_GROUP ": её создаёт пакет training-exam, установите его";
}

bool StudentsCouldRead(unsigned ownerGroup, unsigned mode, unsigned labGroup) {
  return ownerGroup != labGroup || (mode & S_IROTH) != 0;
}

// Modes 0640 and 0650 pass; 0644 fails on others' read, 0642 on others' write.
bool IsProtectedFile(unsigned ownerUser, unsigned ownerGroup, unsigned mode, unsigned student, unsigned keeperGroup) {
  return ownerUser != student && ownerGroup == keeperGroup && (mode & S_IROTH) == 0 && (mode & S_IWOTH) == 0;
}

ProtectedTest ReadProtectedTest(const fs::path& keyPath) {
  if (!keyPath.is_absolute()) throw files::IoError(files::kFileNotFound);
  const files::WalkedPath walkedKey = files::WalkPath(keyPath, true);
  OpenedFile key = OpenWalked(walkedKey, false, keyPath);
  ProtectedTest test;
  // The key's owner and mode decide before its bytes are read or its text is opened. This is no
  // error to the caller, who must look at isProtected.
  if (!Protected(key.status)) return test;
  if (files::HasInterruptedSave(key.path)) {
    throw QuizError(ErrorKind::InterruptedSave, files::kInterruptedSaveText);
  }
  // The text beside the real key, walked on from the key's own folder.
  const fs::path textName = files::TextFileToLoad(key.path);
  const files::WalkedPath walkedText = files::WalkPathFrom(walkedKey.folder, key.path.parent_path(), textName, true);
  test.key = files::ReadKeyFrom(key.file, static_cast<std::size_t>(key.status.st_size));
  OpenedFile text = OpenWalked(walkedText, true, textName);
  if (!Protected(text.status)) return test;
  test.textBytes = files::ReadTextBytes(text.file, static_cast<std::size_t>(text.status.st_size));
  test.keyPath = key.path;
  // Reached only when both files passed Protected, so true speaks for the pair.
  test.isProtected = true;
  // The key's mode alone counts: 0650 gives true, 0640 false.
  test.forTraining = AllowsTraining(key.status.st_mode);
  return test;
}

}  // namespace quiz::keeper
