// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/whole_file_writer.h"

#include <fcntl.h>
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

#include "files/file_errors.h"
#include "files/regular_file.h"
#include "files/save_failure.h"
#include "files/save_target.h"

namespace quiz::files {
namespace {

namespace fs = std::filesystem;
using save::Reason;
using save::SameFile;
using save::Step;
using save::StepFailed;
using save::Target;
using save::Walked;

// How long a save waits for another save of the same test.
constexpr auto kLockPatience = std::chrono::seconds(10);

// How many times the targets are walked again when the first one's folder
// turns out moved between the walk that chose the lock and the one under it.
constexpr int kWalks = 3;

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

void SetSaveStepHookForTesting(SaveStepHook hook) { save::StepHook() = std::move(hook); }

}  // namespace quiz::files
