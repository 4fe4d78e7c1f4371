#pragma once

#include "fxl_modern/core/data_table.h"

#include <QString>
#include <vector>

namespace fxl::test {

// One student of a hand-made SummaryTable.
struct SummaryRow {
    QString group;                                            // Wertungsgruppe
    QString klasse;                                           // Klasse
    QString sex;                                              // Geschlecht
    QString last;                                             // Nachname
    QString first;                                            // Vorname
    double points = 0;                                        // Gesamtpunkte
    double place = 1;                                         // Platz
    QString certificate = QStringLiteral("Teilnahmeurkunde"); // Urkunde
};

// A SummaryTable with the columns Wertungsgruppe, Klasse, Geschlecht, Nachname, Vorname,
// Punkte_Sprint, Sprint, Gesamtpunkte, Platz, Platz_von, Urkunde, Wertungsklasse (group, " / ",
// the sex label), the points and places whole, in the given row order.
core::DataTable make_summary(const std::vector<SummaryRow>& rows);

// `n` generated students over `groups` groups (5a, 5b, …, wrapping to higher grades), both
// sexes, places numbered within each group and sex; for benchmarks and page-break tests.
core::DataTable generated_summary(int n, int groups);

} // namespace fxl::test
