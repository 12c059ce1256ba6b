// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The keeper as a process: what it does to itself before it reads a byte
// of the window's, and its loop. The window starts it with the socket as
// descriptor 3; nothing else it may have left open is kept.

#include "keeper/keeper_session.h"
#include "keeper/kept_records.h"

namespace quiz::keeper {

// The descriptor the window passes the socket on.
inline constexpr int kSocketDescriptor = 3;

// Makes the process fit to hold a secret against its own user: not
// dumpable (so /proc/<pid>/mem and ptrace are the kernel's to refuse), no
// core file, no new privileges for anything it might start, an empty
// environment (no LD_*, locale, toolkit or XDG variable of the student's
// reaches a library), the root as its folder, a mask that leaves the
// group's files the group's, descriptors 0-2 on /dev/null and every other
// descriptor but the socket closed, the signals that end a process quietly
// held. False when the socket is no socket.
[[nodiscard]] bool Harden(int socket);

// Answers the window until it closes or goes away; the exit code: 0 for a
// window that closed or went away, 1 for one that sent what is no frame, 2
// when there is no socket to talk on.
// The reader is the protected test's own but for the benchmark's keeper.
int RunKeeper(const KeeperPlaces& places, KeeperSession::TestReader reader = ReadProtectedTest);

}  // namespace quiz::keeper
