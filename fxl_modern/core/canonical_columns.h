#pragma once

#include "fxl_modern/core/data_table.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace fxl::core {

// Normalised header key -> canonical column name (33 rows).
const QHash<QString, QString>& _CANON_MAP();

// Lower case, trimmed, runs of white space as one underscore ("First Name" -> "first_name").
QString normalize_header_key(const QString& header);

// A copy with canonical, unique column names (the second "Vorname" becomes "Vorname_2").
// Cells do not change. A table with a header but no rows is renamed as well, so that tables
// concatenated later join their columns by canonical name.
DataTable normalize_columns(DataTable table);

// What a file is by its canonical column names: a results export (Disziplin with Ergebnis, or
// any of Endwert, Ergebnis_Wert and Versuch), else a student list (Vorname, Nachname, Klasse
// and Geschlecht), else unknown.
enum class CsvKind { Results, StudentList, Unknown };
CsvKind classify_csv_columns(const QStringList& canonical_columns);

} // namespace fxl::core
