#pragma once

#include "fxl_modern/core/data_table.h"

#include <optional>

namespace fxl::core {

// One row per distinct student of a results table, with Geburtstag_ISO, Klassenstufe and
// Jahrgang derived.
DataTable build_student_master_from_long_df(const DataTable& table);

// Leading decimal digits of the trimmed class text (5a -> 5, "10 b" -> 10), or none.
std::optional<int> _extract_grade_from_class(const Cell& klasse);

} // namespace fxl::core
