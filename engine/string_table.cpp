// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/string_table.h"

#include <algorithm>

namespace quiz {

// Stores cells sparsely: each row's vector grows only when written, while the column count is a
// separate number that neither reads nor writes consult. The capacity is raised to at least 1
// before SetColumnCount clamps against it.
StringTable::StringTable(int columnCount, int columnCapacity)
    : columnCount_(1), columnCapacity_(std::max(columnCapacity, 1)) {
  SetColumnCount(columnCount);
}

void StringTable::SetColumnCount(long long count) {
  // Nothing sets this flag again, so growing the table later does not restore the header column.
  if (count <= 1) fixedColumn_ = false;
  columnCount_ = static_cast<int>(std::clamp<long long>(count, 1, columnCapacity_));
}

bool StringTable::Holds(long long column, long long row) const {
  return row >= 0 && row < kRows && column >= 0 && column < columnCapacity_;
}

std::string_view StringTable::Cell(long long column, long long row) const {
  if (!Holds(column, row)) return {};
  const auto& cells = cells_[static_cast<std::size_t>(row)];
  const auto at = static_cast<std::size_t>(column);
  return at < cells.size() ? std::string_view(cells[at]) : std::string_view();
}

void StringTable::SetCell(long long column, long long row, std::string_view text) {
  if (!Holds(column, row)) return;
  auto& cells = cells_[static_cast<std::size_t>(row)];
  const auto at = static_cast<std::size_t>(column);
  // Growing can move the row's strings, so views obtained earlier from Cell must not be kept
  // across this call.
  if (at >= cells.size()) cells.resize(at + 1);
  cells[at].assign(text);
}

}  // namespace quiz
