#pragma once

#include "fxl_modern/core/data_table.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

namespace fxl::services {

// The four discipline categories every evaluation needs: (key, display label) in order.
const QList<QPair<QString, QString>>& REQUIRED_CATEGORIES();

// A category or discipline value as a category key: trimmed, lower case, synonyms replaced
// ("weitsprung" gives "sprung"); other texts come back trimmed and lower-cased.
QString _normalize_required_category(const core::Cell& value);

// The required category keys present in the columns Kategorie and Disziplin of the table.
QSet<QString> _present_required_categories(const core::DataTable& table);

// Display labels of the required categories the table lacks, in their fixed order.
QStringList missing_required_category_labels(const core::DataTable& table);

// The refusal shown when categories are missing: the requirement, an empty line, and
// "Es fehlen noch: " with the missing labels.
QString missing_categories_message(const QStringList& missing_labels);

} // namespace fxl::services
