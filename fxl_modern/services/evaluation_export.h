#pragma once

#include "fxl_modern/services/evaluation_types.h"

namespace fxl::services {

// "Auswertung erstellen": runs the evaluation, prepares the workbook path (falling back to the
// default folder and name "fxl_auswertung_{year}.xlsx"), writes the evaluation workbook and,
// when asked, the result CSV (same folder and stem, ".csv") and the compact PDF (stem +
// "_kompakt.pdf"). Returns the evaluation's result with the paths written. A failure of the
// evaluation or of the folder ends it before anything is written, and so does a workbook path
// that the CSV would replace (a name ending in ".csv"), and a failure of the workbook itself.
// Once the workbook is written, a CSV or PDF that fails does not throw the workbook away: it is
// listed in failed_outputs, and the other extra is still written.
EvaluationResult run_evaluation_export(const EvaluationOptions& options);

// "Die zusätzliche CSV wurde nicht geschrieben: {cause}"
QString failed_output_message(const FailedOutput& failed);

} // namespace fxl::services
