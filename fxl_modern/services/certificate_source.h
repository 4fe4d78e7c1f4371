#pragma once

#include "fxl_modern/core/data_table.h"

#include <QString>

namespace fxl::services {

// Reading a saved evaluation back as the source of a certificate print, shared by the
// certificate page and the command-line program.

// Reads an evaluation file: .xlsx/.xlsm/.xls through the workbook reader (sheet "Gesamt",
// else the first sheet), anything else as CSV. A file without rows gives an empty table;
// otherwise the columns get their canonical names and every missing cell becomes the empty
// text. Reading errors pass through as the readers throw them. An .xls file is read in a
// child process (read_xls_in_child), so that a damaged one cannot crash the caller.
core::DataTable _read_certificate_source(const QString& path);

// Checks and tidies a table before it becomes the certificate source: canonical names, missing
// cells as the empty text. Throws core::DataError for an empty table and
// core::MissingColumnError naming every absent column of Klasse, Urkunde, Vorname, Nachname,
// Geschlecht and Gesamtpunkte.
core::DataTable prepare_certificate_source(const core::DataTable& table);

} // namespace fxl::services
