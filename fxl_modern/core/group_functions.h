#pragma once

#include "fxl_modern/core/data_table.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <compare>
#include <optional>
#include <vector>

namespace fxl::core {

// Evaluation groups: the group basis, the group value of a student, the order and labels of
// groups and the validation of explicit (merged) groups.

// Label of the students who have no value under the chosen basis.
inline const QString kNoGroupLabel = QStringLiteral("Ohne Gruppe");

// The four group bases, in the order the window and the command line offer them.
const QStringList& group_bases();

// "Klasse", "Klassenstufe", "Jahrgang" or "Alter" for the trimmed text compared without regard
// to case; the empty or null text gives "Klasse"; any other text comes back trimmed.
QString normalize_group_basis(const QString& basis);

// Order of group values: plain numbers by value (5, 6, 10), then a number followed by text
// (5a, 5b, 10a), then everything else by its lower-case text, the empty value among those.
struct GroupSortKey {
    int kind = 2;   // 0 digits only, 1 digits then text, 2 anything else
    QString digits; // the leading digits without leading zeros (compared as a number)
    QString text;   // the rest, trimmed and in lower case
    std::strong_ordering operator<=>(const GroupSortKey& other) const;
    bool operator==(const GroupSortKey& other) const = default;
};
GroupSortKey _group_value_sort_key(const QString& value);
// Stable sort of values by their sort key.
void sort_group_values(QStringList& values);

// Whole years from `birthday` to `reference`: the days between them divided by 365, rounded
// down (leap days are not counted separately).
int age_in_years(const QDate& birthday, const QDate& reference);

// The group value of every student of the master under the basis (normalised first; any other
// basis counts as "Klasse"), or none where the student has no value. Throws DataError for
// "Alter" when the master has neither Geburtstag_ISO nor Geburtstag.
std::vector<std::optional<QString>>
group_values_of_students(const DataTable& master, const QString& basis,
                         const std::optional<QDate>& age_reference);

// Whether the master has a birthday column (Geburtstag_ISO or Geburtstag), which the basis
// "Alter" needs.
bool has_birthday_column(const DataTable& master);

// The distinct group values present among the students, in the order the group dialog offers
// them: classes in character-code order, numbers ascending. Empty for an unknown basis and for
// "Alter" without a birthday column.
QStringList get_available_group_values(const DataTable& master, const QString& basis,
                                       const std::optional<QDate>& age_reference = std::nullopt);

// Trimmed non-empty values, sorted by the sort key, joined by "+" (5+6, 5a+5b+6a).
QString group_values_to_label(const QStringList& values);

// The valid explicit groups: each value available, used at most once (first group wins), each
// group with at least two values, sorted; groups keep their order. Values are compared and kept
// trimmed on both sides.
QList<QStringList> normalize_explicit_group_config(const QList<QStringList>& groups,
                                                   const QStringList& available);
// Every value of a valid group -> the group's label.
QHash<QString, QString> normalize_explicit_group_config_dict(const QList<QStringList>& groups,
                                                             const QStringList& available);
// Every available value -> its group label (the value itself when it is in no group); a value
// belongs to the group of its trimmed text. The basis does not influence the result.
QHash<QString, QString> build_effective_group_config(const QString& basis,
                                                     const QList<QStringList>& groups,
                                                     const QStringList& available);

} // namespace fxl::core
