// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-256 on Linux, by OpenSSL (digest_windows.cpp for Windows).
#include <openssl/evp.h>

#include <memory>

#include "files/digest.h"

namespace quiz::files {

std::optional<Sha256Digest> Sha256(std::initializer_list<std::string_view> pieces) {
  // Owning the context here frees it on the early failure returns too.
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
  // One running context takes the pieces in order, so {"ab", "c"} and {"abc"} give the same
  // digest; nothing marks where a piece ends.
  for (const std::string_view piece : pieces) {
    if (EVP_DigestUpdate(context.get(), piece.data(), piece.size()) != 1) return std::nullopt;
  }
  Sha256Digest digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size()) return std::nullopt;
  return digest;
}

}  // namespace quiz::files
