// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One of the two-row string tables the window shows as a grid. Row 0 and
// column 0 are header cells. Cells outside the column count keep their text,
// so a table cut down and grown again shows its old cells.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quiz {

class StringTable {
 public:
  static constexpr int kRows = 2;

  // columnCapacity bounds both the column count and the cells stored.
  StringTable(int columnCount, int columnCapacity);

  int ColumnCount() const { return columnCount_; }
  int ColumnCapacity() const { return columnCapacity_; }

  // A count below 1 stores 1, and a count of 1 turns column 0 into an ordinary
  // column for good; a count beyond the capacity stores the capacity.
  void SetColumnCount(long long count);

  // Whether column 0 is still a fixed header column.
  bool HasFixedColumn() const { return fixedColumn_; }

  // Cells outside the rows or the column capacity read as empty and are not
  // stored.
  std::string_view Cell(long long column, long long row) const;
  void SetCell(long long column, long long row, std::string_view text);

 private:
  bool Holds(long long column, long long row) const;

  int columnCount_;
  int columnCapacity_;
  bool fixedColumn_ = true;
  std::array<std::vector<std::string>, kRows> cells_;
};

}  // namespace quiz
