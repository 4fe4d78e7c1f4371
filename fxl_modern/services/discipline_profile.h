#pragma once

#include "fxl_modern/core/data_table.h"
#include "fxl_modern/services/evaluation_types.h"

#include <QString>

namespace fxl::services {

// The rule record of every discipline of a results table, in ascending order of name. An
// empty table gives an empty map; a table without `Disziplin` throws core::MissingColumnError.
ProfileMap build_profile(const core::DataTable& raw);

// German one-line description of a scoring rule ("Beste 2 von 3 addieren").
QString _format_scoring_rule(const QString& mode, int n, int m);

} // namespace fxl::services
