#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace fxl::core {

// One cell: missing, a number or a text, in 8 bytes. A text lives in a shared,
// reference-counted node: copying a cell never copies its text, and a reader that hands out
// one cell per distinct text (csv_reader) stores each repeated name, class or discipline once.
//
// The eight bytes are the number itself, or a bit pattern no number has: a text's node address
// or "missing" in the payload of a NaN that the hardware never produces (every NaN a cell is
// given is stored as the one standard NaN). Addresses of the processes we run in fit the 48
// bits below the tag.
class Cell final {
public:
    Cell() noexcept {}
    Cell(std::monostate) noexcept {}
    Cell(double value) noexcept
        : raw_(value != value ? kNaN : std::bit_cast<std::uint64_t>(value)) {}
    Cell(const QString& text);
    Cell(QString&& text);
    Cell(const Cell& other) noexcept
        : raw_(other.raw_) {
        if (holds_text()) {
            node()->refs.fetch_add(1, std::memory_order_relaxed);
        }
    }
    Cell(Cell&& other) noexcept
        : raw_(other.raw_) {
        other.raw_ = kMissing;
    }
    Cell& operator=(const Cell& other) noexcept {
        Cell copy(other);
        swap(copy);
        return *this;
    }
    Cell& operator=(Cell&& other) noexcept {
        Cell moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~Cell() {
        if (holds_text()) {
            release();
        }
    }
    void swap(Cell& other) noexcept { std::swap(raw_, other.raw_); }

    bool holds_missing() const { return raw_ == kMissing; }
    bool holds_number() const { return raw_ != kMissing && !holds_text(); }
    bool holds_text() const { return (raw_ & kTagMask) == kTextTag; }
    double number_value() const { return std::bit_cast<double>(raw_); }
    const QString& text_value() const { return node()->text; }
    // Equal for two cells that share one stored text; null for cells without a text.
    const void* text_id() const { return holds_text() ? node() : nullptr; }
    // Hash of the text, computed once per stored text.
    size_t text_hash() const;

    // Appends `count` cells to `out`, the i-th a copy of *cells[numbers[i]]. The reference count
    // of each text changes once for all its copies instead of once per copy: filling a column
    // of a million cells from a few thousand texts then touches each text once.
    template <typename Number>
    static void append_copies(std::vector<Cell>& out, const std::vector<const Cell*>& cells,
                              const Number* numbers, size_t count);
    // Empties `cells`, in stretches on all cores; a text loses all its references of a
    // stretch at once (a column of a million cells of a few texts touches each text once per
    // stretch instead of a million times on one thread).
    static void release_all(std::vector<Cell>& cells);

private:
    struct TextNode {
        std::atomic<int> refs{1};
        mutable std::atomic<size_t> hash{0}; // 0: not computed yet
        QString text;
    };
    static constexpr std::uint64_t kTagMask = 0xFFFF000000000000ULL;
    static constexpr std::uint64_t kTextTag = 0xFFFC000000000000ULL;
    static constexpr std::uint64_t kMissing = 0xFFFE000000000000ULL;
    static constexpr std::uint64_t kNaN = 0x7FF8000000000000ULL;

    static std::uint64_t text_bits(TextNode* node);
    TextNode* node() const { return reinterpret_cast<TextNode*>(raw_ & ~kTagMask); }
    void release() noexcept;

    std::uint64_t raw_ = kMissing;
};

template <typename Number>
void Cell::append_copies(std::vector<Cell>& out, const std::vector<const Cell*>& cells,
                         const Number* numbers, size_t count) {
    std::vector<std::uint64_t> raw(cells.size());
    std::vector<std::uint32_t> copies(cells.size(), 0);
    for (size_t i = 0; i < count; ++i) {
        ++copies[numbers[i]];
    }
    for (size_t k = 0; k < cells.size(); ++k) {
        raw[k] = cells[k]->raw_;
        if (copies[k] > 0 && cells[k]->holds_text()) {
            cells[k]->node()->refs.fetch_add(static_cast<int>(copies[k]),
                                             std::memory_order_relaxed);
        }
    }
    const size_t base = out.size();
    out.resize(base + count); // missing cells, which hold no reference
    for (size_t i = 0; i < count; ++i) {
        out[base + i].raw_ = raw[numbers[i]];
    }
}

inline bool is_missing(const Cell& c) {
    return c.holds_missing();
}
inline bool is_number(const Cell& c) {
    return c.holds_number();
}
inline bool is_text(const Cell& c) {
    return c.holds_text();
}
inline double number_of(const Cell& c) {
    return c.number_value();
}
inline const QString& text_of(const Cell& c) {
    return c.text_value();
}

// Equality as the table operations use it: missing equals missing, numbers by value, texts
// exactly; a number never equals a text.
bool cells_equal(const Cell& a, const Cell& b);
inline bool operator==(const Cell& a, const Cell& b) {
    return cells_equal(a, b);
}
// Order used by sorting: numbers ascending, then texts in character-code order, missing last.
int compare_cells(const Cell& a, const Cell& b);

// Shortest text that reads back to the same double, always with a decimal part (13.0, 12.5),
// exponent form from 1e16 upward and below 1e-4 (1e+16, 2.5e-05).
QString format_real(double value);
// A cell as text: missing gives "", a number of a whole-number column plain digits, any other
// number format_real, a text itself.
QString cell_to_text(const Cell& cell, bool whole_column);

enum class RankMethod { Min, Dense };

// Ordered, named columns of cells, stored column by column. Columns are shared between copies
// of a table until one of them changes (copy on write), so copying a table, selecting columns
// or handing a table on costs no cell copies. Operations that select rows work on index
// vectors and copy each column once.
class DataTable {
public:
    struct Column {
        QString name;
        std::vector<Cell> cells;
        // Numbers of this column are whole numbers (shown as 13, not 13.0).
        bool whole = false;
    };

    // The rows of one part of a split: the shared key values and the row indexes in table order.
    struct Part {
        std::vector<Cell> key;
        std::vector<int> rows;
    };

    struct SortKey {
        int column = 0;
        bool ascending = true;
    };

    DataTable() = default;

    int row_count() const { return rows_; }
    int column_count() const { return static_cast<int>(columns_.size()); }
    // No rows or no columns.
    bool empty() const { return rows_ == 0 || columns_.empty(); }

    QStringList column_names() const;
    const QString& column_name(int col) const { return columns_[col]->name; }
    // Index of the first column of that name, or -1.
    int column_index(const QString& name) const;
    bool has_column(const QString& name) const { return column_index(name) >= 0; }

    const Cell& at(int row, int col) const { return columns_[col]->cells[row]; }
    // The cell of the named column, or a missing cell when the table has no such column.
    const Cell& at(int row, const QString& col) const;
    void set(int row, int col, Cell value) { mutable_column(col).cells[row] = std::move(value); }

    const Column& column(int col) const { return *columns_[col]; }
    // The column for changing it in place (its cells keep their number); a column shared with
    // another table is copied first.
    Column& mutable_column(int col);
    bool is_whole_column(int col) const { return columns_[col]->whole; }
    void set_whole_column(int col, bool whole);
    // Gives the column new cells (one per row), keeping its name; a table that shared the
    // column keeps the old cells.
    void replace_column_cells(int col, std::vector<Cell> cells, bool whole);

    // Appends a column. `cells` must hold one cell per row; an empty vector gives a column of
    // missing cells. The first column of a table without columns sets the row count.
    void add_column(const QString& name, std::vector<Cell> cells = {}, bool whole = false);
    void insert_column(int pos, const QString& name, std::vector<Cell> cells = {},
                       bool whole = false);
    void remove_column(int col);
    void rename_column(int col, const QString& name);
    // Appends one row; `cells` holds one cell per column (missing cells are added when shorter).
    void append_row(std::vector<Cell> cells);
    void reserve_rows(int n);

    // Text of one cell in the column's form (see cell_to_text).
    QString cell_text(int row, int col) const;

    // The given rows, in the given order (rows may repeat).
    DataTable take_rows(const std::vector<int>& rows) const;
    // take_rows for a table that is not needed any more: the cells of a column no other table
    // shares are moved, not copied.
    DataTable move_rows(const std::vector<int>& rows) &&;
    // The named columns that exist, in the given order.
    DataTable select_columns(const QStringList& names) const;
    // Rows one after the other; columns are the union in order of first appearance, cells of
    // columns a table lacks are missing. Equal names join by occurrence (the second column of
    // a name with the second of that name). A column is whole only where every table that has
    // it holds it as whole.
    static DataTable concat(const std::vector<DataTable>& tables);
    // The same; a single table is moved instead of copied.
    static DataTable concat(std::vector<DataTable>&& tables);

    // Indexes of the first row of each distinct combination of values in `cols`, in table order.
    std::vector<int> first_of_equal_rows(const std::vector<int>& cols) const;
    DataTable drop_duplicate_rows(const std::vector<int>& cols) const;

    // Rows grouped by their values in `cols` (missing is a value of its own); parts in order
    // of first appearance, rows within a part in table order.
    std::vector<Part> split_by(const std::vector<int>& cols) const;

    // For every row, the index of the first row of `other` whose cells in `other_cols` equal
    // this row's cells in `cols` (cells_equal), or -1 when there is none.
    std::vector<int> match_rows(const std::vector<int>& cols, const DataTable& other,
                                const std::vector<int>& other_cols) const;

    // Stable order of the rows by several columns (compare_cells per key).
    std::vector<int> sorted_order(const std::vector<SortKey>& keys) const;
    DataTable sorted(const std::vector<SortKey>& keys) const {
        return take_rows(sorted_order(keys));
    }

    // Ranks the numbers of `value_col` within each part of `part_cols` (no part columns: the
    // whole table is one part). Rows without a number get a missing rank. `ascending` ranks the
    // smallest value first.
    std::vector<Cell> rank_within(int value_col, const std::vector<int>& part_cols,
                                  RankMethod method, bool ascending) const;

    // Indexes of the named columns; throws MissingColumnError for a name the table lacks.
    std::vector<int> column_indexes(const QStringList& names) const;

private:
    std::vector<std::shared_ptr<Column>> columns_;
    int rows_ = 0;
};

// The texts of the cells of column `col` that are not missing (cell_text), each once, in order
// of first appearance; none for a column index below 0.
QStringList distinct_texts(const DataTable& table, int col);

// Each cell mapped through `map`, in stretches of rows on all cores. A stored text is mapped
// once per stretch for all the cells that share it (the texts of a column read from a file
// repeat), numbers and missing cells one by one. `map` must be safe to call from several
// threads at once.
std::vector<Cell> map_cells(const std::vector<Cell>& cells,
                            const std::function<Cell(const Cell&)>& map);

// Ranks of `values` (1-based) with ties by `method`; `ascending` ranks the smallest first.
std::vector<int> rank_values(const std::vector<double>& values, RankMethod method, bool ascending);

} // namespace fxl::core
