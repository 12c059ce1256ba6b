// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/whole_file_writer.h"

#include <fcntl.h>
#include <limits.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/windows1251.h"
#include "files/file_errors.h"
#include "files/regular_file.h"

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

// The file a target names, every link on the way followed; a link that
// another user may have planted is refused, as the kernel refuses one in a
// sticky folder.
fs::path Resolve(const fs::path& target, std::size_t file) {
  const FollowedPath followed = FollowLinks(target, true);
  if (!followed.foreignLink.empty()) throw StepFailed{file, Reason::ForeignLink, EACCES, true, followed.foreignLink};
  if (followed.error != 0) throw StepFailed{file, Reason::System, followed.error, true};
  return followed.path;
}

// Whether a failed link() means the file system (or the file's owner, under
// protected_hardlinks) allows no hard link here, so that another way is taken.
bool LinksRefused(int error) { return error == EPERM || error == EMLINK || error == EOPNOTSUPP || error == ENOSYS; }

// The name part a save uses beside a file: a digest of the file's name, of
// one length whatever the name's.
std::string DigestOf(const std::string& name) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_Digest(name.data(), name.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1) size = 0;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < std::min(size, 12U); ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

// The names a save uses beside one file.
struct NamesBeside {
  fs::path kept, none, named, copy;
};

NamesBeside NewNames(const fs::path& folder, const std::string& name) {
  const std::string stem = "." + DigestOf(name) + ".quiz-";
  return {folder / (stem + "old"), folder / (stem + "none"), folder / (stem + "new"), folder / (stem + "copy")};
}

// The names of the earlier naming, where they fit at all.
std::optional<NamesBeside> EarlierNames(const fs::path& folder, const std::string& name) {
  if (name.size() + std::string_view(".quiz-none").size() + 1 > NAME_MAX) return std::nullopt;
  const std::string stem = "." + name + ".quiz-";
  return NamesBeside{folder / (stem + "old"), folder / (stem + "none"), folder / (stem + "new"), {}};
}

bool Exists(const fs::path& path) { return ::access(path.c_str(), F_OK) == 0; }

// The nearest folder on the way to `folder` that exists: where a missing
// folder would be made.
fs::path NearestExisting(fs::path folder) {
  while (!Exists(folder) && folder.has_parent_path() && folder != folder.parent_path()) folder = folder.parent_path();
  return folder;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void SyncFolder(const fs::path& folder, std::size_t file) {
  FileDescriptor handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!handle.IsOpen() || ::fsync(handle.Get()) != 0) throw StepFailed{file, Reason::System, errno};
}

// One target of a save: where it really is, what stands there now, and the
// names beside it that a save uses.
class Target {
 public:
  Target(const FileToWrite& file, std::size_t index, fs::path path)
      : file_(file), index_(index), path_(std::move(path)), folder_(FolderOf(path_)) {
    const std::string name = path_.filename().string();
    names_ = NewNames(folder_, name);
    earlier_ = EarlierNames(folder_, name);
  }

  const fs::path& Path() const { return path_; }
  const fs::path& Folder() const { return folder_; }
  std::size_t Index() const { return index_; }
  const FileToWrite& File() const { return file_; }
  bool Exists() const { return old_.has_value(); }
  const struct stat& Old() const { return *old_; }

  // Puts back what an interrupted save left kept: the old file, or no file
  // where there was none. A kept file is whole: a copy is renamed to that
  // name only once it is synced.
  void PutBackKept() const {
    if (files::Exists(names_.kept)) {
      ::rename(names_.kept.c_str(), path_.c_str());
      ::unlink(names_.kept.c_str());  // when it was a second link to the file in place
    }
    if (files::Exists(names_.none)) {
      ::unlink(path_.c_str());
      ::unlink(names_.none.c_str());
    }
  }
  // Takes what a save of the earlier naming kept as kept under this one.
  void AdoptEarlierNames() const {
    if (!earlier_) return;
    for (const auto& [before, now] : {std::pair{earlier_->kept, names_.kept}, std::pair{earlier_->none, names_.none}}) {
      if (files::Exists(before) && !files::Exists(now)) ::rename(before.c_str(), now.c_str());
    }
    ::unlink(earlier_->named.c_str());
  }
  // Names only a killed save can have left, under this same lock.
  void RemoveStaleTemporaries() const {
    ::unlink(names_.named.c_str());
    ::unlink(names_.copy.c_str());
  }
  bool HasKept() const {
    const auto any = [](const NamesBeside& names) { return files::Exists(names.kept) || files::Exists(names.none); };
    return any(names_) || (earlier_ && any(*earlier_));
  }
  void LetGoOfKept() const {
    ::unlink(names_.kept.c_str());
    ::unlink(names_.none.c_str());
  }

  // Looks at what stands at the target now: nothing, or a regular file the
  // process may replace.
  void Inspect(std::span<const fs::path> inputs) {
    struct stat now {};
    if (::stat(path_.c_str(), &now) != 0) {
      if (errno != ENOENT && errno != ENOTDIR) Fail(Reason::System, errno, true);
      const int missing = errno;
      RefuseFolderThatIsAFile();
      folderMissing_ = ::access(folder_.c_str(), F_OK) != 0;
      if (folderMissing_ && !file_.createFolder) Fail(Reason::System, missing, true);
    } else {
      if (S_ISDIR(now.st_mode)) Fail(Reason::Folder, EISDIR, true);
      if (!S_ISREG(now.st_mode)) Fail(Reason::NotRegular, EACCES, true);
      old_ = now;
      RefuseReadOnly();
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
    if (!folderMissing_) return;
    Step(Numbered("making ", index_), index_);
    if (::mkdir(folder_.c_str(), 0777) != 0) {
      const int error = errno;
      if (error != EEXIST) Fail(Reason::System, error, true);
      // Made meanwhile: a folder is as good, but not a link another user
      // put there in the moment between looking and making.
      const FollowedPath made = FollowLinks(folder_, true);
      if (!made.foreignLink.empty()) throw StepFailed{index_, Reason::ForeignLink, EACCES, true, made.foreignLink};
      RefuseFolderThatIsAFile();
      return;
    }
    madeFolder_ = true;
  }
  void RemoveFolderIfMade() const {
    if (madeFolder_) ::rmdir(folder_.c_str());
  }

  // A complete, synced copy of the new bytes in the target's folder, with
  // the old file's owner, group and permission bits.
  void WriteTemporary() {
    CreateTemporary();
    FillTemporary();
  }

  // Keeps the old file under a second name, or marks that there was none.
  void Keep() {
    if (!old_) {
      FileDescriptor marker(::open(names_.none.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
      if (!marker.IsOpen()) Fail(Reason::System, errno);
      return;
    }
    const int refused = InjectedError(Numbered("link ", index_));
    if (refused == 0 && ::link(path_.c_str(), names_.kept.c_str()) == 0) return;
    const int error = refused != 0 ? refused : errno;
    if (!LinksRefused(error)) Fail(Reason::System, error);
    KeepCopy();  // a file system without hard links, or a file of another user
  }

  // Gives the temporary its name and puts it in the target's place.
  void Rename() {
    if (unnamed_) NameTemporary();
    // A named temporary is closed first, whole and synced: a Samba share
    // refuses to rename a file that is still open ("busy").
    if (!unnamed_) {
      if (const int error = temporary_.Close(); error != 0) Fail(Reason::System, error);
    }
    if (::rename(names_.named.c_str(), path_.c_str()) != 0) {
      const int error = errno;
      ::unlink(names_.named.c_str());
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
    temporary_.Close();
    if (!unnamed_ && !renamed_) ::unlink(names_.named.c_str());
  }

 private:
  [[noreturn]] void Fail(Reason reason, int error, bool creating = false) const {
    throw StepFailed{index_, reason, error, creating};
  }

  void RefuseReadOnly() const {
    // As an editor's save without force: a file whose permission bits let
    // nobody write it is read-only for root too.
    if ((old_->st_mode & 0222) == 0) Fail(Reason::ReadOnly, EACCES);
    if (::access(path_.c_str(), W_OK) != 0) {
      if (errno == EROFS || errno == EPERM) Fail(Reason::ReadOnly, errno);
      if (errno == EACCES) Fail(Reason::NoWriteAccess, errno);
      Fail(Reason::System, errno);
    }
  }

  void RefuseFolderThatIsAFile() const {
    struct stat folder {};
    if (::stat(folder_.c_str(), &folder) == 0 && !S_ISDIR(folder.st_mode)) Fail(Reason::FolderIsFile, ENOTDIR, true);
  }

  void RefuseFolderNotWritable() const {
    const fs::path place = NearestExisting(folder_);
    if (::faccessat(AT_FDCWD, place.c_str(), W_OK, AT_EACCESS) == 0) return;
    const int error = errno;
    if (error == EACCES) throw StepFailed{index_, Reason::FolderNotWritable, EACCES, true, place};
    if (error != ENOENT && error != ENOTDIR) Fail(Reason::System, error, true);
  }

  void CreateTemporary() {
    // Unnamed where the file system allows it, so that nothing is left if
    // the process dies; else under the fixed name, which this lock's holder
    // alone uses and a later save removes.
    const int refused = InjectedError(Numbered("tmpfile ", index_));
    if (refused == 0) temporary_ = FileDescriptor(::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (temporary_.IsOpen()) {
      unnamed_ = true;
      return;
    }
    const int error = refused != 0 ? refused : errno;
    if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL) Fail(Reason::System, error, true);
    CreateNamedTemporary(true);
  }

  void CreateNamedTemporary(bool creating) {
    ::unlink(names_.named.c_str());
    temporary_ =
        FileDescriptor(::open(names_.named.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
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
    ::unlink(names_.named.c_str());
    int error = InjectedError(Numbered("link ", index_));
    if (error == 0) {
      const std::string self = "/proc/self/fd/" + std::to_string(temporary_.Get());
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, names_.named.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
          ::linkat(temporary_.Get(), "", AT_FDCWD, names_.named.c_str(), AT_EMPTY_PATH) == 0) {
        return;
      }
      error = errno;
    }
    if (!LinksRefused(error) && error != ENOENT) Fail(Reason::System, error);
    CreateNamedTemporary(false);
    FillTemporary();
  }

  // A copy of the old file kept under its name only once whole: written
  // and synced under a name of its own, then renamed. A kill midway leaves
  // no kept file, which a later save takes for none, rightly: nothing had
  // been replaced yet.
  void KeepCopy() const {
    OpenedForReading opened = OpenRegularFileForReading(path_);
    if (!opened.Ok()) Fail(Reason::System, opened.error);
    std::string bytes;
    if (const int error = ReadUpTo(opened.file, bytes, opened.size, static_cast<std::size_t>(-1)); error != 0) {
      Fail(Reason::System, error);
    }
    opened.file.Close();
    ::unlink(names_.copy.c_str());
    FileDescriptor out(::open(names_.copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!out.IsOpen()) Fail(Reason::System, errno);
    try {
      int error = WriteAll(out.Get(), bytes);
      if (error == 0) TakeOldOwnerAndMode(out);
      if (error == 0 && ::fsync(out.Get()) != 0) error = errno;
      if (error == 0) error = out.Close();
      if (error != 0) Fail(Reason::System, error);
      Step(Numbered("copied ", index_), index_);
      if (::rename(names_.copy.c_str(), names_.kept.c_str()) != 0) Fail(Reason::System, errno);
    } catch (const StepFailed&) {
      ::unlink(names_.copy.c_str());
      throw;
    }
  }

  const FileToWrite& file_;
  std::size_t index_;
  fs::path path_, folder_;
  NamesBeside names_;
  std::optional<NamesBeside> earlier_;  // where the earlier naming fits
  std::optional<struct stat> old_;
  bool folderMissing_ = false, madeFolder_ = false;
  FileDescriptor temporary_;
  bool unnamed_ = false, renamed_ = false;
};

// The lock of a save: flock on the first target's folder, so that no lock
// file is ever left behind. A file system that cannot lock (some network
// shares) is written without it.
FileDescriptor LockFolder(const fs::path& folder, std::size_t file) {
  FileDescriptor handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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

// The folder the lock is taken on: that of the first target, or, when that
// folder is still to be made, the one it will be made in.
fs::path LockedFolder(const Target& first) { return NearestExisting(first.Folder()); }

void RefuseTargetsThatAreOneFile(const std::vector<std::unique_ptr<Target>>& targets) {
  for (std::size_t i = 0; i < targets.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      std::error_code ignored;
      const bool samePath =
          fs::weakly_canonical(targets[i]->Path(), ignored) == fs::weakly_canonical(targets[j]->Path(), ignored);
      const bool sameFile =
          targets[i]->Exists() && targets[j]->Exists() && SameFile(targets[i]->Old(), targets[j]->Old());
      if (samePath || sameFile) throw StepFailed{i, Reason::SameTarget, 0, true, targets[j]->File().target};
    }
  }
}

// Puts the old files back after a failed rename, in reverse order.
void PutBack(const std::vector<std::unique_ptr<Target>>& targets) {
  for (auto target = targets.rbegin(); target != targets.rend(); ++target) (*target)->PutBackKept();
}

// What an earlier save killed midway left: the first target's kept file
// means it had not finished, so the old pair goes back; without it, the
// save had finished and only the others' kept files remain to go.
void RecoverInterruptedSave(const std::vector<std::unique_ptr<Target>>& targets) {
  for (const auto& target : targets) {
    target->AdoptEarlierNames();
    target->RemoveStaleTemporaries();
  }
  if (targets.front()->HasKept()) return PutBack(targets);
  for (const auto& target : targets) target->LetGoOfKept();
}

// The window shows the platform's texts; the teacher's tool reads the rest.
[[noreturn]] void Report(const StepFailed& failure, std::span<const FileToWrite> files) {
  const FileToWrite& file = files[failure.file];
  const std::string_view busy = "Тест сейчас записывает другая программа"_cp1251;
  if (failure.reason == Reason::Busy) throw WriteFailed(std::string(busy), {}, failure.reason, 0, file.target);
  if (failure.creating && !file.createErrorName.empty()) {
    throw WriteFailed("Cannot create file ", file.createErrorName, failure.reason, failure.error, file.target,
                      failure.input);
  }
  const int error = failure.error != 0 ? failure.error : EACCES;
  throw WriteFailed(IoErrorText(IoCodeOf(std::error_code(error, std::generic_category()))), {}, failure.reason,
                    failure.error, file.target, failure.input);
}

void WriteUnderLock(std::vector<std::unique_ptr<Target>>& targets, std::span<const fs::path> inputs) {
  RecoverInterruptedSave(targets);
  for (const auto& target : targets) target->Inspect(inputs);
  RefuseTargetsThatAreOneFile(targets);
  try {
    for (const auto& target : targets) target->MakeFolder();
    for (const auto& target : targets) target->WriteTemporary();
    Step("written", 0);
    for (const auto& target : targets) target->Keep();
    for (const auto& target : targets) SyncFolder(target->Folder(), target->Index());
    Step("kept", 0);
    try {
      for (const auto& target : targets) {
        const std::string index = std::to_string(target->Index());
        Step("renaming " + index, target->Index());
        target->Rename();
        Step("renamed " + index, target->Index());
      }
      for (const auto& target : targets) SyncFolder(target->Folder(), target->Index());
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
    for (const auto& target : targets) target->Discard();
    for (const auto& target : targets) {
      if (!target->Renamed()) target->LetGoOfKept();
    }
    for (const auto& target : targets) target->RemoveFolderIfMade();
    throw;
  }
}

}  // namespace

void WriteFilesWhole(std::span<const FileToWrite> files, std::span<const fs::path> inputs) {
  if (files.empty()) return;
  try {
    std::vector<std::unique_ptr<Target>> targets;
    for (std::size_t i = 0; i < files.size(); ++i) {
      targets.push_back(std::make_unique<Target>(files[i], i, Resolve(files[i].target, i)));
    }
    const FileDescriptor lock = LockFolder(LockedFolder(*targets.front()), 0);
    WriteUnderLock(targets, inputs);
  } catch (const StepFailed& failure) {
    Report(failure, files);
  }
}

fs::path RealTarget(const fs::path& target) {
  const FileToWrite file{.target = target, .bytes = {}, .createErrorName = {}, .createFolder = false};
  try {
    return Resolve(target, 0);
  } catch (const StepFailed& failure) {
    Report(failure, {&file, 1});
  }
}

bool HasInterruptedSave(const fs::path& firstTarget) {
  const FollowedPath followed = FollowLinks(firstTarget, false);
  if (followed.error != 0) return false;
  const FileToWrite file{.target = firstTarget, .bytes = {}, .createErrorName = {}, .createFolder = false};
  return Target(file, 0, followed.path).HasKept();
}

void IgnoreFileSizeLimitSignal() { std::signal(SIGXFSZ, SIG_IGN); }

void SetSaveStepHookForTesting(SaveStepHook hook) { StepHook() = std::move(hook); }

}  // namespace quiz::files
