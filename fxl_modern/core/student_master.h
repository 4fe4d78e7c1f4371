#pragma once

#include "fxl_modern/core/data_table.h"

#include <optional>

namespace fxl::core {

// One row per distinct student of a results table, with Geburtstag_ISO, Klassenstufe and
// Jahrgang derived. Students are told apart by their identity columns, the sex compared as in
// sex_compare_cell; each keeps the spelling of the first row read for it.
DataTable build_student_master_from_long_df(const DataTable& table);

// The form in which sexes are compared when students are matched: trimmed and in lower case
// ("M" and " m" are one), a missing cell stays missing.
Cell sex_compare_cell(const Cell& geschlecht);
// A copy of the table whose Geschlecht column holds the compared form; a table without that
// column comes back as it is. The other columns are shared, not copied.
DataTable with_sex_compared(const DataTable& table);

// Leading decimal digits of the trimmed class text (5a -> 5, "10 b" -> 10), or none.
std::optional<int> _extract_grade_from_class(const Cell& klasse);

} // namespace fxl::core
