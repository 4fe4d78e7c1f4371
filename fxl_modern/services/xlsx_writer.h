#pragma once

#include "fxl_modern/core/data_table.h"

#include <QString>
#include <optional>
#include <vector>

namespace fxl::services {

// One sheet of a workbook to write.
struct XlsxSheet {
    QString name;                           // must already be safe and unique (sheet_names.h)
    const core::DataTable* table = nullptr; // columns and cells
    std::optional<std::vector<int>> rows;   // table rows in this order; none: all rows
};

// Writes a workbook (the program's one XLSX writer). Each sheet: a header row with the column
// names (bold, centred, at the top, thin border all round), then one row per table row from
// the first column. Numbers become number cells, texts text cells (a text starting with "="
// stays text, one holding "_x0041_" keeps it: xlsx_text_escapes.h), missing cells stay empty. The
// file is replaced only when complete; a library failure throws core::WorkbookError, file failures
// as save_file_atomically throws them.
void write_xlsx(const QString& path, const std::vector<XlsxSheet>& sheets);

} // namespace fxl::services
