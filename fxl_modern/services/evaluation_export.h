#pragma once

#include "fxl_modern/services/evaluation_types.h"

namespace fxl::services {

// "Auswertung erstellen": runs the evaluation, prepares the workbook path (falling back to the
// default folder and name "fxl_auswertung_{year}.xlsx"), writes the evaluation workbook and,
// when asked, the result CSV (same folder and stem, ".csv") and the compact PDF (stem +
// "_kompakt.pdf"). Returns the evaluation's result with the paths written. A failure of the
// evaluation or of the folder ends it before anything is written, and so does a workbook path
// that the CSV would replace (a name ending in ".csv"); a failure while writing the CSV or the
// PDF ends it although the workbook has been written.
EvaluationResult run_evaluation_export(const EvaluationOptions& options);

} // namespace fxl::services
