// SPDX-License-Identifier: GPL-3.0-or-later
#include "keeper/keeper_client.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "engine/quiz_error.h"

namespace quiz::keeper {
namespace {

// Starts the keeper process on one end of a socket pair, then turns each action of the window into
// frames and carries out the frames that come back. Start must come first, because it makes the
// Hello exchange the other messages depend on. Load, StartRun and NextAnswer send their frames
// through Send and end in Hear, which hands view and log messages to ApplyToView until a Done
// closes the command. The methods share lost_: once it is set, Send throws without writing and the
// destructor sends no Close.
constexpr char kLost[] = "Связь с программой, которая хранит ключ теста, прервалась. Загрузите тест снова";

Message Of(WindowKind kind, std::uint8_t which = 0) {
  Message message;
  message.kind = static_cast<std::uint8_t>(kind);
  message.which = which;
  return message;
}

// Waits for a keeper that was let go of without holding up the window.
void ReapLater(pid_t process) {
  // waitpid takes 0 or a negative number to mean a group of children or any child, so only a real
  // process id may reach it.
  if (process <= 0) return;
  // The id is captured by value, since the client that held it is being destroyed while this
  // thread still waits.
  std::thread([process] {
    int status = 0;
    // Only an interrupted wait is repeated; any other failure, such as no such child, ends the
    // loop.
    while (::waitpid(process, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

std::string RefusalText(Refusal why) {
  switch (why) {
    case Refusal::BadFrame:
      return "Программа, которая хранит ключ теста, получила неверное сообщение и закончила работу";
    case Refusal::WrongVersion:
      return "Программа, которая хранит ключ теста, другой версии. Переустановите пакет training-exam";
    case Refusal::OutOfTurn:
      return "Сейчас этого сделать нельзя";
    case Refusal::SecondTest:
      return "Программа, которая хранит ключ теста, уже держит другой тест";
    case Refusal::ExamOnly:
      return "Этот тест учитель опубликовал только для экзамена: тренироваться на нём нельзя, его можно "
             "пройти в программе exam";
    // This refusal shares the final return with any value that has no case here, so the function
    // always has words to give.
    case Refusal::NotProtected:
      break;
  }
  return "Тест не защищён: его могут прочитать ученики. Учителю: опубликуйте тест командой quiztool publish";
}

std::unique_ptr<KeeperClient> KeeperClient::Start(const std::filesystem::path& program, Variant variant,
                                                  const std::string& argument) {
  int ends[2];
  // Both ends close on exec. If the keeper inherited the window's end, it would hold its own peer
  // open and never see the window go away.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) throw KeeperLost(kLost);
  // The child's end above 3, so that putting it at 3 clears its close-on-exec.
  const int childEnd = ::fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
  ::close(ends[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, childEnd, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  // A signal mask is inherited through exec, so without this the keeper would start with whatever
  // the calling thread has blocked.
  posix_spawnattr_setsigmask(&attributes, &none);
  // A session of its own: a window killed with its process group leaves
  // the keeper to record the run it was cut off from.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
  char name[] = "training-exam-keeper";
  // argv needs writable characters, hence a copy that lives until the spawn returns. An empty
  // argument puts a null right after the name, which ends the list there.
  std::string given = argument;
  char* argv[] = {name, given.empty() ? nullptr : given.data(), nullptr};
  char* envp[] = {nullptr};
  pid_t process = 0;
  // The error number is returned, not left in errno, and the program is taken as a path with no
  // search through PATH.
  const int error = ::posix_spawn(&process, program.c_str(), &actions, &attributes, argv, envp);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its copy of the child's end, or a read on ends[0] would not see the end
  // of the stream when the keeper dies.
  if (childEnd >= 0) ::close(childEnd);
  if (error != 0 || childEnd < 0) {
    ::close(ends[0]);
    throw KeeperLost(kLost);
  }
  // From here the client owns the socket and the process, so each throw below also closes the one
  // and reaps the other through the destructor.
  std::unique_ptr<KeeperClient> client(new KeeperClient(ends[0], process));
  Message hello = Of(WindowKind::Hello);
  hello.number = kProtocolVersion;
  hello.flag = variant == Variant::Exam ? 1 : 0;
  client->Send(hello);
  if (client->channel_.Receive(MaxBody(Direction::ToWindow)) != Received::Frame) throw KeeperLost(kLost);
  const std::optional<Message> answer = DecodeBody(Direction::ToWindow, client->channel_.body());
  // A keeper that rejects the version answers with Refused instead of Hello, so the test of the
  // kind catches it before the number matters.
  if (!answer || answer->kind != static_cast<std::uint8_t>(KeeperKind::Hello) || answer->number != kProtocolVersion) {
    throw KeeperLost(RefusalText(Refusal::WrongVersion));
  }
  return client;
}

KeeperClient::~KeeperClient() {
  if (!lost_) (void)channel_.Send(EncodeFrame(Direction::ToKeeper, Of(WindowKind::Close)));
  // The keeper writes its last record by itself; the window never waits.
  ReapLater(process_);
}

void KeeperClient::Send(const Message& message) {
  if (lost_ || !channel_.Send(EncodeFrame(Direction::ToKeeper, message))) {
    lost_ = true;
    throw KeeperLost(kLost);
  }
}

void KeeperClient::Load(const std::filesystem::path& keyPath, QuizView& view, StringTable& log) {
  Message load = Of(WindowKind::Load);
  load.text = keyPath.string();
  // Tested before anything is sent, so lost_ stays as it was and the keeper hears nothing of this
  // path.
  if (load.text.empty() || load.text.size() > kMaxPath) throw KeeperLost(RefusalText(Refusal::OutOfTurn));
  Send(load);
  (void)Hear(view, log);
}

bool KeeperClient::StartRun(std::string_view numbers, QuizView& view, StringTable& log) {
  Message typed = Of(WindowKind::Numbers);
  // A list longer than a frame holds could never start a run; its tail is
  // replaced by a character no list takes, so that it is refused as such.
  typed.text = numbers.substr(0, kMaxWindowBody - 32);
  if (numbers.size() > typed.text.size()) typed.text.back() = 'x';
  Send(typed);
  // Which 3 is the start button in the session's Press. The Numbers frame gets no Done of its own,
  // so the one Hear waits for belongs to this press.
  Send(Of(WindowKind::Press, 3));
  return Hear(view, log);
}

// No name and an empty name both travel as empty text, which the session reads as no name. The
// session queues no Done for it, so calling Hear here would block.
void KeeperClient::Name(const std::optional<std::string>& name) {
  Message named = Of(WindowKind::Name);
  named.text = name.value_or("").substr(0, kMaxName);
  Send(named);
}

bool KeeperClient::NextAnswer(int chosen, QuizView& view, StringTable& log) {
  // The choice has to arrive before the press, because the engine reads the selected option from
  // the keeper's view while it handles the press.
  Send(Of(WindowKind::Choose, static_cast<std::uint8_t>(chosen)));
  Send(Of(WindowKind::Press, 2));
  return Hear(view, log);
}

std::optional<Refusal> KeeperClient::SendRaw(std::string_view bytes, QuizView& view, StringTable& log) {
  if (!channel_.Send(bytes)) throw KeeperLost(kLost);
  std::optional<Refusal> refusal;
  (void)Hear(view, log, &refusal);
  return refusal;
}

bool KeeperClient::Hear(QuizView& view, StringTable& log, std::optional<Refusal>* refusal) {
  // A reported error is held until Done, so that the frames of this command are read to the end
  // and not taken for the answer to the next one.
  std::optional<QuizError> error;
  while (true) {
    if (channel_.Receive(MaxBody(Direction::ToWindow)) != Received::Frame) {
      lost_ = true;
      // After a refusal that ends its session the keeper sends no Done and goes away, so for a
      // caller that collects refusals the closed socket is the end of the answer.
      if (refusal != nullptr && *refusal) return false;
      throw KeeperLost(kLost);
    }
    const std::optional<Message> message = DecodeBody(Direction::ToWindow, channel_.body());
    if (!message) {
      lost_ = true;
      throw KeeperLost(kLost);
    }
    const auto kind = static_cast<KeeperKind>(message->kind);
    if (kind == KeeperKind::Done) {
      if (error) throw *error;
      return message->flag == 1;
    }
    if (kind == KeeperKind::Error) {
      error.emplace(static_cast<ErrorKind>(message->which), message->text, message->second);
    } else if (kind == KeeperKind::Refused) {
      const auto why = static_cast<Refusal>(message->which);
      if (refusal != nullptr) {
        *refusal = why;
      } else if (why != Refusal::OutOfTurn) {
        error.reset();
        // The keeper finishes its session after either of these, so later sends must fail at once
        // and the destructor must not send Close.
        if (why == Refusal::BadFrame || why == Refusal::WrongVersion) lost_ = true;
        throw KeeperLost(RefusalText(why));
      }
    } else {
      ApplyToView(*message, view, log);
    }
  }
}

void ApplyToView(const Message& message, QuizView& view, StringTable& log) {
  switch (static_cast<KeeperKind>(message.kind)) {
    case KeeperKind::Visible:
      return view.SetVisible(static_cast<Element>(message.which), message.flag == 1);
    case KeeperKind::Caption:
      return view.SetCaption(static_cast<Label>(message.which), message.text);
    case KeeperKind::Colour:
      return view.SetFeedbackColour(message.colour);
    case KeeperKind::Text:
      return view.SetText(static_cast<TextBox>(message.which), message.text);
    case KeeperKind::ClearOption:
      return view.ClearOption(static_cast<Option>(message.which));
    case KeeperKind::ResetMemo:
      return view.ResetMemoSelection();
    case KeeperKind::Message:
      return view.ShowMessage(message.text);
    case KeeperKind::Hint:
      return view.ShowHint(message.text);
    case KeeperKind::Beep:
      return view.Beep();
    case KeeperKind::LogColumns:
      // The table bounds both itself: a count or a cell beyond it is not stored.
      return log.SetColumnCount(message.number);
    case KeeperKind::LogCell:
      // The number is the column and which is the row, as SendLog in the session fills them.
      return log.SetCell(message.number, message.which, message.text);
    default:
      return;
  }
}

}  // namespace quiz::keeper
