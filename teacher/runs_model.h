// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The runs of a class as a table: a model over the records held once, the
// rows a list of their places, so that 100,000 runs open, filter and sort
// without a widget or a copy per cell. The columns are those of the
// report's terminal table, with the same headings and texts.

#include <QAbstractTableModel>
#include <vector>

#include "journal/run_record.h"
#include "report/report.h"
#include "report/report_columns.h"

namespace quiz::teacher {

// "2026-12-21 09:12" as the filters ask for a date: "21.12.2026 09:12".
// A text of any other shape is given as it is.
QString DayFirst(const std::string& when);

class RunsModel : public QAbstractTableModel {
 public:
  explicit RunsModel(QObject* parent = nullptr);

  // More records, as a look at the journal found them; the filter and
  // order stay.
  void Add(std::vector<journal::RunRecord> records);
  void Clear();
  // The runs the report's filter keeps, whose student's name contains
  // `student` (any case).
  void Filter(const report::ReportFilter& filter, const QString& student);

  const journal::RunRecord& RunAt(int row) const { return records_[shown_[static_cast<std::size_t>(row)]]; }
  std::vector<journal::RunRecord> ShownRuns() const;
  // Whether every run is shown, so that the runs need no copy to be counted.
  bool ShowsAll() const { return shown_.size() == records_.size(); }
  const std::vector<journal::RunRecord>& AllRuns() const { return records_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

 private:
  void Refill();
  void SortShown();

  std::vector<const report::Column<journal::RunRecord>*> columns_;
  std::vector<journal::RunRecord> records_;
  std::vector<std::size_t> shown_;
  report::ReportFilter filter_;
  QString student_;
  int sortColumn_ = 0;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace quiz::teacher
