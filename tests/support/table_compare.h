#pragma once

#include "fxl_modern/core/data_table.h"

#include <QString>

namespace fxl::test {

// The first difference between two tables (names, order, whole-number marks, cells; numbers
// to the bit, so -0.0 differs from 0.0 and NaN equals NaN), or the empty text when they are
// the same.
QString table_difference(const core::DataTable& got, const core::DataTable& want);

} // namespace fxl::test
