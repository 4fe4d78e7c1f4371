#pragma once

#include "fxl_modern/core/data_table.h"
#include "fxl_modern/services/xlsx_writer.h"

#include <QString>
#include <vector>

namespace fxl::services {

// Label of a group in sheet names: the Wertungsgruppe text, "Ohne Gruppe" when empty.
QString workbook_group_label(const QString& group);
// Label of a sex in sheet names, from its trimmed lower-case value: "Jungen" for m, "Maedchen"
// for w, "OhneGeschlecht" when empty, any other value as it is.
QString workbook_sex_label(const QString& sex_key);
// Label of a class in sheet names: the Klasse text, "OhneKlasse" when empty.
QString workbook_class_label(const QString& klasse);
// Order of sex parts: "m", "w", every other value in character-code order, the empty one last.
bool sex_sort_less(const QString& a_key, const QString& b_key);

// The sheets of the evaluation workbook in the order they are written: "Rangliste" (the whole
// summary), "Disziplinen" (when the info table has rows), per group in natural order its group
// sheet and its sex sheets, and with `class_sheets` per group its class sheets. Names are
// safe and unique. The sheets point into the given tables, which must outlive them.
std::vector<XlsxSheet> evaluation_workbook_sheets(const core::DataTable& summary,
                                                  const core::DataTable& discipline_info,
                                                  bool class_sheets);

// Writes those sheets to `path`, replacing an existing file only when complete.
void write_evaluation_workbook(const QString& path, const core::DataTable& summary,
                               const core::DataTable& discipline_info, bool class_sheets);

} // namespace fxl::services
