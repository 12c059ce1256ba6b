// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A grid that shows one of the quiz's string tables as it stands: its model
// reads the table itself, so the grid never holds a copy. Row 0 is a header
// row in the button-face colour; column 0, while the table keeps it fixed, is
// the grid's row header, which stays in place when the grid scrolls.

#include <QAbstractTableModel>
#include <QTableView>

#include "engine/string_table.h"

namespace quiz::window {

class StringTableModel : public QAbstractTableModel {
 public:
  // With answersEditable, the cells of row 1 take typed answers.
  StringTableModel(StringTable& table, bool answersEditable, QObject* parent);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The table's column shown in a model column: column 0 is the row header
  // while it is fixed.
  int TableColumn(int modelColumn) const { return modelColumn + (table_.HasFixedColumn() ? 1 : 0); }
  bool HasFixedColumn() const { return table_.HasFixedColumn(); }

  // Shows the table again after a command changed it.
  void Refresh();

 private:
  StringTable& table_;
  bool answersEditable_;
};

struct GridLook {
  int columnWidth;  // of a cell, without its grid line
  bool editable;
  bool bordered;
  QColor background;
};

inline constexpr int kRowHeight = 24;  // of a cell, without its grid line
inline constexpr int kGridLine = 1;

class StringGrid : public QTableView {
 public:
  StringGrid(StringTable& table, const GridLook& look, QWidget* parent);

  // Shows the table again after a command changed it.
  void Refresh();

  // The text the grid shows for a cell of the table, header cells included.
  QString CellText(int column, int row) const;
  StringTableModel& Model() const { return *model_; }

 private:
  StringTableModel* model_;
};

}  // namespace quiz::window
