/*
 * Compares two tables from the outside in: column names, row count, then per column its
 * whole-number mark and its cells. It stops at the first difference and describes it as text for a
 * test's failure message. The early shape checks guarantee that the later cell accesses use
 * indexes that exist in both tables.
 */
#include "support/table_compare.h"

#include <cmath>
#include <cstring>

namespace fxl::test {

namespace {

bool same_cell(const core::Cell& a, const core::Cell& b) {
    if (core::is_number(a) && core::is_number(b)) {
        const double x = core::number_of(a);
        const double y = core::number_of(b);
        // Plain == would treat 0.0 and -0.0 as equal and NaN as unequal to itself, hence the byte
        // comparison and the separate NaN case.
        return (std::isnan(x) && std::isnan(y)) || std::memcmp(&x, &y, sizeof x) == 0;
    }
    return a == b;
}

} // namespace

QString table_difference(const core::DataTable& got, const core::DataTable& want) {
    if (got.column_names() != want.column_names()) {
        return QStringLiteral("columns %1, expected %2")
            .arg(got.column_names().join(u'|'), want.column_names().join(u'|'));
    }
    if (got.row_count() != want.row_count()) {
        return QStringLiteral("%1 rows, expected %2").arg(got.row_count()).arg(want.row_count());
    }
    // Goes down one column before the next, so a difference in column 0, row 9 is reported before
    // one in column 1, row 0.
    for (int c = 0; c < want.column_count(); ++c) {
        if (got.is_whole_column(c) != want.is_whole_column(c)) {
            return QStringLiteral("column %1 whole: %2").arg(c).arg(got.is_whole_column(c));
        }
        for (int r = 0; r < want.row_count(); ++r) {
            if (!same_cell(got.at(r, c), want.at(r, c))) {
                return QStringLiteral("row %1, column %2: „%3“, expected „%4“")
                    .arg(r)
                    .arg(c)
                    .arg(got.cell_text(r, c), want.cell_text(r, c));
            }
        }
    }
    return {};
}

} // namespace fxl::test
