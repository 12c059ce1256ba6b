// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writing test files whole or not at all: a key and its question text are
// replaced together or neither changes, by one writer at a time.
//
// How: under an exclusive lock on the first target's folder, each file is
// written to an unnamed temporary in its target's folder (O_TMPFILE, which a
// killed process cannot leave behind) and synced. Each existing target is
// kept under a hard link ".<hash>.quiz-old" (a target that did not exist
// gets an empty ".<hash>.quiz-none"), then every temporary is given a name
// and renamed over its target. A failed rename puts back the targets
// already replaced; only when every rename has succeeded are the kept old
// files let go, the first target's first: that removal is the moment the
// save counts as done. A save killed before it, or a power cut, leaves the
// kept files, and the next save of the same targets first puts the old pair
// back.
//
// <hash> is a fixed-length digest of the target's name, so that these names
// fit beside any name the folder takes. Where the file system has no
// O_TMPFILE the temporary is named from the start; where it refuses hard
// links (a network share, or another user's file) the kept file is a copy,
// written under a name of its own, synced and only then renamed into
// place, so that a kept file is always whole. Kept files of the earlier
// naming, ".<name>.quiz-old" and ".<name>.quiz-none", are taken as these.
//
// Every step is taken relative to each target's folder, opened once by a
// walk that follows the links on the way (the user's own) by what it
// opened: a folder on the way that is moved, or swapped for a link, while
// the save goes on does not turn its writes elsewhere. What stands at a
// target's name is opened without following a link and judged by what was
// opened; the rename replaces the entry, and the file kept is the one
// looked at. A name that has turned into another user's link by then is
// refused as one found on the way.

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
  // The most the saved file's mode may allow, from its first byte on: its
  // old mode or a new file's 0666 is narrowed to it, so a file readers must
  // never see is never readable by them, whatever the process's mask (POSIX;
  // Windows files carry no mode).
  unsigned modeAtMost = 07777;
};

// Why a save failed, the details of ErrorKind::Write. The exception's text is
// what the window shows; the reason and the files let the teacher's tool say
// it in its own words.
class WriteFailed : public QuizError {
 public:
  enum class Reason {
    System,             // a call failed: error holds its errno
    ReadOnly,           // the target is read-only
    NoWriteAccess,      // the target belongs to someone who lets nobody else write it
    NotRegular,         // the target is a pipe, device or socket
    Folder,             // the target is a folder
    FolderIsFile,       // the target's folder is a file
    SameAsInput,        // the target is the same file as one the command reads
    SameTarget,         // two targets are the same file
    Busy,               // another save of the same test holds the lock
    ForeignLink,        // a link on the way may have been planted by another user
    FolderNotWritable,  // the target's folder does not let the user make files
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
  // The other file the failure is about: for SameAsInput the input, for
  // SameTarget the other target, for ForeignLink the link, for
  // FolderNotWritable the folder.
  const std::filesystem::path& Input() const { return input_; }

 private:
  Reason reason_;
  int error_;
  std::filesystem::path target_;
  std::filesystem::path input_;
};

// Writes the files as above; the first failure ends the save with
// WriteFailed. A target reached through symbolic links is written to the
// file they name, unless a link on the way may have been planted by another
// user (see PlantedByAnother), which is refused; an existing file keeps its
// permission bits, and its owner and group where the process may set them.
// A read-only target, one in a folder the user may not write, one that is
// no regular file, or one that is the same file as any of `inputs` (through
// any link) is refused before anything is written. A second save of the
// same targets waits for the first for a few seconds, then is refused.
void WriteFilesWhole(std::span<const FileToWrite> files, std::span<const std::filesystem::path> inputs = {});

// The file a save to `target` writes: every link on the way followed, a
// link another user may have planted refused with WriteFailed, as the save
// itself would refuse it. For naming what goes beside a target.
std::filesystem::path RealTarget(const std::filesystem::path& target);

// Whether a save whose first target was this file (links followed) was
// interrupted before it was done: its kept old files still stand beside the
// targets, and the pair may be half new until the next save puts the old
// one back. True too when that cannot be told (the digest that names the
// kept files failed): a pair that cannot be vouched for is not taken whole.
[[nodiscard]] bool HasInterruptedSave(const std::filesystem::path& firstTarget);

// A size limit (ulimit -f) makes a write fail with EFBIG instead of killing
// the program, so a save past it ends as "Disk full" with nothing lost.
void IgnoreFileSizeLimitSignal();

// For tests: called at each named step of a save ("looked" once every
// target has been looked at and before anything is made, "making N" before
// the missing folder of file N is made, "written", "kept",
// "renaming N" and "renamed N" around the rename of file N, "copied N" once
// the copy kept of file N is synced and not yet in its place); a non-zero
// result fails that step with that errno. Called too before the calls a
// file system may not have: "tmpfile N" before the O_TMPFILE open of file
// N's temporary and "link N" before each hard link of file N (keeping it,
// naming its temporary), where a non-zero result stands for that call's
// failure with that errno. Null in the programs.
using SaveStepHook = std::function<int(std::string_view step)>;
void SetSaveStepHookForTesting(SaveStepHook hook);

}  // namespace quiz::files
