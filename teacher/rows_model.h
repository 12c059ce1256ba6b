// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A table of texts over rows held once, for the lists of questions and of
// remarks: a model, not a widget per cell, so that a test of thousands of
// questions shows at once.

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

namespace quiz::teacher {

class RowsModel : public QAbstractTableModel {
 public:
  explicit RowsModel(QStringList headers, QObject* parent = nullptr)
      : QAbstractTableModel(parent), headers_(std::move(headers)) {}

  void SetRows(std::vector<QStringList> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
  }
  const QStringList& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    // No tool tip: the toolkit would take a text that looks like markup for markup.
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    const QStringList& row = Row(index.row());
    return index.column() < row.size() ? row[index.column()] : QString();
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < headers_.size()) return headers_[section];
    return QAbstractTableModel::headerData(section, orientation, role);
  }

 private:
  QStringList headers_;
  std::vector<QStringList> rows_;
};

}  // namespace quiz::teacher
