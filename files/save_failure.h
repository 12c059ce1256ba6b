// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What both pair writers (whole_file_writer.cpp on Linux,
// whole_file_writer_windows.cpp on Windows) do alike when a step fails:
// undo the save, and turn the step into the WriteFailed the callers get, in
// the same words on both systems.

#include <cstddef>
#include <filesystem>
#include <span>

#include "files/whole_file_writer.h"

namespace quiz::files {

struct SaveStepFailure {
  std::size_t file;  // the index of the file whose step failed
  WriteFailed::Reason reason;
  int error;
  bool creating;  // in making the file, so that "Cannot create file" may name it
  const std::filesystem::path& input;
};

// What a failed save undoes, in both writers alike: its temporaries, the
// files kept of targets it had not replaced yet, the folders it made.
template <typename Targets>
void UndoFailedSave(const Targets& targets) {
  for (const auto& target : targets) target->Discard();
  for (const auto& target : targets) {
    if (!target->Renamed()) target->LetGoOfKept();
  }
  for (const auto& target : targets) target->RemoveFolderIfMade();
}

// The window shows the platform's texts; the teacher's tool reads the rest.
[[noreturn]] void ThrowWriteFailed(const SaveStepFailure& failure, std::span<const FileToWrite> files);

}  // namespace quiz::files
