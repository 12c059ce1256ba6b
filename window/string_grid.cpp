#include "string_grid.h"

#include <QHeaderView>

#include "system_colours.h"
#include "text_codec.h"

namespace quiz::window {

StringTableModel::StringTableModel(StringTable& table, bool answersEditable, QObject* parent)
    : QAbstractTableModel(parent), table_(table), answersEditable_(answersEditable) {}

int StringTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : StringTable::kRows; }

int StringTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : table_.ColumnCount();
}

bool StringTableModel::IsHeaderCell(const QModelIndex& index) const {
  return index.row() == 0 || (index.column() == 0 && table_.HasFixedColumn());
}

QVariant StringTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return FromWindows1251(table_.Cell(index.column(), index.row()));
    case Qt::BackgroundRole:
      if (IsHeaderCell(index)) return SystemColours::ButtonFace();
      return {};
    default:
      return {};
  }
}

bool StringTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  table_.SetCell(index.column(), index.row(), ToWindows1251(value.toString()));
  emit dataChanged(index, index);
  return true;
}

Qt::ItemFlags StringTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid() || IsHeaderCell(index)) return Qt::ItemIsEnabled;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (answersEditable_ && index.row() == 1) flags |= Qt::ItemIsEditable;
  return flags;
}

void StringTableModel::Refresh() {
  beginResetModel();
  endResetModel();
}

QTableView* MakeStringGrid(StringTableModel* model, const GridLook& look, QWidget* parent) {
  auto* grid = new QTableView(parent);
  grid->setModel(model);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setMinimumSectionSize(1);
  grid->horizontalHeader()->setDefaultSectionSize(look.columnWidth);
  grid->verticalHeader()->setMinimumSectionSize(1);
  grid->verticalHeader()->setDefaultSectionSize(24);
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid->setShowGrid(true);
  grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
  grid->setEditTriggers(look.editable ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
  grid->setFrameShape(look.bordered ? QFrame::Box : QFrame::NoFrame);
  return grid;
}

}  // namespace quiz::window
