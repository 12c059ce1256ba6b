// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of files/digest.h the same on every system; SHA-256 itself is
// the system's: digest_openssl.cpp on Linux, digest_windows.cpp on Windows.
#include "files/digest.h"

namespace quiz::files {

std::optional<std::string> Sha256Hex(std::initializer_list<std::string_view> pieces) {
  const std::optional<Sha256Digest> digest = Sha256(pieces);
  if (!digest) return std::nullopt;
  return LowerHex(*digest);
}

std::string LowerHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xf];
  }
  return hex;
}

}  // namespace quiz::files
