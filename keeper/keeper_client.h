// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The window's side of a keeper: starting it on a socket pair, asking it
// for a load, a start and an answer, and carrying out what it answers on
// the window's QuizView and answer log. Free of the toolkit, so that the
// benchmark and the tests drive a keeper as the window does. A command
// that failed throws: the QuizError the keeper reported, as loading in the
// window's own process would throw it, or KeeperLost when the keeper went
// away or refused, with the Russian words for the student.

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/quiz_state.h"
#include "engine/quiz_view.h"
#include "engine/string_table.h"
#include "keeper/channel.h"

namespace quiz::keeper {

// The keeper is gone, or refused what was asked; what() is UTF-8 Russian.
class KeeperLost : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The Russian words for a refusal of the keeper's.
std::string RefusalText(Refusal why);

// Carries out one view operation or log cell of the keeper's on the
// window's view and answer log; other kinds are not for this.
void ApplyToView(const Message& message, QuizView& view, StringTable& log);

class KeeperClient {
 public:
  // Starts the keeper program with the socket as its descriptor 3 and an
  // empty environment, and greets it; throws KeeperLost when it cannot.
  // `argument`, when given, is its one argument: the installed keeper takes
  // none, the tests' keeper the folder of its places.
  static std::unique_ptr<KeeperClient> Start(const std::filesystem::path& program, Variant variant,
                                             const std::string& argument = {});
  KeeperClient(const KeeperClient&) = delete;
  KeeperClient& operator=(const KeeperClient&) = delete;
  // Tells the keeper the window is closing and lets it finish by itself.
  ~KeeperClient();

  // "Загрузить тест" of an absolute key path.
  void Load(const std::filesystem::path& keyPath, QuizView& view, StringTable& log);
  // "Номера вопросов" with the numbers typed; true when a run started.
  bool StartRun(std::string_view numbers, QuizView& view, StringTable& log);
  // The name the student typed for the run just started (none: the login only).
  void Name(const std::optional<std::string>& name);
  // "След. вопрос" with the option chosen (0 none, 1-4); true when it was an answer.
  bool NextAnswer(int chosen, QuizView& view, StringTable& log);

  pid_t Process() const { return process_; }

  // For the tests of the keeper's refusals: sends bytes as they are and
  // carries out the answer up to its Done; the refusal heard, if any.
  std::optional<Refusal> SendRaw(std::string_view bytes, QuizView& view, StringTable& log);

 private:
  KeeperClient(int socket, pid_t process) : channel_(socket), process_(process) {}
  void Send(const Message& message);
  // Carries out the keeper's answers until its Done; whether it did what was asked.
  bool Hear(QuizView& view, StringTable& log, std::optional<Refusal>* refusal = nullptr);

  Channel channel_;
  pid_t process_;
  bool lost_ = false;
};

}  // namespace quiz::keeper
