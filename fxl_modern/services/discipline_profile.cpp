/*
 * Derives one rule record per discipline from the rows of a results table and carries hand-made
 * edits over when that table changes. build_profile splits the table by discipline and reads the
 * rule columns through first_value for texts and largest_whole for counts. It then fills gaps with
 * defaults and has _format_scoring_rule word the outcome. keep_profile_edits works on finished
 * maps and compares three of them to tell an edited record from one that was merely built earlier.
 * No state is kept between calls.
 */
#include "fxl_modern/services/discipline_profile.h"

#include "fxl_modern/core/canonical_columns.h"
#include "fxl_modern/core/column_names.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/number_syntax.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fxl::services {

namespace {

using core::Cell;
using core::DataTable;

// The first non-missing cell of `col` among `rows`, as trimmed text; none when the column is
// absent (-1) or every cell is missing.
std::optional<QString> first_value(const DataTable& t, int col, const std::vector<int>& rows) {
    if (col < 0) {
        return std::nullopt;
    }
    // Text that trims to nothing is still returned as a value, so a caller's value_or default does
    // not apply to it.
    const auto& column = t.column(col);
    for (int r : rows) {
        const Cell& c = column.cells[r];
        if (!core::is_missing(c)) {
            return core::cell_to_text(c, column.whole).trimmed();
        }
    }
    return std::nullopt;
}

// The largest number of `col` among `rows`, cut to its whole part; 0 without any number.
int largest_whole(const DataTable& t, int col, const std::vector<int>& rows) {
    if (col < 0) {
        return 0;
    }
    std::optional<double> best;
    for (int r : rows) {
        const auto v = core::cell_as_number(t.column(col).cells[r]);
        // NaN has to be skipped: once stored as best, no later number would compare greater and
        // replace it.
        if (v && !std::isnan(*v) && (!best || *v > *best)) {
            best = *v;
        }
    }
    if (!best) {
        return 0;
    }
    // Converting a double outside the range of int is undefined, so the value is clamped first:
    // 2.9 gives 2, 1e12 gives 2147483647.
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    return static_cast<int>(std::trunc(std::clamp(*best, lo, hi)));
}

} // namespace

ProfileMap build_profile(const core::DataTable& raw) {
    ProfileMap profiles;
    if (raw.empty()) {
        return profiles;
    }
    // The results usually arrive normalised already; copy them only when names change.
    const QStringList names = raw.column_names();
    // Only the headings go through normalize_columns here, so the test costs nothing per row.
    DataTable headers;
    for (const auto& n : names) {
        headers.add_column(n);
    }
    const bool canonical = core::normalize_columns(std::move(headers)).column_names() == names;
    const DataTable renamed = canonical ? DataTable{} : core::normalize_columns(raw);
    // t refers either to raw or to the local copy, so renamed must live until the end of the
    // function.
    const DataTable& t = canonical ? raw : renamed;
    const int disc = t.column_index(core::col::kDisziplin);
    if (disc < 0) {
        throw core::MissingColumnError(
            QStringLiteral("Die Ergebnisdaten enthalten keine Spalte „Disziplin“."));
    }
    const int messart = t.column_index(core::col::kMessart);
    const int einheit = t.column_index(core::col::kEinheit);
    const int wertung = t.column_index(core::col::kWertung);
    const int richtung = t.column_index(core::col::kRichtung);
    const int beste_n = t.column_index(core::col::kBesteN);
    const int max_versuche = t.column_index(core::col::kMaxVersuche);

    for (const auto& part : t.split_by({disc})) {
        const Cell& name = part.key.front();
        // Trimming serves only this test; the map key below is the untrimmed text, so it matches
        // the results exactly.
        if (!core::is_text(name) || core::text_of(name).trimmed().isEmpty()) {
            continue;
        }
        DisciplineProfile p;
        p.measurement_type = first_value(t, messart, part.rows).value_or(QString());
        p.unit = first_value(t, einheit, part.rows).value_or(QString());
        const QString mode = first_value(t, wertung, part.rows).value_or(QStringLiteral("best"));

        // A given direction wins over the measurement type: an unknown word gives max even for
        // time. Only without any value does time lead to min.
        if (const auto dir = first_value(t, richtung, part.rows)) {
            const QString d = dir->toLower();
            p.direction = (d == u"min" || d == u"max") ? d : QStringLiteral("max");
        } else {
            p.direction =
                p.measurement_type == u"time" ? QStringLiteral("min") : QStringLiteral("max");
        }

        p.best_of_n = largest_whole(t, beste_n, part.rows);
        p.max_attempts = largest_whole(t, max_versuche, part.rows);
        // With no count of 1 or more, sum_all takes the number of attempts, so 3 attempts give 3,
        // and the three best modes take 1. In other cases the value stays as read.
        if (p.best_of_n <= 0) {
            if (mode == u"sum_all" && p.max_attempts > 0) {
                p.best_of_n = p.max_attempts;
            } else if (mode == u"best" || mode == u"sum_best" || mode == u"avg_best") {
                p.best_of_n = 1;
            }
        }
        p.scoring_mode = mode.isEmpty() ? QStringLiteral("best") : mode;
        // Worded last so that the label shows the defaults: sum_best with 3 attempts and no count
        // reads "Beste 1 von 3 addieren".
        p.rule_label = _format_scoring_rule(p.scoring_mode, p.best_of_n, p.max_attempts);
        profiles.insert(core::text_of(name), p);
    }
    return profiles;
}

ProfileMap keep_profile_edits(const ProfileMap& rebuilt, const ProfileMap& current,
                              const ProfileMap& built_before) {
    // Starting from rebuilt drops disciplines that only current holds and adds new ones as built.
    ProfileMap kept = rebuilt;
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        const auto mine = current.constFind(it.key());
        if (mine == current.constEnd()) {
            continue;
        }
        const auto before = built_before.constFind(it.key());
        // Equal to the earlier build means unedited, so the rebuilt record stands. Otherwise the
        // whole record is taken, not single fields: with best_of_n 1 before, 2 now and 3 rebuilt,
        // the result keeps 2 along with the other current fields.
        if (before == built_before.constEnd() || *before != *mine) {
            it.value() = *mine;
        }
    }
    return kept;
}

QString _format_scoring_rule(const QString& mode, int n, int m) {
    // Here the mode may differ in case or outer blanks; a count of 0 or less is treated as unknown
    // and left out of the sentence.
    QString md = mode.trimmed().toLower();
    if (md.isEmpty()) {
        md = QStringLiteral("best");
    }
    const QString ns = QString::number(n);
    const QString ms = QString::number(m);
    if (md == u"sum_best") {
        if (n > 0 && m > 0) {
            return QStringLiteral("Beste %1 von %2 addieren").arg(ns, ms);
        }
        if (n > 0) {
            return QStringLiteral("Beste %1 addieren").arg(ns);
        }
        return QStringLiteral("Beste Ergebnisse addieren");
    }
    // n plays no part here, since all attempts are added.
    if (md == u"sum_all") {
        if (m > 0) {
            return QStringLiteral("Alle %1 addieren").arg(ms);
        }
        return QStringLiteral("Alle Versuche addieren");
    }
    if (md == u"avg_best") {
        if (n > 0 && m > 0) {
            return QStringLiteral("Durchschnitt der besten %1 von %2").arg(ns, ms);
        }
        if (n > 0) {
            return QStringLiteral("Durchschnitt der besten %1").arg(ns);
        }
        return QStringLiteral("Durchschnitt");
    }
    // Reached by best and by any mode not handled above. A count of 1 goes unmentioned: n 2 and m
    // 3 give "Bestwert aus 2 von 3", n 1 and m 3 give "Bestes Ergebnis aus 3".
    if (n > 1 && m > 0) {
        return QStringLiteral("Bestwert aus %1 von %2").arg(ns, ms);
    }
    if (n > 1) {
        return QStringLiteral("Bestwert aus %1").arg(ns);
    }
    if (m > 0) {
        return QStringLiteral("Bestes Ergebnis aus %1").arg(ms);
    }
    return QStringLiteral("Bestes Ergebnis");
}

} // namespace fxl::services
