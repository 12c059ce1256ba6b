// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the keeper does with each message of the window's: the engine runs
// here, unchanged, on a state of the keeper's own behind a KeeperView, and
// the window hears only what the view operations and the answer log show.
// A keeper holds one test for its whole life. A message out of turn (a
// press with no test, an answer while "След. вопрос" is hidden, a second
// test) is refused and changes nothing; one that cannot be read ends the
// session, since nothing after it can be trusted to be a frame.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/quiz_state.h"
#include "keeper/keeper_view.h"
#include "keeper/kept_records.h"
#include "keeper/protected_test.h"

namespace quiz::keeper {

class KeeperSession {
 public:
  using TestReader = std::function<ProtectedTest(const std::filesystem::path&)>;

  explicit KeeperSession(KeeperPlaces places, TestReader reader = ReadProtectedTest);

  // The frames that answer one body from the window.
  std::string Handle(std::string_view body);
  // The answer to a frame that could not be taken (too long, cut short).
  std::string Refuse(Refusal why);
  // The window is gone without a Close: a run with answers is recorded as
  // abandoned, as a closing window's is.
  void WindowGone();
  bool Finished() const { return finished_; }
  const QuizState& State() const { return *state_; }

 private:
  void Hello(const Message& message);
  void Load(const Message& message);
  void Press(const Message& message);
  void Start();
  void Answer();
  void SendLog(int fromColumn, int toColumn);
  void SendDone(WindowKind answered, bool did);
  void SendRefusal(Refusal why);

  KeeperPlaces places_;
  TestReader reader_;
  std::unique_ptr<QuizState> state_;
  KeeperView view_;
  std::optional<Variant> variant_;
  std::optional<KeptRecords> records_;
  bool loaded_ = false;
  bool finished_ = false;
};

}  // namespace quiz::keeper
