/*
 * Turns sheets of a table into worksheet XML, with the texts either in the cells or as numbers
 * into one table shared by the workbook. For shared texts, TableStringIndexes works out what text
 * each cell shows, SharedStrings numbers the distinct texts, and SheetXml then writes those
 * numbers. So index_sheet has to be done for a sheet before its rows are written, because
 * append_row reads the numbers unchecked. Both XML writers append a range to the caller's string,
 * and the ranges joined in order make up the whole part.
 */
#include "fxl_modern/services/xlsx_sheet_xml.h"

#include "fxl_modern/core/parallel_jobs.h"
#include "fxl_modern/services/xlsx_xml.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace fxl::services::xlsx {

namespace {

using core::Cell;

constexpr std::string_view kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Both marks are negative, so `index >= 0` alone means that a cell shows a text. They differ so
// that a cell found to have no text is not examined again when another sheet shows the same table.
constexpr std::int32_t kNotLookedUp = -2;
constexpr std::int32_t kNoText = -1;
// Rows of a sheet's shared form state the columns they span per block of this many rows.
constexpr int kSpanBlock = 16;
// Shards of the shared texts' index: enough that all cores share the lookups evenly.
constexpr size_t kShards = 64;

void append(std::string& out, std::string_view text) {
    out.append(text.data(), text.size());
}

bool is_finite_number(const Cell& cell) {
    return core::is_number(cell) && std::isfinite(core::number_of(cell));
}

// Whether the cell goes into the sheet at all: a number other than NaN, a non-empty text.
bool is_shown(const Cell& cell) {
    // Infinity passes here because shown_text gives it a text. The two functions have to agree:
    // append_row asks for a text or its number for each cell that passes here and is not a finite
    // number.
    if (core::is_number(cell)) {
        return !std::isnan(core::number_of(cell));
    }
    return core::is_text(cell) && !core::text_of(cell).isEmpty();
}

} // namespace

QString shown_text(const Cell& cell) {
    // Callers tell "no text" by isNull, so an empty text gives a null string too, not merely an
    // empty one.
    if (core::is_text(cell)) {
        const QString& text = core::text_of(cell);
        return text.isEmpty() ? QString() : cell_text(text);
    }
    if (core::is_number(cell) && std::isinf(core::number_of(cell))) {
        // a spreadsheet has no infinite numbers; they stay readable as text
        return core::number_of(cell) > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    }
    return {};
}

SharedStrings::SharedStrings()
    : shards_(kShards) {}

// A new text's number is the size of texts_ before it is added: with three texts present, the
// fourth gets 3 and lands in texts_[3]. For a known text try_emplace leaves the entry as it is and
// the old number is returned.
std::int32_t SharedStrings::index_of(const QString& text) {
    Shard& shard = shards_[Hash()(text) % kShards];
    const auto [it, added] = shard.try_emplace(text, static_cast<std::int32_t>(texts_.size()));
    if (added) {
        texts_.push_back(text);
    }
    return it->second;
}

// Works in passes, each needing the results of the one before: hash the texts, enter them in the
// shards, count the new ones per run, number them, then read the numbers back. The result does not
// depend on which thread finishes first, since the numbers come from the order of the runs.
void SharedStrings::index_runs(std::vector<TextRun>& runs) {
    // Each text's entry in its shard, found shard by shard on all cores, the runs in their
    // order: a text is new in the run where its shard first meets it.
    struct Found {
        std::vector<std::int32_t*> entries;
        // Bytes rather than vector<bool>, whose neighbouring elements share storage: different
        // shard jobs write flags of the same run at the same time.
        std::vector<char> is_new;
        std::vector<size_t> shard;
    };
    std::vector<Found> found(runs.size());
    core::run_jobs(runs.size(), [&](size_t k, int) {
        const auto& texts = runs[k].texts;
        found[k].entries.assign(texts.size(), nullptr);
        found[k].is_new.assign(texts.size(), 0);
        found[k].shard.resize(texts.size());
        for (size_t j = 0; j < texts.size(); ++j) {
            // The shard is worked out beforehand so that the next pass, which walks over all texts
            // once per shard, skips the others' texts by comparing a number.
            found[k].shard[j] = Hash()(texts[j]) % kShards;
        }
    });
    // A job changes only the map of its own shard and the elements of `found` that belong to it,
    // so no lock is needed.
    core::run_jobs(kShards, [&](size_t s, int) {
        for (size_t k = 0; k < runs.size(); ++k) {
            for (size_t j = 0; j < runs[k].texts.size(); ++j) {
                if (found[k].shard[j] != s) {
                    continue;
                }
                // The -1 holds the place of a new text until the numbering pass fills it in. A
                // text known from an earlier call keeps the index it already has.
                const auto [it, added] = shards_[s].try_emplace(runs[k].texts[j], -1);
                // The address stays good while later texts are added, because an unordered_map
                // does not move its elements when it rehashes.
                found[k].entries[j] = &it->second;
                found[k].is_new[j] = added ? 1 : 0;
            }
        }
    });
    // New texts are numbered in run order, within a run in the order first met.
    std::vector<size_t> first(runs.size() + 1, texts_.size());
    // Running totals give each run its own range of numbers. With 10 texts present and 3, 0 and 2
    // new ones in three runs, `first` becomes 10, 13, 13, 15, so the third run fills 13 and 14.
    for (size_t k = 0; k < runs.size(); ++k) {
        first[k + 1] = first[k] + static_cast<size_t>(std::count(found[k].is_new.begin(),
                                                                 found[k].is_new.end(), 1));
    }
    texts_.resize(first.back());
    core::run_jobs(runs.size(), [&](size_t k, int) {
        size_t next = first[k];
        for (size_t j = 0; j < runs[k].texts.size(); ++j) {
            // Just one run holds the flag for a new text, so each entry and each place in texts_
            // has a single writer.
            if (found[k].is_new[j] != 0) {
                *found[k].entries[j] = static_cast<std::int32_t>(next);
                texts_[next++] = runs[k].texts[j];
            }
        }
    });
    // Needs a pass of its own: a run may use a text that is new in an earlier run, and its number
    // is certain only once all runs are numbered.
    core::run_jobs(runs.size(), [&](size_t k, int) {
        runs[k].indexes.resize(runs[k].texts.size());
        for (size_t j = 0; j < runs[k].texts.size(); ++j) {
            runs[k].indexes[j] = *found[k].entries[j];
        }
    });
}

// The start states the totals, so all uses and texts must be in before the first piece is made.
// For an empty table the range [0, 0) writes both the start and the end.
void SharedStrings::append_xml(std::string& out, size_t begin, size_t end) const {
    if (begin == 0) {
        append(out, kDeclaration);
        append(out, "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                    "count=\"");
        append_unsigned(out, uses_);
        append(out, "\" uniqueCount=\"");
        append_unsigned(out, texts_.size());
        append(out, "\">");
    }
    for (size_t i = begin; i < end; ++i) {
        append(out, "<si>");
        append_text_element(out, texts_[i]);
        append(out, "</si>");
    }
    if (end == texts_.size()) {
        append(out, "</sst>");
    }
}

std::vector<std::pair<size_t, size_t>> SharedStrings::pieces(size_t bytes) const {
    std::vector<std::pair<size_t, size_t>> out;
    size_t begin = 0;
    size_t size = 0;
    for (size_t i = 0; i < texts_.size(); ++i) {
        // An estimate: the length counts UTF-16 units, not the bytes of the finished XML. With
        // `bytes` 40 and texts of 10, 10 and 5 units, the sizes run 26, 52, giving [0, 2), and
        // then 21, giving [2, 3).
        size += 16 + static_cast<size_t>(texts_[i].size()); // <si><t></t></si> and the text
        if (size >= bytes) {
            out.emplace_back(begin, i + 1);
            begin = i + 1;
            size = 0;
        }
    }
    // An empty table still gets one piece, so that its start and end are written. When the last
    // text has just closed a piece no empty one follows, as it would write the closing tag again.
    if (begin < texts_.size() || out.empty()) {
        out.emplace_back(begin, texts_.size());
    }
    return out;
}

// May be called again for the same table by another sheet: the numbers found earlier are kept, and
// just the cells new to this sheet are looked up. This relies on the table staying unchanged
// between the calls.
void TableStringIndexes::index_sheet(const XlsxSheet& sheet, SharedStrings& strings) {
    const core::DataTable& table = *sheet.table;
    const auto columns = static_cast<size_t>(table.column_count());
    if (columns == 0) {
        return;
    }
    // An empty header marks the first call for this table, since tables without columns have
    // returned above. `cells` covers the whole table, including rows this sheet does not show.
    if (header.empty()) {
        header.resize(columns);
        for (size_t c = 0; c < columns; ++c) {
            const QString& name = table.column_name(static_cast<int>(c));
            header[c] = name.isEmpty() ? kNoText : strings.index_of(cell_text(name));
        }
        cells.assign(static_cast<size_t>(table.row_count()) * columns, kNotLookedUp);
    }
    // Counted on every call, even when the names are already indexed, because each sheet writes
    // its own header row.
    strings.add_uses(static_cast<std::uint64_t>(
        std::count_if(header.begin(), header.end(), [](std::int32_t i) { return i >= 0; })));

    // The rows in runs on all cores: each run notes the texts of the cells not looked up yet in
    // the order it meets them; the shared table numbers them in that order.
    constexpr size_t kRunRows = 2048;
    const size_t rows = sheet.rows ? sheet.rows->size() : static_cast<size_t>(table.row_count());
    struct Run {
        TextRun texts;
        std::vector<std::pair<size_t, std::int32_t>> cells; // cell, number of its text or -1
        std::uint64_t uses = 0;
    };
    if (rows <= kRunRows) {
        // one run: looked up here, as the texts come
        std::uint64_t uses = 0;
        for (size_t i = 0; i < rows; ++i) {
            const auto r = static_cast<size_t>(sheet.rows ? (*sheet.rows)[i] : static_cast<int>(i));
            for (size_t c = 0; c < columns; ++c) {
                std::int32_t& index = cells[r * columns + c];
                if (index == kNotLookedUp) {
                    const QString text =
                        shown_text(table.at(static_cast<int>(r), static_cast<int>(c)));
                    index = text.isNull() ? kNoText : strings.index_of(text);
                }
                uses += index >= 0 ? 1 : 0;
            }
        }
        strings.add_uses(uses);
        return;
    }
    // Rounded up so that the remainder gets a run: 5000 rows give 7047 / 2048 = 3 runs, the last
    // one holding rows 4096 to 4999.
    std::vector<Run> runs((rows + kRunRows - 1) / kRunRows);
    core::run_jobs(runs.size(), [&](size_t k, int) {
        Run& run = runs[k];
        // Numbers within this run, from 0, by which a repeated text is noted once. They become
        // shared indexes after index_runs.
        QHash<QString, std::int32_t> numbers;
        for (size_t i = k * kRunRows; i < std::min(rows, (k + 1) * kRunRows); ++i) {
            const auto r = static_cast<size_t>(sheet.rows ? (*sheet.rows)[i] : static_cast<int>(i));
            for (size_t c = 0; c < columns; ++c) {
                const size_t at = r * columns + c;
                // The threads only read `cells`; what they find goes into run.cells and is stored
                // after they are done. A cell known from an earlier sheet adds a use without a new
                // lookup.
                if (cells[at] >= 0) {
                    ++run.uses;
                    continue;
                }
                if (cells[at] == kNoText) {
                    continue;
                }
                const QString text = shown_text(table.at(static_cast<int>(r), static_cast<int>(c)));
                if (text.isNull()) {
                    run.cells.emplace_back(at, kNoText);
                    continue;
                }
                ++run.uses;
                auto it = numbers.constFind(text);
                if (it == numbers.cend()) {
                    it = numbers.insert(text, static_cast<std::int32_t>(run.texts.texts.size()));
                    run.texts.texts.push_back(text);
                }
                run.cells.emplace_back(at, *it);
            }
        }
    });
    std::vector<TextRun> texts;
    texts.reserve(runs.size());
    for (Run& run : runs) {
        // Takes just the texts out of the run; its cells and uses are still needed below, where
        // texts[k] has to match runs[k].
        texts.push_back(std::move(run.texts));
    }
    strings.index_runs(texts);
    // here, not on the runs' threads: a row that the sheet shows twice is in two runs
    std::uint64_t uses = 0;
    for (size_t k = 0; k < runs.size(); ++k) {
        for (const auto& [at, number] : runs[k].cells) {
            // A cell noted twice gets the same index both times, since equal texts share one
            // entry.
            cells[at] = number < 0 ? kNoText : texts[k].indexes[static_cast<size_t>(number)];
        }
        uses += runs[k].uses;
    }
    strings.add_uses(uses);
}

// Keeps references to the sheet and its table and the pointer to the indexes, so all of them must
// outlive this object.
SheetXml::SheetXml(const XlsxSheet& sheet, bool selected, const TableStringIndexes* shared)
    : sheet_(sheet)
    , table_(*sheet.table)
    , selected_(selected)
    , shared_(shared) {
    rows_ = sheet.rows ? static_cast<int>(sheet.rows->size()) : table_.row_count();
    columns_ = table_.column_count();
    for (int c = 0; c < columns_; ++c) {
        letters_.push_back(column_letters(c));
    }
    if (columns_ > 0) {
        last_sheet_row_ = 1;
        // Searches upwards for the last row with a cell to show; the first hit ends the outer
        // loop, as i + 2 is at least 2. If data row 3 is the last one, the result is sheet row 5.
        // With no hit it stays 1, the header.
        for (int i = rows_ - 1; i >= 0 && last_sheet_row_ == 1; --i) {
            for (int c = 0; c < columns_; ++c) {
                if (shows_cell(table_row(i), c)) {
                    last_sheet_row_ = i + 2;
                    break;
                }
            }
        }
    }
}

bool SheetXml::shows_cell(int r, int c) const {
    return is_shown(table_.at(r, c));
}

std::vector<std::pair<int, int>> SheetXml::pieces(int cells) const {
    if (columns_ == 0 || rows_ == 0) {
        return {{0, rows_}};
    }
    // sheet rows per piece, whole blocks; the first piece also holds the header row
    const int per_piece = std::max(1, cells / columns_ / kSpanBlock) * kSpanBlock;
    std::vector<std::pair<int, int>> out;
    // With 4096 cells and 10 columns per_piece is 400. The first piece is [0, 399), which with the
    // header makes sheet rows 1 to 400; the next is [399, 799), sheet rows 401 to 800. No block of
    // spans is thus split between two pieces.
    for (int begin = 0; begin < rows_;) {
        const int end = std::min(rows_, begin == 0 ? per_piece - 1 : begin + per_piece);
        out.emplace_back(begin, end);
        begin = end;
    }
    return out;
}

void SheetXml::append_start(std::string& out) const {
    append(out, kDeclaration);
    append(out, "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                "<dimension ref=\"A1");
    // A lone header cell leaves the range at "A1"; three columns with the last cell in row 5 give
    // "A1:C5". Without columns the condition is false, so letters_ is not read while empty.
    if (columns_ > 1 || last_sheet_row_ > 1) {
        out.push_back(':');
        append(out, letters_.back());
        append_unsigned(out, static_cast<unsigned>(last_sheet_row_));
    }
    append(out, selected_ ? "\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"/>"
                          : "\"/><sheetViews><sheetView workbookViewId=\"0\"/>");
    append(out, "</sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>");
    append(out, columns_ == 0 ? "<sheetData/>" : "<sheetData>");
}

void SheetXml::append_header(std::string& out) const {
    append(out, "<row r=\"1\"");
    if (shared_ != nullptr) {
        append(out, " spans=\"1:");
        append_unsigned(out, static_cast<unsigned>(columns_));
        out.push_back('"');
    }
    out.push_back('>');
    for (int c = 0; c < columns_; ++c) {
        append(out, "<c r=\"");
        append(out, letters_[static_cast<size_t>(c)]);
        append(out, "1\" s=\"1\"");
        const QString& name = table_.column_name(c);
        // A column without a name still gets its cell, so that the header style covers the full
        // width.
        if (name.isEmpty()) {
            append(out, "/>");
        } else if (shared_ != nullptr) {
            append(out, " t=\"s\"><v>");
            append_unsigned(out, static_cast<unsigned>(shared_->header[static_cast<size_t>(c)]));
            append(out, "</v></c>");
        } else {
            append(out, " t=\"inlineStr\"><is>");
            append_text_element(out, cell_text(name));
            append(out, "</is></c>");
        }
    }
    append(out, "</row>");
}

// The block is taken whole, whatever piece asks for it. Sheet row 20 is in block 1, whose data
// rows 15 to 30 are sheet rows 17 to 32; cells in columns B to D there give "2:4". An empty result
// means that the block has no cells, so its rows are dropped anyway.
std::string SheetXml::spans_of_block(int sheet_row) const {
    const int block = (sheet_row - 1) / kSpanBlock;
    int first = columns_;
    int last = -1;
    if (block == 0) {
        first = 0; // the header row fills every column
        last = columns_ - 1;
    } else {
        const int begin = block * kSpanBlock - 1; // the data row of the block's first sheet row
        const int end = std::min(rows_, begin + kSpanBlock);
        for (int i = begin; i < end; ++i) {
            const int r = table_row(i);
            for (int c = 0; c < columns_; ++c) {
                if (shows_cell(r, c)) {
                    first = std::min(first, c);
                    last = std::max(last, c);
                }
            }
        }
    }
    if (last < 0) {
        return {};
    }
    return std::to_string(first + 1) + ':' + std::to_string(last + 1);
}

void SheetXml::append_row(std::string& out, int i, const std::string& spans) const {
    const int r = table_row(i);
    char number[16];
    const auto number_end = std::to_chars(number, number + sizeof number, i + 2).ptr;
    const std::string_view row_number(number, static_cast<size_t>(number_end - number));
    // The row is begun before it is known to have cells; if none follows, the string is cut back
    // to this length.
    const size_t mark = out.size();
    append(out, "<row r=\"");
    append(out, row_number);
    if (!spans.empty()) {
        append(out, "\" spans=\"");
        append(out, spans);
    }
    append(out, "\">");
    bool any = false;
    // Indexed by the table's row, not the sheet's, since sheets that pick different rows share
    // these numbers.
    const std::int32_t* indexes =
        shared_ == nullptr
            ? nullptr
            : shared_->cells.data() + static_cast<size_t>(r) * static_cast<size_t>(columns_);
    for (int c = 0; c < columns_; ++c) {
        const Cell& cell = table_.at(r, c);
        if (!is_shown(cell)) {
            continue;
        }
        const bool number = is_finite_number(cell);
        any = true;
        append(out, "<c r=\"");
        append(out, letters_[static_cast<size_t>(c)]);
        append(out, row_number);
        if (number) {
            append(out, "\"><v>");
            append_number(out, core::number_of(cell));
            append(out, "</v></c>");
        } else if (indexes != nullptr) {
            append(out, "\" t=\"s\"><v>");
            append_unsigned(out, static_cast<unsigned>(indexes[c]));
            append(out, "</v></c>");
        } else {
            append(out, "\" t=\"inlineStr\"><is>");
            // Writes such a text straight from the table; other texts, and infinite numbers, go
            // through shown_text.
            if (core::is_text(cell) && is_plain_cell_text(core::text_of(cell))) {
                append_text_element(out, core::text_of(cell));
            } else {
                append_text_element(out, shown_text(cell));
            }
            append(out, "</is></c>");
        }
    }
    if (any) {
        append(out, "</row>");
    } else {
        out.resize(mark);
    }
}

// Changes nothing in the object, so several threads can make different ranges at once, each into
// its own string.
void SheetXml::append_xml(std::string& out, int begin, int end) const {
    if (begin == 0) {
        append_start(out);
        if (columns_ > 0) {
            append_header(out);
        }
    }
    if (columns_ > 0) {
        std::string spans;
        for (int i = begin; i < end; ++i) {
            const int sheet_row = i + 2;
            // Spans are worked out at the first row of a range and at each block's first sheet
            // row, such as 17 or 33, and reused for the rows between.
            if (shared_ != nullptr && (i == begin || (sheet_row - 1) % kSpanBlock == 0)) {
                spans = spans_of_block(sheet_row);
            }
            append_row(out, i, spans);
        }
    }
    if (end == rows_) {
        // Without columns append_start has already written a closed sheetData element.
        if (columns_ > 0) {
            append(out, "</sheetData>");
        }
        append(out, "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
                    "header=\"0.3\" footer=\"0.3\"/></worksheet>");
    }
}

} // namespace fxl::services::xlsx
