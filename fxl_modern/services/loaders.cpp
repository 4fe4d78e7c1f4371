#include "fxl_modern/services/loaders.h"

#include "fxl_modern/core/canonical_columns.h"
#include "fxl_modern/core/csv_reader.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/number_syntax.h"

#include <utility>
#include <vector>

namespace fxl::services {

using core::Cell;
using core::DataTable;

namespace {

DataTable read_all_normalized(const QStringList& paths) {
    std::vector<DataTable> tables;
    tables.reserve(static_cast<size_t>(paths.size()));
    for (const auto& path : paths) {
        tables.push_back(core::normalize_columns(core::read_csv_smart(path)));
    }
    return DataTable::concat(std::move(tables));
}

// The column a mapping names: the name itself, or, when the lists spell it differently, the
// column it becomes once its header is normalised.
int mapped_column(const DataTable& table, const QString& name) {
    int idx = table.column_index(name);
    if (idx < 0) {
        const QString canonical = core::_CANON_MAP().value(core::normalize_header_key(name));
        if (!canonical.isEmpty()) {
            idx = table.column_index(canonical);
        }
    }
    return idx;
}

QString cell_trimmed(const DataTable& table, int row, int col) {
    return table.cell_text(row, col).trimmed();
}

} // namespace

DataTable load_eval_raw_df(const QStringList& paths) {
    DataTable raw = read_all_normalized(paths);
    if (raw.empty()) {
        return raw;
    }
    raw = core::normalize_columns(std::move(raw));
    // The two columns that carry results are often saved by a German spreadsheet program, which
    // writes "27,38"; the counts and attempt numbers are whole numbers either way.
    using core::NumberReading;
    static const std::vector<std::pair<QString, NumberReading>> numeric{
        {QStringLiteral("Endwert"), NumberReading::PointOrComma},
        {QStringLiteral("Ergebnis_Wert"), NumberReading::PointOrComma},
        {QStringLiteral("Beste_N"), NumberReading::Point},
        {QStringLiteral("Max_Versuche"), NumberReading::Point},
        {QStringLiteral("Versuch"), NumberReading::Point},
        {QStringLiteral("Schrittweite"), NumberReading::Point}};
    for (const auto& [name, reading] : numeric) {
        const int col = raw.column_index(name);
        if (col >= 0) {
            core::convert_column_to_numbers(raw, col, reading);
        }
    }
    return raw;
}

core::StudentMapping auto_map_columns(const QStringList& columns) {
    static const QList<QPair<QString, QStringList>> keywords{
        {QStringLiteral("Vorname"), {QStringLiteral("vorname"), QStringLiteral("first")}},
        {QStringLiteral("Nachname"),
         {QStringLiteral("nachname"), QStringLiteral("nachn"), QStringLiteral("last"),
          QStringLiteral("surname")}},
        {QStringLiteral("Klasse"), {QStringLiteral("klasse"), QStringLiteral("class")}},
        {QStringLiteral("Geschlecht"), {QStringLiteral("geschlecht"), QStringLiteral("gender")}},
        {QStringLiteral("Geburtstag"), {QStringLiteral("geburt"), QStringLiteral("birth")}},
    };
    QStringList compared;
    compared.reserve(columns.size());
    for (const auto& c : columns) {
        compared.push_back(c.trimmed().toLower());
    }
    core::StudentMapping mapping;
    for (const auto& [field, words] : keywords) {
        QString found;
        for (const auto& word : words) {
            for (int i = 0; i < compared.size() && found.isEmpty(); ++i) {
                if (compared[i].contains(word)) {
                    found = columns[i];
                }
            }
            if (!found.isEmpty()) {
                break;
            }
        }
        mapping.insert(field, found);
    }
    return mapping;
}

DataTable load_students_df(const QStringList& paths, const core::StudentMapping& mapping) {
    const QStringList& fields = core::student_target_fields();
    DataTable out;
    for (const auto& f : fields) {
        out.add_column(f);
    }
    const DataTable all = read_all_normalized(paths);
    if (all.row_count() == 0) {
        return out;
    }
    const QStringList unmapped = core::missing_required_fields(mapping);
    if (!unmapped.isEmpty()) {
        throw core::DataError(QStringLiteral("Spaltenzuordnung unvollständig: ") +
                              unmapped.join(QStringLiteral(", ")));
    }
    std::vector<int> source(fields.size(), -1);
    for (int f = 0; f < fields.size(); ++f) {
        const QString name = mapping.value(fields[f]).trimmed();
        if (name.isEmpty()) {
            continue; // only the birthday may stay unmapped
        }
        source[f] = mapped_column(all, name);
        if (source[f] < 0) {
            throw core::MissingColumnError(
                QStringLiteral("Die zugeordnete Spalte „%1“ (für %2) gibt es in keiner der "
                               "Schülerlisten.")
                    .arg(name, fields[f]));
        }
    }
    const int sex = fields.indexOf(QStringLiteral("Geschlecht"));
    std::vector<std::vector<Cell>> cols(fields.size());
    for (int r = 0; r < all.row_count(); ++r) {
        QString values[5];
        for (int f = 0; f < fields.size(); ++f) {
            values[f] = source[f] < 0 ? QString() : cell_trimmed(all, r, source[f]);
        }
        QString& g = values[sex];
        g = g.toLower();
        if (g == QLatin1String("male")) {
            g = QStringLiteral("m");
        } else if (g == QLatin1String("female")) {
            g = QStringLiteral("w");
        }
        if (values[0].isEmpty() || values[1].isEmpty() || values[2].isEmpty()) {
            continue;
        }
        for (int f = 0; f < fields.size(); ++f) {
            cols[f].emplace_back(std::move(values[f]));
        }
    }
    DataTable students;
    for (int f = 0; f < fields.size(); ++f) {
        students.add_column(fields[f], std::move(cols[f]));
    }
    if (students.row_count() == 0) {
        return out;
    }
    return students.drop_duplicate_rows({0, 1, 2, 3, 4});
}

} // namespace fxl::services
