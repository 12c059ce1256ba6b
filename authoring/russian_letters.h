// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which single-byte code page makes Russian of a text's bytes: each page's
// letters set against the frequencies of Russian prose, so that a guess of
// the charset detector is taken only where the letters agree with it.

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "authoring/code_pages.h"
#include "authoring/encoding_names.h"

namespace quiz::authoring {

// Which case the letters a page makes of the text are in.
struct LetterCases {
  bool small = false, capitals = false;
};

struct LetterVerdict {
  std::array<double, kSingleBytePages> divergence{};  // of each of SingleBytePages()
  std::array<LetterCases, kSingleBytePages> cases{};  // of each of SingleBytePages()
  double farthest = 0;                                // that still reads as Russian, for a text of this length
  std::optional<SourceEncoding> best;                 // nothing when no code page makes a Russian text of it
  std::vector<SourceEncoding> alike;                  // others that read near as well

  // Whether a page reads the text as Russian, and near as well as the best
  // one.
  bool Plausible(std::size_t page) const;
  // Whether the page the detector names is plausible and no case swap of
  // it is: small letters alone in one page are capitals alone in another
  // (Windows-1251 and KOI8-R), which the detector cannot tell apart, nor
  // the letters of a short text.
  bool Confirms(SourceEncoding told) const;
};

// The code page in which the bytes beyond ASCII read most like Russian
// letters, case aside, so that a text in capitals alone is judged as well
// as one in small letters.
LetterVerdict ByLetterFrequencies(const Histogram& counts);

}  // namespace quiz::authoring
