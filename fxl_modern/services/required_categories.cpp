/*
 * Decides whether a results table covers the required categories and words the refusal if not.
 * Each distinct category or discipline text is reduced to a key and matched against one fixed
 * list, which also supplies the labels and their order. A table with only "Weitsprung" and "Lauf"
 * yields sprung and sprint, so Wurf and Ausdauer are reported.
 */
#include "fxl_modern/services/required_categories.h"

#include "fxl_modern/core/column_names.h"

#include <QHash>

namespace fxl::services {

const QList<QPair<QString, QString>>& REQUIRED_CATEGORIES() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<QPair<QString, QString>> categories{
        {QStringLiteral("sprint"), QStringLiteral("Sprint")},
        {QStringLiteral("sprung"), QStringLiteral("Sprung")},
        {QStringLiteral("wurf"), QStringLiteral("Wurf")},
        {QStringLiteral("ausdauer"), QStringLiteral("Ausdauer")},
    };
    return categories;
}

QString _normalize_required_category(const core::Cell& value) {
    // Lookup keys must be lower case, and each value must be a final key, because the result is
    // not looked up again.
    static const QHash<QString, QString> synonyms{
        {QStringLiteral("lauf"), QStringLiteral("sprint")},
        {QStringLiteral("schnelllauf"), QStringLiteral("sprint")},
        {QStringLiteral("zeitlauf"), QStringLiteral("sprint")},
        {QStringLiteral("weitsprung"), QStringLiteral("sprung")},
        {QStringLiteral("hochsprung"), QStringLiteral("sprung")},
        {QStringLiteral("springen"), QStringLiteral("sprung")},
        {QStringLiteral("werfen"), QStringLiteral("wurf")},
        {QStringLiteral("schlagwurf"), QStringLiteral("wurf")},
        {QStringLiteral("ballwurf"), QStringLiteral("wurf")},
        {QStringLiteral("dauerlauf"), QStringLiteral("ausdauer")},
        {QStringLiteral("lauf_ausdauer"), QStringLiteral("ausdauer")},
    };
    const QString text = core::cell_to_text(value, false).trimmed().toLower();
    // Only the whole text matches: " Hochsprung " becomes "sprung", while "hochsprung 2" comes
    // back unchanged and counts for no category.
    return synonyms.value(text, text);
}

QSet<QString> _present_required_categories(const core::DataTable& table) {
    QSet<QString> keys;
    for (const auto& [key, label] : REQUIRED_CATEGORIES()) {
        Q_UNUSED(label);
        keys.insert(key);
    }
    QSet<QString> present;
    if (table.row_count() == 0) {
        return present;
    }
    // Either column is enough: a category found in one counts even if the other is absent or holds
    // unknown texts.
    for (const QLatin1StringView column : {core::col::kKategorie, core::col::kDisziplin}) {
        const int col = table.column_index(column);
        if (col < 0) {
            continue;
        }
        // distinct values first: the columns repeat a handful of values on every row
        for (const auto& part : table.split_by({col})) {
            if (core::is_missing(part.key[0])) {
                continue;
            }
            const QString key = _normalize_required_category(part.key[0]);
            // Unknown texts are dropped here, so the result holds required keys only.
            if (keys.contains(key)) {
                present.insert(key);
            }
        }
    }
    return present;
}

QStringList missing_required_category_labels(const core::DataTable& table) {
    const QSet<QString> present = _present_required_categories(table);
    QStringList missing;
    for (const auto& [key, label] : REQUIRED_CATEGORIES()) {
        if (!present.contains(key)) {
            missing.push_back(label);
        }
    }
    return missing;
}

QString missing_categories_message(const QStringList& missing_labels) {
    // An empty list is not caught here; the text would then end after the colon.
    return QStringLiteral("Für eine Auswertung werden Sprint, Sprung, Wurf und Ausdauer benötigt."
                          "\n\nEs fehlen noch: ") +
           missing_labels.join(QStringLiteral(", "));
}

} // namespace fxl::services
