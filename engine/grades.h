// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The exam's grade table, once: the student programs show its grade, the
// journal records it and checks a record's grade against it, so that no
// grade the programs give is refused by a report.

#include <cstdint>

namespace quiz {

// The score x of an exam: right answers x 100 / questions asked, the
// product whole and the quotient in double precision.
constexpr double ScoreOf(std::int64_t right, std::int64_t asked) { return static_cast<double>(right * 100) / asked; }

// A row of the table: the grade for a score above `bound`, or equal to it
// where `withBound`.
struct GradeRow {
  int grade;
  double bound;
  bool withBound;
};

// The rows in the order they are tried; a score no row takes gets 2. Above
// 50 and up to 51 the designed table has no row (its 3 is above 51): 3
// fills the gap, so that every score has a grade.
inline constexpr GradeRow kGradeTable[] = {{5, 85, false}, {4, 70, true}, {3, 50, false}};
inline constexpr int kLowestGrade = 2;

// 5 above 85, 4 from 70 to 85, 3 above 50 and below 70, 2 up to 50.
constexpr int GradeOfScore(double score) {
  for (const GradeRow& row : kGradeTable) {
    if (score > row.bound || (row.withBound && score == row.bound)) return row.grade;
  }
  return kLowestGrade;
}

}  // namespace quiz
