// SPDX-License-Identifier: GPL-3.0-or-later
// A source's bytes told or named into UTF-8, on bytes the fuzzer chooses.
// The first byte names the encoding (modulo 8; 7 names none). Whatever the
// bytes, the source is either read, as well-formed UTF-8 of at most three
// bytes for each byte read, or refused with a reason and a line inside it;
// a refusal of its encoding names --encoding.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "authoring/encoding.h"
#include "authoring/source_encoding.h"
#include "tests/fuzz/invariants.h"

namespace {

using namespace quiz::authoring;

constexpr SourceEncoding kNamed[] = {
    SourceEncoding::Utf8,   SourceEncoding::Windows1251, SourceEncoding::Utf16,       SourceEncoding::Koi8r,
    SourceEncoding::Ibm866, SourceEncoding::Iso8859_5,   SourceEncoding::MacCyrillic,
};

// The refusals that are about what a file is rather than its encoding
// ("это не текстовый файл, а PDF", "это документ Word в формате XML…").
bool IsNotText(const std::string& refusal) { return refusal.starts_with("это "); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::optional<SourceEncoding> named =
      data[0] % 8 < 7 ? std::optional<SourceEncoding>(kNamed[data[0] % 8]) : std::nullopt;
  const DecodedSource decoded = DecodeSource(bytes, named);
  // Every line end, CR LF, LF or a lone CR, holds one of these bytes in any
  // of the encodings.
  const auto lines = static_cast<int>(std::ranges::count_if(bytes, [](char c) { return c == '\n' || c == '\r'; })) + 1;
  if (!decoded.refused) {
    QUIZ_FUZZ_CHECK(FirstInvalidUtf8(decoded.utf8) == std::string_view::npos);
    QUIZ_FUZZ_CHECK(decoded.utf8.size() <= 3 * bytes.size());
    QUIZ_FUZZ_CHECK(decoded.warningLine >= 0 && decoded.warningLine <= lines);
  } else {
    QUIZ_FUZZ_CHECK(decoded.utf8.empty());
    QUIZ_FUZZ_CHECK(decoded.refused->line >= 0 && decoded.refused->line <= lines);
    QUIZ_FUZZ_CHECK(IsNotText(decoded.refused->why) || decoded.refused->why.find("--encoding") != std::string::npos);
  }
  // Told, an encoding is told the same way again.
  const DecodedSource again = DecodeSource(bytes, named);
  QUIZ_FUZZ_CHECK(again.utf8 == decoded.utf8 && again.refused == decoded.refused);
  return 0;
}
