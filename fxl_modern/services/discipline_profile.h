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

// The profile rebuilt from the results after files were added or removed, with the teacher's
// edits kept: for every discipline of `rebuilt` whose entry in `current` differs from the one
// `built_before` (the profile `current` was made from) holds, or that `built_before` lacks,
// the entry of `current`. Disciplines no longer present go.
ProfileMap keep_profile_edits(const ProfileMap& rebuilt, const ProfileMap& current,
                              const ProfileMap& built_before);

} // namespace fxl::services
