#pragma once

#include "fxl_modern/core/data_table.h"
#include "fxl_modern/services/data_check.h"

#include <QString>

namespace fxl::services {

// The findings of the data check as the teacher reads them: a table per kind (the window's
// tabs), one table of all (the saved CSV), and lines of text (fxl-cli).

// The findings of one kind as a table of the columns that kind fills.
core::DataTable findings_table(const DataFindings& findings, FindingKind kind);
// All findings as one table, the kind in the first column "Hinweis".
core::DataTable findings_csv_table(const DataFindings& findings);
// Writes findings_csv_table with the one CSV writer. Refuses (FileError) to replace a file the
// findings were made from; the writer's errors otherwise.
void write_findings_csv(const DataFindings& findings, const QString& path);

// "1 Hinweis zur Datenlage", "12 Hinweise zur Datenlage".
QString findings_count_text(int count);
// "Fehlende Ergebnisse: 3", with the kind's overview after a dash where it has one.
QString finding_kind_line(const DataFindings& findings, FindingKind kind);
// One finding on one line: who, then what ("Muster, Kind (5a): Weitsprung, Ballwurf").
QString finding_text(const Finding& finding);

} // namespace fxl::services
