/*
 * Collects the filled cells of a sheet and packs them into a table without empty rows or columns.
 * set and append only add to entries_; to_table sorts indices into it by place and takes the first
 * row with a value as the header. The order of adding matters, since a later cell replaces an
 * earlier one at the same place.
 */
#include "fxl_modern/core/sheet_grid.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace fxl::core {

namespace {

bool holds_value(const Cell& cell) {
    return is_number(cell) || (is_text(cell) && !text_of(cell).isEmpty());
}

QString header_text(const Cell& cell, int col) {
    if (is_text(cell) && !text_of(cell).trimmed().isEmpty()) {
        return text_of(cell);
    }
    if (is_number(cell)) {
        return cell_to_text(cell, true);
    }
    // Counts from the sheet's column, not the packed one: col 2 gives Spalte_3 even when the
    // columns before it are empty.
    return QStringLiteral("Spalte_%1").arg(col + 1);
}

} // namespace

void SheetGrid::set(int row, int col, Cell cell) {
    if (!holds_value(cell)) {
        return; // an empty cell is the same as no cell
    }
    entries_.push_back(Entry{row, col, std::move(cell)});
}

// The entries of `later` go behind the ones here, so they win in to_table where both fill the same
// place.
void SheetGrid::append(SheetGrid&& later) {
    if (entries_.empty()) {
        entries_ = std::move(later.entries_);
        return;
    }
    entries_.insert(entries_.end(), std::make_move_iterator(later.entries_.begin()),
                    std::make_move_iterator(later.entries_.end()));
}

DataTable SheetGrid::to_table() const {
    if (entries_.empty()) {
        return {};
    }
    std::vector<int> order(entries_.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<int>(i);
    }
    // by place; among cells at the same place the one read last wins (a sheet read in order
    // is sorted already)
    const auto by_place = [this](int a, int b) {
        const Entry& x = entries_[a];
        const Entry& y = entries_[b];
        return x.row != y.row ? x.row < y.row : x.col < y.col;
    };
    if (!std::is_sorted(order.begin(), order.end(), by_place)) {
        std::stable_sort(order.begin(), order.end(), by_place);
    }

    const int header_row = entries_[order.front()].row;
    std::map<int, int> columns; // sheet column -> table column
    for (int i : order) {
        columns.emplace(entries_[i].col, 0);
    }
    int next = 0;
    for (auto& [col, index] : columns) {
        // Sheet columns without a value vanish: values in columns 1 and 4 only become table
        // columns 0 and 1.
        index = next++;
    }
    // sheet column -> table column, for the cells below
    std::vector<int> column_of(static_cast<size_t>(columns.rbegin()->first) + 1, -1);
    for (const auto& [col, index] : columns) {
        column_of[static_cast<size_t>(col)] = index;
    }

    std::vector<Cell> header(columns.size());
    std::vector<std::vector<Cell>> cells(columns.size());
    int rows = 0;
    int current_row = header_row;
    bool row_open = false;
    for (int i : order) {
        const Entry& e = entries_[i];
        const int c = column_of[static_cast<size_t>(e.col)];
        if (e.row == header_row) {
            header[c] = e.cell;
            continue;
        }
        if (!row_open || e.row != current_row) {
            current_row = e.row;
            row_open = true;
            ++rows;
            for (auto& column : cells) {
                // All columns grow together, so a place without an entry stays missing. Blank
                // sheet rows add nothing: data in rows 5 and 9 becomes table rows 0 and 1.
                column.resize(rows);
            }
        }
        cells[c][rows - 1] = e.cell;
    }

    DataTable table;
    for (const auto& [col, index] : columns) {
        auto& column = cells[index];
        column.resize(rows);
        // A single missing cell, text or fraction makes the column not whole, as does a sheet with
        // only a header.
        bool whole = rows > 0;
        for (const Cell& cell : column) {
            if (!is_number(cell) || std::trunc(number_of(cell)) != number_of(cell)) {
                whole = false;
                break;
            }
        }
        table.add_column(header_text(header[index], col), std::move(column), whole);
    }
    return table;
}

} // namespace fxl::core
