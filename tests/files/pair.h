// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A pair written through the pair writer, for its tests: a key and its text
// in one folder of their own.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "files/whole_file_writer.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace quiz::testing {

using StringPair = std::pair<std::string, std::string>;
inline const StringPair kOldPair{"old key", "old text"};

struct Pair {
  explicit Pair(std::string keyName = "t.key", std::string key = "old key")
      : keyName(std::move(keyName)), textName("obj/" + this->keyName + ".otv") {
    folder.Write(this->keyName, key);
    folder.Write(textName, "old text");
  }
  // Writes a new pair, failing (errno) or killing the process at a step.
  void Write(std::string_view key, std::string_view text, std::span<const std::filesystem::path> inputs = {}) const {
    const files::FileToWrite targets[] = {
        {.target = folder / keyName, .bytes = key, .createErrorName = {}, .createFolder = false},
        {.target = folder / textName, .bytes = text, .createErrorName = {}, .createFolder = true},
    };
    files::WriteFilesWhole(targets, inputs);
  }
  // Writes "new key" and "new text" in a child process killed at `step`.
  ChildOutcome WriteKilledAt(const char* step) const {
    return RunInChild({}, [this, step] {
      files::SetSaveStepHookForTesting([step](std::string_view now) {
        if (now == step) ::kill(::getpid(), SIGKILL);
        return 0;
      });
      Write("new key", "new text");
      return std::string("not killed");
    });
  }
  std::pair<std::string, std::string> Read() const { return {folder.Read(keyName), folder.Read(textName)}; }
  // Nothing hidden beside either target: no temporary, nothing kept.
  void ExpectNothingLeft(const std::string& why) const {
    for (const auto& inFolder : {folder.Path(), folder / "obj"}) {
      for (const auto& entry : std::filesystem::directory_iterator(inFolder)) {
        EXPECT_NE(entry.path().filename().string().front(), '.') << why << ": " << entry.path();
      }
    }
  }
  TempFolder folder;
  std::string keyName, textName;
};

inline constexpr const char* kSaveSteps[] = {"written", "kept", "renaming 0", "renamed 0", "renaming 1", "renamed 1"};

// The file systems a save may meet, as the fault hook makes them: the
// ordinary one, one that refuses hard links (a share, or a file of another
// user under protected_hardlinks), one without O_TMPFILE, and a share
// mounted through FUSE that has neither.
struct FileSystemKind {
  const char* name;
  bool noLinks;
  bool noTmpfile;
};
inline const FileSystemKind kFileSystems[] = {
    {"ordinary", false, false},
    {"no hard links", true, false},
    {"no O_TMPFILE", false, true},
    {"share with neither", true, true},
};

// A hook that makes the calls a kind lacks fail as there, and then asks
// `then` about the step.
inline files::SaveStepHook As(const FileSystemKind& kind, std::function<int(std::string_view)> then = nullptr) {
  return [kind, then](std::string_view step) {
    if (kind.noLinks && step.starts_with("link ")) return EPERM;
    if (kind.noTmpfile && step.starts_with("tmpfile ")) return EOPNOTSUPP;
    if (step.starts_with("link ") || step.starts_with("tmpfile ")) return 0;
    return then ? then(step) : 0;
  };
}

}  // namespace quiz::testing
