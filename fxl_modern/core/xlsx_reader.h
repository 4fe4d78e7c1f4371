#pragma once

#include "fxl_modern/core/data_table.h"

#include <QString>
#include <QStringList>

namespace fxl::core {

// Reading worksheets of spreadsheet files back into tables. The first row holding a value
// gives the column names; numbers become numbers, texts texts, empty cells missing cells.
// A damaged or foreign file throws FormatError, an unreadable one FileError, each with a
// German sentence; no input makes these functions crash.

// Names of the worksheets of an .xlsx/.xlsm file in tab order.
QStringList xlsx_sheet_names(const QString& path);
// The worksheet of that name, or the first worksheet when `sheet_name` is empty. A missing
// sheet of that name throws FormatError.
DataTable read_xlsx_sheet(const QString& path, const QString& sheet_name = QString());

// The same for the old binary .xls format.
QStringList xls_sheet_names(const QString& path);
DataTable read_xls_sheet(const QString& path, const QString& sheet_name = QString());

// A saved evaluation: the worksheet "Gesamt" when there is one, otherwise the first one; .xls
// files by their extension, every other file as .xlsx/.xlsm. The .xls library runs in this
// process and is not safe on damaged files: callers outside its child process read .xls
// through services::read_xls_in_child.
DataTable read_result_workbook(const QString& path);

} // namespace fxl::core
