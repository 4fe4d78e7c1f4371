/*
 * Stores a table as a list of columns held by shared pointers and implements copying, grouping,
 * joining, sorting, ranking and text output on top of it. Tables can share columns, so a column is
 * changed in place only through mutable_column, which first separates it from the tables that
 * share it. Texts live in reference-counted nodes, and comparing node addresses or cached hashes
 * often saves comparing characters. Grouping and matching rest on hash_cell and cells_equal
 * agreeing with each other, while sorting follows compare_cells. Large inputs are cut into
 * stretches or columns for run_jobs, with results written to separate places and joined in row
 * order, so the outcome does not depend on thread timing.
 */
#include "fxl_modern/core/data_table.h"

#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/parallel_jobs.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace fxl::core {

// A second data member in Cell would break this: raw_ alone has to carry the value, which is why a
// text lives in a separate TextNode that the cell points to.
static_assert(sizeof(Cell) == 8, "a cell is eight bytes");

// Packs the node's address and the text tag into one word. It takes over the node: when the
// address already uses tag bits, the node is deleted before the throw, because no cell owns it
// yet.
std::uint64_t Cell::text_bits(TextNode* node) {
    const auto address = reinterpret_cast<std::uintptr_t>(node);
    if ((static_cast<std::uint64_t>(address) & kTagMask) != 0) {
        // A process with addresses above 2^48 cannot store texts this way; no system this
        // program runs on hands them out.
        delete node;
        throw std::runtime_error("memory address out of the range a table cell can hold");
    }
    return static_cast<std::uint64_t>(address) | kTextTag;
}

// The new node starts with one reference, held by this cell, and with hash 0, which text_hash
// reads as not yet computed.
Cell::Cell(const QString& text)
    : raw_(text_bits(new TextNode{{1}, {0}, text})) {}

Cell::Cell(QString&& text)
    : raw_(text_bits(new TextNode{{1}, {0}, std::move(text)})) {}

// Gives back one reference and deletes the node with the last one. The cell must hold a text,
// since the node is used unchecked, and raw_ keeps the old address, so the caller has to overwrite
// or end the cell afterwards.
void Cell::release() noexcept {
    TextNode* n = node();
    if (n->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete n;
    }
}

// Empties a list of cells. A long list is worked off in stretches that count the references per
// node and hand them back in one atomic step, instead of one step per cell. A list of up to 32768
// cells goes straight to clear().
void Cell::release_all(std::vector<Cell>& cells) {
    constexpr size_t kStretch = 32 * 1024;
    if (cells.size() > kStretch) {
        // Rounds up so that the remainder gets its own stretch: 40000 cells give 2 stretches, rows
        // 0 to 32767 and 32768 to 39999.
        const size_t stretches = (cells.size() + kStretch - 1) / kStretch;
        run_jobs(stretches, [&cells](size_t k, int) {
            std::unordered_map<TextNode*, int> references;
            TextNode* last = nullptr;
            int run = 0;
            const size_t end = std::min(cells.size(), (k + 1) * kStretch);
            for (size_t i = k * kStretch; i < end; ++i) {
                Cell& cell = cells[i];
                if (!cell.holds_text()) {
                    continue;
                }
                TextNode* n = cell.node();
                cell.raw_ = kMissing; // the reference is handed back below
                // Neighbouring cells often share a node, so a run is counted in a plain integer
                // and the map is touched only when the node changes.
                if (n != last) {
                    if (last != nullptr) {
                        references[last] += run;
                    }
                    last = n;
                    run = 0;
                }
                ++run;
            }
            // The loop books a run only when another node follows, so the final run is still open
            // here.
            if (last != nullptr) {
                references[last] += run;
            }
            for (const auto& [n, count] : references) {
                // fetch_sub returns the count before the subtraction, so equality means these were
                // the last references. Several stretches may hold the same node, but only one of
                // them can see this, and that one deletes it.
                if (n->refs.fetch_sub(count, std::memory_order_acq_rel) == count) {
                    delete n;
                }
            }
        });
    }
    cells.clear();
}

// Computes the hash of the node's text on first use and keeps it in the node, so cells sharing the
// node share the work. Setting the lowest bit makes 6 and 7 both 7, so equal hashes do not prove
// equal texts and cells_equal still compares the characters.
size_t Cell::text_hash() const {
    const TextNode* n = node();
    // Relaxed order is enough because the hash is a self-contained number that guards no other
    // data.
    size_t h = n->hash.load(std::memory_order_relaxed);
    if (h == 0) {
        // Racing threads compute the same value; 0 stays free to mean "not yet".
        h = qHash(n->text) | 1;
        n->hash.store(h, std::memory_order_relaxed);
    }
    return h;
}

namespace {

// DataTable::at returns a reference to this cell for an unknown column, so it has to outlive the
// call.
const Cell kMissing{};

// Must stay in step with cells_equal: cells that are equal there have to hash alike here, or
// grouping and matching would miss them. That is why missing cells share one fixed hash.
size_t hash_cell(const Cell& c) {
    if (is_number(c)) {
        double v = number_of(c);
        if (v == 0.0) {
            v = 0.0; // -0.0 and 0.0 are equal and must hash alike
        }
        return std::hash<double>{}(v) ^ 0x9e3779b97f4a7c15ULL;
    }
    if (is_text(c)) {
        return c.text_hash();
    }
    return 0x51ed270b27a1ULL;
}

// Mixes the cell hashes in column order, so swapping the values of two columns normally changes
// the result. With no columns all rows get the same hash, which fits rows_equal calling them
// equal.
size_t hash_row(const std::vector<const std::vector<Cell>*>& cols, int row) {
    size_t h = 1469598103934665603ULL;
    for (const auto* col : cols) {
        h ^= hash_cell((*col)[row]) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    }
    return h;
}

// A row with a NaN in one of the columns is not equal even to itself, because cells_equal compares
// numbers with ==.
bool rows_equal(const std::vector<const std::vector<Cell>*>& cols, int a, int b) {
    for (const auto* col : cols) {
        if (!cells_equal((*col)[a], (*col)[b])) {
            return false;
        }
    }
    return true;
}

// Rows in stretches of this many are grouped on all cores.
constexpr int kStretchRows = 64 * 1024;

// Groups the rows [begin, end) by the values of `cols`: appends the first row of each group to
// `firsts` (and its hash to `hashes`) and returns, per row, the index of its group in order of
// first appearance within the stretch.
std::vector<int> group_stretch(const std::vector<const std::vector<Cell>*>& cols, int begin,
                               int end, std::vector<int>& firsts, std::vector<size_t>& hashes) {
    // The texts A, A, B, A from row 0 on give ids 0, 0, 1, 0 and firsts 0, 2. `firsts` must be
    // empty on entry, since its size serves as the number of the next group.
    std::vector<int> ids(static_cast<size_t>(end - begin));
    std::unordered_map<size_t, std::vector<int>> buckets; // hash -> group ids
    buckets.reserve(static_cast<size_t>(end - begin));
    for (int r = begin; r < end; ++r) {
        const auto i = static_cast<size_t>(r - begin);
        // equal rows often come together: comparing with the previous row is cheaper than hashing
        if (r > begin && rows_equal(cols, r - 1, r)) {
            ids[i] = ids[i - 1];
            continue;
        }
        const size_t hash = hash_row(cols, r);
        auto& bucket = buckets[hash];
        int found = -1;
        // Different rows can share a hash, so a bucket lists all groups with that hash and the
        // values decide. Comparing with the group's first row is enough, as it stands for the
        // whole group.
        for (int g : bucket) {
            if (rows_equal(cols, firsts[static_cast<size_t>(g)], r)) {
                found = g;
                break;
            }
        }
        // A row that matches no group opens a new one. This includes any row with a NaN among its
        // values.
        if (found < 0) {
            found = static_cast<int>(firsts.size());
            firsts.push_back(r);
            hashes.push_back(hash);
            bucket.push_back(found);
        }
        ids[i] = found;
    }
    return ids;
}

// Groups rows by the values of `cols`; appends the first row of each group to `firsts` and
// returns, per row, the index of its group in order of first appearance. A large table is
// grouped in stretches on all cores; the stretches' groups are then joined in row order, so
// the groups and their order are those of one pass over all rows.
std::vector<int> group_ids(const std::vector<const std::vector<Cell>*>& cols, int rows,
                           std::vector<int>& firsts) {
    std::vector<size_t> hashes;
    // A table of at most one stretch needs no joining, so the stretch's own ids are already the
    // final ones.
    if (rows <= kStretchRows) {
        return group_stretch(cols, 0, rows, firsts, hashes);
    }
    struct Stretch {
        std::vector<int> ids;
        std::vector<int> firsts;
        std::vector<size_t> hashes;
        std::vector<int> global; // group of the whole table of each of the stretch's groups
    };
    // 150000 rows give 3 stretches starting at rows 0, 65536 and 131072, the last one being
    // shorter.
    std::vector<Stretch> stretches(static_cast<size_t>((rows + kStretchRows - 1) / kStretchRows));
    run_jobs(stretches.size(), [&](size_t k, int) {
        Stretch& s = stretches[k];
        const int begin = static_cast<int>(k) * kStretchRows;
        s.ids =
            group_stretch(cols, begin, std::min(rows, begin + kStretchRows), s.firsts, s.hashes);
    });
    std::unordered_map<size_t, std::vector<int>> buckets;
    buckets.reserve(stretches.front().firsts.size() * 2);
    // Runs on one thread and in stretch order, which keeps `firsts` ascending. If stretch 0 found
    // the groups A, B and stretch 1 found B, C, the second gets global 1, 2, and B keeps its first
    // row from stretch 0.
    for (Stretch& s : stretches) {
        s.global.resize(s.firsts.size());
        for (size_t g = 0; g < s.firsts.size(); ++g) {
            // The hashes were kept by group_stretch, so only the first row of a group is looked at
            // again, not all its rows.
            auto& bucket = buckets[s.hashes[g]];
            int found = -1;
            for (int other : bucket) {
                if (rows_equal(cols, firsts[static_cast<size_t>(other)], s.firsts[g])) {
                    found = other;
                    break;
                }
            }
            if (found < 0) {
                found = static_cast<int>(firsts.size());
                firsts.push_back(s.firsts[g]);
                bucket.push_back(found);
            }
            s.global[g] = found;
        }
    }
    std::vector<int> ids(static_cast<size_t>(rows));
    // The jobs write to ranges of `ids` that do not overlap, so no lock is needed.
    run_jobs(stretches.size(), [&](size_t k, int) {
        const Stretch& s = stretches[k];
        const size_t begin = k * static_cast<size_t>(kStretchRows);
        for (size_t i = 0; i < s.ids.size(); ++i) {
            ids[begin + i] = s.global[static_cast<size_t>(s.ids[i])];
        }
    });
    return ids;
}

} // namespace

// Cells of different kinds are unequal, so the number 5 does not match the text "5". Two missing
// cells are equal, which lets rows with gaps fall into one group. Any change here has to be
// mirrored in hash_cell.
bool cells_equal(const Cell& a, const Cell& b) {
    if (is_number(a)) {
        return is_number(b) && number_of(a) == number_of(b);
    }
    if (is_text(a)) {
        if (!is_text(b)) {
            return false;
        }
        // one stored text, or texts of different hashes: no need to compare the characters
        return a.text_id() == b.text_id() ||
               (a.text_hash() == b.text_hash() && text_of(a) == text_of(b));
    }
    return is_missing(b);
}

// Returns -1, 0 or 1. The ranks put numbers before texts and texts before missing cells, and
// order_codes reproduces the same order with integers, so the two must change together.
int compare_cells(const Cell& a, const Cell& b) {
    // rank of kinds: number 0, text 1, missing 2
    auto kind = [](const Cell& c) { return is_number(c) ? 0 : (is_text(c) ? 1 : 2); };
    const int ka = kind(a);
    const int kb = kind(b);
    if (ka != kb) {
        return ka < kb ? -1 : 1;
    }
    if (ka == 0) {
        const double x = number_of(a);
        const double y = number_of(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if (ka == 1) {
        if (a.text_id() == b.text_id()) {
            return 0;
        }
        // Compares UTF-16 code units without regard to language, so "Z" comes before "a" and "Ä"
        // after "z".
        const int c = QString::compare(text_of(a), text_of(b), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return 0;
}

// Writes a number with the fewest digits that read back as the same value, and with ".0" when it
// has no fraction and no exponent. The digits come from to_chars, while the place of the point is
// worked out here from the exponent.
QString format_real(double value) {
    if (std::isnan(value)) {
        return QStringLiteral("nan");
    }
    if (std::isinf(value)) {
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    }
    // Shortest round-trip digits in scientific form, e.g. "1.25e+01".
    char buf[64];
    // The error code needs no check: the longest shortest form of a double, such as
    // -1.7976931348623157e+308, has 24 characters and fits the buffer.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    bool negative = false;
    if (!sci.empty() && sci[0] == '-') {
        negative = true;
        sci.erase(0, 1);
    }
    // "1.25e+01" splits into the mantissa "1.25" and the exponent 1, as stoi accepts the plus
    // sign. Without its point the mantissa leaves the digits "125".
    const auto epos = sci.find('e');
    std::string mantissa = sci.substr(0, epos);
    const int exponent = std::stoi(sci.substr(epos + 1));
    std::string digits;
    for (char ch : mantissa) {
        if (ch != '.') {
            digits.push_back(ch);
        }
    }
    std::string out;
    // Exponents from -4 to 15 are written out in full, others in scientific form: 1e15 becomes
    // "1000000000000000.0", but 1e16 becomes "1e+16".
    if (exponent >= -4 && exponent < 16) {
        if (exponent >= 0) {
            // The number of digits before the point. For 12.5 the digits "125" with exponent 1
            // give 2 and so "12.5"; for 100 the single digit "1" with exponent 2 is filled up with
            // zeros to "100.0".
            const size_t int_len = static_cast<size_t>(exponent) + 1;
            if (digits.size() <= int_len) {
                out = digits + std::string(int_len - digits.size(), '0') + ".0";
            } else {
                out = digits.substr(0, int_len) + "." + digits.substr(int_len);
            }
        } else {
            // 0.00012 has the digits "12" and exponent -4, so three zeros go between the point and
            // the digits.
            out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1) {
            out += "." + digits.substr(1);
        }
        const int mag = std::abs(exponent);
        out += exponent < 0 ? "e-" : "e+";
        // Pads the exponent to two digits, so 1.5e-7 is written "1.5e-07".
        if (mag < 10) {
            out += "0";
        }
        out += std::to_string(mag);
    }
    if (negative) {
        out.insert(out.begin(), '-');
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

// In a whole column 3.0 becomes "3", elsewhere "3.0". A value with a fraction keeps it even in a
// whole column, and a missing cell becomes a null string.
QString cell_to_text(const Cell& cell, bool whole_column) {
    if (is_text(cell)) {
        return text_of(cell);
    }
    if (is_number(cell)) {
        const double v = number_of(cell);
        // The bound lies just below the largest qint64, about 9.22e18. Casting a larger double
        // would be undefined behaviour, so such values go to format_real.
        if (whole_column && std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.2e18) {
            return QString::number(static_cast<qint64>(v));
        }
        return format_real(v);
    }
    return QString();
}

QStringList DataTable::column_names() const {
    QStringList names;
    names.reserve(column_count());
    for (const auto& c : columns_) {
        names.push_back(c->name);
    }
    return names;
}

// Names may occur more than once; the leftmost column wins. The result is -1 when no column has
// the name, and callers here test for that.
int DataTable::column_index(const QString& name) const {
    for (int i = 0; i < column_count(); ++i) {
        if (columns_[i]->name == name) {
            return i;
        }
    }
    return -1;
}

// An unknown column reads like a missing cell, so the caller cannot tell the two apart. The row is
// not checked and must be within the table.
const Cell& DataTable::at(int row, const QString& col) const {
    const int idx = column_index(col);
    return idx < 0 ? kMissing : columns_[idx]->cells[row];
}

// Gives write access to a column. If another table or another position of this table shares it,
// this place first gets its own copy of the name, cells and flag, so the others do not see the
// change.
DataTable::Column& DataTable::mutable_column(int col) {
    auto& shared = columns_[col];
    if (shared.use_count() > 1) {
        shared = std::make_shared<Column>(*shared);
    }
    return *shared;
}

void DataTable::set_whole_column(int col, bool whole) {
    // Tested first because mutable_column would copy all cells of a shared column even if nothing
    // changes.
    if (columns_[col]->whole != whole) {
        mutable_column(col).whole = whole;
    }
}

// Swaps in a new Column instead of going through mutable_column, which would copy old cells only
// to discard them. The length is checked before anything changes, so a throw leaves the table as
// it was.
void DataTable::replace_column_cells(int col, std::vector<Cell> cells, bool whole) {
    if (static_cast<int>(cells.size()) != rows_) {
        throw std::invalid_argument("column length does not match the table");
    }
    auto old = std::exchange(columns_[col], std::make_shared<Column>(Column{
                                                columns_[col]->name, std::move(cells), whole}));
    // Only a sole owner may empty the old cells. If another table still holds the column, it keeps
    // them untouched.
    if (old.use_count() == 1) {
        Cell::release_all(old->cells);
    }
}

void DataTable::rename_column(int col, const QString& name) {
    if (columns_[col]->name != name) {
        mutable_column(col).name = name;
    }
}

void DataTable::add_column(const QString& name, std::vector<Cell> cells, bool whole) {
    insert_column(column_count(), name, std::move(cells), whole);
}

// The first column sets the row count. In a table that has columns, an empty list stands for a
// column of missing cells, and any other length has to match. `pos` may run from 0 to the column
// count, which appends.
void DataTable::insert_column(int pos, const QString& name, std::vector<Cell> cells, bool whole) {
    if (columns_.empty()) {
        rows_ = static_cast<int>(cells.size());
    }
    if (cells.empty()) {
        cells.resize(rows_);
    }
    if (static_cast<int>(cells.size()) != rows_) {
        throw std::invalid_argument("column length does not match the table");
    }
    columns_.insert(columns_.begin() + pos,
                    std::make_shared<Column>(Column{name, std::move(cells), whole}));
}

void DataTable::remove_column(int col) {
    columns_.erase(columns_.begin() + col);
    // Without columns there is nothing left to carry rows, so the count goes back to 0.
    if (columns_.empty()) {
        rows_ = 0;
    }
}

// A short row is filled up with missing cells on the right, and a long one is refused before any
// column is touched. The columns' whole flags stay as they are, whatever the new cells hold.
void DataTable::append_row(std::vector<Cell> cells) {
    if (static_cast<int>(cells.size()) > column_count()) {
        throw std::invalid_argument("row has more cells than the table has columns");
    }
    cells.resize(columns_.size());
    for (size_t c = 0; c < columns_.size(); ++c) {
        mutable_column(static_cast<int>(c)).cells.push_back(std::move(cells[c]));
    }
    ++rows_;
}

// `n` is the total number of rows to make room for, not the number to add. Shared columns are
// separated first, because the room must be in this table's own copy to help append_row.
void DataTable::reserve_rows(int n) {
    for (int c = 0; c < column_count(); ++c) {
        mutable_column(c).cells.reserve(static_cast<size_t>(n));
    }
}

QString DataTable::cell_text(int row, int col) const {
    return cell_to_text(columns_[col]->cells[row], columns_[col]->whole);
}

namespace {

// The rows of each column, the columns on all cores when there are many cells. `moved` lets a
// column that no other table shares give up its cells (each row must then come once).
std::vector<std::shared_ptr<DataTable::Column>>
columns_of_rows(std::vector<std::shared_ptr<DataTable::Column>>& columns,
                const std::vector<int>& rows, bool moved) {
    std::vector<std::shared_ptr<DataTable::Column>> out(columns.size());
    const auto take = [&](size_t c, int) {
        DataTable::Column& column = *columns[c];
        auto taken =
            std::make_shared<DataTable::Column>(DataTable::Column{column.name, {}, column.whole});
        taken->cells.reserve(rows.size());
        // The count matters besides `moved`: a column listed twice in one table has two owners,
        // and moving its cells for the first position would leave the second with emptied ones.
        if (moved && columns[c].use_count() == 1) {
            for (int r : rows) {
                taken->cells.push_back(std::move(column.cells[r]));
            }
        } else {
            for (int r : rows) {
                taken->cells.push_back(column.cells[r]);
            }
        }
        out[c] = std::move(taken);
    };
    constexpr size_t kManyCells = 256 * 1024;
    // 30000 rows of 10 columns make 300000 cells and go to run_jobs; 1000 rows of 10 columns are
    // copied in a plain loop. Either way a job writes only its own out[c].
    if (rows.size() * columns.size() >= kManyCells) {
        run_jobs(columns.size(), take);
    } else {
        for (size_t c = 0; c < columns.size(); ++c) {
            take(c, 0);
        }
    }
    return out;
}

} // namespace

// The list decides order and number of rows: 2, 0, 2 gives three rows, the first and last alike.
// Row numbers must be within the table.
DataTable DataTable::take_rows(const std::vector<int>& rows) const {
    DataTable out;
    auto columns = columns_; // shared: nothing is moved
    out.columns_ = columns_of_rows(columns, rows, false);
    out.rows_ = out.columns_.empty() ? 0 : static_cast<int>(rows.size());
    return out;
}

DataTable DataTable::move_rows(const std::vector<int>& rows) && {
    // Moving needs each row once; a list that repeats rows is served by copies.
    std::vector<char> seen(static_cast<size_t>(rows_), 0);
    bool once = true;
    for (int r : rows) {
        // For the list 0, 2, 2 the third step finds row 2 already seen, and `once` stays false
        // from then on.
        once = once && seen[static_cast<size_t>(r)] == 0;
        seen[static_cast<size_t>(r)] = 1;
    }
    DataTable out;
    out.columns_ = columns_of_rows(columns_, rows, once);
    out.rows_ = out.columns_.empty() ? 0 : static_cast<int>(rows.size());
    // The cells may have been moved out, so the source gives up its columns and is left as an
    // empty table.
    columns_.clear();
    rows_ = 0;
    return out;
}

// Shares the chosen columns with the new table instead of copying cells; mutable_column separates
// them on a later write. Unknown names are skipped, unlike in column_indexes, and a name given
// twice yields the column twice.
DataTable DataTable::select_columns(const QStringList& names) const {
    DataTable out;
    out.rows_ = rows_;
    for (const auto& name : names) {
        const int idx = column_index(name);
        if (idx >= 0) {
            out.columns_.push_back(columns_[idx]);
        }
    }
    if (out.columns_.empty()) {
        out.rows_ = 0;
    }
    return out;
}

// Stacks the tables in the order given. A first pass settles which column of the result receives
// each source column, a second copies the cells, so the result columns can reserve their full
// length beforehand.
DataTable DataTable::concat(const std::vector<DataTable>& tables) {
    DataTable out;
    // Columns of one name are matched by occurrence: the second "Vorname_2" of one table joins
    // the second "Vorname_2" of another, so no column of a table is ever dropped.
    QHash<QString, std::vector<int>> positions;          // name -> positions in out, by occurrence
    std::vector<std::vector<int>> target(tables.size()); // per table: column -> position in out
    QHash<QString, int> seen;
    std::vector<Column> columns;
    int total = 0;
    for (size_t t = 0; t < tables.size(); ++t) {
        total += tables[t].rows_;
        seen.clear();
        target[t].reserve(tables[t].columns_.size());
        for (const auto& c : tables[t].columns_) {
            // With the columns A, B in the first table and A, A, C in the second, the targets are
            // 0, 1 and 0, 2, 3: the second A finds no partner and opens position 2. `seen`
            // restarts for each table, while `positions` lasts across them.
            const int occurrence = seen[c->name]++;
            auto& at = positions[c->name];
            if (static_cast<int>(at.size()) == occurrence) {
                at.push_back(static_cast<int>(columns.size()));
                // Starts as whole and loses the flag as soon as a table with rows brings a column
                // that is not whole, or lacks the column.
                columns.push_back(Column{c->name, {}, true});
            }
            target[t].push_back(at[static_cast<size_t>(occurrence)]);
        }
    }
    for (auto& c : columns) {
        c.cells.reserve(static_cast<size_t>(total));
    }
    std::vector<char> filled(columns.size());
    for (size_t t = 0; t < tables.size(); ++t) {
        const DataTable& table = tables[t];
        std::fill(filled.begin(), filled.end(), 0);
        for (size_t i = 0; i < table.columns_.size(); ++i) {
            const Column& c = *table.columns_[i];
            const int pos = target[t][i];
            filled[pos] = 1;
            auto& dst = columns[pos];
            dst.cells.insert(dst.cells.end(), c.cells.begin(), c.cells.end());
            // A table without rows adds no cells, so its flag has no say.
            if (!c.whole && table.rows_ > 0) {
                dst.whole = false;
            }
        }
        for (size_t p = 0; p < columns.size(); ++p) {
            if (!filled[p]) {
                // Columns this table lacks are padded with missing cells, so that all columns have
                // the same length again before the next table is added.
                columns[p].cells.resize(columns[p].cells.size() + table.rows_);
                if (table.rows_ > 0) {
                    // missing cells make a number column real, as after reading
                    columns[p].whole = false;
                }
            }
        }
    }
    for (auto& c : columns) {
        out.columns_.push_back(std::make_shared<Column>(std::move(c)));
    }
    out.rows_ = out.columns_.empty() ? 0 : total;
    return out;
}

DataTable DataTable::concat(std::vector<DataTable>&& tables) {
    // A single table is handed on without copying its cells. Several are copied by the overload
    // below, and an empty list gives an empty table there.
    if (tables.size() == 1) {
        return std::move(tables.front());
    }
    return concat(static_cast<const std::vector<DataTable>&>(tables));
}

// The row numbers come out ascending, as groups are numbered by first appearance. With no columns
// given all rows count as equal, so only row 0 remains, if there is one.
std::vector<int> DataTable::first_of_equal_rows(const std::vector<int>& cols) const {
    std::vector<const std::vector<Cell>*> key;
    for (int c : cols) {
        key.push_back(&columns_[c]->cells);
    }
    std::vector<int> firsts;
    group_ids(key, rows_, firsts);
    return firsts;
}

DataTable DataTable::drop_duplicate_rows(const std::vector<int>& cols) const {
    return take_rows(first_of_equal_rows(cols));
}

// The parts follow the first appearance of their keys, and the rows within a part ascend. The key
// cells are taken from the part's first row. A table without rows gives no parts.
std::vector<DataTable::Part> DataTable::split_by(const std::vector<int>& cols) const {
    std::vector<const std::vector<Cell>*> key;
    for (int c : cols) {
        key.push_back(&columns_[c]->cells);
    }
    std::vector<int> firsts;
    const auto ids = group_ids(key, rows_, firsts);
    std::vector<Part> parts(firsts.size());
    for (size_t g = 0; g < firsts.size(); ++g) {
        for (int c : cols) {
            parts[g].key.push_back(columns_[c]->cells[firsts[g]]);
        }
    }
    for (int r = 0; r < rows_; ++r) {
        parts[ids[r]].rows.push_back(r);
    }
    return parts;
}

// Finds for each row the first row of `other` with equal key cells, or -1. Missing key cells match
// missing ones, while a NaN matches nothing.
std::vector<int> DataTable::match_rows(const std::vector<int>& cols, const DataTable& other,
                                       const std::vector<int>& other_cols) const {
    if (cols.size() != other_cols.size()) {
        throw std::invalid_argument("match_rows needs as many columns on both sides");
    }
    std::vector<const std::vector<Cell>*> mine;
    std::vector<const std::vector<Cell>*> theirs;
    for (int c : cols) {
        mine.push_back(&columns_[c]->cells);
    }
    for (int c : other_cols) {
        theirs.push_back(&other.columns_[c]->cells);
    }
    std::unordered_multimap<size_t, int> index; // hash -> first row of each distinct key
    index.reserve(static_cast<size_t>(other.rows_));
    std::vector<int> firsts;
    group_ids(theirs, other.rows_, firsts);
    // Only the first row of each distinct key enters the index, so at most one candidate can be
    // equal and the order of entries with the same hash does not matter.
    for (int r : firsts) {
        index.emplace(hash_row(theirs, r), r);
    }
    std::vector<int> out(static_cast<size_t>(rows_), -1);
    // the rows in stretches on all cores; the index is only read
    const int stretches = (rows_ + kStretchRows - 1) / kStretchRows;
    run_jobs(static_cast<size_t>(stretches), [&](size_t k, int) {
        const int begin = static_cast<int>(k) * kStretchRows;
        const int end = std::min(rows_, begin + kStretchRows);
        // The neighbour shortcut stops at `begin`, because the result of the row before it belongs
        // to another job and may not be written yet.
        for (int r = begin; r < end; ++r) {
            // as in group_ids: the previous row is the likeliest match
            if (r > begin && rows_equal(mine, r - 1, r)) {
                out[r] = out[r - 1];
                continue;
            }
            const auto range = index.equal_range(hash_row(mine, r));
            for (auto it = range.first; it != range.second; ++it) {
                bool equal = true;
                // rows_equal compares two rows of one set of columns; here the rows come from two
                // tables, so the key columns are compared in pairs.
                for (size_t c = 0; c < mine.size() && equal; ++c) {
                    equal = cells_equal((*mine[c])[r], (*theirs[c])[it->second]);
                }
                if (equal) {
                    out[r] = it->second;
                    break;
                }
            }
        }
    });
    return out;
}

namespace {

// The largest code there is, so missing cells sort behind all others. It is left out when the
// codes are reversed, which keeps them last in descending order too.
constexpr std::uint32_t kMissingLast = std::numeric_limits<std::uint32_t>::max();

// Per cell, a number that orders the cells as sorted_order does: by compare_cells in the
// direction asked, missing cells last. Each distinct text and number is compared once instead
// of at every step of the sort. None when the column holds a NaN, which compares equal to
// every number and so gives no such numbering.
std::optional<std::vector<std::uint32_t>> order_codes(const std::vector<Cell>& cells,
                                                      bool ascending) {
    // For the cells 2.5, "b", 1, "a" the ascending codes are 1, 3, 0, 2, as numbers come before
    // texts. Descending takes them from 3 and gives 2, 0, 3, 1.
    std::vector<double> numbers;
    std::unordered_map<const void*, std::uint32_t> node_slot;
    std::vector<const QString*> texts; // one per stored text
    for (const Cell& c : cells) {
        if (is_number(c)) {
            if (std::isnan(number_of(c))) {
                return std::nullopt;
            }
            numbers.push_back(number_of(c));
        } else if (is_text(c)) {
            // Cells sharing a stored text get one slot, so the text enters the sort below once
            // however often it occurs.
            if (node_slot.try_emplace(c.text_id(), static_cast<std::uint32_t>(texts.size()))
                    .second) {
                texts.push_back(&text_of(c));
            }
        }
    }
    std::sort(numbers.begin(), numbers.end());
    // -0 and 0 are one value, as compare_cells has them
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());

    std::vector<std::uint32_t> by_text(texts.size());
    std::iota(by_text.begin(), by_text.end(), 0);
    std::sort(by_text.begin(), by_text.end(), [&](std::uint32_t a, std::uint32_t b) {
        return QString::compare(*texts[a], *texts[b], Qt::CaseSensitive) < 0;
    });
    // texts after all numbers; equal texts stored apart share their rank
    std::vector<std::uint32_t> text_rank(texts.size());
    auto rank = static_cast<std::uint32_t>(numbers.size());
    for (size_t i = 0; i < by_text.size(); ++i) {
        if (i > 0 &&
            QString::compare(*texts[by_text[i - 1]], *texts[by_text[i]], Qt::CaseSensitive) != 0) {
            ++rank;
        }
        text_rank[by_text[i]] = rank;
    }
    // `rank` is the last rank used if there are texts, but just the count of numbers if there are
    // none, hence the difference of one.
    const std::uint32_t distinct = texts.empty() ? rank : rank + 1;

    std::vector<std::uint32_t> codes(cells.size());
    for (size_t r = 0; r < cells.size(); ++r) {
        const Cell& c = cells[r];
        std::uint32_t code = kMissingLast;
        if (is_number(c)) {
            // The number was collected in the first loop, so lower_bound lands on it exactly and
            // its position is its rank.
            code = static_cast<std::uint32_t>(
                std::lower_bound(numbers.begin(), numbers.end(), number_of(c)) - numbers.begin());
        } else if (is_text(c)) {
            code = text_rank[node_slot.find(c.text_id())->second];
        }
        if (!ascending && code != kMissingLast) {
            code = distinct - 1 - code;
        }
        codes[r] = code;
    }
    return codes;
}

} // namespace

// Returns the row numbers in sorted order and leaves the table unchanged. Earlier keys take
// precedence, and rows equal in all keys keep their order because the sort is stable.
std::vector<int> DataTable::sorted_order(const std::vector<SortKey>& keys) const {
    std::vector<int> order(rows_);
    std::iota(order.begin(), order.end(), 0);
    std::vector<std::vector<std::uint32_t>> codes(keys.size());
    // Jobs for several keys may write this at once, so it is atomic. A single key without codes
    // sends all keys to the cell comparison further down.
    std::atomic<bool> numbered{true};
    run_jobs(keys.size(), [&](size_t k, int) {
        auto c = order_codes(columns_[keys[k].column]->cells, keys[k].ascending);
        if (c) {
            codes[k] = std::move(*c);
        } else {
            numbered = false;
        }
    });
    if (numbered) {
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            for (const auto& c : codes) {
                if (c[a] != c[b]) {
                    return c[a] < c[b];
                }
            }
            return false;
        });
        return order;
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (const auto& k : keys) {
            const auto& cells = columns_[k.column]->cells;
            const Cell& x = cells[a];
            const Cell& y = cells[b];
            // missing stays last in both directions
            if (is_missing(x) != is_missing(y)) {
                return is_missing(y);
            }
            const int c = compare_cells(x, y);
            if (c != 0) {
                // Descending order flips the test instead of reversing the finished list, which
                // would also reverse rows that are equal in all keys.
                return k.ascending ? c < 0 : c > 0;
            }
        }
        return false;
    });
    return order;
}

// Ranks the numbers of one column separately within each group of `part_cols`, or over the whole
// table if none are given. The result has one cell per row; rows whose value is missing, a text or
// NaN stay missing and do not affect the ranks of others.
std::vector<Cell> DataTable::rank_within(int value_col, const std::vector<int>& part_cols,
                                         RankMethod method, bool ascending) const {
    std::vector<Cell> out(rows_);
    std::vector<Part> parts;
    if (part_cols.empty()) {
        Part all;
        all.rows.resize(rows_);
        std::iota(all.rows.begin(), all.rows.end(), 0);
        parts.push_back(std::move(all));
    } else {
        parts = split_by(part_cols);
    }
    const auto& cells = columns_[value_col]->cells;
    for (const auto& part : parts) {
        std::vector<int> rows;
        std::vector<double> values;
        for (int r : part.rows) {
            // NaN is left out because rank_values sorts with < and >, which give no valid order
            // once a NaN is among the values.
            if (is_number(cells[r]) && !std::isnan(number_of(cells[r]))) {
                rows.push_back(r);
                values.push_back(number_of(cells[r]));
            }
        }
        const auto ranks = rank_values(values, method, ascending);
        // ranks[i] belongs to the i-th number kept, so `rows` leads back to the row of the table.
        for (size_t i = 0; i < rows.size(); ++i) {
            out[rows[i]] = static_cast<double>(ranks[i]);
        }
    }
    return out;
}

// Gives the positions in the order of `names` and throws at the first name the table lacks, so a
// caller that gets a result can use it without testing for -1.
std::vector<int> DataTable::column_indexes(const QStringList& names) const {
    std::vector<int> out;
    out.reserve(names.size());
    for (const auto& n : names) {
        const int idx = column_index(n);
        if (idx < 0) {
            throw MissingColumnError(
                QStringLiteral("Die Tabelle enthält keine Spalte „%1“.").arg(n));
        }
        out.push_back(idx);
    }
    return out;
}

QStringList distinct_texts(const DataTable& table, int col) {
    QStringList values;
    // Accepts the -1 that column_index returns for an unknown name and answers with an empty list.
    if (col < 0) {
        return values;
    }
    QSet<QString> seen;
    for (int r = 0; r < table.row_count(); ++r) {
        if (is_missing(table.at(r, col))) {
            continue;
        }
        // Compares what is displayed, not the cells: in a whole column the number 1 and the text
        // "1" give a single entry.
        QString value = table.cell_text(r, col);
        if (!seen.contains(value)) {
            seen.insert(value);
            values.push_back(std::move(value));
        }
    }
    return values;
}

// Ascending, the values 10, 20, 20, 30 get the ranks 1, 2, 2, 4 with Min and 1, 2, 2, 3 otherwise;
// descending with Min gives 4, 2, 2, 1. The values must not contain NaN.
std::vector<int> rank_values(const std::vector<double>& values, RankMethod method, bool ascending) {
    const size_t n = values.size();
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return ascending ? values[a] < values[b] : values[a] > values[b];
    });
    std::vector<int> ranks(n);
    int dense = 0;
    for (size_t i = 0; i < n;) {
        size_t j = i;
        // Widens i to j over all equal values, which stand side by side after the sort. They share
        // one rank, taken from the position of the first or from the count of distinct values so
        // far.
        while (j + 1 < n && values[order[j + 1]] == values[order[i]]) {
            ++j;
        }
        ++dense;
        const int rank = method == RankMethod::Min ? static_cast<int>(i) + 1 : dense;
        for (size_t k = i; k <= j; ++k) {
            ranks[order[k]] = rank;
        }
        i = j + 1;
    }
    return ranks;
}

// Returns map(cell) for all cells in their order. `map` runs on several threads at once and only
// once per stored text in a stretch, so it must allow concurrent calls and depend on nothing but
// the cell's value.
std::vector<Cell> map_cells(const std::vector<Cell>& cells,
                            const std::function<Cell(const Cell&)>& map) {
    constexpr size_t kStretch = 32 * 1024;
    const size_t n = cells.size();
    // At least one stretch even for an empty list, so that parts.front() exists below.
    const size_t stretches = std::max<size_t>(1, (n + kStretch - 1) / kStretch);
    std::vector<std::vector<Cell>> parts(stretches);
    run_jobs(stretches, [&](size_t k, int) {
        const size_t begin = k * kStretch;
        const size_t end = std::min(n, begin + kStretch);
        // The values of the stretch, and for each of its cells the number of its value: the
        // copies are then made with one reference count change per value.
        std::vector<Cell> values;
        std::vector<std::uint32_t> value_of(end - begin);
        std::unordered_map<const void*, std::uint32_t> value_of_text;
        const void* last_id = nullptr;
        std::uint32_t last = 0;
        // The cells A, A, 5, B, A, with the As sharing one stored text, give three values for A, 5
        // and B and the numbers 0, 0, 1, 2, 0. Cells without a text are mapped one by one.
        for (size_t r = begin; r < end; ++r) {
            const Cell& cell = cells[r];
            if (const void* id = cell.text_id()) {
                // Remembers the last text, so a run of the same text costs one look into the map.
                if (id != last_id) {
                    const auto [it, fresh] =
                        value_of_text.try_emplace(id, static_cast<std::uint32_t>(values.size()));
                    if (fresh) {
                        values.push_back(map(cell));
                    }
                    last_id = id;
                    last = it->second;
                }
                value_of[r - begin] = last;
            } else {
                value_of[r - begin] = static_cast<std::uint32_t>(values.size());
                values.push_back(map(cell));
            }
        }
        // The addresses are taken only once `values` is complete, because it may move its cells
        // while growing.
        std::vector<const Cell*> pointers(values.size());
        for (size_t v = 0; v < values.size(); ++v) {
            pointers[v] = &values[v];
        }
        Cell::append_copies(parts[k], pointers, value_of.data(), value_of.size());
    });
    if (parts.size() == 1) {
        return std::move(parts.front());
    }
    std::vector<Cell> out;
    out.reserve(n);
    // Joining the parts in stretch order puts the result for cells[i] at out[i].
    for (auto& part : parts) {
        out.insert(out.end(), std::make_move_iterator(part.begin()),
                   std::make_move_iterator(part.end()));
    }
    return out;
}

} // namespace fxl::core
