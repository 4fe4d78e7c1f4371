#pragma once

#include "fxl_modern/core/data_table.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace fxl::core {

// What the row and cell elements of a worksheet mean, for every parser of its XML: where each
// element puts the reader, and the value a cell element gives.

// The largest sheet a spreadsheet program can hold.
constexpr int kMaxSheetRows = 1048576;
constexpr int kMaxSheetColumns = 16384;

// Where the reader stands: the current row and column as the elements met so far set them.
struct CellCursor {
    int row = -1;
    int col = -1;
    bool met_row = false;           // a row element was met
    bool first_row_numbered = true; // the first row element met carried its number
};

// Moves the cursor to a row element with this `r` attribute (empty for none). Gives what is
// wrong with the sheet in German words ("ungültige Zeilennummer"), or an empty text.
QString enter_row(CellCursor& at, QStringView r);
// The same for a cell element.
QString enter_cell(CellCursor& at, QStringView r);

// The value of a cell element: its type attribute `t`, the text of its <v> element, and the
// text of its <is> element where it has one. `ok` turns false for a reference to a shared text
// that the workbook lacks.
Cell cell_value(const QString& type, const QString& value, const QString& inline_text,
                bool has_inline, const QStringList& shared, bool& ok);

} // namespace fxl::core
