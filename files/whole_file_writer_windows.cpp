// SPDX-License-Identifier: GPL-3.0-or-later
// files/whole_file_writer.h on Windows (whole_file_writer.cpp is the POSIX
// one). The same promise, a key and its question text replaced together or
// neither, by the system's own calls:
//
// - One writer at a time: a lock file ".training-exam.quiz-lock" in the
//   first target's folder, opened with no sharing and deleted when its
//   handle closes, so that a second save (on this computer or another one
//   on the same share) cannot open it, and a killed save leaves nothing.
// - Each new file is written to ".<hash>.quiz-new" beside its target and
//   flushed (FlushFileBuffers), then ReplaceFileW puts it in place and keeps
//   the old file as ".<hash>.quiz-old" in one call; a target that did not
//   exist gets an empty ".<hash>.quiz-none" first and the new file is moved
//   in with MoveFileExW(MOVEFILE_WRITE_THROUGH). The old files are let go
//   of, the first target's first, only when every target is in place; a
//   save cut short leaves them, and the next save puts the old pair back.
// - The names beside a target are those of Linux: the SHA-256 of its name.
// - ReplaceFileW keeps the old file's attributes, security and owner.
//
// What Windows cannot give: a folder cannot be flushed as fsync flushes a
// folder on Linux, and ReplaceFileW has no write-through switch, so after
// a power cut the new names rest on NTFS's own journal (or the server's,
// on a share) rather than on a flush this code asked for. Links are
// followed to the file they name, never refused as planted (see
// regular_file_windows.cpp).
#include <windows.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "files/digest.h"
#include "files/file_errors.h"
#include "files/regular_file.h"
#include "files/save_failure.h"
#include "files/whole_file_writer.h"
#include "files/win32_system.h"

namespace quiz::files {
namespace {

namespace fs = std::filesystem;
using Reason = WriteFailed::Reason;
using win32::Handle;

// How long a save waits for another save of the same test.
constexpr auto kLockPatience = std::chrono::seconds(10);

SaveStepHook& StepHook() {
  static SaveStepHook hook;
  return hook;
}

// A failure of one step of one file: the index of the file, and why.
struct StepFailed {
  std::size_t file;
  Reason reason;
  int error;
  bool creating = false;
  fs::path input = {};
};

void Step(const std::string& name, std::size_t file) {
  if (const int error = StepHook() ? StepHook()(name) : 0; error != 0) throw StepFailed{file, Reason::System, error};
}

std::string Numbered(std::string_view step, std::size_t file) { return std::string(step) + std::to_string(file); }

// The name part a save uses beside a file: a digest of its name (as UTF-8),
// of one length whatever the name's. A digest that could not be computed
// fails the save of that file, as on Linux.
std::string DigestOf(const fs::path& name, std::size_t file) {
  const std::u8string text = name.u8string();
  const std::optional<Sha256Digest> digest = Sha256({{reinterpret_cast<const char*>(text.data()), text.size()}});
  if (!digest) throw StepFailed{file, Reason::System, ENOMEM};
  return LowerHex(std::span(*digest).first(12));
}

bool Present(const fs::path& path) {
  return ::GetFileAttributesW(win32::SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void Remove(const fs::path& path) { ::DeleteFileW(win32::SystemPath(path).c_str()); }

// Moves with write-through, replacing what stands there: 0 or the errno.
int MoveOver(const fs::path& from, const fs::path& to) {
  const BOOL moved = ::MoveFileExW(win32::SystemPath(from).c_str(), win32::SystemPath(to).c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  return moved ? 0 : win32::LastErrno();
}

// An empty file, flushed: the mark that a target did not exist.
int MakeMark(const fs::path& path) {
  const Handle mark(::CreateFileW(win32::SystemPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_HIDDEN, nullptr));
  if (!mark.IsOpen()) return win32::LastErrno();
  return ::FlushFileBuffers(mark.Get()) ? 0 : win32::LastErrno();
}

// Writes all of bytes and flushes them to the disk: 0 or the errno.
int WriteFlushed(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) return win32::LastErrno();
    if (written == 0) return ENOSPC;
    bytes.remove_prefix(written);
  }
  return ::FlushFileBuffers(file) ? 0 : win32::LastErrno();
}

// The facts of what stands at the path, followed; nullopt when nothing does.
std::optional<win32::FileFacts> FactsAt(const fs::path& path) {
  const Handle file = win32::OpenShared(path, 0, OPEN_EXISTING);
  win32::FileFacts facts;
  if (!file.IsOpen() || win32::FactsOf(file.Get(), facts) != 0) return std::nullopt;
  return facts;
}

// One target of a save: where it really is, what stands there, and the
// names beside it that the save uses.
class Target {
 public:
  Target(const FileToWrite& file, std::size_t index) : file_(file), index_(index) {
    const FollowedPath followed = FollowLinks(file.target, false);
    if (followed.error != 0) throw StepFailed{index, Reason::System, followed.error, true};
    path_ = fs::absolute(followed.path).lexically_normal();
    const std::string stem = "." + DigestOf(path_.filename(), index) + ".quiz-";
    kept_ = Beside(stem + "old");
    none_ = Beside(stem + "none");
    new_ = Beside(stem + "new");
  }

  const fs::path& Path() const { return path_; }
  const FileToWrite& File() const { return file_; }
  std::size_t Index() const { return index_; }
  const std::optional<win32::FileFacts>& Old() const { return old_; }
  bool HasKept() const { return Present(kept_) || Present(none_); }
  bool Renamed() const { return renamed_; }

  // What a save cut short left: the old file back, or no file where there was none.
  void PutBackKept() const {
    if (Present(kept_)) (void)MoveOver(kept_, path_);
    if (Present(none_)) Remove(path_);
    Remove(none_);
  }
  void LetGoOfKept() const {
    Remove(kept_);
    Remove(none_);
  }
  void RemoveStaleTemporary() const { Remove(new_); }

  void Inspect(std::span<const fs::path> inputs) {
    const DWORD attributes = ::GetFileAttributesW(win32::SystemPath(path_).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return InspectFolder();
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) Fail(Reason::Folder, EISDIR, true);
    Handle file = win32::OpenShared(path_, GENERIC_WRITE, OPEN_EXISTING);
    const int openError = file.IsOpen() ? 0 : win32::LastErrno();
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) Fail(Reason::ReadOnly, EACCES);
    if (openError == EACCES) Fail(Reason::NoWriteAccess, EACCES);
    if (openError != 0) Fail(Reason::System, openError, true);
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK) Fail(Reason::NotRegular, EACCES, true);
    win32::FileFacts facts;
    if (const int error = win32::FactsOf(file.Get(), facts); error != 0) Fail(Reason::System, error, true);
    old_ = facts;
    for (const fs::path& input : inputs) {
      const std::optional<win32::FileFacts> read = FactsAt(input);
      if (read && read->Same(facts)) throw StepFailed{index_, Reason::SameAsInput, 0, true, input};
    }
  }

  void MakeFolder() {
    if (missing_.empty()) return;
    Step(Numbered("making ", index_), index_);
    for (auto folder = missing_.rbegin(); folder != missing_.rend(); ++folder) {
      if (!::CreateDirectoryW(win32::SystemPath(*folder).c_str(), nullptr) &&
          ::GetLastError() != ERROR_ALREADY_EXISTS) {
        Fail(Reason::System, win32::LastErrno(), true);
      }
      made_.push_back(*folder);
    }
  }

  void WriteTemporary() {
    temporary_ = Handle(::CreateFileW(win32::SystemPath(new_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_HIDDEN, nullptr));
    if (!temporary_.IsOpen()) {
      const int error = win32::LastErrno();
      if (error == EACCES) throw StepFailed{index_, Reason::FolderNotWritable, EACCES, true, path_.parent_path()};
      Fail(Reason::System, error, true);
    }
    if (const int error = WriteFlushed(temporary_.Get(), file_.bytes); error != 0) Fail(Reason::System, error);
    temporary_.Close();
  }

  void Keep() const {
    if (!old_) {
      if (const int error = MakeMark(none_); error != 0) Fail(Reason::System, error);
    }
  }

  // The new file in place; the old one kept in the same call.
  void Rename() {
    const BOOL replaced =
        old_ ? ::ReplaceFileW(win32::SystemPath(path_).c_str(), win32::SystemPath(new_).c_str(),
                              win32::SystemPath(kept_).c_str(), 0, nullptr, nullptr)
             : ::MoveFileExW(win32::SystemPath(new_).c_str(), win32::SystemPath(path_).c_str(), MOVEFILE_WRITE_THROUGH);
    if (!replaced) Fail(Reason::System, win32::LastErrno());
    renamed_ = true;
  }

  void Discard() {
    temporary_.Close();
    Remove(new_);
  }
  void RemoveFolderIfMade() const {
    for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) {
      ::RemoveDirectoryW(win32::SystemPath(*folder).c_str());
    }
  }

 private:
  fs::path Beside(const std::string& name) const { return path_.parent_path() / name; }

  [[noreturn]] void Fail(Reason reason, int error, bool creating = false) const {
    throw StepFailed{index_, reason, error, creating};
  }

  // A target that is not there yet: its folder must be one, or be made.
  void InspectFolder() {
    for (fs::path folder = path_.parent_path(); folder.has_relative_path(); folder = folder.parent_path()) {
      const DWORD attributes = ::GetFileAttributesW(win32::SystemPath(folder).c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES) {
        missing_.push_back(folder);
        continue;
      }
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) Fail(Reason::FolderIsFile, ENOTDIR, true);
      break;
    }
    if (!missing_.empty() && !file_.createFolder) Fail(Reason::System, ENOENT, true);
  }

  const FileToWrite& file_;
  std::size_t index_;
  fs::path path_;
  fs::path kept_, none_, new_;
  std::optional<win32::FileFacts> old_;
  std::vector<fs::path> missing_;  // the folders to make, deepest first
  std::vector<fs::path> made_;     // those this save made, in the order made
  Handle temporary_;
  bool renamed_ = false;
};

using Targets = std::vector<std::unique_ptr<Target>>;

// The lock of a save, in the first target's folder or the nearest one of
// its way that exists. Where no lock file can be made (a folder the user
// may not write), the save goes on without one and fails at its own step.
Handle Lock(const fs::path& firstTarget) {
  fs::path folder = firstTarget.parent_path();
  while (folder.has_relative_path() && !Present(folder)) folder = folder.parent_path();
  const std::wstring name = win32::SystemPath(folder / ".training-exam.quiz-lock");
  const auto giveUp = std::chrono::steady_clock::now() + kLockPatience;
  for (;;) {
    Handle lock(::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (lock.IsOpen()) return lock;
    // Held by another save, or being deleted by one that has just let go.
    const DWORD error = ::GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) return lock;
    if (std::chrono::steady_clock::now() >= giveUp) {
      if (error == ERROR_ACCESS_DENIED) return lock;
      throw StepFailed{0, Reason::Busy, EWOULDBLOCK};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void RefuseTargetsThatAreOneFile(const Targets& targets) {
  for (std::size_t i = 0; i < targets.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const auto& a = *targets[i];
      const auto& b = *targets[j];
      const bool samePlace = ::CompareStringOrdinal(a.Path().c_str(), -1, b.Path().c_str(), -1, TRUE) == CSTR_EQUAL;
      const bool sameFile = a.Old() && b.Old() && a.Old()->Same(*b.Old());
      if (samePlace || sameFile) throw StepFailed{i, Reason::SameTarget, 0, true, b.File().target};
    }
  }
}

void PutBack(const Targets& targets) {
  for (auto target = targets.rbegin(); target != targets.rend(); ++target) (*target)->PutBackKept();
}

// The first target's kept file means the last save had not finished.
void RecoverInterruptedSave(const Targets& targets) {
  for (const auto& target : targets) target->RemoveStaleTemporary();
  if (targets.front()->HasKept()) return PutBack(targets);
  for (const auto& target : targets) target->LetGoOfKept();
}

[[noreturn]] void Report(const StepFailed& failure, std::span<const FileToWrite> files) {
  ThrowWriteFailed({failure.file, failure.reason, failure.error, failure.creating, failure.input}, files);
}

void Replace(const Targets& targets) {
  try {
    for (const auto& target : targets) {
      Step(Numbered("renaming ", target->Index()), target->Index());
      target->Rename();
      Step(Numbered("renamed ", target->Index()), target->Index());
    }
  } catch (const StepFailed&) {
    PutBack(targets);
    throw;
  }
}

void WriteUnderLock(const Targets& targets, std::span<const fs::path> inputs) {
  RecoverInterruptedSave(targets);
  for (const auto& target : targets) target->Inspect(inputs);
  RefuseTargetsThatAreOneFile(targets);
  try {
    Step("looked", 0);
    for (const auto& target : targets) target->MakeFolder();
    for (const auto& target : targets) target->WriteTemporary();
    Step("written", 0);
    for (const auto& target : targets) target->Keep();
    Step("kept", 0);
    Replace(targets);
    // The first target's kept file goes first: the moment the save is done.
    for (const auto& target : targets) target->LetGoOfKept();
  } catch (const StepFailed&) {
    UndoFailedSave(targets);
    throw;
  }
}

}  // namespace

void WriteFilesWhole(std::span<const FileToWrite> files, std::span<const fs::path> inputs) {
  if (files.empty()) return;
  try {
    Targets targets;
    for (std::size_t i = 0; i < files.size(); ++i) targets.push_back(std::make_unique<Target>(files[i], i));
    const Handle lock = Lock(targets.front()->Path());
    WriteUnderLock(targets, inputs);
  } catch (const StepFailed& failure) {
    Report(failure, files);
  }
}

fs::path RealTarget(const fs::path& target) {
  const FollowedPath followed = FollowLinks(target, false);
  if (followed.error == 0) return followed.path;
  const FileToWrite file{.target = target, .bytes = {}, .createErrorName = {}, .createFolder = false};
  Report(StepFailed{0, Reason::System, followed.error, true}, {&file, 1});
}

bool HasInterruptedSave(const fs::path& firstTarget) {
  const FileToWrite file{.target = firstTarget, .bytes = {}, .createErrorName = {}, .createFolder = false};
  try {
    return Target(file, 0).HasKept();
  } catch (const StepFailed&) {
    return false;
  }
}

// Windows has no file size limit that signals.
void IgnoreFileSizeLimitSignal() {}

void SetSaveStepHookForTesting(SaveStepHook hook) { StepHook() = std::move(hook); }

}  // namespace quiz::files
