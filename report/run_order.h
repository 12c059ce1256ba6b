// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The runs put in an order where they stand, a share of the moves a core.

#include <cstddef>
#include <vector>

#include "journal/run_record.h"

namespace quiz::report {

// Moves into every place `at` the record that stood at from[at] (a
// permutation of the places), each record moved once but for a few.
void MoveIntoOrder(std::vector<journal::RunRecord>& records, const std::vector<std::size_t>& from);

}  // namespace quiz::report
