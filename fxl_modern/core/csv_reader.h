#pragma once

#include "fxl_modern/core/data_table.h"

#include <QString>

namespace fxl::core {

// Reads one CSV file into a table of text cells with its headers as written. Tries UTF-8
// (with and without byte-order mark) and Windows-1252 with ";" and then ",", and finally a
// reading that detects the separator. Throws FormatError / FileError with a German sentence
// naming the file when no reading works.
DataTable read_csv_smart(const QString& path);

} // namespace fxl::core
