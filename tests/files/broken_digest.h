// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The digest's library made to fail as on a machine whose configuration
// loads no provider of SHA-256. The library reads its configuration once,
// at its first use, so this is for a fresh process: the threadsafe death
// test's, before anything there computes a digest.

#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace quiz::testing {

inline void BreakTheDigest(const std::filesystem::path& configuration) {
  std::ofstream(configuration) << "openssl_conf = init\n[init]\nproviders = providers\n"
                                  "[providers]\nnull = null\n[null]\nactivate = 1\n";
  ::setenv("OPENSSL_CONF", configuration.c_str(), 1);
}

}  // namespace quiz::testing
