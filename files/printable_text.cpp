// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/printable_text.h"

#include <algorithm>
#include <cstdio>

#include "engine/utf8.h"
#include "engine/windows1251.h"

namespace quiz::files {
namespace {

// The characters shown as \uNNNN: C1 controls, and the formatting ones a
// reader cannot see or that turn a line's direction, so that "Иванов" and
// "Иванов" with a zero-width space in it never look like one name.
bool IsHiddenControl(char32_t code) {
  struct Range {
    char32_t first, last;
  };
  static constexpr Range kHidden[] = {
      {0x80, 0x9F},      // C1 controls
      {0xAD, 0xAD},      // soft hyphen
      {0x61C, 0x61C},    // Arabic letter mark
      {0x180E, 0x180E},  // Mongolian vowel separator
      {0x200B, 0x200F},  // zero-width space, non-joiner, joiner, left-to-right and right-to-left marks
      {0x2028, 0x202E},  // line and paragraph separators, embeddings and overrides
      {0x2060, 0x2064},  // word joiner, invisible operators
      {0x2066, 0x206F},  // isolates and the deprecated formatting characters
      {0xFEFF, 0xFEFF},  // zero-width no-break space (a byte-order mark)
      {0xFFF9, 0xFFFB},  // interlinear annotation
  };
  return std::ranges::any_of(kHidden, [code](const Range& range) { return code >= range.first && code <= range.last; });
}

// Bytes from 0x80 up fail whether char is signed or not, so they go on to the UTF-8 decoder.
bool IsPlainAscii(char c) { return c >= 0x20 && c < 0x7F; }

// The one walk over a text: each piece as it is shown, plain or escaped,
// with the characters it shows, to `show`; at most `most` characters, then
// the ellipsis. Runs of plain ASCII go as one piece.
template <typename Show>
void EachShown(std::string_view text, std::size_t most, Show&& show) {
  // Counts characters of the source, not of the output: an escape uses up one of `most`, though it
  // reports a width of 4 or 6.
  std::size_t shown = 0;
  for (std::size_t i = 0; i < text.size();) {
    // Tested only while text remains, so a text of exactly `most` characters gets no ellipsis.
    if (shown == most) {
      show("…", 1);
      return;
    }
    if (IsPlainAscii(text[i])) {
      // The run is also cut at the limit: with `most` 5 and 3 shown, "abcd" gives "ab", and the
      // next turn adds the ellipsis.
      std::size_t end = i;
      while (end < text.size() && end - i < most - shown && IsPlainAscii(text[end])) ++end;
      show(text.substr(i, end - i), end - i);
      shown += end - i;
      i = end;
      continue;
    }
    const std::size_t at = i;
    const std::optional<char32_t> code = utf8::Decode(text, i);
    char escaped[12];
    if (!code || *code < 0x20 || *code == 0x7F) {
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[at]));
      // Decode leaves i in place on malformed input, so step one byte or the loop would never end.
      // A cut sequence E2 82 thus becomes \xE2\x82, counted as two characters.
      if (!code) ++i;
      show(escaped, 4);
    } else if (IsHiddenControl(*code)) {
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(*code));
      show(escaped, 6);
    } else {
      show(text.substr(at, i - at), 1);
    }
    ++shown;
  }
}

}  // namespace

std::string Utf8OfWindows1251(std::string_view bytes) {
  std::string out;
  // Cyrillic letters take two bytes; a few characters take three, such as 0x88 (U+20AC), and then
  // the string may grow.
  out.reserve(bytes.size() * 2);
  for (const char byte : bytes) utf8::Append(out, windows1251::ToUnicode(static_cast<unsigned char>(byte)));
  return out;
}

void AppendPrintable(std::string& out, std::string_view text, std::size_t most) {
  EachShown(text, most, [&out](std::string_view piece, std::size_t) { out += piece; });
}

std::string PrintableText(std::string_view text, std::size_t most) {
  std::string out;
  out.reserve(std::min(text.size(), most) + 8);
  AppendPrintable(out, text, most);
  return out;
}

// Sums the widths as shown, ellipsis included: "a", ESC, "b" with `most` 2 gives 1 + 4 + 1 = 6.
std::size_t PrintableWidth(std::string_view text, std::size_t most) {
  std::size_t width = 0;
  EachShown(text, most, [&width](std::string_view, std::size_t characters) { width += characters; });
  return width;
}

void AppendMarkupEscaped(std::string& out, std::string_view text) {
  // Going byte by byte is sound for UTF-8, whose multibyte sequences hold no ASCII bytes.
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace quiz::files
