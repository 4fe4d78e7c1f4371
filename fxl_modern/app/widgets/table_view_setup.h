#pragma once

class QTableView;

namespace fxl::app {

// The settings every view of a DataTableModel shares: columns sized to their contents (the
// rows in view and a sample around them) with the last one stretched, no row numbers, alternating
// row colours.
void apply_standard_table_view(QTableView* view);

} // namespace fxl::app
