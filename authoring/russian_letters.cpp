// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/russian_letters.h"

#include <cmath>
#include <limits>

namespace quiz::authoring {
namespace {

// How often each letter а..я, then ё, stands in Russian prose, per
// thousand letters.
constexpr std::array<double, 33> kLetterFrequency = {
    80.1, 15.9, 45.4, 17.0, 29.8, 84.5, 9.4,  16.5, 73.5, 12.1, 34.9, 44.0, 32.1, 67.0, 109.7, 28.1, 47.3,
    54.7, 62.6, 26.2, 2.6,  9.7,  4.8,  14.4, 7.3,  3.6,  0.4,  19.0, 17.4, 3.2,  6.4,  20.1,  1.0,
};

// The letter's place in kLetterFrequency, either case; -1 for no Russian letter.
int RussianLetter(char32_t code) {
  if (code >= U'а' && code <= U'я') return static_cast<int>(code - U'а');
  if (code >= U'А' && code <= U'Я') return static_cast<int>(code - U'А');
  if (code == U'ё' || code == U'Ё') return 32;
  return -1;
}

// Characters a Russian text holds besides its letters, each with its share
// among the characters beyond ASCII: quotes, dashes, the number sign, a
// no-break space, a few signs, and the letters of Ukrainian and
// Belarusian. Each is a class of its own, so that a text with far too many
// of one (MacCyrillic's capitals read as Windows-1251 quotes) stands out.
struct CommonCharacter {
  char32_t code;
  double share;
};

constexpr std::array kCommon = {
    CommonCharacter{U'«', 0.003},       CommonCharacter{U'»', 0.003},      CommonCharacter{U'—', 0.003},
    CommonCharacter{U'–', 0.001},       CommonCharacter{U'\u00A0', 0.001}, CommonCharacter{U'…', 0.0005},
    CommonCharacter{U'№', 0.0005},      CommonCharacter{U'“', 0.0003},     CommonCharacter{U'”', 0.0003},
    CommonCharacter{U'„', 0.0003},      CommonCharacter{U'‘', 0.0002},     CommonCharacter{U'’', 0.0002},
    CommonCharacter{U'•', 0.0002},      CommonCharacter{U'°', 0.0001},     CommonCharacter{U'©', 0.0001},
    CommonCharacter{U'®', 0.0001},      CommonCharacter{U'±', 0.0001},     CommonCharacter{U'§', 0.0001},
    CommonCharacter{U'\u00AD', 0.0001}, CommonCharacter{U'І', 0.0002},     CommonCharacter{U'і', 0.0002},
    CommonCharacter{U'Ї', 0.0002},      CommonCharacter{U'ї', 0.0002},     CommonCharacter{U'Є', 0.0002},
    CommonCharacter{U'є', 0.0002},      CommonCharacter{U'Ґ', 0.0002},     CommonCharacter{U'ґ', 0.0002},
    CommonCharacter{U'Ў', 0.0002},      CommonCharacter{U'ў', 0.0002},
};
constexpr double kOtherShare = 0.001;

constexpr double kLettersShare = [] {
  double rest = 1 - kOtherShare;
  for (const CommonCharacter& common : kCommon) rest -= common.share;
  return rest;
}();

// What a character beyond ASCII is in a Russian text: one of the 33
// letters, either case, one of the other characters it commonly holds, or
// anything else.
constexpr std::size_t kFirstCommonClass = kLetterFrequency.size();
constexpr std::size_t kOtherClass = kFirstCommonClass + kCommon.size();
constexpr std::size_t kClasses = kOtherClass + 1;

std::size_t ClassOf(char32_t code) {
  if (const int letter = RussianLetter(code); letter >= 0) return static_cast<std::size_t>(letter);
  const auto* common = std::ranges::find(kCommon, code, &CommonCharacter::code);
  return common == kCommon.end() ? kOtherClass : kFirstCommonClass + static_cast<std::size_t>(common - kCommon.begin());
}

double ExpectedShare(std::size_t kind) {
  if (kind < kFirstCommonClass) return kLetterFrequency[kind] / 1000 * kLettersShare;
  return kind == kOtherClass ? kOtherShare : kCommon[kind - kFirstCommonClass].share;
}

// How far the characters a page makes of the bytes beyond ASCII stand from
// those of Russian prose: the Kullback-Leibler divergence of their shares
// from the expected ones, less the bias of a short text; infinite where the
// page lacks a byte.
double DivergenceFromRussian(const CodePage& page, const Histogram& counts, std::size_t high) {
  std::array<std::size_t, kClasses> byClass{};
  for (std::size_t byte = 0x80; byte < 256; ++byte) {
    if (counts[byte] == 0) continue;
    const char32_t code = page.upper[byte - 0x80];
    if (code == 0) return std::numeric_limits<double>::infinity();
    byClass[ClassOf(code)] += counts[byte];
  }
  double divergence = 0;
  std::size_t seen = 0;
  for (std::size_t kind = 0; kind < kClasses; ++kind) {
    if (byClass[kind] == 0) continue;
    const double share = static_cast<double>(byClass[kind]) / static_cast<double>(high);
    divergence += share * std::log(share / ExpectedShare(kind));
    ++seen;
  }
  // A short text shows fewer letters than its language has, which alone
  // would put it far from Russian: less the bias of so few (Miller and
  // Madow's correction), a question of a line reads as near as a page.
  return divergence - static_cast<double>(seen - 1) / (2 * static_cast<double>(high));
}

// A Russian text of some pages is near 0.1 from Russian prose, a line of it
// near 0.6; letters in a wrong order of the alphabet, or a few letters of
// another language (French in Latin-1), are above 1.
double FarthestRussian(std::size_t high) { return 0.5 + 2 / std::sqrt(static_cast<double>(high)); }
// The detector's page may read a little less like Russian than the best
// one: MacCyrillic and Windows-1251 share their small letters, and
// MacCyrillic's capitals are Windows-1251's quotes and dashes.
constexpr double kDetectorLeeway = 0.15;

LetterCases CasesOf(const CodePage& page, const Histogram& counts) {
  LetterCases cases;
  for (std::size_t byte = 0x80; byte < 256; ++byte) {
    const char32_t code = page.upper[byte - 0x80];
    if (counts[byte] == 0 || RussianLetter(code) < 0) continue;
    (code >= U'а' || code == U'ё' ? cases.small : cases.capitals) = true;
  }
  return cases;
}

}  // namespace

bool LetterVerdict::Plausible(std::size_t page) const {
  return best && divergence[page] <= farthest && divergence[page] <= divergence[IndexOfPage(*best)] + kDetectorLeeway;
}

bool LetterVerdict::Confirms(SourceEncoding told) const {
  const std::size_t page = IndexOfPage(told);
  if (!Plausible(page)) return false;
  for (std::size_t other = 0; other < cases.size(); ++other) {
    const bool swapped = cases[page].small != cases[other].small && cases[page].capitals != cases[other].capitals &&
                         cases[page].small != cases[page].capitals;
    if (other != page && swapped && Plausible(other)) return false;
  }
  return true;
}

LetterVerdict ByLetterFrequencies(const Histogram& counts) {
  LetterVerdict verdict;
  std::size_t high = 0;
  for (std::size_t byte = 0x80; byte < 256; ++byte) high += counts[byte];
  if (high == 0) return verdict;
  const CodePages& pages = SingleBytePages();
  std::size_t best = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    verdict.divergence[i] = DivergenceFromRussian(pages[i], counts, high);
    verdict.cases[i] = CasesOf(pages[i], counts);
    if (verdict.divergence[i] < verdict.divergence[best]) best = i;
  }
  verdict.farthest = FarthestRussian(high);
  if (verdict.divergence[best] > verdict.farthest) return verdict;
  verdict.best = pages[best].encoding;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i != best && verdict.Plausible(i)) verdict.alike.push_back(pages[i].encoding);
  }
  return verdict;
}

}  // namespace quiz::authoring
