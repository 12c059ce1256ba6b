// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A sheet's cells as a workbook's XML holds them, written byte for byte as
// libxlsxwriter writes its own inline strings and numbers, so that the rows
// this report writes itself sit beside the library's heading row and read
// back as one sheet. Only the cells: the rows' order, sizes and formats are
// the caller's.

#include <cstdint>
#include <string>
#include <string_view>

namespace quiz::report {

// "A", "B", ... "Z", "AA": a column's letters from its number, counted from 0.
std::string ColumnLetters(std::uint32_t column);

// <c r="B2" s="3" t="inlineStr"><is><t>…</t></is></c> for a text without a
// zero byte: a control character the XML cannot hold is written as _xHHHH_,
// markup's own characters as entities, and blanks at either end kept. A
// text that looks like a formula stays a text, as every inline string is.
void AppendTextCell(std::string& xml, std::string_view reference, int style, std::string_view text);

// <c r="A2" s="2"><v>46357.41666666667</v></c>: 16 significant digits, the
// library's own, with a point whatever the locale.
void AppendNumberCell(std::string& xml, std::string_view reference, int style, double value);

}  // namespace quiz::report
