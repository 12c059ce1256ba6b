// SPDX-License-Identifier: GPL-3.0-or-later
// journal/identity.h on Windows (identity_posix.cpp is the Linux one):
// random ids by the system's own cryptography (BCrypt), the login and the
// computer's names as Windows gives them, as UTF-8.
#include <windows.h>
// After windows.h, whose types it uses.
#include <bcrypt.h>

#include <array>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <string>

#include "files/digest.h"
#include "journal/identity.h"

namespace quiz::journal {
namespace {

template <std::size_t size>
std::array<unsigned char, size> RandomBytes() {
  std::array<unsigned char, size> bytes{};
  if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes.data(), size, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    throw std::runtime_error("no random bytes from the system");
  }
  return bytes;
}

std::string Utf8Of(const wchar_t* text, int length) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(std::max(size, 0)), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

}  // namespace

// A version 4 UUID, as libuuid makes one on Linux.
std::string NewRecordId() {
  std::array<unsigned char, 16> bytes = RandomBytes<16>();
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
  const std::string hex = files::LowerHex(bytes);
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

// The local time with its offset from UTC, +03:00, as on Linux.
std::string LocalIsoTime(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{}, utc{};
  ::localtime_s(&local, &seconds);
  ::gmtime_s(&utc, &seconds);
  utc.tm_isdst = local.tm_isdst;
  const long offset = static_cast<long>(std::difftime(std::mktime(&local), std::mktime(&utc))) / 60;
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  char zone[8];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', std::labs(offset) / 60,
                std::labs(offset) % 60);
  return std::string(text) + zone;
}

std::string LoginName() {
  std::array<wchar_t, 257> name{};
  DWORD size = name.size();
  if (!::GetUserNameW(name.data(), &size) || size <= 1) return "user";
  return Utf8Of(name.data(), static_cast<int>(size - 1));
}

std::string NewWriterId() {
  const std::array<unsigned char, 8> bytes = RandomBytes<8>();
  return files::LowerHex(bytes);
}

std::string ProcessWriterId() {
  static std::mutex mutex;
  static std::string id;
  const std::lock_guard lock(mutex);
  if (id.empty()) id = NewWriterId();
  return id;
}

std::string HostName() {
  std::array<wchar_t, 256> name{};
  DWORD size = name.size();
  if (!::GetComputerNameExW(ComputerNameDnsHostname, name.data(), &size) || size == 0) return "localhost";
  return Utf8Of(name.data(), static_cast<int>(size));
}

}  // namespace quiz::journal
