#pragma once

#include "fxl_modern/core/data_table.h"

#include <vector>

namespace fxl::core {

// The cells of one worksheet as a reader meets them (any order, gaps allowed), turned into a
// DataTable: the first row holding a value gives the column names, every later row holding a
// value one table row; columns without a name and without any value are left out. A column
// whose cells are all whole numbers is marked whole.
class SheetGrid final {
public:
    // Row and column from 0. A later cell at the same place replaces the earlier one.
    void set(int row, int col, Cell cell);
    // The cells of `later` as if set after this grid's, in their order.
    void append(SheetGrid&& later);
    DataTable to_table() const;

private:
    struct Entry {
        int row;
        int col;
        Cell cell;
    };
    std::vector<Entry> entries_;
};

} // namespace fxl::core
