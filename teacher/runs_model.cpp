// SPDX-License-Identifier: GPL-3.0-or-later
#include "teacher/runs_model.h"

#include <algorithm>

#include "files/printable_text.h"

namespace quiz::teacher {

// Keeps the records in the order they arrived and shows them through shown_, a list of indexes
// into records_, so filtering and sorting move indexes and not records. Add, Clear and Filter all
// end in Refill, which rebuilds that list and applies the last chosen order within one model
// reset; sort only reorders the list it finds. A row of the view leads through shown_ to its
// record, and the column's own function gives the cell's text.
QString DayFirst(const std::string& when) {
  const QString text = QString::fromStdString(when);
  // Only the length and the two dashes are checked. Whatever follows the tenth character is
  // carried over, so a date without a time works too.
  const bool isoDate = text.size() >= 10 && text[4] == u'-' && text[7] == u'-';
  if (!isoDate) return text;
  return text.mid(8, 2) + u'.' + text.mid(5, 2) + u'.' + text.left(4) + text.mid(10);
}

RunsModel::RunsModel(QObject* parent)
    : QAbstractTableModel(parent), columns_(report::ColumnsFor(report::RunColumns(), report::kTable)) {}

void RunsModel::Add(std::vector<journal::RunRecord> records) {
  // An empty look causes no reset, which would cost the views their selection.
  if (records.empty()) return;
  std::ranges::move(records, std::back_inserter(records_));
  Refill();
}

void RunsModel::Clear() {
  records_.clear();
  Refill();
}

void RunsModel::Filter(const report::ReportFilter& filter, const QString& student) {
  filter_ = filter;
  student_ = student;
  Refill();
}

void RunsModel::Refill() {
  beginResetModel();
  shown_.clear();
  for (std::size_t i = 0; i < records_.size(); ++i) {
    if (!report::ReportKeeps(filter_, records_[i])) continue;
    if (!student_.isEmpty() &&
        !QString::fromStdString(report::WhoOf(records_[i])).contains(student_, Qt::CaseInsensitive)) {
      continue;
    }
    shown_.push_back(i);
  }
  // Sorted before the reset ends, so views never see the rows in record order first.
  SortShown();
  endResetModel();
}

// Numbers by their values, texts by their UTF-8 bytes, which for Russian
// letters is their alphabet's order; the key taken once a row.
void RunsModel::SortShown() {
  // Column -1 is the toolkit's way to ask for no sorting; the rows then stay in the order they
  // have.
  if (sortColumn_ < 0 || static_cast<std::size_t>(sortColumn_) >= columns_.size()) return;
  const report::Column<journal::RunRecord>& column = *columns_[static_cast<std::size_t>(sortColumn_)];
  const bool descending = sortOrder_ == Qt::DescendingOrder;
  if (column.number != nullptr) {
    std::vector<std::pair<double, std::size_t>> keyed;
    keyed.reserve(shown_.size());
    // A missing number counts as -1: ascending, the values 5, none, 0 come out as none, 0, 5.
    for (const std::size_t i : shown_) keyed.emplace_back(column.number(records_[i]).value_or(-1), i);
    // Stable, so equal keys keep the order they had: record order after Refill, the previous
    // sort's order after a click on another heading.
    std::ranges::stable_sort(keyed, [descending](const auto& a, const auto& b) {
      return descending ? a.first > b.first : a.first < b.first;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) shown_[i] = keyed[i].second;
    return;
  }
  std::vector<std::pair<std::string, std::size_t>> keyed;
  keyed.reserve(shown_.size());
  for (const std::size_t i : shown_) keyed.emplace_back(column.text(records_[i]), i);
  std::ranges::stable_sort(
      keyed, [descending](const auto& a, const auto& b) { return descending ? a.first > b.first : a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) shown_[i] = keyed[i].second;
}

void RunsModel::sort(int column, Qt::SortOrder order) {
  sortColumn_ = column;
  sortOrder_ = order;
  // A layout change and not a reset, since the same rows stay and only their order differs.
  emit layoutAboutToBeChanged();
  SortShown();
  emit layoutChanged();
}

std::vector<journal::RunRecord> RunsModel::ShownRuns() const {
  std::vector<journal::RunRecord> runs;
  runs.reserve(shown_.size());
  for (const std::size_t i : shown_) runs.push_back(records_[i]);
  return runs;
}

int RunsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int RunsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant RunsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  const report::Column<journal::RunRecord>& column = *columns_[static_cast<std::size_t>(index.column())];
  const std::string text = column.text(RunAt(index.row()));
  // Quoted as quiztool prints the same cell: a record's text can turn no line around.
  return column.kind == report::CellKind::When ? DayFirst(text) : QString::fromStdString(files::PrintableText(text));
}

QVariant RunsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      static_cast<std::size_t>(section) >= columns_.size()) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  // The heading is a view that need not end in a zero byte, so its length is passed along.
  const std::string_view heading = columns_[static_cast<std::size_t>(section)]->heading;
  return QString::fromUtf8(heading.data(), static_cast<qsizetype>(heading.size()));
}

}  // namespace quiz::teacher
