/*
 * Works out which group each student belongs to and how groups are ordered, labelled and merged.
 * One set of helpers turns a master column, or the birthday, into one optional text per row, in
 * row order. group_values_of_students returns these rows as they are, while
 * get_available_group_values reduces them to a distinct, sorted list. Such a list serves as
 * `available` for the explicit-group functions, which filter the requested groups against it,
 * label them and map values to labels.
 */
#include "fxl_modern/core/group_functions.h"

#include "fxl_modern/core/column_names.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/number_syntax.h"
#include "fxl_modern/core/student_master.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>

namespace fxl::core {

namespace {

bool is_ascii_digit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// A number cell (or a text written as a number) as a group value.
std::optional<QString> number_value(const Cell& cell) {
    // NaN counts as no value. It also has no place in an ordering, so it must not reach the map in
    // distinct_numeric.
    const auto v = cell_as_number(cell);
    if (!v || std::isnan(*v)) {
        return std::nullopt;
    }
    // Whole numbers as plain digits, anything else in the table's real form.
    return cell_to_text(Cell(*v), true);
}

// The column of `name`, or -1 when absent or missing in every row.
int column_with_values(const DataTable& t, const QString& name) {
    const int col = t.column_index(name);
    if (col < 0) {
        return -1;
    }
    for (const auto& c : t.column(col).cells) {
        if (!is_missing(c)) {
            return col;
        }
    }
    return -1;
}

// The birthday of every row: Geburtstag_ISO where the master has that column, otherwise the
// day-first Geburtstag. Empty when the master has neither column.
std::optional<std::vector<std::optional<QDate>>> birthdays(const DataTable& master) {
    // The presence of the column decides, not its content: a row with an empty Geburtstag_ISO is
    // not looked up in Geburtstag.
    int col = master.column_index(col::kGeburtstagIso);
    if (col < 0) {
        col = master.column_index(col::kGeburtstag);
    }
    if (col < 0) {
        return std::nullopt;
    }
    std::vector<std::optional<QDate>> out(static_cast<size_t>(master.row_count()));
    const auto& cells = master.column(col).cells;
    for (size_t r = 0; r < out.size(); ++r) {
        out[r] = cell_as_date(cells[r]);
    }
    return out;
}

// Blank texts become "no value", but other texts keep their surrounding blanks, so " 5a " and "5a"
// are two values here. Trimming is left to the explicit-group functions.
std::vector<std::optional<QString>> class_values(const DataTable& master) {
    std::vector<std::optional<QString>> out(static_cast<size_t>(master.row_count()));
    const int col = master.column_index(col::kKlasse);
    if (col < 0) {
        return out;
    }
    const auto& column = master.column(col);
    for (size_t r = 0; r < out.size(); ++r) {
        const Cell& c = column.cells[r];
        if (is_missing(c)) {
            continue;
        }
        QString text = cell_to_text(c, column.whole);
        if (!text.trimmed().isEmpty()) {
            out[r] = std::move(text);
        }
    }
    return out;
}

// The source is chosen once for the whole table. A Klassenstufe column with at least one value is
// used for every row, and its gaps stay without a value; if it is absent or wholly empty, the
// grade is derived from Klasse instead.
std::vector<std::optional<QString>> grade_values(const DataTable& master) {
    std::vector<std::optional<QString>> out(static_cast<size_t>(master.row_count()));
    const int col = column_with_values(master, col::kKlassenstufe);
    if (col >= 0) {
        const auto& cells = master.column(col).cells;
        for (size_t r = 0; r < out.size(); ++r) {
            out[r] = number_value(cells[r]);
        }
        return out;
    }
    const int klasse = master.column_index(col::kKlasse);
    if (klasse < 0) {
        return out;
    }
    const auto& cells = master.column(klasse).cells;
    for (size_t r = 0; r < out.size(); ++r) {
        if (const auto grade = _extract_grade_from_class(cells[r])) {
            out[r] = QString::number(*grade);
        }
    }
    return out;
}

// Unlike in grade_values, a Jahrgang column counts even when it is wholly empty. The year of birth
// is used only when the column does not exist.
std::vector<std::optional<QString>> year_values(const DataTable& master) {
    std::vector<std::optional<QString>> out(static_cast<size_t>(master.row_count()));
    const int col = master.column_index(col::kJahrgang);
    if (col >= 0) {
        const auto& cells = master.column(col).cells;
        for (size_t r = 0; r < out.size(); ++r) {
            out[r] = number_value(cells[r]);
        }
        return out;
    }
    if (const auto days = birthdays(master)) {
        for (size_t r = 0; r < out.size(); ++r) {
            if ((*days)[r]) {
                out[r] = QString::number((*days)[r]->year());
            }
        }
    }
    return out;
}

// The outer optional is empty when there is no birthday column at all, an inner one when a single
// row has no usable date. Callers need the difference: group_values_of_students throws on the
// first and passes the second on.
std::optional<std::vector<std::optional<QString>>> age_values(const DataTable& master,
                                                              const QDate& reference) {
    const auto days = birthdays(master);
    if (!days) {
        return std::nullopt;
    }
    std::vector<std::optional<QString>> out(days->size());
    for (size_t r = 0; r < out.size(); ++r) {
        if ((*days)[r]) {
            out[r] = QString::number(age_in_years(*(*days)[r], reference));
        }
    }
    return out;
}

// Distinct values, ascending by number (they are all written as numbers).
QStringList distinct_numeric(const std::vector<std::optional<QString>>& values) {
    std::map<double, QString> by_number;
    for (const auto& v : values) {
        if (v) {
            // Keying by the number puts 9 before 10, which text order would not. emplace leaves
            // the first text in place when a number repeats.
            by_number.emplace(v->toDouble(), *v);
        }
    }
    QStringList out;
    out.reserve(static_cast<qsizetype>(by_number.size()));
    for (const auto& [number, text] : by_number) {
        out.push_back(text);
    }
    return out;
}

} // namespace

const QStringList& group_bases() {
    static const QStringList bases{col::kKlasse, col::kKlassenstufe, col::kJahrgang, col::kAlter};
    return bases;
}

QString normalize_group_basis(const QString& basis) {
    const QString trimmed = basis.trimmed();
    if (trimmed.isEmpty()) {
        return col::kKlasse;
    }
    for (const QString& known : group_bases()) {
        if (trimmed.compare(known, Qt::CaseInsensitive) == 0) {
            // Returning the listed spelling, "Klasse" for " klasse ", lets callers test the basis
            // with a plain ==.
            return known;
        }
    }
    return trimmed;
}

// The digits have no leading zeros, so the shorter run is the smaller number: "9" sorts before
// "10" by length alone. Nothing is converted to an integer, so a long run cannot overflow.
std::strong_ordering GroupSortKey::operator<=>(const GroupSortKey& other) const {
    if (kind != other.kind) {
        return kind <=> other.kind;
    }
    if (digits.size() != other.digits.size()) {
        return digits.size() <=> other.digits.size();
    }
    if (const int c = QString::compare(digits, other.digits); c != 0) {
        return c <=> 0;
    }
    return QString::compare(text, other.text) <=> 0;
}

GroupSortKey _group_value_sort_key(const QString& value) {
    const QString t = value.trimmed();
    GroupSortKey key;
    qsizetype n = 0;
    while (n < t.size() && is_ascii_digit(t[n])) {
        ++n;
    }
    if (n == 0) {
        key.kind = 2;
        key.text = t.toLower();
        return key;
    }
    qsizetype lead = 0;
    // Stopping at n - 1 keeps one digit, so "000" becomes "0". For "007b", n is 3 and lead ends at
    // 2, which gives digits "7", kind 1 and text "b".
    while (lead < n - 1 && t[lead] == u'0') {
        ++lead;
    }
    key.digits = t.mid(lead, n - lead);
    if (n == t.size()) {
        key.kind = 0;
    } else {
        key.kind = 1;
        // Trimming the rest gives "5 A" the same key as "5a".
        key.text = t.mid(n).trimmed().toLower();
    }
    return key;
}

void sort_group_values(QStringList& values) {
    std::vector<std::pair<GroupSortKey, QString>> keyed;
    keyed.reserve(static_cast<size_t>(values.size()));
    for (const auto& v : values) {
        keyed.emplace_back(_group_value_sort_key(v), v);
    }
    // Keys are computed once per value, not at each comparison. Values with equal keys, such as
    // "5a" and "5A", keep their incoming order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (qsizetype i = 0; i < values.size(); ++i) {
        values[i] = keyed[static_cast<size_t>(i)].second;
    }
}

// Integer division truncates toward zero, so negative spans need their own formula: one day before
// the birthday gives -((1 + 364) / 365) = -1, whereas 729 days after it gives 1. daysTo returns 0
// when either date is invalid, which yields age 0.
int age_in_years(const QDate& birthday, const QDate& reference) {
    const qint64 days = birthday.daysTo(reference);
    // rounded down, also before the birthday
    const qint64 years = days >= 0 ? days / 365 : -((-days + 364) / 365);
    return static_cast<int>(years);
}

std::vector<std::optional<QString>>
group_values_of_students(const DataTable& master, const QString& basis,
                         const std::optional<QDate>& age_reference) {
    const QString b = normalize_group_basis(basis);
    if (b == col::kKlassenstufe) {
        return grade_values(master);
    }
    if (b == col::kJahrgang) {
        return year_values(master);
    }
    if (b == col::kAlter) {
        // Without a reference date the ages are those of today, so the same table can give other
        // groups on a later day.
        auto ages = age_values(master, age_reference.value_or(QDate::currentDate()));
        if (!ages) {
            throw DataError(QStringLiteral(
                "Für die Gruppierung nach Alter wird ein Geburtstag benötigt, aber die "
                "Ergebnisse enthalten keine Spalte „Geburtstag“ oder „Geburtstag_ISO“."));
        }
        // The vector sits inside the optional, so without the move it would be copied.
        return std::move(*ages);
    }
    return class_values(master);
}

bool has_birthday_column(const DataTable& master) {
    return master.has_column(col::kGeburtstagIso) || master.has_column(col::kGeburtstag);
}

QStringList get_available_group_values(const DataTable& master, const QString& basis,
                                       const std::optional<QDate>& age_reference) {
    const QString b = normalize_group_basis(basis);
    if (b == col::kKlasse) {
        QSet<QString> seen;
        QStringList out;
        for (const auto& v : class_values(master)) {
            if (v && !seen.contains(*v)) {
                seen.insert(*v);
                out.push_back(*v);
            }
        }
        // Plain character order puts "10a" before "5a", unlike sort_group_values.
        std::sort(out.begin(), out.end(),
                  [](const QString& x, const QString& y) { return QString::compare(x, y) < 0; });
        return out;
    }
    if (b == col::kKlassenstufe) {
        return distinct_numeric(grade_values(master));
    }
    if (b == col::kJahrgang) {
        return distinct_numeric(year_values(master));
    }
    if (b == col::kAlter) {
        const auto ages = age_values(master, age_reference.value_or(QDate::currentDate()));
        // A missing birthday column gives an empty list here, where group_values_of_students
        // throws.
        return ages ? distinct_numeric(*ages) : QStringList{};
    }
    return {};
}

// Repeated values are not merged here; normalize_explicit_group_config has already removed them
// from the groups it returns. For example, "6 ", "" and "5" give "5+6".
QString group_values_to_label(const QStringList& values) {
    QStringList kept;
    for (const auto& v : values) {
        const QString t = v.trimmed();
        if (!t.isEmpty()) {
            kept.push_back(t);
        }
    }
    sort_group_values(kept);
    return kept.join(u'+');
}

QList<QStringList> normalize_explicit_group_config(const QList<QStringList>& groups,
                                                   const QStringList& available) {
    // Members are stored trimmed, so a class written " 5a " in the results is matched by its
    // trimmed text, as the group label shows it.
    QSet<QString> present;
    for (const auto& value : available) {
        present.insert(value.trimmed());
    }
    // Shared by all groups, so an earlier group keeps a value: {5a, 5b} and {5b, 6a, 6b} become
    // {5a, 5b} and {6a, 6b}. It also removes repeats within a group, so {5a, 5a} shrinks to one
    // value and is dropped.
    QSet<QString> taken;
    QList<QStringList> out;
    for (const auto& group : groups) {
        QStringList cleaned;
        for (const auto& value : group) {
            const QString v = value.trimmed();
            if (v.isEmpty() || !present.contains(v) || taken.contains(v)) {
                continue;
            }
            cleaned.push_back(v);
            taken.insert(v);
        }
        if (cleaned.size() >= 2) {
            sort_group_values(cleaned);
            out.push_back(cleaned);
        }
    }
    return out;
}

QHash<QString, QString> normalize_explicit_group_config_dict(const QList<QStringList>& groups,
                                                             const QStringList& available) {
    QHash<QString, QString> out;
    for (const auto& group : normalize_explicit_group_config(groups, available)) {
        const QString label = group_values_to_label(group);
        for (const auto& v : group) {
            // A value is in at most one normalised group, so this insert never replaces another
            // label.
            out.insert(v, label);
        }
    }
    return out;
}

QHash<QString, QString> build_effective_group_config(const QString& /*basis*/,
                                                     const QList<QStringList>& groups,
                                                     const QStringList& available) {
    // `grouped` stays unchanged while `out` grows, so the trimmed lookup below finds real groups
    // only. With "5a" and " 5a " both available and ungrouped, each maps to itself; a lookup in
    // `out` could give " 5a " the label "5a".
    const QHash<QString, QString> grouped = normalize_explicit_group_config_dict(groups, available);
    QHash<QString, QString> out = grouped;
    for (const auto& v : available) {
        if (!out.contains(v)) {
            // A value with blanks around it belongs to the group of its trimmed text.
            out.insert(v, grouped.value(v.trimmed(), v));
        }
    }
    return out;
}

} // namespace fxl::core
