#include "fxl_modern/services/certificate_source.h"

#include "fxl_modern/core/canonical_columns.h"
#include "fxl_modern/core/column_names.h"
#include "fxl_modern/core/csv_reader.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/xlsx_reader.h"
#include "fxl_modern/services/xls_child_reader.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace fxl::services {

using core::Cell;
using core::DataTable;

namespace {

// Fields that hold words even where a spreadsheet stored a number: the number then shows as
// it was typed (123, not 123.0), in the preview, the filters and on the certificate.
bool is_text_field(const QString& name) {
    static const QStringList fields{core::col::kVorname, core::col::kNachname, core::col::kKlasse,
                                    core::col::kWertungsgruppe, core::col::kWertungsklasse};
    return fields.contains(name);
}

DataTable canonical_without_missing(DataTable table) {
    table = core::normalize_columns(std::move(table));
    for (int c = 0; c < table.column_count(); ++c) {
        const bool text_field = is_text_field(table.column_name(c));
        const auto& cells = table.column(c).cells;
        const bool changes = std::any_of(cells.begin(), cells.end(), [&](const Cell& cell) {
            return core::is_missing(cell) || (text_field && core::is_number(cell));
        });
        if (!changes) {
            continue; // a column shared with the caller's table stays shared
        }
        for (Cell& cell : table.mutable_column(c).cells) {
            if (core::is_missing(cell)) {
                cell = QString();
            } else if (text_field && core::is_number(cell)) {
                cell = core::cell_to_text(cell, true);
            }
        }
    }
    return table;
}

// A workbook keeps every number as a real one, and the reader marks a column whole only when
// each of its cells is an integral number: a year or points column with a blank cell would show
// as 2014.0. Blank cells do not make a column real; a column with a real decimal stays real.
void mark_integral_columns_whole(DataTable& table) {
    for (int c = 0; c < table.column_count(); ++c) {
        if (table.is_whole_column(c)) {
            continue;
        }
        const auto& cells = table.column(c).cells;
        bool any_number = false;
        const bool integral = std::all_of(cells.begin(), cells.end(), [&](const Cell& cell) {
            if (core::is_missing(cell)) {
                return true;
            }
            if (!core::is_number(cell)) {
                return false;
            }
            any_number = true;
            const double v = core::number_of(cell);
            return std::isfinite(v) && v == std::trunc(v);
        });
        if (integral && any_number) {
            table.set_whole_column(c, true);
        }
    }
}

} // namespace

DataTable _read_certificate_source(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    DataTable table;
    if (suffix == QLatin1String("xls")) {
        // the .xls library is not safe on damaged files: it runs in a child process
        table = read_xls_in_child(path);
        mark_integral_columns_whole(table);
    } else if (suffix == QLatin1String("xlsm") || suffix == QLatin1String("xlsx")) {
        table = core::read_result_workbook(path);
        mark_integral_columns_whole(table);
    } else {
        table = core::read_csv_smart(path);
    }
    if (table.row_count() == 0) {
        return {};
    }
    return canonical_without_missing(std::move(table));
}

DataTable prepare_certificate_source(const DataTable& table) {
    if (table.empty()) {
        throw core::DataError(QStringLiteral("Die Auswertung enthält keine Urkundendaten."));
    }
    DataTable source = canonical_without_missing(table);
    QStringList absent;
    for (const QLatin1StringView name :
         {core::col::kKlasse, core::col::kUrkunde, core::col::kVorname, core::col::kNachname,
          core::col::kGeschlecht, core::col::kGesamtpunkte}) {
        if (!source.has_column(name)) {
            absent << name;
        }
    }
    if (!absent.isEmpty()) {
        throw core::MissingColumnError(
            QStringLiteral("Die Auswertung enthält nicht die erwarteten Felder: %1")
                .arg(absent.join(QStringLiteral(", "))));
    }
    return source;
}

} // namespace fxl::services
