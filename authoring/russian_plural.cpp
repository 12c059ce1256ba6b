// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/russian_plural.h"

namespace quiz::authoring {

std::string_view NounFor(std::uint64_t count, const NounForms& forms) {
  const std::uint64_t lastTwo = count % 100;
  const std::uint64_t last = count % 10;
  // Must come before the last-digit tests: 112 leaves 12 here and takes the many form, where its
  // last digit 2 would pick few.
  if (lastTwo >= 11 && lastTwo <= 14) return forms.many;
  if (last == 1) return forms.one;
  if (last >= 2 && last <= 4) return forms.few;
  // Last digits 0 and 5 to 9 remain, so a count of zero takes this form too.
  return forms.many;
}

std::string Counted(std::uint64_t count, const NounForms& forms) {
  return std::to_string(count) + " " + std::string(NounFor(count, forms));
}

}  // namespace quiz::authoring
