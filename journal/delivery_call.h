// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The call that starts a delivery in a process of its own: the program
// training-exam-deliver (programs/deliver.cpp), which links no toolkit,
// with the journal place, the writer and the watched record as its
// arguments. Both ends of the call are here, so that what BackgroundJournal
// writes is what the program reads, and a call that is not one of these
// is refused before anything is touched.
//
//   training-exam-deliver FOLDER LOCAL_FOLDER HOST USER MAKE_FOLDER WRITER RECORD
//
// FOLDER and LOCAL_FOLDER are absolute (the delivery runs in a session of
// its own, wherever the window was started); MAKE_FOLDER is 0 or 1; WRITER
// is a writer id (journal/identity.h); RECORD is the name of the record
// kept in the pending store, or "-" for a record that could not be kept,
// which comes on standard input. The outcome goes to standard output: "J"
// (in the journal), "K" (kept, not delivered) or "L" (lost), then the reason.

#include <filesystem>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "journal/journal_file.h"

namespace quiz::journal {

struct DeliveryCall {
  JournalPlace place;
  std::string writer;
  std::string watched;  // the kept record's name, or empty for the one on standard input
};

// The program's arguments for the call, after its name.
std::vector<std::string> DeliveryArguments(const DeliveryCall& call);

// The call that the arguments after the program's name make, or why they
// make none, in Russian.
[[nodiscard]] std::variant<DeliveryCall, std::string> ParseDeliveryArguments(std::span<const char* const> arguments);

// The outcome as the program says it, and as it is heard back; `kept` is
// what the window knows of the record when the delivery said nothing.
std::string SaidOutcome(const Appended& appended);
Appended HeardOutcome(const std::string& said, bool kept);

// The arguments as one Windows command line, each quoted so that
// CommandLineToArgvW (and the C library's start) splits them back as given:
// backslashes are doubled only before a quote, which is escaped.
std::string CommandLineOf(const std::vector<std::string>& arguments);

// Where this program's deliverer is: in the folder libexec/training-exam
// beside the folder of the program (bin/ when installed, programs/ or
// tests/ in the build), or beside one of the two folders above it (a test
// in a folder of tests/); so that an installed copy and a build tree each
// start their own; on Windows the programs' own folder, where the
// installer puts it beside them. Where none is found, the place beside the
// program's folder, whose start then fails.
std::filesystem::path DelivererBesideThisProgram();

// The deliverer's main: checks the call, delivers, says the outcome.
// 0 when the outcome was said, 1 when it could not be, 2 for a wrong call.
[[nodiscard]] int RunDeliveryProgram(int argc, const char* const* argv);

}  // namespace quiz::journal
