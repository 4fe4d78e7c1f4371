#include "fxl_modern/services/xlsx_sheet_xml.h"

#include "fxl_modern/services/xlsx_xml.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace fxl::services::xlsx {

namespace {

using core::Cell;

constexpr std::string_view kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::int32_t kNotLookedUp = -2;
constexpr std::int32_t kNoText = -1;
// Rows of a sheet's shared form state the columns they span per block of this many rows.
constexpr int kSpanBlock = 16;

void append(std::string& out, std::string_view text) {
    out.append(text.data(), text.size());
}

bool is_finite_number(const Cell& cell) {
    return core::is_number(cell) && std::isfinite(core::number_of(cell));
}

// Whether the cell goes into the sheet at all: a number other than NaN, a non-empty text.
bool is_shown(const Cell& cell) {
    if (core::is_number(cell)) {
        return !std::isnan(core::number_of(cell));
    }
    return core::is_text(cell) && !core::text_of(cell).isEmpty();
}

} // namespace

QString shown_text(const Cell& cell) {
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

std::int32_t SharedStrings::index_of(const QString& text) {
    const auto it = index_.constFind(text);
    if (it != index_.cend()) {
        return *it;
    }
    const auto index = static_cast<std::int32_t>(texts_.size());
    texts_.push_back(text);
    index_.insert(text, index);
    return index;
}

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
        size += 16 + static_cast<size_t>(texts_[i].size()); // <si><t></t></si> and the text
        if (size >= bytes) {
            out.emplace_back(begin, i + 1);
            begin = i + 1;
            size = 0;
        }
    }
    if (begin < texts_.size() || out.empty()) {
        out.emplace_back(begin, texts_.size());
    }
    return out;
}

void TableStringIndexes::index_sheet(const XlsxSheet& sheet, SharedStrings& strings) {
    const core::DataTable& table = *sheet.table;
    const int columns = table.column_count();
    if (columns == 0) {
        return;
    }
    std::uint64_t uses = 0;
    if (header.empty()) {
        header.resize(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            const QString& name = table.column_name(c);
            header[static_cast<size_t>(c)] =
                name.isEmpty() ? kNoText : strings.index_of(cell_text(name));
        }
        cells.assign(static_cast<size_t>(table.row_count()) * static_cast<size_t>(columns),
                     kNotLookedUp);
    }
    uses += static_cast<std::uint64_t>(
        std::count_if(header.begin(), header.end(), [](std::int32_t i) { return i >= 0; }));
    std::vector<const std::vector<Cell>*> column_cells;
    for (int c = 0; c < columns; ++c) {
        column_cells.push_back(&table.column(c).cells);
    }
    const int rows = sheet.rows ? static_cast<int>(sheet.rows->size()) : table.row_count();
    for (int i = 0; i < rows; ++i) {
        const int r = sheet.rows ? (*sheet.rows)[static_cast<size_t>(i)] : i;
        std::int32_t* indexes =
            cells.data() + static_cast<size_t>(r) * static_cast<size_t>(columns);
        for (int c = 0; c < columns; ++c) {
            std::int32_t& index = indexes[c];
            if (index == kNotLookedUp) {
                const QString text =
                    shown_text((*column_cells[static_cast<size_t>(c)])[static_cast<size_t>(r)]);
                index = text.isNull() ? kNoText : strings.index_of(text);
            }
            uses += index >= 0 ? 1 : 0;
        }
    }
    strings.add_uses(uses);
}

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
    const size_t mark = out.size();
    append(out, "<row r=\"");
    append(out, row_number);
    if (!spans.empty()) {
        append(out, "\" spans=\"");
        append(out, spans);
    }
    append(out, "\">");
    bool any = false;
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
            if (shared_ != nullptr && (i == begin || (sheet_row - 1) % kSpanBlock == 0)) {
                spans = spans_of_block(sheet_row);
            }
            append_row(out, i, spans);
        }
    }
    if (end == rows_) {
        if (columns_ > 0) {
            append(out, "</sheetData>");
        }
        append(out, "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
                    "header=\"0.3\" footer=\"0.3\"/></worksheet>");
    }
}

} // namespace fxl::services::xlsx
