// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/string_grid.h"

#include <QHeaderView>
#include <QProxyStyle>

#include "desktop/text_codec.h"
#include "window/system_colours.h"

namespace quiz::window {

using desktop::FromWindows1251;
using desktop::ToWindows1251;

namespace {

// The toolkit's style draws grid lines in a shade of the window colour,
// which on the log's grey background does not show; the design's lines do.
class GridLineStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    // The hint travels as an int holding the colour's ARGB bits: grey 128 is 0xFF808080, negative
    // as an int, and the table view reads the same bits back as a colour.
    if (hint == QStyle::SH_Table_GridLineColor) return static_cast<int>(SystemColours::GridLine().rgba());
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

}  // namespace

StringTableModel::StringTableModel(StringTable& table, bool answersEditable, QObject* parent)
    : QAbstractTableModel(parent), table_(table), answersEditable_(answersEditable) {}

int StringTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : StringTable::kRows; }

// A fixed column is shown by the row header, so it is not counted here: a table of 5 columns gives
// 4 while TableColumn(0) is 1, and 5 while it is 0. A valid parent gives 0, since cells have no
// children.
int StringTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : table_.ColumnCount() - TableColumn(0);
}

QVariant StringTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return FromWindows1251(table_.Cell(TableColumn(index.column()), index.row()));
    case Qt::BackgroundRole:
      if (index.row() == 0) return SystemColours::ButtonFace();
      return {};
    default:
      return {};
  }
}

// Sections are the table's own row numbers, row 0 included, so the header lines up with the cells
// beside it.
QVariant StringTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Vertical || role != Qt::DisplayRole || !table_.HasFixedColumn()) return {};
  return FromWindows1251(table_.Cell(0, section));
}

// The flags decide what may be written, so a call made straight to the model cannot change a
// header or a row other than 1. The view then reads the cell back from the table: a character
// outside Windows-1251 shows as the "?" that was stored.
bool StringTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  table_.SetCell(TableColumn(index.column()), index.row(), ToWindows1251(value.toString()));
  emit dataChanged(index, index);
  return true;
}

Qt::ItemFlags StringTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || index.row() == 0) return Qt::ItemIsEnabled;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (answersEditable_ && index.row() == 1) flags |= Qt::ItemIsEditable;
  return flags;
}

// The table has already changed by now, so nothing stands between the two calls. A full reset
// makes the view ask again for the column count, which moves by one with the fixed column; it also
// drops the selection and the current cell.
void StringTableModel::Refresh() {
  beginResetModel();
  endResetModel();
}

StringGrid::StringGrid(StringTable& table, const GridLook& look, QWidget* parent)
    : QTableView(parent), model_(new StringTableModel(table, look.editable, this)) {
  setModel(model_);
  horizontalHeader()->hide();
  horizontalHeader()->setMinimumSectionSize(1);
  // A section holds its cell and the grid line after it.
  horizontalHeader()->setDefaultSectionSize(look.columnWidth + kGridLine);
  QHeaderView* rowHeader = verticalHeader();
  rowHeader->setMinimumSectionSize(1);
  rowHeader->setDefaultSectionSize(kRowHeight + kGridLine);
  rowHeader->setSectionResizeMode(QHeaderView::Fixed);
  // The row header stands in for table column 0, so it is as wide as any other column with its
  // line.
  rowHeader->setFixedWidth(look.columnWidth + kGridLine);
  rowHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Header cells in button face; below them the grid's own background.
  QPalette headerPalette = rowHeader->palette();
  headerPalette.setColor(QPalette::Button, SystemColours::ButtonFace());
  headerPalette.setColor(QPalette::Window, look.background);
  headerPalette.setColor(QPalette::Base, look.background);
  rowHeader->setPalette(headerPalette);
  rowHeader->setAutoFillBackground(true);
  QPalette gridPalette = palette();
  gridPalette.setColor(QPalette::Base, look.background);
  setPalette(gridPalette);
  auto* lines = new GridLineStyle;
  // setStyle does not take ownership; as a child of the grid the style is deleted with it.
  lines->setParent(this);
  setStyle(lines);
  setShowGrid(true);
  // Tab leaves the grid instead of moving between its cells.
  setTabKeyNavigation(false);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
  // With all triggers, merely moving to a cell opens its editor; the model's flags still keep this
  // to row 1.
  setEditTriggers(look.editable ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
  setFrameShape(look.bordered ? QFrame::Box : QFrame::NoFrame);
}

void StringGrid::Refresh() {
  model_->Refresh();
  verticalHeader()->setVisible(model_->HasFixedColumn());
}

// Takes the table's column, not the model's. With a fixed column, table column 3 is model column
// 2, and data() adds the 1 back; column 0 has no model column and is read through the header.
QString StringGrid::CellText(int column, int row) const {
  if (model_->HasFixedColumn() && column == 0) return model_->headerData(row, Qt::Vertical, Qt::DisplayRole).toString();
  return model_->data(model_->index(row, column - model_->TableColumn(0)), Qt::DisplayRole).toString();
}

}  // namespace quiz::window
