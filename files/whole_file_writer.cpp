// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/whole_file_writer.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "files/digest.h"
#include "files/file_errors.h"
#include "files/regular_file.h"
#include "files/save_failure.h"

namespace quiz::files {
namespace {

namespace fs = std::filesystem;
using Reason = WriteFailed::Reason;

// How long a save waits for another save of the same test.
constexpr auto kLockPatience = std::chrono::seconds(10);

SaveStepHook& StepHook() {
  static SaveStepHook hook;
  return hook;
}

// A failure of one step of one file: the index of the file, and why.
struct StepFailed {
  StepFailed(std::size_t file, Reason reason, int error, bool creating = false, fs::path input = {})
      : file(file), reason(reason), error(error), creating(creating), input(std::move(input)) {}
  std::size_t file;
  Reason reason;
  int error;
  bool creating;
  fs::path input;
};

// The errno the test hook gives a step, or 0.
int InjectedError(std::string_view step) { return StepHook() ? StepHook()(step) : 0; }

void Step(std::string_view name, std::size_t file) {
  if (const int error = InjectedError(name); error != 0) throw StepFailed{file, Reason::System, error};
}

std::string Numbered(std::string_view step, std::size_t file) { return std::string(step) + std::to_string(file); }

// How many times the targets are walked again when the first one's folder
// turns out moved between the walk that chose the lock and the one under it.
constexpr int kWalks = 3;

// Where a target is: every link on the way followed by the folders it
// opened; a link that another user may have planted is refused, as the
// kernel refuses one in a sticky folder.
WalkedPath Walked(const fs::path& target, std::size_t file) {
  WalkedPath walked = WalkPath(target, true);
  if (!walked.foreignLink.empty()) throw StepFailed{file, Reason::ForeignLink, EACCES, true, walked.foreignLink};
  if (walked.error != 0) throw StepFailed{file, Reason::System, walked.error, true};
  return walked;
}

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

// The names a save uses beside one file, in the file's folder.
struct NamesBeside {
  std::string kept, none, named, copy;
};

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

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool SameFile(const FileDescriptor& a, const FileDescriptor& b) {
  struct stat first {
  }, second{};
  return ::fstat(a.Get(), &first) == 0 && ::fstat(b.Get(), &second) == 0 && SameFile(first, second);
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

// One target of a save: the folder it stands in, opened once, its name
// there, what stands there now, and the names beside it that a save uses.
// Every step is taken in that folder by name, never by a path looked up
// again, and what stands at the name is judged by what was opened.
class Target {
 public:
  Target(const FileToWrite& file, std::size_t index, WalkedPath walked)
      : file_(file),
        index_(index),
        path_(std::move(walked.path)),
        folder_(std::move(walked.folder)),
        name_(walked.rest.back()),
        missing_(walked.rest.begin(), walked.rest.end() - 1),
        stopError_(walked.stopError),
        names_(NewNames(name_, index)),
        earlier_(EarlierNames(name_)) {}

  // The folder the target stands in, or the nearest one on its way that
  // exists while its own is still to be made.
  const FileDescriptor& Folder() const { return folder_; }
  std::size_t Index() const { return index_; }
  const FileToWrite& File() const { return file_; }
  bool Exists() const { return old_.has_value(); }
  const struct stat& Old() const { return *old_; }
  // Whether both name the same place: one folder, the same name in it.
  bool SamePlace(const Target& other) const {
    return SameFile(folder_, other.folder_) && missing_ == other.missing_ && name_ == other.name_;
  }

  // Puts back what an interrupted save left kept: the old file, or no file
  // where there was none. A kept file is whole: a copy is renamed to that
  // name only once it is synced. What another user put under those names
  // only goes.
  void PutBackKept() const {
    if (!missing_.empty()) return;
    if (TakenAsKept(names_.kept)) ::renameat(folder_.Get(), names_.kept.c_str(), folder_.Get(), name_.c_str());
    ::unlinkat(folder_.Get(), names_.kept.c_str(), 0);  // when it was a second link to the file in place
    if (TakenAsKept(names_.none)) ::unlinkat(folder_.Get(), name_.c_str(), 0);
    ::unlinkat(folder_.Get(), names_.none.c_str(), 0);
  }
  // Takes what a save of the earlier naming kept as kept under this one.
  void AdoptEarlierNames() const {
    if (!earlier_ || !missing_.empty()) return;
    for (const auto& [before, now] : {std::pair{earlier_->kept, names_.kept}, std::pair{earlier_->none, names_.none}}) {
      if (TakenAsKept(before) && !Present(folder_, now)) {
        ::renameat(folder_.Get(), before.c_str(), folder_.Get(), now.c_str());
      }
    }
    ::unlinkat(folder_.Get(), earlier_->named.c_str(), 0);
  }
  // Names only a killed save can have left, under this same lock.
  void RemoveStaleTemporaries() const {
    if (!missing_.empty()) return;
    ::unlinkat(folder_.Get(), names_.named.c_str(), 0);
    ::unlinkat(folder_.Get(), names_.copy.c_str(), 0);
  }
  bool HasKept() const {
    if (!missing_.empty()) return false;
    const auto any = [this](const NamesBeside& names) { return TakenAsKept(names.kept) || TakenAsKept(names.none); };
    return any(names_) || (earlier_ && any(*earlier_));
  }
  void LetGoOfKept() const {
    if (!missing_.empty()) return;
    ::unlinkat(folder_.Get(), names_.kept.c_str(), 0);
    ::unlinkat(folder_.Get(), names_.none.c_str(), 0);
  }

  // Looks at what stands at the target now: nothing, or a regular file the
  // process may replace.
  void Inspect(std::span<const fs::path> inputs) {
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

  // Makes the target's folder when it is missing and may be made.
  void MakeFolder() {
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
  void RemoveFolderIfMade() const {
    if (madeIn_.IsOpen()) ::unlinkat(madeIn_.Get(), madeName_.c_str(), AT_REMOVEDIR);
  }

  // A complete, synced copy of the new bytes in the target's folder, with
  // the old file's owner, group and permission bits.
  void WriteTemporary() {
    CreateTemporary();
    FillTemporary();
  }

  // Keeps the old file under a second name, or marks that there was none.
  // The file kept is the one looked at, whatever its name holds by now.
  void Keep() {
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

  // Syncs the folder, and the one it was made in.
  void SyncFolders() const {
    SyncFolder(folder_, index_);
    if (madeIn_.IsOpen()) SyncFolder(madeIn_, index_);
  }

  // Gives the temporary its name and puts it in the target's place. The
  // rename replaces whatever entry stands at the name, a link too, and
  // never writes where a link leads.
  void Rename() {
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
  bool Renamed() const { return renamed_; }

  void Close() {
    if (const int error = temporary_.Close(); error != 0) Fail(Reason::System, error);
  }
  // Removes a named temporary that never took the target's place.
  void Discard() {
    static_cast<void>(temporary_.Close());  // its bytes are thrown away
    if (!unnamed_ && !renamed_ && missing_.empty()) ::unlinkat(folder_.Get(), names_.named.c_str(), 0);
  }

 private:
  [[noreturn]] void Fail(Reason reason, int error, bool creating = false) const {
    throw StepFailed{index_, reason, error, creating};
  }

  // Whether the entry is a file an interrupted save kept: a regular file,
  // and in a folder others may write, the user's own or that of the
  // target's owner (a kept link to another user's file is that user's) —
  // not one another user planted there for a save to put back over the
  // target, or to make it delete the target.
  bool TakenAsKept(const std::string& name) const {
    struct stat kept {};
    if (::fstatat(folder_.Get(), name.c_str(), &kept, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(kept.st_mode)) {
      return false;
    }
    if (!PlantedByAnother(kept, folder_.Get())) return true;
    struct stat target {};
    return ::fstatat(folder_.Get(), name_.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(target.st_mode) &&
           target.st_uid == kept.st_uid;
  }

  void InspectFile() {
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

  // The target is no longer what the save looked at: someone who does not
  // take the lock changed it meanwhile. Another user's link is named as
  // such; anything else is for a later save to look at again.
  [[noreturn]] void RefuseChangedTarget() const {
    struct stat now {};
    if (::fstatat(folder_.Get(), name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(now.st_mode) &&
        PlantedByAnother(now, folder_.Get())) {
      throw StepFailed{index_, Reason::ForeignLink, EACCES, true, path_};
    }
    throw StepFailed{index_, Reason::Busy, EWOULDBLOCK};
  }

  void RefuseReadOnly() const {
    // As an editor's save without force: a file whose permission bits let
    // nobody write it is read-only for root too.
    if ((old_->st_mode & 0222) == 0) Fail(Reason::ReadOnly, EACCES);
    if (::faccessat(oldFile_.Get(), "", W_OK, AT_EMPTY_PATH) != 0) {
      if (errno == EROFS || errno == EPERM) Fail(Reason::ReadOnly, errno);
      if (errno == EACCES) Fail(Reason::NoWriteAccess, errno);
      Fail(Reason::System, errno);
    }
  }

  // The nearest folder on the way that exists, as the user named it: the
  // one a missing folder would be made in.
  fs::path NearestFolderPath() const {
    fs::path folder = FolderOf(path_);
    for (std::size_t i = 0; i < missing_.size(); ++i) folder = FolderOf(folder);
    return folder;
  }

  void RefuseFolderNotWritable() const {
    if (::faccessat(folder_.Get(), ".", W_OK, AT_EACCESS) == 0) return;
    const int error = errno;
    if (error == EACCES) throw StepFailed{index_, Reason::FolderNotWritable, EACCES, true, NearestFolderPath()};
    if (error != ENOENT && error != ENOTDIR) Fail(Reason::System, error, true);
  }

  // Made meanwhile: a folder is as good, but not a link another user put
  // there in the moment between looking and making.
  void TakeFolderMadeMeanwhile() {
    WalkedPath made = WalkPathFrom(folder_, NearestFolderPath(), fs::path(missing_.front()) / ".", true);
    if (!made.foreignLink.empty()) throw StepFailed{index_, Reason::ForeignLink, EACCES, true, made.foreignLink};
    if (made.error != 0) Fail(Reason::System, made.error, true);
    if (made.rest.size() > 1) {
      Fail(made.stopError == ENOTDIR ? Reason::FolderIsFile : Reason::System, made.stopError, true);
    }
    folder_ = std::move(made.folder);
    missing_.clear();
  }

  void CreateTemporary() {
    // Unnamed where the file system allows it, so that nothing is left if
    // the process dies; else under the fixed name, which this lock's holder
    // alone uses and a later save removes.
    const int refused = InjectedError(Numbered("tmpfile ", index_));
    if (refused == 0) {
      temporary_ = FileDescriptor(::openat(folder_.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    }
    if (temporary_.IsOpen()) {
      unnamed_ = true;
      return;
    }
    const int error = refused != 0 ? refused : errno;
    if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL) Fail(Reason::System, error, true);
    CreateNamedTemporary(true);
  }

  void CreateNamedTemporary(bool creating) {
    ::unlinkat(folder_.Get(), names_.named.c_str(), 0);
    temporary_ = FileDescriptor(
        ::openat(folder_.Get(), names_.named.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!temporary_.IsOpen()) Fail(Reason::System, errno, creating);
    unnamed_ = false;
  }

  // The new bytes in the temporary, synced, with the old file's owner,
  // group and permission bits.
  void FillTemporary() {
    TakeOldOwnerAndMode(temporary_);
    if (const int error = WriteAll(temporary_.Get(), file_.bytes)) Fail(Reason::System, error);
    if (::fsync(temporary_.Get()) != 0) Fail(Reason::System, errno);
  }

  void TakeOldOwnerAndMode(const FileDescriptor& file) const {
    if (!old_) return;
    // Only a process that may give files away sets the owner; the group
    // follows where the owner may choose it.
    if (::fchown(file.Get(), old_->st_uid, old_->st_gid) != 0 && ::geteuid() == 0) Fail(Reason::System, errno);
    if (::fchmod(file.Get(), old_->st_mode & 07777) != 0) Fail(Reason::System, errno);
  }

  // Links the unnamed temporary under its name; where the file system
  // allows no link, the bytes are written again under that name instead.
  void NameTemporary() {
    ::unlinkat(folder_.Get(), names_.named.c_str(), 0);
    int error = InjectedError(Numbered("link ", index_));
    if (error == 0) error = LinkOpened(temporary_, folder_, names_.named);
    if (error == 0) return;
    if (!LinksRefused(error) && error != ENOENT) Fail(Reason::System, error);
    CreateNamedTemporary(false);
    FillTemporary();
  }

  // A copy of the old file kept under its name only once whole: written
  // and synced under a name of its own, then renamed. A kill midway leaves
  // no kept file, which a later save takes for none, rightly: nothing had
  // been replaced yet. The bytes copied are those of the file looked at,
  // read without following a link.
  void KeepCopy() const {
    FileDescriptor in(
        ::openat(folder_.Get(), name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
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

  const FileToWrite& file_;
  std::size_t index_;
  fs::path path_;                     // as the messages name it
  FileDescriptor folder_;             // see Folder()
  std::string name_;                  // in folder_ once missing_ is made
  std::vector<std::string> missing_;  // the folders on the way still to be made
  int stopError_;                     // why the walk did not go into missing_.front()
  NamesBeside names_;
  std::optional<NamesBeside> earlier_;  // where the earlier naming fits
  std::optional<struct stat> old_;
  FileDescriptor oldFile_;  // what old_ was read from, not followed
  FileDescriptor madeIn_;   // where this save made the folder, and under what name
  std::string madeName_;
  FileDescriptor temporary_;
  bool unnamed_ = false, renamed_ = false;
};

using Targets = std::vector<std::unique_ptr<Target>>;

Targets TargetsOf(std::span<const FileToWrite> files) {
  Targets targets;
  for (std::size_t i = 0; i < files.size(); ++i) {
    targets.push_back(std::make_unique<Target>(files[i], i, Walked(files[i].target, i)));
  }
  return targets;
}

// The lock of a save: flock on the first target's folder (or, when that
// folder is still to be made, the one it will be made in), so that no lock
// file is ever left behind. A file system that cannot lock (some network
// shares) is written without it.
FileDescriptor LockFolder(const FileDescriptor& folder, std::size_t file) {
  FileDescriptor handle(::openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!handle.IsOpen()) throw StepFailed{file, Reason::System, errno, true};
  const auto giveUp = std::chrono::steady_clock::now() + kLockPatience;
  while (::flock(handle.Get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return handle;
    if (std::chrono::steady_clock::now() >= giveUp) throw StepFailed{file, Reason::Busy, EWOULDBLOCK};
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return handle;
}

void RefuseTargetsThatAreOneFile(const Targets& targets) {
  for (std::size_t i = 0; i < targets.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const bool samePlace = targets[i]->SamePlace(*targets[j]);
      const bool sameFile =
          targets[i]->Exists() && targets[j]->Exists() && SameFile(targets[i]->Old(), targets[j]->Old());
      if (samePlace || sameFile) throw StepFailed{i, Reason::SameTarget, 0, true, targets[j]->File().target};
    }
  }
}

// Puts the old files back after a failed rename, in reverse order.
void PutBack(const Targets& targets) {
  for (auto target = targets.rbegin(); target != targets.rend(); ++target) (*target)->PutBackKept();
}

// What an earlier save killed midway left: the first target's kept file
// means it had not finished, so the old pair goes back; without it, the
// save had finished and only the others' kept files remain to go.
void RecoverInterruptedSave(const Targets& targets) {
  for (const auto& target : targets) {
    target->AdoptEarlierNames();
    target->RemoveStaleTemporaries();
  }
  if (targets.front()->HasKept()) return PutBack(targets);
  for (const auto& target : targets) target->LetGoOfKept();
}

[[noreturn]] void Report(const StepFailed& failure, std::span<const FileToWrite> files) {
  ThrowWriteFailed({failure.file, failure.reason, failure.error, failure.creating, failure.input}, files);
}

void WriteUnderLock(Targets& targets, std::span<const fs::path> inputs) {
  RecoverInterruptedSave(targets);
  for (const auto& target : targets) target->Inspect(inputs);
  RefuseTargetsThatAreOneFile(targets);
  try {
    Step("looked", 0);
    for (const auto& target : targets) target->MakeFolder();
    for (const auto& target : targets) target->WriteTemporary();
    Step("written", 0);
    for (const auto& target : targets) target->Keep();
    for (const auto& target : targets) target->SyncFolders();
    Step("kept", 0);
    try {
      for (const auto& target : targets) {
        const std::string index = std::to_string(target->Index());
        Step("renaming " + index, target->Index());
        target->Rename();
        Step("renamed " + index, target->Index());
      }
      for (const auto& target : targets) target->SyncFolders();
    } catch (const StepFailed&) {
      PutBack(targets);
      throw;
    }
    // The first target's kept file goes first: its removal is the moment
    // the save is done, and until then a later save would take this one
    // for interrupted and put the whole old pair back.
    for (const auto& target : targets) target->LetGoOfKept();
    for (const auto& target : targets) target->Close();
  } catch (const StepFailed&) {
    UndoFailedSave(targets);
    throw;
  }
}

}  // namespace

void WriteFilesWhole(std::span<const FileToWrite> files, std::span<const fs::path> inputs) {
  if (files.empty()) return;
  try {
    for (int walk = 1;; ++walk) {
      // A link on the way is refused before the save waits for the lock;
      // under it, where no other save moves anything, the targets are
      // walked again, and that walk's folders are the ones written.
      const FileDescriptor lock = LockFolder(TargetsOf(files).front()->Folder(), 0);
      Targets targets = TargetsOf(files);
      if (SameFile(lock, targets.front()->Folder())) return WriteUnderLock(targets, inputs);
      if (walk == kWalks) throw StepFailed{0, Reason::Busy, EWOULDBLOCK};
    }
  } catch (const StepFailed& failure) {
    Report(failure, files);
  }
}

fs::path RealTarget(const fs::path& target) {
  const FileToWrite file{.target = target, .bytes = {}, .createErrorName = {}, .createFolder = false};
  try {
    return Walked(target, 0).path;
  } catch (const StepFailed& failure) {
    Report(failure, {&file, 1});
  }
}

bool HasInterruptedSave(const fs::path& firstTarget) {
  WalkedPath walked = WalkPath(firstTarget, false);
  if (!walked.Ok()) return false;
  const FileToWrite file{.target = firstTarget, .bytes = {}, .createErrorName = {}, .createFolder = false};
  try {
    return Target(file, 0, std::move(walked)).HasKept();
  } catch (const StepFailed&) {
    return true;  // the names of the kept files are not known: the pair is not vouched for
  }
}

void IgnoreFileSizeLimitSignal() { std::signal(SIGXFSZ, SIG_IGN); }

void SetSaveStepHookForTesting(SaveStepHook hook) { StepHook() = std::move(hook); }

}  // namespace quiz::files
