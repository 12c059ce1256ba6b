// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-256 on Windows, by the system's own cryptography, BCrypt
// (digest_openssl.cpp for Linux).
#include <windows.h>
// After windows.h, whose types it uses.
#include <bcrypt.h>

#include "files/digest.h"

namespace quiz::files {
namespace {

// An algorithm provider and a hash of it, closed when they go.
struct Sha256Hash {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  Sha256Hash() {
    if (BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
        !BCRYPT_SUCCESS(::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0))) {
      hash = nullptr;
    }
  }
  Sha256Hash(const Sha256Hash&) = delete;
  Sha256Hash& operator=(const Sha256Hash&) = delete;
  ~Sha256Hash() {
    if (hash != nullptr) ::BCryptDestroyHash(hash);
    if (algorithm != nullptr) ::BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

}  // namespace

std::optional<Sha256Digest> Sha256(std::initializer_list<std::string_view> pieces) {
  const Sha256Hash made;
  if (made.hash == nullptr) return std::nullopt;
  for (const std::string_view piece : pieces) {
    auto* bytes = reinterpret_cast<PUCHAR>(const_cast<char*>(piece.data()));
    if (!BCRYPT_SUCCESS(::BCryptHashData(made.hash, bytes, static_cast<ULONG>(piece.size()), 0))) return std::nullopt;
  }
  Sha256Digest digest{};
  if (!BCRYPT_SUCCESS(::BCryptFinishHash(made.hash, digest.data(), digest.size(), 0))) return std::nullopt;
  return digest;
}

}  // namespace quiz::files
