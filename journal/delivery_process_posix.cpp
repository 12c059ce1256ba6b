// SPDX-License-Identifier: GPL-3.0-or-later
// journal/delivery_process.h on Linux (delivery_process_windows.cpp is the
// Windows one).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "journal/delivery_process.h"

// Starts the deliverer with posix_spawn and listens to it through a pipe. StartDelivery puts the
// input file on the child's standard input and the pipe's write end on its standard output;
// HearDelivery reads the other end until it closes, then reaps the child. A started delivery is to
// be heard once, as hearing it uses up both the output and the pid.
extern char** environ;

namespace quiz::journal {
namespace {

using files::FileDescriptor;

// The line that could not be kept, in an unnamed file for the delivery's
// standard input (a pipe could fill and a record has no size limit).
FileDescriptor InputFile(const std::optional<std::string>& input) {
  // Without a record the child finds the end of its input at once.
  if (!input) return FileDescriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  FileDescriptor file(::memfd_create("unkept-record", MFD_CLOEXEC));
  // The child shares this descriptor's offset, which writing left at the end; without the rewind
  // it would read nothing.
  if (!file.IsOpen() || files::WriteAll(file.Get(), *input) != 0 || ::lseek(file.Get(), 0, SEEK_SET) != 0) {
    return FileDescriptor();
  }
  return file;
}

// The pointers lead into the strings' own buffers, so `strings` must outlive them unchanged. The
// closing null is how posix_spawn finds the end of argv.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

const char* const kProgramSuffix = "";

// In a session of its own, so that it goes on when the window and its
// terminal are gone.
StartedDelivery StartDelivery(const std::filesystem::path& deliverer, const std::vector<std::string>& arguments,
                              const std::optional<std::string>& input) {
  StartedDelivery started;
  const FileDescriptor stdinFile = InputFile(input);
  int ends[2];
  // Close-on-exec keeps these ends out of other processes started meanwhile; a stray write end
  // would hold back the end of the output.
  if (!stdinFile.IsOpen() || ::pipe2(ends, O_CLOEXEC) != 0) {
    started.error = errno != 0 ? errno : EIO;
    return started;
  }
  started.outcome = FileDescriptor(ends[0]);
  // Held by a local, so that this process keeps no write end after the return, which would leave
  // HearDelivery waiting.
  const FileDescriptor output(ends[1]);
  std::vector<std::string> all = arguments;
  all.insert(all.begin(), deliverer.filename().native());
  std::vector<char*> argv = Pointers(all);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // The copies dup2 makes lack close-on-exec, so they stay open in the new program while the
  // originals close.
  posix_spawn_file_actions_adddup2(&actions, stdinFile.Get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output.Get(), STDOUT_FILENO);
  // The child would otherwise inherit the signals blocked in the calling thread.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
  pid_t process = -1;
  // posix_spawn returns its error number rather than setting errno.
  started.error = ::posix_spawn(&process, deliverer.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  started.process = process;
  // Started() looks only at this descriptor, so a failed start must not leave it open.
  if (started.error != 0) started.outcome = FileDescriptor();
  return started;
}

std::string HearDelivery(StartedDelivery& started) {
  std::string said;
  for (char buffer[4096];;) {
    const ssize_t got = ::read(started.outcome.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    said.append(buffer, static_cast<std::size_t>(got));
  }
  int status = 0;
  // Waits only after the output has ended, so the child is never stuck on a full pipe; without the
  // wait it would remain a zombie.
  while (::waitpid(static_cast<pid_t>(started.process), &status, 0) < 0 && errno == EINTR) {
  }
  return said;
}

std::vector<std::string> ProgramArguments(int argc, const char* const* argv) {
  return std::vector<std::string>(argv, argv + std::max(argc, 0));
}

void PrepareDeliveryProcess() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace quiz::journal
