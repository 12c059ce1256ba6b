// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The names a record carries: its own id, the test's, the time, and who
// and where. Each from a well-kept library or the system, none by hand.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quiz::journal {

// A random UUID in lower-case hex with dashes.
std::string NewRecordId();

// SHA-256 of the key's bytes followed by the text's bytes, lower-case hex:
// the same pair of files gives the same id on every computer. Nothing when
// the digest failed (files/digest.h): a test gets no id rather than a wrong one.
[[nodiscard]] std::optional<std::string> TestIdOf(std::string_view keyBytes, std::string_view textBytes);

// TestIdOf the bytes of a key file and of its text file as they stand;
// nothing when either cannot be read as a regular file.
[[nodiscard]] std::optional<std::string> TestIdOfFiles(const std::filesystem::path& key,
                                                       const std::filesystem::path& text);

// Local time in ISO 8601 with the offset: "2026-12-24T10:15:00+03:00".
std::string LocalIsoTime(std::chrono::system_clock::time_point time);

// The login name of the process's user, from the password database (the
// user id in decimal where it has none).
std::string LoginName();

// This computer's name.
std::string HostName();

// Sixteen random lower-case hex digits: the part of a journal file's name
// that no other computer or program run has.
std::string NewWriterId();

// What tells this computer from its clones (made from one disk image, so
// with one host name, login and pending store) and stays the same when it
// restarts: "net <address>" for the permanent hardware address of each of
// its physical network interfaces, sorted; where it has none (a container,
// addresses made up at each start), "boot <id>" of the running boot, which
// no clone shares either, though a restart changes it. Read as an ordinary
// user may from /sys and /proc, or below the folder
// TRAINING_EXAM_TEST_ROOT names, which only tests set; empty when neither
// can be read. On Windows the cards' addresses alone (identity_windows.cpp).
std::vector<std::string> ComputerMarks();
// Linux's: the same read below `root`.
std::vector<std::string> ComputerMarksUnder(const std::filesystem::path& root);

// This process's writer id, made at its first use; a child made by fork()
// makes its own, so that two processes never start out with one id.
std::string ProcessWriterId();

}  // namespace quiz::journal
