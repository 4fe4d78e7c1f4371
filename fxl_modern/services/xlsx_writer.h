#pragma once

#include "fxl_modern/core/data_table.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace fxl::services {

// How the cells' texts are stored: in the cells themselves, or once in the workbook's table of
// shared texts to which the cells refer.
enum class XlsxStrings { Inline, Shared };

// One sheet of a workbook to write.
struct XlsxSheet {
    QString name;                           // must already be safe and unique (sheet_names.h)
    const core::DataTable* table = nullptr; // columns and cells
    std::optional<std::vector<int>> rows;   // table rows in this order; none: all rows
};

// How a workbook is written; the defaults are those of every workbook the program saves.
struct XlsxOptions {
    std::optional<XlsxStrings> strings; // none: xlsx_strings_for the number of sheets
    QDateTime created;                  // the document's creation time; invalid: now
};

// The program's workbook writer. Each sheet: a header row with the column names (bold,
// centred, at the top, thin border all round), then one row per table row from the first
// column. Numbers become number cells, ±infinity the texts "inf" and "-inf", texts text cells
// (a text starting with "=" stays text, one holding "_x0041_" keeps it: xlsx_text_escapes.h;
// texts longer than a cell holds are cut), missing cells, NaN and empty texts stay empty. The
// sheets are made and compressed on all cores. A workbook the format cannot hold (too many
// sheets, rows or columns, more than 4 GB) throws core::WorkbookError with a German sentence.
QByteArray xlsx_bytes(const std::vector<XlsxSheet>& sheets, const XlsxOptions& options = {});

// Writes that workbook to `path`, replacing an existing file only when complete; file
// failures throw as save_file_atomically throws them.
void write_xlsx(const QString& path, const std::vector<XlsxSheet>& sheets,
                const XlsxOptions& options = {});

// Texts stand in their cells, the quickest to write, up to 4,000 sheets; beyond, in the shared
// table, which holds once each of the names that thousands of sheets repeat.
XlsxStrings xlsx_strings_for(size_t sheet_count);

} // namespace fxl::services
