// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/workbook_cells.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace quiz::report {
namespace {

// A control character the XML cannot hold; tab and line feed it can.
bool Unwritable(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n'; }

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

void AppendEscaped(std::string& xml, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t plain = 0;  // the start of the run of bytes copied as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c != '&' && c != '<' && c != '>' && !Unwritable(c)) continue;
    xml.append(text, plain, i - plain);
    plain = i + 1;
    if (c == '&') {
      xml += "&amp;";
    } else if (c == '<') {
      xml += "&lt;";
    } else if (c == '>') {
      xml += "&gt;";
    } else {
      xml += "_x00";
      xml += kHex[c >> 4];
      xml += kHex[c & 15];
      xml += '_';
    }
  }
  xml.append(text, plain);
}

void AppendStart(std::string& xml, std::string_view reference, int style) {
  xml += "<c r=\"";
  xml += reference;
  if (style != 0) {
    xml += "\" s=\"";
    xml += std::to_string(style);
  }
  xml += '"';
}

}  // namespace

std::string ColumnLetters(std::uint32_t column) {
  std::string letters;
  for (std::uint32_t left = column + 1; left > 0; left = (left - 1) / 26) {
    letters += static_cast<char>('A' + (left - 1) % 26);
  }
  std::ranges::reverse(letters);
  return letters;
}

void AppendTextCell(std::string& xml, std::string_view reference, int style, std::string_view text) {
  AppendStart(xml, reference, style);
  // The library looks at the ends after escaping, when only these blanks are left there.
  const bool kept = !text.empty() && (Blank(text.front()) || Blank(text.back()));
  xml += kept ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">" : " t=\"inlineStr\"><is><t>";
  AppendEscaped(xml, text);
  xml += "</t></is></c>";
}

void AppendNumberCell(std::string& xml, std::string_view reference, int style, double value) {
  AppendStart(xml, reference, style);
  // to_chars with a precision is printf's %g, and never a comma as a locale's point.
  char digits[40];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 16);
  std::string_view written(digits, error == std::errc() ? static_cast<std::size_t>(end - digits) : 0);
  xml += "><v>";
  // printf's %G: the exponent's letter and "INF" in capitals.
  for (const char c : written) xml += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  xml += "</v></c>";
}

}  // namespace quiz::report
