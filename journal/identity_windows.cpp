// SPDX-License-Identifier: GPL-3.0-or-later
// journal/identity.h on Windows (identity_posix.cpp is the Linux one):
// random ids by the system's own cryptography (BCrypt), the login and the
// computer's names as Windows gives them, as UTF-8, its network cards'
// addresses as the IP helper lists them.
#include <winsock2.h>
// After winsock2.h, which must come before windows.h.
#include <windows.h>
// After windows.h, whose types they use.
#include <bcrypt.h>
#include <iphlpapi.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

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

// The cards' permanent addresses, as Linux gives them ("net 52:54:00:…"):
// Ethernet and Wi-Fi only, the loopback and tunnels being alike on every
// clone. Windows says less than Linux of how an address was made: one
// randomised for a Wi-Fi network counts, so that such a card changes the
// marks as it moves; a writer then needs one mark in common, which its
// other cards give. Windows has no boot id to fall back on: with no card,
// no mark, and each program run writes a file of its own rather than one
// a clone might share.
std::vector<std::string> ComputerMarks() {
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  for (int tries = 0; tries < 4 && result == ERROR_BUFFER_OVERFLOW; ++tries) {
    buffer.resize(size);
    result = ::GetAdaptersAddresses(
        AF_UNSPEC, GAA_FLAG_SKIP_UNICAST | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
        nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  std::vector<std::string> marks;
  if (result != NO_ERROR) return marks;
  for (auto* card = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); card != nullptr; card = card->Next) {
    const bool kind = card->IfType == IF_TYPE_ETHERNET_CSMACD || card->IfType == IF_TYPE_IEEE80211;
    if (!kind || card->PhysicalAddressLength != 6) continue;
    const std::span<const unsigned char> address(card->PhysicalAddress, 6);
    if (std::all_of(address.begin(), address.end(), [](unsigned char b) { return b == 0; })) continue;
    std::string text = "net ";
    for (std::size_t i = 0; i < address.size(); ++i) {
      if (i > 0) text += ':';
      text += files::LowerHex(address.subspan(i, 1));
    }
    marks.push_back(text);
  }
  std::sort(marks.begin(), marks.end());
  marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
  return marks;
}

std::string HostName() {
  std::array<wchar_t, 256> name{};
  DWORD size = name.size();
  if (!::GetComputerNameExW(ComputerNameDnsHostname, name.data(), &size) || size == 0) return "localhost";
  return Utf8Of(name.data(), static_cast<int>(size));
}

}  // namespace quiz::journal
