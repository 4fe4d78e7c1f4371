/*
 * Reduces a results table to one row per student and derives birthday, grade and year columns from
 * it. Column names are normalized on an empty copy of the header, the positions found there
 * address the original table, and rows are compared on a second copy whose sex column is unified.
 * The cells of the result come from the original, not from the compared copy. The derived columns
 * build on each other: the ISO birthday has to exist before the year is taken from it.
 */
#include "fxl_modern/core/student_master.h"

#include "fxl_modern/core/canonical_columns.h"
#include "fxl_modern/core/column_names.h"
#include "fxl_modern/core/number_syntax.h"

#include <QHash>
#include <limits>

namespace fxl::core {

namespace {

const QStringList& identity_columns() {
    static const QStringList cols{col::kVorname,    col::kNachname,   col::kKlasse,
                                  col::kGeschlecht, col::kGeburtstag, col::kGeburtstagIso};
    return cols;
}

// A negative col means there is no sex column, and the copy comes back unchanged. The whole-number
// mark is handed over as it was, because replacing the cells needs it stated again.
DataTable with_sex_compared_at(const DataTable& table, int col) {
    DataTable keyed = table;
    if (col >= 0) {
        keyed.replace_column_cells(col, map_cells(table.column(col).cells, sex_compare_cell),
                                   table.is_whole_column(col));
    }
    return keyed;
}

} // namespace

Cell sex_compare_cell(const Cell& geschlecht) {
    if (is_missing(geschlecht)) {
        return Cell();
    }
    return cell_to_text(geschlecht, true).trimmed().toLower();
}

DataTable with_sex_compared(const DataTable& table) {
    return with_sex_compared_at(table, table.column_index(col::kGeschlecht));
}

std::optional<int> _extract_grade_from_class(const Cell& klasse) {
    if (is_missing(klasse)) {
        return std::nullopt;
    }
    const QString text = cell_to_text(klasse, false).trimmed();
    qint64 value = 0;
    qsizetype digits = 0;
    for (QChar c : text) {
        // Only ASCII digits count, and the first other character ends the number, so a class text
        // such as "a5" has no grade.
        if (c < u'0' || c > u'9') {
            break;
        }
        value = value * 10 + (c.unicode() - u'0');
        // Checked after each digit, so value is at most the int maximum before the next
        // multiplication and the qint64 cannot overflow. "2147483648" yields none instead of a
        // wrapped number.
        if (value > std::numeric_limits<int>::max()) {
            return std::nullopt;
        }
        ++digits;
    }
    if (digits == 0) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

DataTable build_student_master_from_long_df(const DataTable& table) {
    // The early result has the six identity columns but neither Klassenstufe nor Jahrgang.
    if (table.empty()) {
        DataTable empty;
        for (const auto& name : identity_columns()) {
            empty.add_column(name);
        }
        return empty;
    }
    // Normalise the names only and copy just the identity cells of the distinct students:
    // copying every cell of a large results table costs more than all the rest.
    DataTable headers;
    for (int c = 0; c < table.column_count(); ++c) {
        headers.add_column(table.column_name(c));
    }
    // The indexes looked up in these names are used on the original table, so this relies on
    // normalize_columns keeping the number and order of columns.
    const QStringList names = normalize_columns(std::move(headers)).column_names();
    QStringList present;
    std::vector<int> source;
    // present and source grow together: entry i of source is the position in the input of the
    // column named by entry i of present.
    for (const auto& name : identity_columns()) {
        if (const auto idx = names.indexOf(name); idx >= 0) {
            present.push_back(name);
            source.push_back(static_cast<int>(idx));
        }
    }
    DataTable master;
    if (!present.isEmpty()) {
        // Two stations that write "M" and "m" record one student: the rows are told apart by
        // the compared sex, and the first row's spelling is the student's.
        const qsizetype sex = present.indexOf(col::kGeschlecht);
        const DataTable keyed =
            with_sex_compared_at(table, sex < 0 ? -1 : source[static_cast<size_t>(sex)]);
        // Row numbers of the first occurrence of each distinct identity. They are valid for table
        // too, since keyed differs from it only in the cells of one column.
        const std::vector<int> firsts = keyed.first_of_equal_rows(source);
        for (qsizetype i = 0; i < present.size(); ++i) {
            const int col = source[static_cast<size_t>(i)];
            std::vector<Cell> cells;
            cells.reserve(firsts.size());
            for (int r : firsts) {
                cells.push_back(table.at(r, col));
            }
            master.add_column(present[i], std::move(cells), table.is_whole_column(col));
        }
    }
    const int rows = master.row_count();

    const bool has_birthday = master.has_column(col::kGeburtstag);
    // An ISO column that the input already brings is kept and not derived again.
    if (has_birthday && !master.has_column(col::kGeburtstagIso)) {
        const int src = master.column_index(col::kGeburtstag);
        master.add_column(col::kGeburtstagIso,
                          map_cells(master.column(src).cells, [](const Cell& c) -> Cell {
                              // A birthday that cannot be read as a date gives a missing cell, and
                              // the student stays in the table.
                              const auto d = cell_as_date(c);
                              return d ? Cell(iso_date_text(*d)) : Cell();
                          }));
    }
    const int klasse = master.column_index(col::kKlasse);
    if (klasse >= 0) {
        // Cells start out missing and stay so when the class has no leading number: "10b" gives
        // 10, "Kurs" gives nothing.
        std::vector<Cell> grade(rows);
        for (int r = 0; r < rows; ++r) {
            if (const auto g = _extract_grade_from_class(master.at(r, klasse))) {
                grade[r] = static_cast<double>(*g);
            }
        }
        master.add_column(col::kKlassenstufe, std::move(grade), true);
    }
    const int iso_col = master.column_index(col::kGeburtstagIso);
    // Unlike Klassenstufe, this column is added even when its source is absent, then with only
    // missing cells. A date in March 2012 gives 2012.
    master.add_column(col::kJahrgang,
                      iso_col < 0 ? std::vector<Cell>(rows)
                                  : map_cells(master.column(iso_col).cells,
                                              [](const Cell& c) {
                                                  const auto d = cell_as_date(c);
                                                  return d ? Cell(static_cast<double>(d->year()))
                                                           : Cell();
                                              }),
                      true);
    return master;
}

} // namespace fxl::core
