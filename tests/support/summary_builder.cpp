/*
 * Builds summary tables for tests, either from hand-written rows or from a generated class list.
 * make_summary splits the rows into one vector per column and moves these into the table, deriving
 * the sprint, place-of and class-label columns itself. generated_summary produces rows by pure
 * arithmetic on the running index, so the same arguments give the same table, and then hands them
 * to make_summary.
 */
#include "support/summary_builder.h"

#include <QHash>

namespace fxl::test {

namespace {

// Ignores case and surrounding blanks, so " W " gives "Mädchen". An unknown code comes back
// trimmed and in lower case instead of being rejected.
QString sex_label(const QString& sex) {
    const QString k = sex.trimmed().toLower();
    if (k == QLatin1String("m")) {
        return QStringLiteral("Jungen");
    }
    if (k == QLatin1String("w")) {
        return QStringLiteral("Mädchen");
    }
    return k.isEmpty() ? QStringLiteral("Ohne Geschlecht") : k;
}

} // namespace

core::DataTable make_summary(const std::vector<SummaryRow>& rows) {
    using core::Cell;
    std::vector<Cell> group, klasse, sex, last, first, sprint_points, sprint, points, place,
        place_of, certificate, wk;
    // Each pass appends one cell to every vector, which keeps the columns equally long and in row
    // order.
    for (const auto& r : rows) {
        group.emplace_back(r.group);
        klasse.emplace_back(r.klasse);
        sex.emplace_back(r.sex);
        last.emplace_back(r.last);
        first.emplace_back(r.first);
        sprint_points.emplace_back(r.place);
        // The time is made up from the last digit of the place: place 13 gives "8,3 s".
        sprint.emplace_back(QStringLiteral("8,%1 s").arg(static_cast<int>(r.place) % 10));
        points.emplace_back(r.points);
        place.emplace_back(r.place);
        // The total is the number of rows in the whole table, not in the student's group: place 3
        // among 40 rows reads "3/40".
        place_of.emplace_back(QStringLiteral("%1/%2").arg(r.place).arg(rows.size()));
        certificate.emplace_back(r.certificate);
        wk.emplace_back(r.group + QStringLiteral(" / ") + sex_label(r.sex));
    }
    core::DataTable t;
    t.add_column(QStringLiteral("Wertungsgruppe"), std::move(group));
    t.add_column(QStringLiteral("Klasse"), std::move(klasse));
    t.add_column(QStringLiteral("Geschlecht"), std::move(sex));
    t.add_column(QStringLiteral("Nachname"), std::move(last));
    t.add_column(QStringLiteral("Vorname"), std::move(first));
    t.add_column(QStringLiteral("Punkte_Sprint"), std::move(sprint_points), true);
    t.add_column(QStringLiteral("Sprint"), std::move(sprint));
    t.add_column(QStringLiteral("Gesamtpunkte"), std::move(points), true);
    t.add_column(QStringLiteral("Platz"), std::move(place), true);
    t.add_column(QStringLiteral("Platz_von"), std::move(place_of));
    t.add_column(QStringLiteral("Urkunde"), std::move(certificate));
    t.add_column(QStringLiteral("Wertungsklasse"), std::move(wk));
    return t;
}

// `groups` must be at least 1 because it is used as a divisor; with `n` 0 the table has its
// columns but no rows.
core::DataTable generated_summary(int n, int groups) {
    static const char* const kFirst[] = {"Anna",  "Ben",   "Clara",  "David", "Emma",
                                         "Felix", "Greta", "Hannes", "Ida",   "Jonas"};
    static const char* const kLast[] = {"Müller", "Schmidt", "Schneider", "Fischer", "Weber",
                                        "Meyer",  "Wagner",  "Becker",    "Schulz",  "Hoffmann"};
    std::vector<SummaryRow> rows;
    rows.reserve(static_cast<size_t>(n));
    QHash<QString, int> next_place;
    for (int i = 0; i < n; ++i) {
        const int g = i % groups;
        // Four letters per grade: g = 5 gives grade 5 + 1 and letter 'a' + 1, so "6b".
        const QString group = QStringLiteral("%1%2").arg(5 + g / 4).arg(QChar(u'a' + g % 4));
        // The sex changes after each full round of the groups: with 2 groups, students 0 and 1 are
        // "w", 2 and 3 are "m".
        const QString sex = (i / groups) % 2 == 0 ? QStringLiteral("w") : QStringLiteral("m");
        // A key not seen before starts at 0, so the first student of a group and sex gets place 1.
        const int place = ++next_place[group + sex];
        const char* certificate =
            place <= 2 ? "Ehrenurkunde" : (place <= 6 ? "Siegerurkunde" : "Teilnahmeurkunde");
        // The running number keeps the names distinct although the lists repeat after 100
        // students: i = 23 is "Clara 23 Fischer". Points grow with the place number.
        rows.push_back(
            SummaryRow{group, group, sex, QString::fromUtf8(kLast[i % 10]),
                       QString::fromUtf8(kFirst[(i / 10) % 10]) + QStringLiteral(" %1").arg(i),
                       static_cast<double>(place * 4), static_cast<double>(place),
                       QString::fromLatin1(certificate)});
    }
    return make_summary(rows);
}

} // namespace fxl::test
