#pragma once

#include "fxl_modern/services/xlsx_writer.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fxl::services::xlsx {

// The text a table cell shows in a sheet: its text in the cell's form (cell_text), "inf" or
// "-inf" for an infinite number, none (a null string) for a finite number, NaN or a missing or
// empty cell.
QString shown_text(const core::Cell& cell);

// Texts met in one run of a sheet's rows, each once, in the order first met there.
struct TextRun {
    std::vector<QString> texts;
    std::vector<std::int32_t> indexes; // of each text in the shared table, once indexed
};

// The workbook's table of shared texts (XlsxStrings::Shared): every distinct text once, in the
// order of first use, sheet by sheet, row by row, column by column.
class SharedStrings final {
public:
    SharedStrings();

    // The index of the text (in its cell form), adding it at the end when new.
    std::int32_t index_of(const QString& text);
    // The indexes of the runs' texts, as index_of would give them for the runs' texts one after
    // the other, found on all cores.
    void index_runs(std::vector<TextRun>& runs);

    const std::vector<QString>& texts() const { return texts_; }
    // Cells showing one of the texts, repeats counted.
    std::uint64_t uses() const { return uses_; }
    void add_uses(std::uint64_t n) { uses_ += n; }

    // The part's XML of texts [begin, end): with the part's start when begin is 0 and its end
    // when end is the last.
    void append_xml(std::string& out, size_t begin, size_t end) const;
    // The texts cut into runs of about `bytes` bytes of XML each.
    std::vector<std::pair<size_t, size_t>> pieces(size_t bytes) const;

private:
    struct Hash {
        size_t operator()(const QString& text) const { return qHash(text); }
    };
    // The texts' indexes, split by their hash so that the runs are looked up on all cores.
    using Shard = std::unordered_map<QString, std::int32_t, Hash>;
    std::vector<Shard> shards_;
    std::vector<QString> texts_;
    std::uint64_t uses_ = 0;
};

// The shared-text index of the column names and cells of one table; -1 where a cell shows no
// text.
struct TableStringIndexes {
    std::vector<std::int32_t> header;
    std::vector<std::int32_t> cells; // row * column_count + column

    // Indexes every cell the sheet shows (header and rows) that has not been looked up yet, in
    // the order the sheet shows them, and counts every use in `strings`.
    void index_sheet(const XlsxSheet& sheet, SharedStrings& strings);
};

// The XML of one worksheet, written in pieces of rows so that large sheets are made (and
// deflated) on several threads. Texts stand in the cells, or as indexes into the shared texts
// when `shared` is given. Empty and NaN cells are left out, and rows without any cell.
class SheetXml final {
public:
    SheetXml(const XlsxSheet& sheet, bool selected, const TableStringIndexes* shared);

    int row_count() const { return rows_; }
    // Runs of rows [begin, end) of about `cells` cells each, covering all rows (one empty run
    // for a sheet without rows); cut only at multiples of 16 sheet rows.
    std::vector<std::pair<int, int>> pieces(int cells) const;
    // The XML of rows [begin, end): the sheet's start first when begin is 0 (with its header
    // row), the sheet's end last when end is row_count().
    void append_xml(std::string& out, int begin, int end) const;

private:
    int table_row(int i) const { return sheet_.rows ? (*sheet_.rows)[static_cast<size_t>(i)] : i; }
    bool shows_cell(int table_row, int col) const;
    void append_start(std::string& out) const;
    void append_header(std::string& out) const;
    // The row's cells, or nothing when it has none.
    void append_row(std::string& out, int i, const std::string& spans) const;
    std::string spans_of_block(int sheet_row) const;

    const XlsxSheet& sheet_;
    const core::DataTable& table_;
    bool selected_;
    const TableStringIndexes* shared_;
    int rows_ = 0;
    int columns_ = 0;
    int last_sheet_row_ = 0; // 1-based, the header row counted; 0 for a sheet without cells
    std::vector<std::string> letters_;
};

} // namespace fxl::services::xlsx
