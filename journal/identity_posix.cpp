// SPDX-License-Identifier: GPL-3.0-or-later
// journal/identity.h on Linux: random ids by libuuid, the login and host
// names of the C library (identity_windows.cpp for Windows; the test ids,
// the same on both, in test_id.cpp).
#include <pwd.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <span>

#include "files/digest.h"
#include "journal/identity.h"

namespace quiz::journal {

std::string NewRecordId() {
  uuid_t uuid;
  uuid_generate_random(uuid);
  std::array<char, 37> text{};
  uuid_unparse_lower(uuid, text.data());
  return text.data();
}

std::string LocalIsoTime(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
  // +0300 becomes +03:00; appended piece by piece, since g++ 12 warns
  // wrongly of overlap on an insert into a string when fortified.
  const std::string_view iso(text);
  std::string out(iso.substr(0, iso.size() - 2));
  out += ':';
  out += iso.substr(iso.size() - 2);
  return out;
}

std::string LoginName() {
  const uid_t uid = ::geteuid();
  std::array<char, 4096> buffer{};
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) return found->pw_name;
  return std::to_string(uid);
}

std::string NewWriterId() {
  uuid_t uuid;
  uuid_generate_random(uuid);
  return files::LowerHex(std::span(uuid).first(8));
}

namespace {

std::string FirstLine(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return in ? line : std::string();
}

// An address the hardware was made with: one the system made up
// (addr_assign_type other than 0, as a randomised Wi-Fi address) differs
// at every start, and all zeros is no address.
bool PermanentAddress(const std::filesystem::path& interface, const std::string& address) {
  const std::string assigned = FirstLine(interface / "addr_assign_type");
  return (assigned.empty() || assigned == "0") && address.find_first_not_of("0:") != std::string::npos;
}

}  // namespace

std::vector<std::string> ComputerMarksUnder(const std::filesystem::path& root) {
  std::vector<std::string> marks;
  std::error_code error;
  // Only a device's interface has a "device" link: the loopback, bridges,
  // veth and tun pairs are made by software, alike on every clone.
  for (std::filesystem::directory_iterator entry(root / "sys/class/net", error), end; !error && entry != end;
       entry.increment(error)) {
    if (!std::filesystem::exists(entry->path() / "device", error)) continue;
    const std::string address = FirstLine(entry->path() / "address");
    if (PermanentAddress(entry->path(), address)) marks.push_back("net " + address);
  }
  std::sort(marks.begin(), marks.end());
  marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
  if (marks.empty()) {
    const std::string boot = FirstLine(root / "proc/sys/kernel/random/boot_id");
    if (!boot.empty()) marks.push_back("boot " + boot);
  }
  return marks;
}

std::vector<std::string> ComputerMarks() {
  const char* root = std::getenv("TRAINING_EXAM_TEST_ROOT");
  return ComputerMarksUnder(root != nullptr && *root == '/' ? root : "/");
}

std::string ProcessWriterId() {
  static std::mutex mutex;
  static pid_t madeBy = 0;
  static std::string id;
  const std::lock_guard lock(mutex);
  if (madeBy != ::getpid()) {
    madeBy = ::getpid();
    id = NewWriterId();
  }
  return id;
}

std::string HostName() {
  std::array<char, 256> name{};
  if (::gethostname(name.data(), name.size() - 1) != 0 || name[0] == '\0') return "localhost";
  return name.data();
}

}  // namespace quiz::journal
