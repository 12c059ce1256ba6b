#pragma once

// A grid that shows one of the quiz's string tables as it stands: the model
// reads the table itself, so the grid never holds a copy. Row 0 and, while the
// table keeps it, column 0 are header cells in the button-face colour.

#include <QAbstractTableModel>
#include <QTableView>

#include "string_table.h"

namespace quiz::window {

class StringTableModel : public QAbstractTableModel {
 public:
  // With answersEditable, the cells of row 1 take typed answers.
  StringTableModel(StringTable& table, bool answersEditable, QObject* parent);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Shows the table again after a command changed it.
  void Refresh();

 private:
  bool IsHeaderCell(const QModelIndex& index) const;

  StringTable& table_;
  bool answersEditable_;
};

struct GridLook {
  int columnWidth;
  bool editable;
  bool bordered;
};

// A grid with the look of the window's string grids.
QTableView* MakeStringGrid(StringTableModel* model, const GridLook& look, QWidget* parent);

}  // namespace quiz::window
