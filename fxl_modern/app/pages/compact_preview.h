#pragma once

#include "fxl_modern/core/data_table.h"

namespace fxl::app {

// The summary reduced to the columns a compact result preview shows, in this order: group,
// identity, total, place and certificate kind; the grouping extras; up to six other columns;
// up to six discipline points. An empty table for an empty summary.
core::DataTable _compact_preview_df(const core::DataTable& table);

} // namespace fxl::app
