#pragma once

#include "fxl_modern/core/data_table.h"

#include <QString>

namespace fxl::core {

// Reads one CSV file into a table of text cells with its headers as written. Tries UTF-8
// (with and without byte-order mark) and Windows-1252 with ";" and then ",", and finally a
// reading that detects the separator. Throws FormatError / FileError with a German sentence
// naming the file when no reading works.
DataTable read_csv_smart(const QString& path);

// The first rows of a CSV file, read as read_csv_smart reads the whole file (the same readings
// in the same order), for a look at its columns without reading all of it: the bytes up to the
// first line end after `at_least` bytes that lies outside quotes. Where that head cannot be
// read (a line end inside a quoted field, only blank lines), the whole file is read instead.
// The columns are those of the whole file, except where only rows beyond the head decide the
// reading (a broken row, bytes of another encoding below the header).
DataTable read_csv_head(const QString& path, qsizetype at_least = 64 * 1024);

} // namespace fxl::core
