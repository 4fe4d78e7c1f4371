#pragma once

#include "fxl_modern/core/data_table.h"

#include <optional>

namespace fxl::app {

// Replaces `held` by `next` and lets go of the old table on a pool thread: freeing the cells of
// a district's results one by one would keep the window busy for a noticeable time.
void replace_in_background(core::DataTable& held, core::DataTable next);
void replace_in_background(std::optional<core::DataTable>& held,
                           std::optional<core::DataTable> next);

} // namespace fxl::app
