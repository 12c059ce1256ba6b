// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the runs of a loaded test happen: in the keeper, when the keeper is
// installed and the test is one the student cannot read (published for the
// lab's group), otherwise in the window's own process as always. Either way
// the engine works behind a QuizView and the window carries its operations
// out; this only chooses and, for a kept test, passes the student's doings
// on. A lab's exam/protected-only=true in the system settings file makes
// exam refuse a test students could read.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/quiz_state.h"
#include "engine/quiz_view.h"
#include "keeper/keeper_client.h"

namespace quiz::window {

// The lab's group when the keeper is installed as it must be (at its fixed
// path, root's, setgid to that group); nothing otherwise.
std::optional<unsigned> InstalledKeeperGroup();

// Whether a key is one for the keeper: the group's, and unreadable by this user.
bool IsKeptTest(const std::filesystem::path& key, unsigned group);

// Whether this user could read the key's bytes.
bool StudentCanRead(const std::filesystem::path& key);

// exam/protected-only in the lab's settings file (never the user's own).
bool ProtectedOnly(const std::filesystem::path& labSettings);

// The Russian words for an exam's refusal of a test students could read.
std::string ReadableTestRefusal();

class KeptTest {
 public:
  // labSettings: the lab's settings file, fixed when the programs are built.
  explicit KeptTest(std::filesystem::path labSettings = QUIZ_SYSTEM_SETTINGS) : labSettings_(std::move(labSettings)) {}

  // Loads the test through a keeper of its own when it is kept: true then.
  // False, having done nothing, when the test is to run in the window. A
  // failure throws as loading does, and the keeper of the test loaded
  // before stays.
  bool Load(const std::filesystem::path& keyPath, Variant variant, QuizView& view, StringTable& log);
  bool Active() const { return client_ != nullptr; }
  // A run that starts is named by `name` (asked only then; none: the login).
  bool StartRun(std::string_view numbers, QuizView& view, StringTable& log,
                const std::function<std::optional<std::string>()>& name);
  // chosen: 0 for none, 1-4.
  void NextAnswer(int chosen, QuizView& view, StringTable& log);
  // Lets the keeper go: it records a run left midway by itself.
  void Drop() { client_.reset(); }

 private:
  std::filesystem::path labSettings_;
  std::unique_ptr<keeper::KeeperClient> client_;
};

}  // namespace quiz::window
