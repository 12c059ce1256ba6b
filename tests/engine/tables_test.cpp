// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "engine/entry_table.h"
#include "engine/quiz_state.h"
#include "engine/short_text.h"
#include "engine/string_table.h"

namespace quiz {
namespace {

// Checks the containers that hold the quiz's data: a text slot, a table of entries, a table of
// strings, and the QuizState built from them. Reads outside a table give an empty value and writes
// there are dropped. Lowering a column count keeps the stored cells.
TEST(ShortTextSlot, StoringKeepsTheRestOfTheSlotAndCutsAt255) {
  ShortText slot;
  slot.Store("abcdef");
  slot.Store("xy");
  EXPECT_EQ(slot.Text(), "xy");
  // Byte 0 holds the length and the text starts at byte 1, so the old third letter is still at
  // byte 3.
  EXPECT_EQ(slot.Bytes()[0], 2);
  EXPECT_EQ(slot.Bytes()[3], 'c');  // left over from the longer text
  EXPECT_EQ(slot.Bytes()[6], 'f');

  // 255 is the largest length that one byte can hold.
  slot.Store(std::string(300, 'z'));
  EXPECT_EQ(slot.Text(), std::string(255, 'z'));
}

TEST(EntryTableBounds, UnwrittenAndOutsideEntriesReadEmptyAndWritesOutsideAreDropped) {
  EntryTable<int, 4> table;
  table.Set(2, 7);
  EXPECT_EQ(table[2], 7);
  EXPECT_EQ(table[3], 0);
  // Entries run from 1 to 4, so 0 and 5 are the nearest outside. 1 << 40 would become 0 if cut to
  // 32 bits.
  for (long long outside : {0LL, -1LL, 5LL, 1LL << 40}) {
    table.Set(outside, 9);
    EXPECT_EQ(table[outside], 0) << outside;
  }
  EXPECT_LE(table.StoredSize(), 5u);
}

TEST(StringTableCells, CellsBeyondTheColumnCountKeepTheirTextAndReturn) {
  StringTable table(5, 100);
  // The column comes first, then the row.
  table.SetCell(4, 1, "г");
  table.SetColumnCount(3);
  EXPECT_EQ(table.ColumnCount(), 3);
  EXPECT_EQ(table.Cell(4, 1), "г");
  table.SetCell(7, 0, "7");  // written while outside the count
  table.SetColumnCount(8);
  EXPECT_EQ(table.Cell(7, 0), "7");
  EXPECT_EQ(table.Cell(6, 0), "");
}

TEST(StringTableCells, OutsideTheRowsOrCapacityNothingIsStored) {
  // Two rows and at most ten columns, so row 2 and column 10 are the first ones outside.
  StringTable table(2, 10);
  table.SetCell(3, 2, "x");
  table.SetCell(-1, 0, "x");
  table.SetCell(10, 0, "x");
  EXPECT_EQ(table.Cell(3, 2), "");
  EXPECT_EQ(table.Cell(-1, 0), "");
  EXPECT_EQ(table.Cell(10, 0), "");
}

TEST(StringTableColumns, BelowOneStoresOneAndColumnZeroBecomesOrdinaryForGood) {
  StringTable table(5, 100);
  EXPECT_TRUE(table.HasFixedColumn());
  table.SetColumnCount(2);
  EXPECT_TRUE(table.HasFixedColumn());
  table.SetColumnCount(-3);
  EXPECT_EQ(table.ColumnCount(), 1);
  EXPECT_FALSE(table.HasFixedColumn());
  table.SetColumnCount(11);
  EXPECT_EQ(table.ColumnCount(), 11);
  EXPECT_FALSE(table.HasFixedColumn());
  // Counts above the capacity are lowered to it.
  table.SetColumnCount(1000);
  EXPECT_EQ(table.ColumnCount(), 100);
}

TEST(QuizStateAtStart, TablesHaveTheirStartingColumnCounts) {
  const QuizState state;
  EXPECT_EQ(state.tab.ColumnCount(), 5);
  EXPECT_EQ(state.tb.ColumnCount(), 2);
  EXPECT_EQ(state.QuestionOrder[0], 0);
  EXPECT_EQ(state.AnswerKey[1].Text(), "");
  // Zero leaves the first start no earlier entries to clear.
  EXPECT_EQ(state.EntryLimit, 0);
}

}  // namespace
}  // namespace quiz
