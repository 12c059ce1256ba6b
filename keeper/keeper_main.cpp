// SPDX-License-Identifier: GPL-3.0-or-later
#include "keeper/keeper_main.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "keeper/channel.h"
#include "keeper/keeper_session.h"

namespace quiz::keeper {
namespace {

bool IsSocket(int descriptor) {
  struct stat status {};
  return ::fstat(descriptor, &status) == 0 && S_ISSOCK(status.st_mode);
}

// 0-2 on /dev/null, then every descriptor above the socket closed, and
// those between.
bool KeepOnlySocket(int socket) {
  const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nothing < 0) return false;
  for (int standard = 0; standard <= 2; ++standard) {
    if (::dup2(nothing, standard) < 0) return false;
  }
  if (nothing > 2 && nothing != socket) ::close(nothing);
  for (int between = 3; between < socket; ++between) ::close(between);
  return ::syscall(SYS_close_range, static_cast<unsigned>(socket) + 1, ~0U, 0) == 0;
}

}  // namespace

bool Harden(int socket) {
  // Every change of ids is done before this (there is none: the group comes
  // from the program's setgid bit), so nothing can make it dumpable again.
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  const struct rlimit noCore { 0, 0 };
  ::setrlimit(RLIMIT_CORE, &noCore);
  ::clearenv();
  ::umask(007);
  if (::chdir("/") != 0) return false;
  std::signal(SIGPIPE, SIG_IGN);
  // The student may signal a process of their own; the signals that end
  // one quietly are held, so that the keeper ends when the window goes and
  // records the run. Only SIGKILL, which nothing can hold, cuts it short.
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) sigaddset(&held, signal);
  if (::sigprocmask(SIG_BLOCK, &held, nullptr) != 0) return false;
  if (!IsSocket(socket)) return false;
  return KeepOnlySocket(socket);
}

int RunKeeper(const KeeperPlaces& places, KeeperSession::TestReader reader) {
  if (!Harden(kSocketDescriptor)) return 2;
  Channel channel(kSocketDescriptor);
  KeeperSession session(places, std::move(reader));
  while (!session.Finished()) {
    const Received received = channel.Receive(MaxBody(Direction::ToKeeper));
    if (received == Received::Closed || received == Received::Failed) {
      session.WindowGone();
      return 0;
    }
    if (received != Received::Frame) {
      (void)channel.Send(session.Refuse(Refusal::BadFrame));
      session.WindowGone();
      return 1;
    }
    if (!channel.Send(session.Handle(channel.body()))) {
      session.WindowGone();
      return 0;
    }
  }
  // Refused or closed: any run is recorded by the session's own records.
  session.WindowGone();
  return 0;
}

}  // namespace quiz::keeper
