#pragma once

#include "fxl_modern/core/data_table.h"
#include "fxl_modern/core/student_mapping.h"

#include <QStringList>

namespace fxl::services {

// All results exports read, normalised and concatenated; numeric columns converted.
core::DataTable load_eval_raw_df(const QStringList& paths);

// Proposes a column for each of the five target fields (or the empty text).
core::StudentMapping auto_map_columns(const QStringList& columns);

// The student table (Vorname, Nachname, Klasse, Geschlecht, Geburtstag as text), one row per
// distinct student. Throws DataError "Spaltenzuordnung unvollständig: …" for unmapped fields.
core::DataTable load_students_df(const QStringList& paths, const core::StudentMapping& mapping);

} // namespace fxl::services
