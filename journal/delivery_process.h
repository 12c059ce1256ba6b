// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The deliverer's process as each system starts it and hears it back
// (delivery_process_posix.cpp, delivery_process_windows.cpp), so that
// BackgroundJournal and the deliverer's main (journal/delivery_call.h)
// are one on both: on Linux posix_spawn in a session of its own, on
// Windows CreateProcessW with no window, in a process group of its own.
// Either way the process outlives the window that started it, and the
// window never waits for it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/regular_file.h"

namespace quiz::journal {

// How a program's file name ends: "" on Linux, ".exe" on Windows.
extern const char* const kProgramSuffix;

// A started delivery: its process and the end of the pipe it reports on.
struct StartedDelivery {
  std::intptr_t process = -1;  // a pid on Linux, a process handle on Windows
  files::FileDescriptor outcome;
  int error = 0;  // errno of a start that failed
  bool Started() const { return outcome.IsOpen(); }
};

// Starts `deliverer` with `arguments` (UTF-8, after its name), `input` on
// its standard input when given (else nothing), its standard output the
// pipe `outcome` reads.
[[nodiscard]] StartedDelivery StartDelivery(const std::filesystem::path& deliverer,
                                            const std::vector<std::string>& arguments,
                                            const std::optional<std::string>& input);

// What the delivery said, once its output ends; its process then reaped.
std::string HearDelivery(StartedDelivery& started);

// The deliverer's own arguments in UTF-8, its name first: argv as given on
// Linux, the command line as Windows keeps it in UTF-16 there (argv holds
// the ANSI code page's, which cannot hold every name).
std::vector<std::string> ProgramArguments(int argc, const char* const* argv);

// Readies the deliverer's process: a reader gone or a file-size limit
// fails a call instead of ending it (Linux), its standard streams carry
// bytes as they are (Windows).
void PrepareDeliveryProcess();

}  // namespace quiz::journal
