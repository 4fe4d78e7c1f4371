#pragma once

#include "fxl_modern/core/data_table.h"
#include "fxl_modern/services/evaluation_types.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace fxl::services {

// The whole evaluation: reads the results files, builds or takes the profile, forms the
// evaluation groups, ranks every student in every discipline, sums the points, places the
// students of each ranking group and gives each a certificate kind. Writes nothing.
// Throws core::MissingColumnError / core::DataError with a German message when the results
// cannot be evaluated, and the reading errors of the loader.
EvaluationResult _evaluate(const EvaluationOptions& options);

// Runs the evaluation for the preview and returns its result unchanged.
EvaluationResult build_evaluation_preview(const EvaluationOptions& options);

// Identity columns of a results table, in the fixed order Vorname, Nachname, Klasse,
// Geschlecht, Geburtstag, Geburtstag_ISO, those present.
QStringList _student_key_cols(const core::DataTable& clean_long);

// Points of one rank: the rank as a whole number; a missing rank gives a missing cell.
core::Cell _rank_to_points(const core::Cell& rank);

// Gesamtpunkte of every row: the sum of the row's `Punkte_` columns as a whole number
// (missing points add nothing; a table without points columns gives 0 everywhere).
std::vector<core::Cell> _compute_points(const core::DataTable& summary);

// Certificate kinds of the rows of one ranking group, given their Gesamtpunkte:
// "Ehrenurkunde" for places up to ⌈20 % of n⌉, "Siegerurkunde" for the next ⌈50 % of n⌉,
// "Teilnahmeurkunde" otherwise. Places always tie to the smallest rank.
QStringList _assign_certificate(const std::vector<double>& gesamtpunkte);

// "Jungen" for m, "Mädchen" for w, "Ohne Geschlecht" for an empty or missing value, anything
// else trimmed and in lower case.
QString _sex_label(const core::Cell& geschlecht);

// The form in which sexes are compared when students are split by sex: trimmed and in lower
// case, a missing value as the empty text. "M" and "m" are one group.
QString _sex_key(const core::Cell& geschlecht);

} // namespace fxl::services
