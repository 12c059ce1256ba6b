// SPDX-License-Identifier: GPL-3.0-or-later
// The call is the same on Linux and Windows; the program's own streams
// and arguments are each system's (journal/delivery_process.h).
#include "journal/delivery_call.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string_view>

#include "files/regular_file.h"
#include "journal/delivery_process.h"
#include "journal/pending_store.h"
#include "journal/store_system.h"

namespace quiz::journal {
namespace {

namespace fs = std::filesystem;

// Carries one delivery across the process border as text, both ways. The starting side builds
// seven strings with DeliveryArguments and reads the answer with HeardOutcome. In the started
// process RunDeliveryProgram parses those strings, takes the record from standard input if no kept
// name came, hands it all to Deliver and writes SaidOutcome's text. Each pair of functions must
// change together, since arguments are known only by position and outcomes only by their first
// letter.
constexpr char kProgram[] = "training-exam-deliver";
// Its file: a Windows program's name ends in ".exe".
const fs::path kProgramFile = fs::path(kProgram).concat(kProgramSuffix);
// Must equal the number of strings DeliveryArguments returns; the parser indexes 0 to 6 only after
// this count has matched.
constexpr std::size_t kArguments = 7;
constexpr char kOnStandardInput[] = "-";

bool LowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool Digit(char c) { return c >= '0' && c <= '9'; }

// Sixteen lower-case hex digits, as NewWriterId() makes them.
bool IsWriterId(std::string_view id) { return id.size() == 16 && std::all_of(id.begin(), id.end(), LowerHex); }

// "<20 digits>.<uuid>", as PendingStore::Keep names a record: never a path.
bool IsKeptName(std::string_view name) {
  // 20 + 1 + 36 makes 57 characters. The size is compared first, so the indexing below stays in
  // range.
  constexpr std::size_t kStamp = 20, kUuid = 36;
  if (name.size() != kStamp + 1 + kUuid || name[kStamp] != '.') return false;
  if (!std::all_of(name.begin(), name.begin() + kStamp, Digit)) return false;
  const std::string_view uuid = name.substr(kStamp + 1);
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    // The dashes of a uuid written 8-4-4-4-12. With digits, one dot, hex and dashes alone let
    // through, no slash or backslash can pass.
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? uuid[i] != '-' : !LowerHex(uuid[i])) return false;
  }
  return true;
}

std::optional<std::string> ReadStandardInput() {
  std::string line;
  // Reads to the end of the input, since a record may arrive in several pieces; a read broken off
  // by a signal is tried again.
  for (char buffer[65536];;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    line.append(buffer, static_cast<std::size_t>(got));
  }
  // No bytes at all become nullopt, so that Deliver is not handed an empty record.
  if (line.empty()) return std::nullopt;
  return line;
}

}  // namespace

std::vector<std::string> DeliveryArguments(const DeliveryCall& call) {
  // Made absolute on the caller's side, where a relative path still has its meaning; the parser
  // refuses any other.
  const fs::path folder = AbsolutePath(call.place.folder);
  const fs::path local = AbsolutePath(call.place.localFolder);
  // The order here is the order of the parser's indices. An empty record name travels as "-" and
  // is turned back into an empty string there.
  return {Utf8Of(folder),
          Utf8Of(local),
          call.place.host,
          call.place.user,
          call.place.makeFolder ? "1" : "0",
          call.writer,
          call.watched.empty() ? kOnStandardInput : call.watched};
}

std::variant<DeliveryCall, std::string> ParseDeliveryArguments(std::span<const char* const> arguments) {
  if (arguments.size() != kArguments) {
    return "нужно " + std::to_string(kArguments) + " аргументов, дано " + std::to_string(arguments.size());
  }
  // These views only borrow the caller's strings; the call returned at the end holds copies of its
  // own.
  const std::string_view folder = arguments[0], local = arguments[1], host = arguments[2], user = arguments[3],
                         make = arguments[4], writer = arguments[5], watched = arguments[6];
  if (!IsAbsolutePath(NamePart(folder))) return "папка журнала должна быть задана от корня";
  if (!IsAbsolutePath(NamePart(local))) return "папка этого компьютера должна быть задана от корня";
  if (host.empty()) return "не задано имя компьютера";
  if (user.empty()) return "не задан логин";
  if (make != "0" && make != "1") return "создание папки задаётся 0 или 1";
  if (!IsWriterId(writer)) return "писатель — не шестнадцать шестнадцатеричных цифр";
  if (watched != kOnStandardInput && !IsKeptName(watched)) return "запись названа не так, как её хранит этот компьютер";
  return DeliveryCall{{NamePart(folder), NamePart(local), std::string(host), std::string(user), make == "1"},
                      std::string(writer),
                      watched == kOnStandardInput ? std::string() : std::string(watched)};
}

std::string SaidOutcome(const Appended& appended) {
  // The journal outranks the pending store: an outcome with both flags set is said as "J".
  return (appended.toJournal ? "J" : appended.kept ? "K" : "L") + appended.reason;
}

Appended HeardOutcome(const std::string& said, bool kept) {
  // Silence or an unknown first letter means that no outcome was said, and only then does the
  // caller's `kept` count. Otherwise the letter decides: "Kx" gives kept with the reason "x", and
  // "L" gives not kept even when `kept` is true.
  if (said.empty() || (said[0] != 'J' && said[0] != 'K' && said[0] != 'L')) return {false, kept, "доставка прервана"};
  return {said[0] == 'J', said[0] == 'K', said.substr(1)};
}

std::string CommandLineOf(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    // An empty argument needs quotes or it would vanish from the line. One without blanks or
    // quotes goes bare, backslashes included, as they are special only before a quote.
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
      line += argument;
      continue;
    }
    line += '"';
    // The run of backslashes not yet written: how many to write depends on the character after it.
    // One backslash before a quote becomes 1 * 2 + 1 = 3, one before a letter stays 1, and one at
    // the end becomes 2.
    std::size_t backslashes = 0;
    for (const char c : argument) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      // Backslashes before a quote, and the quote, escaped; others as they are.
      line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
      line += c;
      backslashes = 0;
    }
    line.append(backslashes * 2, '\\');  // before the closing quote
    line += '"';
  }
  return line;
}

fs::path DelivererBesideThisProgram() {
  std::error_code error;
  const fs::path self = ThisProgram();
  if (self.empty()) return {};
  // The programs' own folder first, as installed; a test a folder or two
  // deeper in the build finds the build's.
  const fs::path nearest = (self.parent_path() / QUIZ_DELIVERER_FROM_PROGRAMS / kProgramFile).lexically_normal();
  fs::path folder = self.parent_path();
  // Tries the program's folder and two above it, stopping at the root: for /b/tests/ui/t that is
  // /b/tests/ui, /b/tests and /b.
  for (int depth = 0; depth < 3 && folder.has_relative_path(); ++depth, folder = folder.parent_path()) {
    const fs::path candidate = (folder / QUIZ_DELIVERER_FROM_PROGRAMS / kProgramFile).lexically_normal();
    // The overload with an error code does not throw, so a folder that cannot be looked into is
    // just passed over.
    if (fs::is_regular_file(candidate, error)) return candidate;
  }
  return nearest;
}

int RunDeliveryProgram(int argc, const char* const* argv) {
  const std::vector<std::string> given = ProgramArguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& argument : given) pointers.push_back(argument.c_str());
  // Drops the program's name. The min keeps an empty list at offset 0 and length 0 instead of
  // wrapping below zero; the parser then reports the wrong count. The pointers lead into `given`,
  // which must stay unchanged until parsing is done.
  const std::span<const char* const> arguments(pointers.data() + std::min<std::size_t>(pointers.size(), 1),
                                               pointers.size() - std::min<std::size_t>(pointers.size(), 1));
  const std::variant<DeliveryCall, std::string> parsed = ParseDeliveryArguments(arguments);
  if (const std::string* wrong = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr,
                 "%s: неверный вызов: %s\n"
                 "Использование: %s ПАПКА_ЖУРНАЛА ПАПКА_КОМПЬЮТЕРА КОМПЬЮТЕР ЛОГИН 0|1 ПИСАТЕЛЬ ЗАПИСЬ|-\n"
                 "(программу запускают training и exam, чтобы доставить запись в журнал)\n",
                 kProgram, wrong->c_str(), kProgram);
    return 2;
  }
  const DeliveryCall& call = std::get<DeliveryCall>(parsed);
  // Comes before any use of the standard streams, whose handling it sets up.
  PrepareDeliveryProcess();
  const std::optional<std::string> unkept = call.watched.empty() ? ReadStandardInput() : std::nullopt;
  const Appended appended = Deliver(call.place, call.writer, call.watched, unkept);
  return files::WriteAll(STDOUT_FILENO, SaidOutcome(appended)) == 0 ? 0 : 1;
}

}  // namespace quiz::journal
