// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writing test files whole or not at all: a key and its question text are
// replaced together or neither changes, by one writer at a time.
//
// How: under an exclusive lock on the first target's folder, each file is
// written to an unnamed temporary in its target's folder (O_TMPFILE, which a
// killed process cannot leave behind) and synced. Each existing target is
// kept under a hard link ".<name>.quiz-old" (a target that did not exist
// gets an empty ".<name>.quiz-none"), then every temporary is given a name
// and renamed over its target. A failed rename puts back the targets
// already replaced; only when every rename has succeeded are the kept old
// files let go, the first target's first: that removal is the moment the
// save counts as done. A save killed before it, or a power cut, leaves the
// kept files, and the next save of the same targets first puts the old pair
// back.

#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "engine/quiz_error.h"

namespace quiz::files {

struct FileToWrite {
  std::filesystem::path target;
  std::string_view bytes;
  // When set, a file that cannot be created is reported as "Cannot create
  // file <createErrorName>"; otherwise with the platform's text for the error.
  std::filesystem::path createErrorName;
  // Whether a missing folder of the target is made; it is made only once
  // every target has been found writable, and goes again if the save fails.
  bool createFolder = false;
};

// Why a save failed, the details of ErrorKind::Write. The exception's text is
// what the window shows; the reason and the files let the teacher's tool say
// it in its own words.
class WriteFailed : public QuizError {
 public:
  enum class Reason {
    System,         // a call failed: error holds its errno
    ReadOnly,       // the target is read-only
    NoWriteAccess,  // the target belongs to someone who lets nobody else write it
    NotRegular,     // the target is a pipe, device or socket
    Folder,         // the target is a folder
    FolderIsFile,   // the target's folder is a file
    SameAsInput,    // the target is the same file as one the command reads
    SameTarget,     // two targets are the same file
    Busy,           // another save of the same test holds the lock
  };

  WriteFailed(std::string text, std::filesystem::path fileName, Reason reason, int error, std::filesystem::path target,
              std::filesystem::path input = {})
      : QuizError(ErrorKind::Write, std::move(text), std::move(fileName)),
        reason_(reason),
        error_(error),
        target_(std::move(target)),
        input_(std::move(input)) {}

  Reason Why() const { return reason_; }
  int Errno() const { return error_; }
  // The file whose step failed, as the caller named it.
  const std::filesystem::path& Target() const { return target_; }
  // For SameAsInput: the input it is the same file as.
  const std::filesystem::path& Input() const { return input_; }

 private:
  Reason reason_;
  int error_;
  std::filesystem::path target_;
  std::filesystem::path input_;
};

// Writes the files as above; the first failure ends the save with
// WriteFailed. A target that is a symbolic link is written through to the
// file it names; an existing file keeps its permission bits, and its owner
// and group where the process may set them. A read-only target, one that is
// no regular file, or one that is the same file as any of `inputs` (through
// any link) is refused before anything is written. A second save of the
// same targets waits for the first for a few seconds, then is refused.
void WriteFilesWhole(std::span<const FileToWrite> files, std::span<const std::filesystem::path> inputs = {});

// Whether a save whose first target was this file was interrupted before
// it was done: its kept old files still stand beside the targets, and the
// pair may be half new until the next save puts the old one back.
bool HasInterruptedSave(const std::filesystem::path& firstTarget);

// A size limit (ulimit -f) makes a write fail with EFBIG instead of killing
// the program, so a save past it ends as "Disk full" with nothing lost.
void IgnoreFileSizeLimitSignal();

// For tests: called at each named step of a save ("written", "kept",
// "renaming N" and "renamed N" around the rename of file N); a non-zero
// result fails that step with that errno. Null in the programs.
using SaveStepHook = std::function<int(std::string_view step)>;
void SetSaveStepHookForTesting(SaveStepHook hook);

}  // namespace quiz::files
