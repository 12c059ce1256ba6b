// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// SHA-256, the one digest of the project: the names a save uses beside a
// target, the id of a test's pair of files, the pending store of a journal
// folder. One implementation, digest.cpp, through the platform's library.
//
// A failure of that library (no memory, a provider that refuses the
// algorithm) is the caller's to handle: nothing is named or identified by
// a digest that was not computed, so the result is empty and must be
// looked at.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quiz::files {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 of the pieces one after another, as of their bytes joined.
[[nodiscard]] std::optional<Sha256Digest> Sha256(std::initializer_list<std::string_view> pieces);

// The same in lower-case hex, 64 digits.
[[nodiscard]] std::optional<std::string> Sha256Hex(std::initializer_list<std::string_view> pieces);

// Bytes in lower-case hex, two digits each.
std::string LowerHex(std::span<const std::uint8_t> bytes);

}  // namespace quiz::files
