/*
 * Turns the group values of the students into labels in two passes: the first collects the
 * distinct values, from which the effective value-to-label map is built, and the second looks up
 * every row in it.
 */
#include "fxl_modern/services/group_labels.h"

#include "fxl_modern/core/group_functions.h"

#include <QSet>

namespace fxl::services {

QStringList _compute_group_labels(const core::DataTable& master, const QString& basis,
                                  const std::optional<QList<QStringList>>& groups,
                                  const std::optional<QDate>& age_reference) {
    const QDate reference = age_reference.value_or(QDate::currentDate());
    const auto values = core::group_values_of_students(master, basis, reference);

    QStringList available;
    QSet<QString> seen;
    for (const auto& v : values) {
        // The values keep the order of their first appearance, and rows without a value add none.
        if (v && !seen.contains(*v)) {
            seen.insert(*v);
            available.push_back(*v);
        }
    }
    const auto effective =
        core::build_effective_group_config(basis, groups.value_or(QList<QStringList>{}), available);

    QStringList labels;
    labels.reserve(static_cast<qsizetype>(values.size()));
    for (const auto& v : values) {
        labels.push_back(v ? effective.value(*v, *v) : core::kNoGroupLabel);
    }
    return labels;
}

} // namespace fxl::services
