#pragma once

#include "fxl_modern/core/data_table.h"

#include <QByteArray>
#include <QString>

namespace fxl::services {

// The line end of CSV files this program writes: CR LF on Windows, LF elsewhere.
QByteArray csv_line_end();

// The field as it stands in a line: enclosed in double quotes (inner quotes doubled) only when
// it holds ";", a double quote or a line break.
QString csv_field(const QString& text);

// The whole file: UTF-8 byte-order mark, the column names, then one line per row with the
// cells as DataTable::cell_text writes them, all separated by ";", lines ended by `line_end`.
QByteArray csv_bytes(const core::DataTable& table, const QByteArray& line_end = csv_line_end());

// Writes csv_bytes() atomically to `path`, replacing an existing file. A permission denial
// throws core::PermissionError (callers may retry under another name), any other failure
// core::FileError.
void write_csv(const core::DataTable& table, const QString& path);

} // namespace fxl::services
