// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs a piece of a test in a child process, under limits that the test
// process itself must not take on: a file-size limit, the default action of
// SIGXFSZ, or the rights of an ordinary user.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace quiz::testing {

struct ChildLimits {
  // RLIMIT_FSIZE in bytes, or none when 0.
  rlim_t fileSizeLimit = 0;
  // When false, SIGXFSZ kills the child as it kills an unprepared program.
  bool ignoreFileSizeSignal = true;
  // Run as the user "nobody" when started as root, so that a folder's
  // permissions bind as they bind an ordinary user.
  bool asOrdinaryUser = false;
};

struct ChildOutcome {
  std::string said;  // what the body returned
  bool killed = false;
  int signal = 0;
};

inline ChildOutcome RunInChild(const ChildLimits& limits, const std::function<std::string()>& body) {
  int channel[2];
  if (::pipe(channel) != 0) return {"pipe failed", false, 0};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    ::signal(SIGXFSZ, limits.ignoreFileSizeSignal ? SIG_IGN : SIG_DFL);
    if (limits.asOrdinaryUser && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    if (limits.fileSizeLimit != 0) {
      const rlimit limit{limits.fileSizeLimit, limits.fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(4);
    }
    const std::string said = body();
    const ssize_t written = ::write(channel[1], said.data(), said.size());
    ::_exit(written == static_cast<ssize_t>(said.size()) ? 0 : 5);
  }
  ::close(channel[1]);
  ChildOutcome outcome;
  char buffer[512];
  for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) outcome.said.append(buffer, got);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  outcome.killed = WIFSIGNALED(status);
  outcome.signal = outcome.killed ? WTERMSIG(status) : 0;
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) outcome.said = "child exit " + std::to_string(WEXITSTATUS(status));
  return outcome;
}

}  // namespace quiz::testing
