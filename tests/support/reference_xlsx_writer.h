#pragma once

#include "fxl_modern/services/xlsx_writer.h"

#include <QByteArray>
#include <ctime>
#include <vector>

namespace fxl::test {

// The workbook as the spreadsheet library (libxlsxwriter) writes the same sheets, the way the
// program wrote its workbooks before it had a writer of its own: the yardstick the program's
// writer is compared with, part by part. `strings` picks the library's mode: inline strings
// are its streaming mode, shared strings its in-memory mode. `created` is the creation time of
// the document properties. Throws std::runtime_error when the library fails.
QByteArray reference_xlsx_bytes(const std::vector<services::XlsxSheet>& sheets,
                                services::XlsxStrings strings, std::time_t created);

} // namespace fxl::test
