// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/save_target.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "files/digest.h"

namespace quiz::files::save {
namespace {

namespace fs = std::filesystem;

// The errno the test hook gives a step, or 0.
int InjectedError(std::string_view step) { return StepHook() ? StepHook()(step) : 0; }

// Whether a failed link() means the file system (or the file's owner, under
// protected_hardlinks) allows no hard link here, so that another way is taken.
bool LinksRefused(int error) { return error == EPERM || error == EMLINK || error == EOPNOTSUPP || error == ENOSYS; }

// The name part a save uses beside a file: a digest of the file's name, of
// one length whatever the name's. Without it there is no name of this file's
// own: the save of that file fails (as out of memory, the way the digest
// fails), rather than give every file of a folder one kept name.
std::string DigestOf(const std::string& name, std::size_t file) {
  const std::optional<Sha256Digest> digest = Sha256({name});
  if (!digest) throw StepFailed{file, Reason::System, ENOMEM};
  return LowerHex(std::span(*digest).first(12));
}

NamesBeside NewNames(const std::string& name, std::size_t file) {
  const std::string stem = "." + DigestOf(name, file) + ".quiz-";
  return {stem + "old", stem + "none", stem + "new", stem + "copy"};
}

// The names of the earlier naming, where they fit at all.
std::optional<NamesBeside> EarlierNames(const std::string& name) {
  if (name.size() + std::string_view(".quiz-none").size() + 1 > NAME_MAX) return std::nullopt;
  const std::string stem = "." + name + ".quiz-";
  return NamesBeside{stem + "old", stem + "none", stem + "new", {}};
}

// Whether the folder holds an entry of that name, a link not followed.
bool Present(const FileDescriptor& folder, const std::string& name) {
  struct stat seen {};
  return ::fstatat(folder.Get(), name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0;
}

void SyncFolder(const FileDescriptor& folder, std::size_t file) {
  FileDescriptor handle(::openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!handle.IsOpen() || ::fsync(handle.Get()) != 0) throw StepFailed{file, Reason::System, errno};
}

// A name in `folder` for the file that is open, whatever names it by now:
// 0, or the errno (ENOENT where neither /proc nor the right to link by
// descriptor is there).
[[nodiscard]] int LinkOpened(const FileDescriptor& file, const FileDescriptor& folder, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(file.Get());
  if (::linkat(AT_FDCWD, self.c_str(), folder.Get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  return ::linkat(file.Get(), "", folder.Get(), name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

}  // namespace

void Step(std::string_view name, std::size_t file) {
  if (const int error = InjectedError(name); error != 0) throw StepFailed{file, Reason::System, error};
}

std::string Numbered(std::string_view step, std::size_t file) { return std::string(step) + std::to_string(file); }

SaveStepHook& StepHook() {
  static SaveStepHook hook;
  return hook;
}

// Where a target is: every link on the way followed by the folders it
// opened; a link that another user may have planted is refused, as the
// kernel refuses one in a sticky folder.
WalkedPath Walked(const fs::path& target, std::size_t file) {
  WalkedPath walked = WalkPath(target, true);
  if (!walked.foreignLink.empty()) throw StepFailed{file, Reason::ForeignLink, EACCES, true, walked.foreignLink};
  if (walked.error != 0) throw StepFailed{file, Reason::System, walked.error, true};
  return walked;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool SameFile(const FileDescriptor& a, const FileDescriptor& b) {
  struct stat first {
  }, second{};
  return ::fstat(a.Get(), &first) == 0 && ::fstat(b.Get(), &second) == 0 && SameFile(first, second);
}

Target::Target(const FileToWrite& file, std::size_t index, WalkedPath walked)
    : file_(file),
      index_(index),
      path_(std::move(walked.path)),
      folder_(std::move(walked.folder)),
      name_(walked.rest.back()),
      missing_(walked.rest.begin(), walked.rest.end() - 1),
      stopError_(walked.stopError),
      names_(NewNames(name_, index)),
      earlier_(EarlierNames(name_)) {}

bool Target::SamePlace(const Target& other) const {
  return SameFile(folder_, other.folder_) && missing_ == other.missing_ && name_ == other.name_;
}

void Target::PutBackKept() const {
  if (!missing_.empty()) return;
  if (TakenAsKept(names_.kept)) ::renameat(folder_.Get(), names_.kept.c_str(), folder_.Get(), name_.c_str());
  ::unlinkat(folder_.Get(), names_.kept.c_str(), 0);  // when it was a second link to the file in place
  if (TakenAsKept(names_.none)) ::unlinkat(folder_.Get(), name_.c_str(), 0);
  ::unlinkat(folder_.Get(), names_.none.c_str(), 0);
}

void Target::AdoptEarlierNames() const {
  if (!earlier_ || !missing_.empty()) return;
  for (const auto& [before, now] : {std::pair{earlier_->kept, names_.kept}, std::pair{earlier_->none, names_.none}}) {
    if (TakenAsKept(before) && !Present(folder_, now)) {
      ::renameat(folder_.Get(), before.c_str(), folder_.Get(), now.c_str());
    }
  }
  ::unlinkat(folder_.Get(), earlier_->named.c_str(), 0);
}

void Target::RemoveStaleTemporaries() const {
  if (!missing_.empty()) return;
  ::unlinkat(folder_.Get(), names_.named.c_str(), 0);
  ::unlinkat(folder_.Get(), names_.copy.c_str(), 0);
}

bool Target::HasKept() const {
  if (!missing_.empty()) return false;
  const auto any = [this](const NamesBeside& names) { return TakenAsKept(names.kept) || TakenAsKept(names.none); };
  return any(names_) || (earlier_ && any(*earlier_));
}

void Target::LetGoOfKept() const {
  if (!missing_.empty()) return;
  ::unlinkat(folder_.Get(), names_.kept.c_str(), 0);
  ::unlinkat(folder_.Get(), names_.none.c_str(), 0);
}

void Target::Inspect(std::span<const fs::path> inputs) {
  if (missing_.empty()) {
    InspectFile();
  } else {
    // The walk stopped on the way: a folder missing, or a file in its place.
    if (stopError_ != ENOENT && stopError_ != ENOTDIR) Fail(Reason::System, stopError_, true);
    if (stopError_ == ENOTDIR && missing_.size() == 1) Fail(Reason::FolderIsFile, ENOTDIR, true);
    if (!file_.createFolder) Fail(Reason::System, stopError_, true);
  }
  RefuseFolderNotWritable();
  for (const fs::path& input : inputs) {
    struct stat read {};
    if (old_ && ::stat(input.c_str(), &read) == 0 && SameFile(read, *old_)) {
      throw StepFailed{index_, Reason::SameAsInput, 0, true, input};
    }
  }
}

void Target::MakeFolder() {
  if (missing_.empty()) return;
  Step(Numbered("making ", index_), index_);
  if (missing_.size() != 1 || stopError_ != ENOENT) Fail(Reason::System, stopError_, true);
  const std::string& name = missing_.front();
  if (::mkdirat(folder_.Get(), name.c_str(), 0777) != 0) {
    const int error = errno;
    if (error != EEXIST) Fail(Reason::System, error, true);
    return TakeFolderMadeMeanwhile();
  }
  FileDescriptor made(::openat(folder_.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
  // Not a folder by now: ours was moved and something put in its place.
  if (!made.IsOpen()) return TakeFolderMadeMeanwhile();
  madeIn_ = std::move(folder_);
  folder_ = std::move(made);
  madeName_ = name;
  missing_.clear();
}

void Target::RemoveFolderIfMade() const {
  if (madeIn_.IsOpen()) ::unlinkat(madeIn_.Get(), madeName_.c_str(), AT_REMOVEDIR);
}

void Target::WriteTemporary() {
  CreateTemporary();
  FillTemporary();
}

void Target::Keep() {
  if (!old_) {
    FileDescriptor marker(
        ::openat(folder_.Get(), names_.none.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!marker.IsOpen()) Fail(Reason::System, errno);
    return;
  }
  const int refused = InjectedError(Numbered("link ", index_));
  const int error = refused != 0 ? refused : LinkOpened(oldFile_, folder_, names_.kept);
  if (error == 0) return;
  if (!LinksRefused(error) && error != ENOENT) Fail(Reason::System, error);
  KeepCopy();  // a file system without hard links, or a file of another user
}

void Target::SyncFolders() const {
  SyncFolder(folder_, index_);
  if (madeIn_.IsOpen()) SyncFolder(madeIn_, index_);
}

void Target::Rename() {
  if (unnamed_) NameTemporary();
  // A named temporary is closed first, whole and synced: a Samba share
  // refuses to rename a file that is still open ("busy").
  if (!unnamed_) {
    if (const int error = temporary_.Close(); error != 0) Fail(Reason::System, error);
  }
  if (::renameat(folder_.Get(), names_.named.c_str(), folder_.Get(), name_.c_str()) != 0) {
    const int error = errno;
    ::unlinkat(folder_.Get(), names_.named.c_str(), 0);
    Fail(Reason::System, error);
  }
  renamed_ = true;
}

void Target::Close() {
  if (const int error = temporary_.Close(); error != 0) Fail(Reason::System, error);
}

void Target::Discard() {
  static_cast<void>(temporary_.Close());  // its bytes are thrown away
  if (!unnamed_ && !renamed_ && missing_.empty()) ::unlinkat(folder_.Get(), names_.named.c_str(), 0);
}

void Target::Fail(Reason reason, int error, bool creating) const { throw StepFailed{index_, reason, error, creating}; }

bool Target::TakenAsKept(const std::string& name) const {
  struct stat kept {};
  if (::fstatat(folder_.Get(), name.c_str(), &kept, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(kept.st_mode)) {
    return false;
  }
  if (!PlantedByAnother(kept, folder_.Get())) return true;
  struct stat target {};
  return ::fstatat(folder_.Get(), name_.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(target.st_mode) &&
         target.st_uid == kept.st_uid;
}

void Target::InspectFile() {
  FileDescriptor file(::openat(folder_.Get(), name_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat now {};
  if (!file.IsOpen() || ::fstat(file.Get(), &now) != 0) {
    if (errno != ENOENT) Fail(Reason::System, errno, true);
    return;
  }
  // The walk followed every link: one here was put in since.
  if (S_ISLNK(now.st_mode)) RefuseChangedTarget();
  if (S_ISDIR(now.st_mode)) Fail(Reason::Folder, EISDIR, true);
  if (!S_ISREG(now.st_mode)) Fail(Reason::NotRegular, EACCES, true);
  old_ = now;
  oldFile_ = std::move(file);
  RefuseReadOnly();
}

void Target::RefuseChangedTarget() const {
  struct stat now {};
  if (::fstatat(folder_.Get(), name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(now.st_mode) &&
      PlantedByAnother(now, folder_.Get())) {
    throw StepFailed{index_, Reason::ForeignLink, EACCES, true, path_};
  }
  throw StepFailed{index_, Reason::Busy, EWOULDBLOCK};
}

void Target::RefuseReadOnly() const {
  // As an editor's save without force: a file whose permission bits let
  // nobody write it is read-only for root too.
  if ((old_->st_mode & 0222) == 0) Fail(Reason::ReadOnly, EACCES);
  if (::faccessat(oldFile_.Get(), "", W_OK, AT_EMPTY_PATH) != 0) {
    if (errno == EROFS || errno == EPERM) Fail(Reason::ReadOnly, errno);
    if (errno == EACCES) Fail(Reason::NoWriteAccess, errno);
    Fail(Reason::System, errno);
  }
}

fs::path Target::NearestFolderPath() const {
  fs::path folder = FolderOf(path_);
  for (std::size_t i = 0; i < missing_.size(); ++i) folder = FolderOf(folder);
  return folder;
}

void Target::RefuseFolderNotWritable() const {
  if (::faccessat(folder_.Get(), ".", W_OK, AT_EACCESS) == 0) return;
  const int error = errno;
  if (error == EACCES) throw StepFailed{index_, Reason::FolderNotWritable, EACCES, true, NearestFolderPath()};
  if (error != ENOENT && error != ENOTDIR) Fail(Reason::System, error, true);
}

void Target::TakeFolderMadeMeanwhile() {
  WalkedPath made = WalkPathFrom(folder_, NearestFolderPath(), fs::path(missing_.front()) / ".", true);
  if (!made.foreignLink.empty()) throw StepFailed{index_, Reason::ForeignLink, EACCES, true, made.foreignLink};
  if (made.error != 0) Fail(Reason::System, made.error, true);
  if (made.rest.size() > 1) {
    Fail(made.stopError == ENOTDIR ? Reason::FolderIsFile : Reason::System, made.stopError, true);
  }
  folder_ = std::move(made.folder);
  missing_.clear();
}

void Target::CreateTemporary() {
  // Unnamed where the file system allows it, so that nothing is left if
  // the process dies; else under the fixed name, which this lock's holder
  // alone uses and a later save removes.
  const int refused = InjectedError(Numbered("tmpfile ", index_));
  if (refused == 0) {
    temporary_ = FileDescriptor(::openat(folder_.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, NewFileMode()));
  }
  if (temporary_.IsOpen()) {
    unnamed_ = true;
    return;
  }
  const int error = refused != 0 ? refused : errno;
  if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL) Fail(Reason::System, error, true);
  CreateNamedTemporary(true);
}

void Target::CreateNamedTemporary(bool creating) {
  ::unlinkat(folder_.Get(), names_.named.c_str(), 0);
  temporary_ = FileDescriptor(::openat(folder_.Get(), names_.named.c_str(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, NewFileMode()));
  if (!temporary_.IsOpen()) Fail(Reason::System, errno, creating);
  unnamed_ = false;
}

void Target::FillTemporary() {
  TakeOldOwnerAndMode(temporary_);
  if (const int error = WriteAll(temporary_.Get(), file_.bytes)) Fail(Reason::System, error);
  if (::fsync(temporary_.Get()) != 0) Fail(Reason::System, errno);
}

void Target::TakeOldOwnerAndMode(const FileDescriptor& file) const {
  if (!old_) return;
  // Only a process that may give files away sets the owner; the group
  // follows where the owner may choose it.
  if (::fchown(file.Get(), old_->st_uid, old_->st_gid) != 0 && ::geteuid() == 0) Fail(Reason::System, errno);
  if (::fchmod(file.Get(), old_->st_mode & 07777 & file_.modeAtMost) != 0) Fail(Reason::System, errno);
}

void Target::NameTemporary() {
  ::unlinkat(folder_.Get(), names_.named.c_str(), 0);
  int error = InjectedError(Numbered("link ", index_));
  if (error == 0) error = LinkOpened(temporary_, folder_, names_.named);
  if (error == 0) return;
  if (!LinksRefused(error) && error != ENOENT) Fail(Reason::System, error);
  CreateNamedTemporary(false);
  FillTemporary();
}

void Target::KeepCopy() const {
  FileDescriptor in(::openat(folder_.Get(), name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!in.IsOpen() && errno != ELOOP && errno != ENOENT) Fail(Reason::System, errno);
  struct stat now {};
  if (!in.IsOpen() || ::fstat(in.Get(), &now) != 0 || !SameFile(now, *old_)) RefuseChangedTarget();
  std::string bytes;
  if (const int error = ReadUpTo(in, bytes, static_cast<std::size_t>(now.st_size), static_cast<std::size_t>(-1));
      error != 0) {
    Fail(Reason::System, error);
  }
  static_cast<void>(in.Close());  // only read
  ::unlinkat(folder_.Get(), names_.copy.c_str(), 0);
  FileDescriptor out(
      ::openat(folder_.Get(), names_.copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!out.IsOpen()) Fail(Reason::System, errno);
  try {
    int error = WriteAll(out.Get(), bytes);
    if (error == 0) TakeOldOwnerAndMode(out);
    if (error == 0 && ::fsync(out.Get()) != 0) error = errno;
    if (error == 0) error = out.Close();
    if (error != 0) Fail(Reason::System, error);
    Step(Numbered("copied ", index_), index_);
    if (::renameat(folder_.Get(), names_.copy.c_str(), folder_.Get(), names_.kept.c_str()) != 0) {
      Fail(Reason::System, errno);
    }
  } catch (const StepFailed&) {
    ::unlinkat(folder_.Get(), names_.copy.c_str(), 0);
    throw;
  }
}

}  // namespace quiz::files::save
