// SPDX-License-Identifier: GPL-3.0-or-later
#include "authoring/encoding_names.h"

#include <cctype>

namespace quiz::authoring {
namespace {

// Looks encodings up in kKnownEncodings and builds from it the names that options and messages
// show. Lookups by name first bring the given name to the case the table is written in, lower for
// options and aliases, upper for the detector's names, and then compare exactly. The joined lists
// are built on first use and kept.
std::string InCase(std::string_view name, int (*change)(int)) {
  std::string changed(name);
  // The unsigned char parameter matters: tolower and toupper are undefined for negative values
  // other than EOF.
  std::ranges::transform(changed, changed.begin(), [change](unsigned char c) { return static_cast<char>(change(c)); });
  return changed;
}

}  // namespace

const KnownEncoding& Known(SourceEncoding encoding) {
  // Dereferenced unchecked: this holds because each SourceEncoding has a row, so a new enumerator
  // needs one too.
  return *std::ranges::find(kKnownEncodings, encoding, &KnownEncoding::encoding);
}

std::optional<SourceEncoding> EncodingNamed(std::string_view name) {
  if (name.empty()) return std::nullopt;  // the table's unused aliases are empty
  const std::string lower = InCase(name, std::tolower);
  for (const KnownEncoding& known : kKnownEncodings) {
    // "CP866" becomes "cp866", which is no option but an alias in the Ibm866 row.
    if (lower == known.option || std::ranges::find(known.aliases, lower) != known.aliases.end()) {
      return known.encoding;
    }
  }
  return std::nullopt;
}

std::string_view OptionNameOf(SourceEncoding encoding) { return Known(encoding).option; }

std::string OptionOf(SourceEncoding encoding) { return "--encoding " + std::string(OptionNameOf(encoding)); }

std::string ShownNameOf(SourceEncoding encoding) {
  const KnownEncoding& known = Known(encoding);
  std::string name(known.shown);
  if (!known.knownAs.empty()) name += " (" + std::string(known.knownAs) + ")";
  return name;
}

std::string_view EncodingNames() {
  // Static, because the returned view points into this string and must outlive the call.
  static const std::string names = [] {
    std::string joined;
    for (std::size_t i = 0; i < kKnownEncodings.size(); ++i) {
      // Nothing goes before the first name and " или " before the last; with seven rows that is i
      // = 6.
      joined += i == 0 ? "" : i + 1 == kKnownEncodings.size() ? " или " : ", ";
      joined += kKnownEncodings[i].option;
    }
    return joined;
  }();
  return names;
}

std::string_view CodePageNames() {
  static const std::string names = [] {
    std::string joined;
    for (const KnownEncoding& known : kKnownEncodings) {
      // The separator depends on what is already joined, not on the row's index, because skipped
      // rows would throw an index off.
      if (known.singleByte) joined.append(joined.empty() ? "" : ", ").append(known.shown);
    }
    return joined;
  }();
  return names;
}

std::optional<SourceEncoding> EncodingOfDetectorName(std::string_view name) {
  // Unused detected slots are empty strings, so an empty name would match the first single-byte
  // row that has one.
  if (name.empty()) return std::nullopt;
  const std::string upper = InCase(name, std::toupper);
  for (const KnownEncoding& known : kKnownEncodings) {
    if (known.singleByte && std::ranges::find(known.detected, upper) != known.detected.end()) return known.encoding;
  }
  return std::nullopt;
}

}  // namespace quiz::authoring
