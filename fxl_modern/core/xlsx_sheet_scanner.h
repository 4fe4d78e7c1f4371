#pragma once

#include "fxl_modern/core/sheet_grid.h"
#include "fxl_modern/core/xlsx_cells.h"

#include <QByteArray>
#include <QSet>
#include <QStringList>
#include <string_view>

namespace fxl::core {

// Reads the rows and cells of a stretch of a worksheet's sheet data (the XML between the
// <sheetData> tags, or a run of its row elements) into `grid`, as the XML reader reads them,
// several times as fast. It takes only what it fully understands: elements and attributes,
// text with the five predefined entities and character references, names without a prefix
// or with one of `prefixes` (declared outside the stretch). On anything else (a comment,
// CDATA, a new namespace declaration, XML that is not well formed, a cell the reader would
// call damaged) it gives false, and the stretch is for the XML reader, which says what is
// wrong. The bytes must pass is_xml_utf8 (xml_cursor.h, checked by the caller).
bool scan_sheet_cells(std::string_view xml, const QStringList& shared,
                      const QSet<QByteArray>& prefixes, SheetGrid& grid, CellCursor& at);

} // namespace fxl::core
