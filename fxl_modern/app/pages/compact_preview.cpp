/*
 * Collects column names in two passes, first the fixed lists in their own order, then what else
 * the table holds in table order, and selects them all in one call.
 */
#include "fxl_modern/app/pages/compact_preview.h"

#include "fxl_modern/core/column_names.h"

#include <QStringList>

namespace fxl::app {

namespace {

// Limits other columns and points separately, so up to twelve can follow the fixed ones; of nine
// points columns, the first six stay.
constexpr int kCompactExtraColumns = 6;

} // namespace

core::DataTable _compact_preview_df(const core::DataTable& table) {
    if (table.empty()) {
        return core::DataTable();
    }
    namespace col = core::col;
    static const QStringList priority{
        col::kWertungsgruppe, col::kKlasse,       col::kGeschlecht, col::kNachname, col::kVorname,
        col::kGeburtstag,     col::kGesamtpunkte, col::kPlatz,      col::kPlatzVon, col::kUrkunde};
    static const QStringList base_extras{col::kKlassenstufe, col::kJahrgang, col::kAlter,
                                         col::kGewerteteDisziplinen};

    QStringList chosen;
    for (const QStringList* fixed : {&priority, &base_extras}) {
        for (const QString& name : *fixed) {
            if (table.has_column(name)) {
                chosen.push_back(name);
            }
        }
    }
    QStringList others;
    QStringList points;
    for (const QString& name : table.column_names()) {
        // Tested before the fixed lists, so a points column never takes a place among the others.
        if (name.startsWith(col::kPunktePrefix)) {
            if (points.size() < kCompactExtraColumns) {
                points.push_back(name);
            }
        } else if (!priority.contains(name) && !base_extras.contains(name) &&
                   others.size() < kCompactExtraColumns) {
            others.push_back(name);
        }
    }
    chosen += others;
    chosen += points;
    // A fixed column with the points prefix is collected twice; its first, fixed place stays.
    chosen.removeDuplicates();
    return table.select_columns(chosen);
}

} // namespace fxl::app
