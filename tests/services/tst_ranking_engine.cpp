/*
 * Checks the ranking service by writing small CSV files to a temporary folder, evaluating them and
 * comparing cells of the resulting tables with expected texts. A row builder and a file fixture
 * make the input, and a lookup by first name reads a summary column back, so expectations do not
 * depend on the order of the rows. Besides the fixed cases, a deliberately simple second
 * implementation computes the same ranking by counting, and random inputs are run through both.
 * Any failure message of that comparison carries the whole input. The expected German texts are
 * compared literally, so a changed wording in the service shows up here as a failure.
 */
#include "fxl_modern/core/errors.h"
#include "fxl_modern/services/loaders.h"
#include "fxl_modern/services/ranking_engine.h"
#include "support/test_files.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <numeric>
#include <optional>

using namespace fxl::core;
using namespace fxl::services;

namespace {

// The column order here and the cell order in `row` belong together. Tests that need more columns
// append them to both ends alike, such as `kHeader + ";Geburtstag"` with `row(...) +
// ";12.06.2014"`; an extra column anywhere but at the end would shift the cells.
const QString kHeader = QStringLiteral("Vorname;Nachname;Klasse;Geschlecht;Disziplin;Endwert;"
                                       "Endwert_Anzeige");

// One result row of the default header: first name, class, sex, discipline, value, display.
QString row(const QString& first, const QString& klasse, const QString& sex, const QString& disc,
            const QString& value, const QString& display = QString()) {
    // The display is tested with isNull, not isEmpty: an omitted argument copies the value into
    // the display cell, while an explicit "" writes an empty display. The surname is the same for
    // everyone, so students of one class and sex differ by first name alone. Nothing is quoted, so
    // a semicolon inside a cell would shift the columns; a decimal comma such as "27,38" is
    // harmless.
    return QStringList{first, QStringLiteral("Muster"),          klasse, sex, disc,
                       value, display.isNull() ? value : display}
        .join(u';');
}

// The folder belongs to the fixture and is removed with it, so the object must outlive each
// evaluation that still reads its files. Options may keep paths from `write` only as long as the
// fixture lives.
class Fixture {
public:
    // Writes one CSV file and returns its path.
    QString write(const QString& header, const QStringList& lines) {
        // The counter goes up before use, so the names run results_1.csv, results_2.csv and so on.
        // One fixture can therefore hold several files for one evaluation, or a new one for each
        // round of a loop, without overwriting an earlier file.
        const QString path = dir_.filePath(QStringLiteral("results_%1.csv").arg(++count_));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) {
            qFatal("cannot write fixture");
        }
        // With no lines the file still holds the header and a line end, which is how the test of
        // empty input gets a table with columns but no rows.
        f.write((QStringList{header} + lines).join(u'\n').toUtf8() + '\n');
        return path;
    }

    // The options are taken by value, and `files` is replaced in that copy, so a caller can pass
    // the same options to several calls. Tests with more than one input file fill `files`
    // themselves and call `_evaluate` directly.
    EvaluationResult evaluate(const QString& header, const QStringList& lines,
                              EvaluationOptions options = {}) {
        options.files = {write(header, lines)};
        return _evaluate(options);
    }

private:
    QTemporaryDir dir_;
    int count_ = 0;
};

// Only the direction of each profile is set; the other fields keep their defaults. The texts are
// copied into the map before the function returns, so the pointers in the list need to stay valid
// just for the call.
ProfileMap directions(std::initializer_list<std::pair<const char*, const char*>> list) {
    ProfileMap map;
    for (const auto& [name, dir] : list) {
        DisciplineProfile p;
        p.direction = QString::fromUtf8(dir);
        map.insert(QString::fromUtf8(name), p);
    }
    return map;
}

// The named column of the summary, one text per student in the order of `firsts`.
QStringList column_for(const DataTable& summary, const QString& column, const QStringList& firsts) {
    // A missing column or student gives a placeholder text instead of an error, so the comparison
    // in the calling test fails and prints what was not found. A missing column yields one entry
    // however many students were asked for. Should two rows carry the same first name, the last
    // one wins.
    const int name_col = summary.column_index(QStringLiteral("Vorname"));
    const int col = summary.column_index(column);
    if (col < 0) {
        return {QStringLiteral("<no column %1>").arg(column)};
    }
    QStringList out;
    for (const auto& first : firsts) {
        int found = -1;
        for (int r = 0; r < summary.row_count(); ++r) {
            if (summary.cell_text(r, name_col) == first) {
                found = r;
            }
        }
        out.push_back(found < 0 ? QStringLiteral("<no student %1>").arg(first)
                                : summary.cell_text(found, col));
    }
    return out;
}

// Empty parts are kept, so the number of entries is the number of commas plus one. Texts that
// contain a comma themselves, such as "4,00 m", cannot go through here and are written as explicit
// lists.
QStringList split(const char* s) {
    return QString::fromUtf8(s).split(u',');
}

// A plain reference of the ranking on small inputs, written from the rules directly: counting
// better entries instead of sorting, every lookup a scan.
struct RefStudent {
    QString first, klasse, sex; // as written in the file (sex may be blank)
};
// `student` is an index into the student list handed to `reference_ranking`. The other fields hold
// the text exactly as it is written to the file, because reading numbers and comparing stamps is
// part of what the reference has to reproduce.
struct RefRow {
    int student;
    QString disc, value, display, stamp;
};
// The strings in `cells` line up with `columns` by position: two entries per ranked discipline,
// then the four closing ones. With `refused` set, the three lists stay empty.
struct RefRank {
    bool refused = false;     // no discipline has a value: nothing to rank
    QStringList firsts;       // students in summary order
    QStringList columns;      // Punkte_ and display columns per ranked discipline, in order
    QList<QStringList> cells; // per student in summary order: the cells of `columns`, then
                              // Gesamtpunkte, Platz, Platz_von, Urkunde
};

// Works in three passes: a value and points per discipline and student, then places and
// certificates from the point sums, then the output order. Cells are appended to each student's
// list during the first two passes, so the order of those passes fixes the order of the columns.
RefRank reference_ranking(const QList<RefStudent>& students, const QList<RefRow>& rows,
                          const QMap<QString, QString>& direction, bool dense, bool separate) {
    const int n = static_cast<int>(students.size());
    // One stamp that is not a number switches the whole table to text comparison; blank stamps
    // have no say in it. With stamps 10 and 9 the 9 is earlier, but if some other row carries "x",
    // the text "10" sorts before "9" and the order of those two rows turns round.
    bool numeric = true;
    for (const auto& r : rows) {
        bool ok = true;
        if (!r.stamp.trimmed().isEmpty()) {
            r.stamp.toDouble(&ok);
        }
        numeric = numeric && ok;
    }
    // Rows with a stamp come before rows without one, and two rows without a stamp count as equal.
    // The stable sort that uses this comparison then leaves equal rows in table order, which
    // decides which of them counts.
    auto earlier = [&](const RefRow& a, const RefRow& b) { // strictly earlier Timestamp
        const bool pa = !a.stamp.trimmed().isEmpty();
        const bool pb = !b.stamp.trimmed().isEmpty();
        if (pa != pb) {
            return pa;
        }
        if (!pa) {
            return false;
        }
        return numeric ? a.stamp.toDouble() < b.stamp.toDouble() : a.stamp < b.stamp;
    };
    QStringList discs;
    for (const auto& r : rows) {
        if (!r.disc.isEmpty() && !discs.contains(r.disc)) {
            discs.push_back(r.disc);
        }
    }
    // Ignoring case puts "Lauf", "lauf", "sprung" and "Wurf" in this order. The second comparison
    // is needed because names differing only in case are separate disciplines, and their order
    // must not depend on which was read first.
    std::sort(discs.begin(), discs.end(), [](const QString& a, const QString& b) {
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b; // names differing only in case: by character code
    });
    // The sex is trimmed and lower-cased for the key, so "M", "m" and " m" share a group, and
    // blank texts form a group of their own. In a joint ranking that part of the key is empty for
    // everyone and the class alone decides.
    auto group_of = [&](int s) {
        return students[s].klasse + u'|' +
               (separate ? students[s].sex.trimmed().toLower() : QString());
    };
    RefRank out;
    QList<QStringList> by_student(n);
    QList<int> total(n, 0);
    for (const auto& d : discs) {
        // value and display of each student: the rows in Timestamp order, table order among equals
        QList<std::optional<double>> value(n);
        QList<std::optional<QString>> shown(n);
        for (int s = 0; s < n; ++s) {
            QList<int> mine;
            for (int i = 0; i < rows.size(); ++i) {
                if (rows[i].student == s && rows[i].disc == d) {
                    mine.push_back(i);
                }
            }
            std::stable_sort(mine.begin(), mine.end(),
                             [&](int a, int b) { return earlier(rows[a], rows[b]); });
            // Value and display are chosen independently: the first readable number and the first
            // non-empty display may come from different rows. If the earliest row has no value but
            // the display "z3", and the next has the value 2, the student ranks with 2 and shows
            // "z3".
            for (int i : mine) {
                bool ok = false;
                // a decimal comma reads as the point ("12,5")
                const double v = QString(rows[i].value).replace(u',', u'.').toDouble(&ok);
                if (ok && !value[s]) {
                    value[s] = v;
                }
                if (!rows[i].display.isEmpty() && !shown[s]) {
                    shown[s] = rows[i].display;
                }
            }
            if (!mine.isEmpty() && !shown[s]) {
                shown[s] = QString();
            }
        }
        // A discipline in which nobody has a number is skipped before any points are given.
        // Otherwise each student would get 1 point for it, and two empty-handed columns would
        // appear in the summary.
        if (std::none_of(value.begin(), value.end(), [](const auto& v) { return v.has_value(); })) {
            continue;
        }
        // Only the exact text "min" makes lower values better; any other text, including an empty
        // one, means higher is better.
        const bool lower = direction.value(d) == u"min";
        for (int s = 0; s < n; ++s) {
            // Under "min" each better entry counts, under "dense" each better value counts once.
            // For 9, 9, 8 with higher being better, the 8 has two better entries and gets 3 points
            // with "min", but one better value and 2 points with "dense".
            QList<double> better;
            int with_value = 0;
            QList<double> distinct;
            for (int o = 0; o < n; ++o) {
                if (group_of(o) != group_of(s) || !value[o]) {
                    continue;
                }
                ++with_value;
                if (!distinct.contains(*value[o])) {
                    distinct.push_back(*value[o]);
                }
                if (value[s] && (lower ? *value[o] < *value[s] : *value[o] > *value[s])) {
                    if (!dense || !better.contains(*value[o])) {
                        better.push_back(*value[o]);
                    }
                }
            }
            // A student without a value is placed behind everyone in the group who has one. With
            // 7.0, 7.5 and 7.5 in the group that is 1 + 3 = 4 points under "min" and 1 + 2 = 3
            // under "dense". If nobody in the group has a value, everyone there gets 1 point.
            const int points = value[s]
                                   ? 1 + static_cast<int>(better.size())
                                   : 1 + (dense ? static_cast<int>(distinct.size()) : with_value);
            total[s] += points;
            // Points first, then display: this pair must be appended in the same order as the two
            // column names below it.
            by_student[s] << QString::number(points) << shown[s].value_or(QString());
        }
        out.columns << QStringLiteral("Punkte_") + d << d;
    }
    if (out.columns.isEmpty()) {
        out.refused = true;
        return out;
    }
    // The lists start with zeros, which the counting of the group size in the loop relies on. Each
    // student is also compared with itself, so the size includes it and is at least 1.
    QList<int> place(n);
    QList<int> min_place(n);
    QList<int> size(n);
    for (int s = 0; s < n; ++s) {
        QList<int> smaller_distinct;
        int smaller = 0;
        for (int o = 0; o < n; ++o) {
            if (group_of(o) != group_of(s)) {
                continue;
            }
            ++size[s];
            if (total[o] < total[s]) {
                ++smaller;
                if (!smaller_distinct.contains(total[o])) {
                    smaller_distinct.push_back(total[o]);
                }
            }
        }
        // The place with gaps is computed under both methods because the certificates depend on
        // it. For the sums 1, 2, 2, 4 it is 1, 2, 2, 4, while the dense place shown in the summary
        // is 1, 2, 2, 3.
        min_place[s] = 1 + smaller;
        place[s] = dense ? 1 + static_cast<int>(smaller_distinct.size()) : min_place[s];
    }
    for (int s = 0; s < n; ++s) {
        // Integer forms of rounding up: a fifth of the group for the first kind and half of it for
        // the second. For 7 students e = 2 and w = 4, so places 1 and 2 get an Ehrenurkunde, 3 to
        // 6 a Siegerurkunde and 7 a Teilnahmeurkunde. Students with equal sums share a place and
        // thus the kind, even if that exceeds the quota.
        const int e = (size[s] + 4) / 5;
        const int w = (size[s] + 1) / 2;
        const QString kind = min_place[s] <= e       ? QStringLiteral("Ehrenurkunde")
                             : min_place[s] <= e + w ? QStringLiteral("Siegerurkunde")
                                                     : QStringLiteral("Teilnahmeurkunde");
        by_student[s] << QString::number(total[s]) << QString::number(place[s])
                      << QStringLiteral("%1/%2").arg(place[s]).arg(size[s]) << kind;
    }
    // summary order: place, class (the group label), sex as written (blank last), names
    QList<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Places of different groups are mixed: all first places come first, then the second ones.
    // Classes compare as text, so "10a" precedes "5a".
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (place[a] != place[b]) {
            return place[a] < place[b];
        }
        if (students[a].klasse != students[b].klasse) {
            return students[a].klasse < students[b].klasse;
        }
        const bool ma = students[a].sex.trimmed().isEmpty();
        const bool mb = students[b].sex.trimmed().isEmpty();
        // Exactly one of the two is blank here, so returning `mb` puts the student with a sex
        // first. For two blank texts the comparison goes on to the names, because " " and "" are
        // not told apart.
        if (ma != mb) {
            return mb;
        }
        if (!ma && students[a].sex != students[b].sex) {
            return students[a].sex < students[b].sex;
        }
        return students[a].first < students[b].first;
    });
    for (int s : order) {
        out.firsts.push_back(students[s].first);
        out.cells.push_back(by_student[s]);
    }
    return out;
}
} // namespace

// Qt Test runs each slot here as a test, and a slot ending in `_data` supplies the rows for the
// slot of the same name without that ending. The values streamed into a row must match the
// `addColumn` calls in order and type, and QFETCH must name the same column with the same type.
// The tests build their own fixture and share no state.
class TestRankingEngine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void points_by_method_and_direction_data() {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("points");
        const auto v = split("8.1,7.9,7.9");
        QTest::newRow("min direction, min ranks") << "min"
                                                  << "min" << v << split("3,1,1");
        // The two 7.9 tie for the first rank under both methods. What differs is the 8.1 behind
        // them: two better entries make 3 with "min", one better value makes 2 with "dense".
        QTest::newRow("min direction, dense ranks") << "min"
                                                    << "dense" << v << split("2,1,1");
        QTest::newRow("max direction, min ranks") << "max"
                                                  << "min" << v << split("1,2,2");
        QTest::newRow("max direction, dense ranks") << "max"
                                                    << "dense" << v << split("1,2,2");
        QTest::newRow("empty method counts as min") << "max"
                                                    << "" << split("9,9,8,7") << split("1,1,3,4");
        QTest::newRow("dense after a tie") << "max"
                                           << "dense" << split("9,9,8,7") << split("1,1,2,3");
        // The direction is compared with its letter case. Read as "min", the values 1, 2, 3 would
        // give the points 1, 2, 3; the expected 3, 2, 1 shows that "MIN" falls to higher is
        // better.
        QTest::newRow("other direction text is max") << "MIN"
                                                     << "min" << split("1,2,3") << split("3,2,1");
    }
    void points_by_method_and_direction() {
        QFETCH(QString, direction);
        QFETCH(QString, method);
        QFETCH(QStringList, values);
        QFETCH(QStringList, points);
        QStringList lines;
        QStringList firsts;
        for (int i = 0; i < values.size(); ++i) {
            firsts.push_back(QStringLiteral("S%1").arg(i));
            lines.push_back(row(firsts.back(), "5a", "w", "Lauf", values[i]));
        }
        EvaluationOptions o;
        // The temporary byte array behind `constData` lives until the end of this statement, and
        // `directions` has copied the text by then. Moving the pointer into a variable of its own
        // would leave it dangling.
        o.profile = directions({{"Lauf", direction.toUtf8().constData()}});
        o.rank_method = method;
        Fixture fx;
        const auto res = fx.evaluate(kHeader, lines, o);
        QCOMPARE(column_for(res.summary_df, "Punkte_Lauf", firsts), points);
        // With a single discipline the sum equals its points, and since `row` was given no
        // display, the discipline column repeats the values as written.
        QCOMPARE(column_for(res.summary_df, "Gesamtpunkte", firsts), points);
        QCOMPARE(column_for(res.summary_df, "Lauf", firsts), values);
    }

    void places_and_certificates_of_a_group_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("places");
        QTest::newRow("min") << "min" << split("1,2,2,4,5,6,7");
        QTest::newRow("dense") << "dense" << split("1,2,2,3,4,5,6");
    }
    void places_and_certificates_of_a_group() {
        QFETCH(QString, method);
        QFETCH(QStringList, places);
        // one discipline: the points are the sums, 1 2 2 4 5 6 7 with "min"
        const auto values = split("9,8,8,6,5,4,3");
        const auto firsts = split("A,B,C,D,E,F,G");
        QStringList lines;
        for (int i = 0; i < values.size(); ++i) {
            lines.push_back(row(firsts[i], "5a", "w", "Wurf", values[i]));
        }
        EvaluationOptions o;
        // The profile stays empty, so the direction of "Wurf" comes from the evaluation itself.
        // The expected places need higher to be better there, with 9 in first place.
        o.rank_method = method;
        Fixture fx;
        const auto res = fx.evaluate(kHeader, lines, o);
        QCOMPARE(column_for(res.summary_df, "Platz", firsts), places);
        QStringList of;
        for (const auto& p : places) {
            of.push_back(p + "/7");
        }
        QCOMPARE(column_for(res.summary_df, "Platz_von", firsts), of);
        // The certificates are the same for both methods. With e = 2 and w = 4, B and C both stand
        // at place 2 and keep the Ehrenurkunde, which makes three of them. G has the dense place
        // 6, which would still be within 2 + 4; the expected Teilnahmeurkunde shows that the place
        // with gaps, 7, decides.
        QCOMPARE(column_for(res.summary_df, "Urkunde", firsts),
                 (QStringList{"Ehrenurkunde", "Ehrenurkunde", "Ehrenurkunde", "Siegerurkunde",
                              "Siegerurkunde", "Siegerurkunde", "Teilnahmeurkunde"}));
        QCOMPARE(column_for(res.summary_df, "Wertungsklasse", {"A"}), QStringList{"5a / Mädchen"});
    }

    void certificate_counts_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("honour");
        QTest::addColumn<int>("winner");
        // Each entry is the group size, the number of Ehrenurkunden and the number of
        // Siegerurkunden without ties. They are a fifth and a half of the group, rounded up, the
        // second capped by the students left: 6 gives 2 and 3 with one student remaining, while 1
        // gives 1 and 0. Size 0 expects an empty list.
        const int table[][3] = {{1, 1, 0},  {2, 1, 1},   {3, 1, 2},   {4, 1, 2}, {5, 1, 3},
                                {6, 2, 3},  {7, 2, 4},   {8, 2, 4},   {9, 2, 5}, {10, 2, 5},
                                {15, 3, 8}, {20, 4, 10}, {30, 6, 15}, {0, 0, 0}};
        for (const auto& r : table) {
            QTest::newRow(QByteArray::number(r[0]).constData()) << r[0] << r[1] << r[2];
        }
    }
    void certificate_counts() {
        QFETCH(int, n);
        QFETCH(int, honour);
        QFETCH(int, winner);
        std::vector<double> sums;
        for (int i = 0; i < n; ++i) {
            sums.push_back(100.0 - i); // given in reverse: the kinds follow the places
        }
        const QStringList kinds = _assign_certificate(sums);
        QCOMPARE(kinds.count("Ehrenurkunde"), honour);
        QCOMPARE(kinds.count("Siegerurkunde"), winner);
        QCOMPARE(kinds.count("Teilnahmeurkunde"), n - honour - winner);
        // An empty list has no last element, so the check is left out for n = 0. For the others
        // the last sum is the smallest, and its student must be first.
        if (n > 0) {
            QCOMPARE(kinds.back(), QString("Ehrenurkunde"));
        }
    }

    void tied_blocks_move_together() {
        // Seven sums give the limits 2 and 2 + 4 = 6. The three 4s share place 1, so all three get
        // the Ehrenurkunde although the quota is 2. The 7, 8 and 9 stand at places 4 to 6, and the
        // 12 at place 7 is past the second limit.
        QCOMPARE(_assign_certificate({4, 4, 4, 7, 8, 9, 12}),
                 (QStringList{"Ehrenurkunde", "Ehrenurkunde", "Ehrenurkunde", "Siegerurkunde",
                              "Siegerurkunde", "Siegerurkunde", "Teilnahmeurkunde"}));
        // everybody tied: everybody is first
        QCOMPARE(_assign_certificate({3, 3, 3, 3}), QStringList(4, "Ehrenurkunde"));
        // a block straddling the winner limit (e + s = 2 + 4 = 6 for n = 7)
        QCOMPARE(_assign_certificate({1, 2, 3, 4, 5, 6, 6}),
                 (QStringList{"Ehrenurkunde", "Ehrenurkunde", "Siegerurkunde", "Siegerurkunde",
                              "Siegerurkunde", "Siegerurkunde", "Siegerurkunde"}));
    }

    void earliest_timestamp_counts_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("points_of_a");
        QTest::addColumn<QString>("shown");
        // B has 13.0; A's value decides whether A is first (13.1) or second (12.5)
        QTest::newRow("earlier row counts")
            << QStringList{"A;5a;w;Weit;12.5;12,50 m;2025-06-12T10:02",
                           "A;5a;w;Weit;13.1;13,10 m;2025-06-12T10:01",
                           "B;5a;w;Weit;13.0;13,00 m;2025-06-12T10:00"}
            << "1"
            << "13,10 m";
        // Value and display come from different rows here. The earlier row has no number, so the
        // 12.5 of the later one counts and leaves A behind B with 2 points, yet the display "13,10
        // m" of the earlier row is kept.
        QTest::newRow("earlier row without value")
            << QStringList{"A;5a;w;Weit;12.5;12,50 m;2025-06-12T10:02",
                           "A;5a;w;Weit;;13,10 m;2025-06-12T10:01",
                           "B;5a;w;Weit;13.0;13,00 m;2025-06-12T10:00"}
            << "2"
            << "13,10 m";
        // The row without a stamp stands first in the file but is considered last, so the 12.5
        // counts.
        QTest::newRow("row without timestamp last")
            << QStringList{"A;5a;w;Weit;13.1;13,10 m;", "A;5a;w;Weit;12.5;12,50 m;2025-06-12T10:02",
                           "B;5a;w;Weit;13.0;13,00 m;2025-06-12T10:00"}
            << "2"
            << "12,50 m";
        // As numbers 9 is before 10, so the 13.1 counts and A beats B. A text comparison would put
        // "10" first and give 2 points.
        QTest::newRow("numeric timestamps compared as numbers")
            << QStringList{"A;5a;w;Weit;12.5;12,50 m;10", "A;5a;w;Weit;13.1;13,10 m;9",
                           "B;5a;w;Weit;13.0;13,00 m;1"}
            << "1"
            << "13,10 m";
        // The same two rows for A as in the numeric case, but the "x" in B's row turns the whole
        // column into text. "10" now precedes "9", so the 12.5 counts: one student's stamp changes
        // another's result.
        QTest::newRow("mixed timestamps compared as text")
            << QStringList{"A;5a;w;Weit;12.5;12,50 m;10", "A;5a;w;Weit;13.1;13,10 m;9",
                           "B;5a;w;Weit;13.0;13,00 m;x"}
            << "2"
            << "12,50 m";
    }
    void earliest_timestamp_counts() {
        QFETCH(QStringList, lines);
        QFETCH(QString, points_of_a);
        QFETCH(QString, shown);
        Fixture fx;
        QStringList full;
        for (const auto& l : lines) {
            // The short lines leave out the surname, which is filled in here. Each must have
            // exactly seven parts, as f[6] is read without a check; a line ending in a semicolon
            // has them, since `split` keeps the empty last part.
            auto f = l.split(u';');
            full.push_back(
                QStringList{f[0], "Muster", f[1], f[2], f[3], f[4], f[5], f[6]}.join(u';'));
        }
        const auto res = fx.evaluate(kHeader + ";Timestamp", full);
        QCOMPARE(column_for(res.summary_df, "Punkte_Weit", {"A"}), QStringList{points_of_a});
        QCOMPARE(column_for(res.summary_df, "Weit", {"A"}), QStringList{shown});
    }

    void attempts_count_by_the_profile_rule_data() {
        // A has the attempts 3.1, 4.0 and 3.9, B 3.5 and 3.6 (no Endwert for them): the
        // profile's rule makes each value, not the earliest attempt.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QStringList>("points");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("best, higher is better")
            << "best" << 1 << "max" << split("1,2") << QStringList{"4,00 m", "3,60 m"};
        QTest::newRow("best, lower is better")
            << "best" << 1 << "min" << split("1,2") << QStringList{"3,10 m", "3,50 m"};
        // A has 4.0 + 3.9 = 7.9 and B 3.6 + 3.5 = 7.1. A computed value has no attempt whose
        // display could be used, so the text is built from the number and the unit, unlike the
        // "4,00 m" copied from an attempt in the rows above.
        QTest::newRow("sum of the best two")
            << "sum_best" << 2 << "max" << split("1,2") << QStringList{"7,9 m", "7,1 m"};
        // With lower being better, the best two are the smallest: A has (3.1 + 3.9) / 2 = 3.5 and
        // B (3.5 + 3.6) / 2 = 3.55. Averaging the two largest of A would give 3.95 and put A
        // second.
        QTest::newRow("average of the best two, lower is better")
            << "avg_best" << 2 << "min" << split("1,2") << QStringList{"3,5 m", "3,55 m"};
        // A adds up to 3.1 + 4.0 + 3.9 = 11, while B has just two attempts to add, 7.1. The mixed
        // letter case of the mode must be accepted, and the count 0 has no influence when
        // everything is summed.
        QTest::newRow("sum of all")
            << "Sum_All" << 0 << "max" << split("1,2") << QStringList{"11 m", "7,1 m"};
        QTest::newRow("unknown mode: the best")
            << "beste" << 3 << "max" << split("1,2") << QStringList{"4,00 m", "3,60 m"};
    }
    void attempts_count_by_the_profile_rule() {
        QFETCH(QString, mode);
        QFETCH(int, n);
        QFETCH(QString, direction);
        QFETCH(QStringList, points);
        QFETCH(QStringList, shown);
        ProfileMap profile = directions({{"Weit", "max"}});
        profile["Weit"].direction = direction;
        profile["Weit"].scoring_mode = mode;
        profile["Weit"].best_of_n = n;
        EvaluationOptions o;
        o.profile = profile;
        // The first attempt of A has no number, so its display must not be shown although it comes
        // first. The third one is written with a decimal comma and has to be read as 4.0, or the
        // best value of A would be 3.9.
        const QStringList attempts{"A;M;5a;m;Weit;;ungültig;m",  "A;M;5a;m;Weit;3.1;3,10 m;m",
                                   "A;M;5a;m;Weit;4,0;4,00 m;m", "A;M;5a;m;Weit;3.9;3,90 m;m",
                                   "B;M;5a;m;Weit;3.5;3,50 m;m", "B;M;5a;m;Weit;3.6;3,60 m;m"};
        Fixture fx;
        const auto without_final = fx.evaluate(
            "Vorname;Nachname;Klasse;Geschlecht;Disziplin;Ergebnis_Wert;Ergebnis;Einheit", attempts,
            o);
        QCOMPARE(column_for(without_final.summary_df, "Punkte_Weit", {"A", "B"}), points);
        QCOMPARE(column_for(without_final.summary_df, "Weit", {"A", "B"}), shown);

        // An Endwert column that is empty for these students: the same. Where it holds the
        // final value, that value counts.
        QStringList with_final;
        // The extra semicolon adds an empty cell for the Endwert column appended to the header
        // below.
        for (const QString& line : attempts) {
            with_final << line + u';';
        }
        const QString header =
            "Vorname;Nachname;Klasse;Geschlecht;Disziplin;Ergebnis_Wert;Ergebnis;Einheit;Endwert";
        const auto empty_final = fx.evaluate(header, with_final, o);
        QCOMPARE(column_for(empty_final.summary_df, "Punkte_Weit", {"A", "B"}), points);
        QCOMPARE(column_for(empty_final.summary_df, "Weit", {"A", "B"}), shown);
        // The final values have their own rows with the attempt cells empty. They are chosen
        // against the attempts: A leads there, but 1 against 2 puts A behind when higher is
        // better, so the expected "2,1" can come only from the Endwert. When lower is better, both
        // readings give "1,2".
        with_final << "A;M;5a;m;Weit;;;m;1"
                   << "B;M;5a;m;Weit;;;m;2";
        const auto final_value = fx.evaluate(header, with_final, o);
        QCOMPARE(column_for(final_value.summary_df, "Punkte_Weit", {"A", "B"}),
                 direction == u"min" ? split("1,2") : split("2,1"));
    }

    void students_without_value_rank_behind_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QStringList>("sprint");
        // Missing students
        QTest::addColumn<QStringList>("total");
        // A 1st, B and C tied 2nd, D a row without number, E no row at all
        QTest::newRow("min") << "min" << split("1,2,2,4,4") << split("2,3,3,5,5");
        // Behind three students but only two different values, D and E get 3 points instead of 4.
        // The totals add the 1 point from the throw, in which everyone is tied.
        QTest::newRow("dense") << "dense" << split("1,2,2,3,3") << split("2,3,3,4,4");
    }
    void students_without_value_rank_behind() {
        QFETCH(QString, method);
        QFETCH(QStringList, sprint);
        QFETCH(QStringList, total);
        const auto firsts = split("A,B,C,D,E");
        QStringList lines{
            row("A", "5a", "m", "Sprint", "7.0"), row("B", "5a", "m", "Sprint", "7.5"),
            row("C", "5a", "m", "Sprint", "7.5"), row("D", "5a", "m", "Sprint", "", "krank")};
        for (const auto& f : firsts) {
            lines.push_back(row(f, "5a", "m", "Wurf", "20")); // all tied: 1 point each
        }
        // E competed only in the throw
        EvaluationOptions o;
        o.rank_method = method;
        o.profile = directions({{"Sprint", "min"}, {"Wurf", "max"}});
        Fixture fx;
        const auto res = fx.evaluate(kHeader, lines, o);
        QCOMPARE(column_for(res.summary_df, "Punkte_Sprint", firsts), sprint);
        QCOMPARE(column_for(res.summary_df, "Punkte_Wurf", firsts), split("1,1,1,1,1"));
        QCOMPARE(column_for(res.summary_df, "Gesamtpunkte", firsts), total);
        // D and E have the same points but not the same display: D keeps the text of the row
        // without a number, while E has no row and stays blank.
        QCOMPARE(column_for(res.summary_df, "Sprint", firsts),
                 (QStringList{"7.0", "7.5", "7.5", "krank", ""}));
        QCOMPARE(column_for(res.summary_df, "Platz", firsts).front(), QString("1"));
        QCOMPARE(column_for(res.summary_df, "Platz", {"D"}),
                 column_for(res.summary_df, "Platz", {"E"}));
    }

    void discipline_without_numbers_is_left_out_and_named() {
        Fixture fx;
        const auto res = fx.evaluate(
            kHeader, {row("A", "5a", "w", "Lauf", "7.1"), row("B", "5a", "w", "Lauf", "7.3"),
                      row("A", "5a", "w", "Seil", "viel"), row("B", "5a", "w", "Seil", ""),
                      row("A", "5a", "w", "Wurf", "27,38"), row("B", "5a", "w", "Wurf", "27,4")});
        QVERIFY(!res.summary_df.has_column("Punkte_Seil"));
        QVERIFY(!res.summary_df.has_column("Seil"));
        QCOMPARE(res.discipline_info_df.row_count(), 2);
        QCOMPARE(res.discipline_info_df.cell_text(0, 0), QString("Lauf"));
        // the decimal comma ranks: B threw further
        QCOMPARE(column_for(res.summary_df, "Punkte_Wurf", {"A", "B"}), (QStringList{"2", "1"}));
        // The sums contain the run and the throw alone: A has 2 + 2 and B 1 + 1. The run has no
        // profile here and ranks with higher as better, so 7.3 beats 7.1. The dropped discipline
        // adds no point to either.
        QCOMPARE(column_for(res.summary_df, "Gesamtpunkte", {"A", "B"}), (QStringList{"4", "2"}));
        QCOMPARE(res.notices,
                 QStringList{"Die Disziplin „Seil“ wurde nicht gewertet, weil keines ihrer "
                             "Ergebnisse eine lesbare Zahl enthält."});
    }

    void nothing_to_rank_is_refused_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("message");
        QTest::newRow("no numbers")
            << QStringList{row("A", "5a", "w", "Lauf", "schnell"), row("A", "5a", "w", "Seil", "")}
            << "Keine Disziplin lässt sich werten: In den Ergebnissen von „Lauf“, „Seil“ steht "
               "keine lesbare Zahl. Bitte die Spalten „Endwert“ und „Ergebnis_Wert“ der "
               "Ergebnisdateien prüfen.";
        // The value 7.1 is readable, but a name made of a blank counts as no discipline, so this
        // input gets a message of its own and not the one about unreadable numbers.
        QTest::newRow("no discipline names")
            << QStringList{row("A", "5a", "w", " ", "7.1")}
            << "Die Ergebnisdaten nennen in der Spalte „Disziplin“ keine Disziplin; es gibt "
               "nichts zu werten.";
    }
    void nothing_to_rank_is_refused() {
        // Every student would share the first place and get an Ehrenurkunde.
        QFETCH(QStringList, lines);
        QFETCH(QString, message);
        Fixture fx;
        QString kind;
        QCOMPARE(fxl::test::error_message([&] { fx.evaluate(kHeader, lines); }, &kind), message);
        QCOMPARE(kind, QString("DataError"));
    }

    void sexes_separate_or_joint_data() {
        QTest::addColumn<bool>("separate");
        QTest::addColumn<QStringList>("places");
        QTest::addColumn<QStringList>("classes");
        QTest::addColumn<QStringList>("of");
        const auto firsts = split("Anna,Ben,Carl,Dora,Emil");
        // The girls are Anna with 30 and Dora with 27, the boys Ben, Carl and Emil with 29, 28 and
        // 26, so the places run 1 to 2 and 1 to 3. Ranked jointly, the five follow their values
        // from 1 to 5 and the label is the class without a sex.
        QTest::newRow("separate") << true << split("1,1,2,2,3")
                                  << QStringList{"5a / Mädchen", "5a / Jungen", "5a / Jungen",
                                                 "5a / Mädchen", "5a / Jungen"}
                                  << split("1/2,1/3,2/3,2/2,3/3");
        QTest::newRow("joint") << false << split("1,2,3,4,5") << QStringList(5, "5a")
                               << split("1/5,2/5,3/5,4/5,5/5");
    }
    void sexes_separate_or_joint() {
        QFETCH(bool, separate);
        QFETCH(QStringList, places);
        QFETCH(QStringList, classes);
        QFETCH(QStringList, of);
        const auto firsts = split("Anna,Ben,Carl,Dora,Emil");
        // "M", "m" and " m " are one sex
        Fixture fx;
        EvaluationOptions o;
        o.separate_by_gender = separate;
        const auto res =
            fx.evaluate(kHeader,
                        {row("Anna", "5a", "w", "Wurf", "30"), row("Ben", "5a", "M", "Wurf", "29"),
                         row("Carl", "5a", "m", "Wurf", "28"), row("Dora", "5a", "W", "Wurf", "27"),
                         row("Emil", "5a", " m ", "Wurf", "26")},
                        o);
        QCOMPARE(column_for(res.summary_df, "Platz", firsts), places);
        QCOMPARE(column_for(res.summary_df, "Wertungsklasse", firsts), classes);
        QCOMPARE(column_for(res.summary_df, "Platz_von", firsts), of);
        // the sex stays as read
        QCOMPARE(column_for(res.summary_df, "Geschlecht", {"Ben", "Emil"}),
                 (QStringList{"M", " m "}));
    }

    void a_station_spelling_the_sex_in_capitals_changes_nobody() {
        // The sprint station writes "M"/"W", the others "m"/"w": still one student each, with
        // every discipline, spelled as the first file read.
        Fixture fx;
        EvaluationOptions o;
        o.profile = directions({{"Sprint", "min"}, {"Wurf", "max"}});
        o.files = {fx.write(kHeader, {row("Anna", "5a", "W", "Sprint", "8.1"),
                                      row("Ben", "5a", "M", "Sprint", "7.9")}),
                   fx.write(kHeader, {row("Anna", "5a", "w", "Wurf", "20"),
                                      row("Ben", "5a", " m", "Wurf", "25")})};
        const auto res = _evaluate(o);
        QCOMPARE(res.summary_df.row_count(), 2);
        const QStringList firsts{"Anna", "Ben"};
        QCOMPARE(column_for(res.summary_df, "Geschlecht", firsts), (QStringList{"W", "M"}));
        QCOMPARE(column_for(res.summary_df, "Punkte_Sprint", firsts), (QStringList{"1", "1"}));
        QCOMPARE(column_for(res.summary_df, "Punkte_Wurf", firsts), (QStringList{"1", "1"}));
        // "1/1" shows both that the spellings merged and that nobody is counted twice: Anna and
        // Ben are each alone in their group, and a second student for "w" or " m" would add rows
        // or change the size.
        QCOMPARE(column_for(res.summary_df, "Platz_von", firsts), (QStringList{"1/1", "1/1"}));
    }

    void sex_labels_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("label");
        QTest::newRow("m") << "m"
                           << "Jungen";
        QTest::newRow("M") << "M"
                           << "Jungen";
        QTest::newRow("w with blanks") << " w "
                                       << "Mädchen";
        QTest::newRow("empty") << ""
                               << "Ohne Geschlecht";
        QTest::newRow("blanks") << "  "
                                << "Ohne Geschlecht";
        QTest::newRow("d") << "d"
                           << "d";
        // A text other than m, w or blank becomes its own label, trimmed and in lower case.
        QTest::newRow("other, lower case") << " Divers "
                                           << "divers";
    }
    void sex_labels() {
        QFETCH(QString, value);
        QFETCH(QString, label);
        QCOMPARE(_sex_label(Cell(value)), label);
    }

    void missing_sex_has_its_own_group() {
        Fixture fx;
        const auto res = fx.evaluate(
            kHeader, {row("A", "5a", "", "Wurf", "30"), row("B", "5a", "d", "Wurf", "20")});
        // A missing cell and an empty text must give the same label, so that a student cannot land
        // in a different group depending on how the blank was read.
        QCOMPARE(_sex_label(Cell()), QString("Ohne Geschlecht"));
        QCOMPARE(column_for(res.summary_df, "Wertungsklasse", {"A", "B"}),
                 (QStringList{"5a / Ohne Geschlecht", "5a / d"}));
        QCOMPARE(column_for(res.summary_df, "Platz", {"A", "B"}), (QStringList{"1", "1"}));
    }

    void summary_columns_in_order_data() {
        QTest::addColumn<QString>("extra_header");
        QTest::addColumn<QString>("extra_cells");
        QTest::addColumn<QStringList>("columns");
        const QStringList head{"Wertungsgruppe", "Klasse", "Geschlecht", "Nachname", "Vorname"};
        // The disciplines are written to the file as Wurf, weit, Lauf and expected sorted without
        // regard to case. By character code "Wurf" would come before "weit", since capitals sort
        // first.
        const QStringList tail{"Klassenstufe",  "Jahrgang", "Punkte_Lauf", "Lauf",
                               "Punkte_weit",   "weit",     "Punkte_Wurf", "Wurf",
                               "Gesamtpunkte",  "Platz",    "Platz_von",   "Urkunde",
                               "Wertungsklasse"};
        QTest::newRow("no birthday") << ""
                                     << "" << head + tail;
        // The day comes first in the given date, so 12.03.2012 is the 12th of March and the added
        // ISO column holds 2012-03-12.
        QTest::newRow("Geburtstag")
            << ";Geburtstag"
            << ";12.03.2012" << head + QStringList{"Geburtstag", "Geburtstag_ISO"} + tail;
        QTest::newRow("Geburtstag_ISO only")
            << ";Geburtstag_ISO"
            << ";2012-03-12" << head + QStringList{"Geburtstag_ISO"} + tail;
    }
    void summary_columns_in_order() {
        QFETCH(QString, extra_header);
        QFETCH(QString, extra_cells);
        QFETCH(QStringList, columns);
        Fixture fx;
        const auto res =
            fx.evaluate(kHeader + extra_header, {row("A", "5a", "w", "Wurf", "30") + extra_cells,
                                                 row("A", "5a", "w", "weit", "3") + extra_cells,
                                                 row("A", "5a", "w", "Lauf", "7") + extra_cells});
        const auto& s = res.summary_df;
        QCOMPARE(s.column_names(), columns);
        for (int c = 0; c < s.column_count(); ++c) {
            const QString& name = s.column_name(c);
            // These columns must be marked as whole numbers and the others must not. The names are
            // compared in full except for the "Punkte_" prefix, so "Platz_von", which holds text
            // like "1/5", stays out.
            const bool whole = name.startsWith("Punkte_") || name == "Gesamtpunkte" ||
                               name == "Platz" || name == "Klassenstufe" || name == "Jahrgang";
            QVERIFY2(s.is_whole_column(c) == whole, qPrintable(name));
        }
        QCOMPARE(column_for(s, "Klassenstufe", {"A"}), QStringList{"5"});
        if (extra_header.isEmpty()) {
            // The Jahrgang column is present even without a birthday, but blank.
            QCOMPARE(column_for(s, "Jahrgang", {"A"}), QStringList{""});
        } else {
            QCOMPARE(column_for(s, "Jahrgang", {"A"}), QStringList{"2012"});
            QCOMPARE(column_for(s, "Geburtstag_ISO", {"A"}), QStringList{"2012-03-12"});
            QVERIFY(res.clean_long.has_column("Geburtstag_ISO"));
        }
        QCOMPARE(res.discipline_info_df.column_names(),
                 (QStringList{"Disziplin", "Richtung", "Kategorie", "Messart", "Einheit"}));
    }

    void summary_sorted_by_place_then_group_and_name() {
        Fixture fx;
        EvaluationOptions o;
        o.separate_by_gender = false;
        const auto res =
            fx.evaluate(kHeader,
                        {row("Zoe", "6a", "w", "Wurf", "30"), row("Max", "5b", "m", "Wurf", "20"),
                         row("Ali", "5b", "m", "Wurf", "25"), row("Eva", "5b", "w", "Wurf", "25"),
                         row("Kai", "6a", "m", "Wurf", "10")},
                        o);
        QStringList order;
        for (int r = 0; r < res.summary_df.row_count(); ++r) {
            order.push_back(res.summary_df.cell_text(r, res.summary_df.column_index("Vorname")));
        }
        // Ali and Eva tie at 25 in 5b and share place 1, and Zoe is first in 6a; the three are
        // ordered by class, then by sex. Kai is second in 6a, and Max follows as third in 5b
        // because the tie uses up place 2.
        QCOMPARE(order, split("Ali,Eva,Zoe,Kai,Max"));
    }

    void profile_built_when_empty_and_info_rows() {
        Fixture fx;
        // The text added to each row fills Kategorie, Messart and Einheit. The first row has only
        // the middle one, the second has all three, and the third contradicts it. The expected
        // info row takes the first non-empty entry of each column: "sprint", "time" and "s".
        const auto res =
            fx.evaluate(kHeader + ";Kategorie;Messart;Einheit",
                        {row("A", "5a", "w", "Sprint 50 m", "8.1") + ";;time;",
                         row("B", "5a", "w", "Sprint 50 m", "7.9") + ";sprint;time;s",
                         row("C", "5a", "w", "Sprint 50 m", "7.9") + ";Lauf;distance;m"});
        QCOMPARE(res.profile.value("Sprint 50 m").direction, QString("min"));
        QCOMPARE(column_for(res.summary_df, "Punkte_Sprint 50 m", split("A,B,C")), split("3,1,1"));
        const auto& info = res.discipline_info_df;
        QCOMPARE(info.row_count(), 1);
        QStringList cells;
        for (int c = 0; c < info.column_count(); ++c) {
            cells.push_back(info.cell_text(0, c));
        }
        QCOMPARE(cells, (QStringList{"Sprint 50 m", "min", "sprint", "time", "s"}));
    }

    void grouping_by_grade_with_merged_group() {
        Fixture fx;
        EvaluationOptions o;
        o.group_basis = "klassenstufe";
        // The grades are given as 6, 5 but the label reads "5+6", so the order in the list does
        // not matter. Grade 7 is not listed and keeps its own group, while the class "Q1" yields
        // no grade and goes to "Ohne Gruppe". The merged group ranks its three students together.
        o.custom_grouping = QList<QStringList>{{"6", "5"}};
        o.separate_by_gender = false;
        const auto res =
            fx.evaluate(kHeader,
                        {row("A", "5a", "w", "Wurf", "30"), row("B", "5b", "w", "Wurf", "20"),
                         row("C", "6a", "w", "Wurf", "10"), row("D", "7a", "w", "Wurf", "5"),
                         row("E", "Q1", "w", "Wurf", "50")},
                        o);
        QCOMPARE(column_for(res.summary_df, "Wertungsgruppe", split("A,B,C,D,E")),
                 (QStringList{"5+6", "5+6", "5+6", "7", "Ohne Gruppe"}));
        QCOMPARE(column_for(res.summary_df, "Platz_von", split("A,B,C,D,E")),
                 split("1/3,2/3,3/3,1/1,1/1"));
    }

    void grouping_by_age_at_the_reference_date_data() {
        QTest::addColumn<QDate>("reference");
        QTest::addColumn<QStringList>("groups");
        // From 12.06.2014 to 09.06.2026 are 4380 days, which is exactly 12 times 365. A counts as
        // 12 although the twelfth birthday is three days away, because the expected age is full
        // blocks of 365 days. One day earlier, 4379 days give 11. B is 11 days older and is 12 on
        // both dates.
        QTest::newRow("4380 days") << QDate(2026, 6, 9) << split("12,12,Ohne Gruppe");
        QTest::newRow("4379 days") << QDate(2026, 6, 8) << split("11,12,Ohne Gruppe");
    }
    void grouping_by_age_at_the_reference_date() {
        QFETCH(QDate, reference);
        QFETCH(QStringList, groups);
        Fixture fx;
        EvaluationOptions o;
        o.group_basis = "Alter";
        o.age_reference = reference;
        const auto res = fx.evaluate(kHeader + ";Geburtstag",
                                     {row("A", "6a", "w", "Wurf", "30") + ";12.06.2014",
                                      row("B", "6b", "w", "Wurf", "20") + ";01.06.2014",
                                      row("C", "6b", "w", "Wurf", "10") + ";unbekannt"},
                                     o);
        // An unreadable birthday does not stop the evaluation; C goes to "Ohne Gruppe" and is
        // still split by sex in the label.
        QCOMPARE(column_for(res.summary_df, "Wertungsgruppe", split("A,B,C")), groups);
        QCOMPARE(column_for(res.summary_df, "Wertungsklasse", {"C"}),
                 QStringList{"Ohne Gruppe / Mädchen"});
    }

    void refused_inputs_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("basis");
        QTest::addColumn<QString>("needle");
        QTest::newRow("no Vorname")
            << "Nachname;Klasse;Geschlecht;Disziplin;Endwert;Endwert_Anzeige"
            << "Klasse"
            << "„Vorname“";
        QTest::newRow("no value column") << "Vorname;Nachname;Klasse;Geschlecht;Disziplin;Ergebnis"
                                         << "Klasse"
                                         << "„Endwert“ oder „Ergebnis_Wert“";
        QTest::newRow("no display column") << "Vorname;Nachname;Klasse;Geschlecht;Disziplin;Endwert"
                                           << "Klasse"
                                           << "„Endwert_Anzeige“ oder „Ergebnis“";
        QTest::newRow("Alter without birthday") << kHeader << "Alter"
                                                << "Geburtstag";
    }
    void refused_inputs() {
        QFETCH(QString, header);
        QFETCH(QString, basis);
        QFETCH(QString, needle);
        // One field more than there are separators, so the single data row fits whichever header
        // is under test. Its cells are all "5a", as the headers alone are meant to cause the
        // refusal.
        const int fields = static_cast<int>(header.count(u';')) + 1;
        Fixture fx;
        EvaluationOptions o;
        o.group_basis = basis;
        o.files = {fx.write(header, {QStringList(fields, "5a").join(u';')})};
        try {
            _evaluate(o);
            QFAIL("expected a DataError");
        } catch (const DataError& e) {
            QVERIFY2(e.message().contains(needle), qPrintable(e.message()));
        }
    }

    void disciplines_named_like_summary_columns_data() {
        QTest::addColumn<QStringList>("disciplines"); // each with a value for both students
        QTest::addColumn<QStringList>("refused");     // named in the message; empty: evaluated
        QTest::newRow("Platz") << QStringList{"Sprint", "Platz"} << QStringList{"„Platz“"};
        QTest::newRow("two fixed names") << QStringList{"Urkunde", "Gesamtpunkte", "Sprint"}
                                         << QStringList{"„Urkunde“", "„Gesamtpunkte“"};
        QTest::newRow("identity and group columns")
            << QStringList{"Wertungsklasse", "Klassenstufe", "Platz_von"}
            << QStringList{"„Wertungsklasse“", "„Klassenstufe“", "„Platz_von“"};
        // "Punkte_Sprint" clashes because Sprint is ranked as well and brings a points column of
        // that name. In the next row "Punkte_Wurf" is accepted since no Wurf is among the
        // disciplines, and "platz" differs from "Platz" by its letter case.
        QTest::newRow("another discipline's points")
            << QStringList{"Sprint", "Punkte_Sprint"} << QStringList{"„Punkte_Sprint“"};
        QTest::newRow("other letter case is another name")
            << QStringList{"platz", "Punkte_Wurf"} << QStringList{};
    }
    void disciplines_named_like_summary_columns() {
        QFETCH(QStringList, disciplines);
        QFETCH(QStringList, refused);
        QStringList lines;
        for (const QString& d : disciplines) {
            // Both students get a readable number in each discipline, so none of them is dropped
            // before the names are compared.
            lines << row("Anna", "5a", "w", d, "3") << row("Bea", "5a", "w", d, "4");
        }
        Fixture fx;
        const QString message = fxl::test::error_message([&] { fx.evaluate(kHeader, lines); });
        if (refused.isEmpty()) {
            QCOMPARE(message, QString("<no error>"));
            return;
        }
        for (const QString& name : refused) {
            QVERIFY2(message.contains(name), qPrintable(message));
        }
        // The message must ask for renaming and must not mention Sprint in quotes, since that
        // discipline clashes with nothing.
        QVERIFY2(message.contains("umbenennen"), qPrintable(message));
        QVERIFY(!message.contains("„Sprint“"));
    }

    void a_discipline_without_values_takes_no_name() {
        Fixture fx;
        const auto res = fx.evaluate(
            kHeader, {row("Anna", "5a", "w", "Sprint", "8"), row("Anna", "5a", "w", "Platz", "–")});
        // The dash is not a number, so the discipline gets no column and its name cannot clash.
        // The one "Platz" left is the column with the places.
        QCOMPARE(res.summary_df.column_names().count("Platz"), 1);
    }

    void empty_input_gives_empty_result() {
        Fixture fx;
        QStringList texts;
        EvaluationOptions o;
        o.profile = directions({{"Lauf", "min"}});
        o.progress = [&](const QString& t) { texts.push_back(t); };
        // A header without rows ends the work after reading: just the first progress text appears,
        // the tables have no columns, and the profile given in the options does not come back in
        // the result. A list without files is expected to give an empty summary too.
        o.files = {fx.write(kHeader, {})};
        const auto res = build_evaluation_preview(o);
        QCOMPARE(res.summary_df.column_count(), 0);
        QCOMPARE(res.summary_df.row_count(), 0);
        QCOMPARE(res.discipline_info_df.column_count(), 0);
        QVERIFY(res.profile.isEmpty());
        QCOMPARE(texts, QStringList{"Lese CSV-Dateien…"});
        QVERIFY(!res.out_xlsx);

        o.files = {};
        QCOMPARE(_evaluate(o).summary_df.column_count(), 0);
    }

    void progress_texts_and_failing_callback() {
        Fixture fx;
        QStringList texts;
        EvaluationOptions o;
        o.progress = [&](const QString& t) {
            texts.push_back(t);
            // The exception is thrown after the text is stored, so the list proves that the
            // callback was called again after its first failure and that the evaluation still
            // finished.
            throw std::runtime_error("status line gone");
        };
        o.files = {fx.write(kHeader,
                            {row("A", "5a", "w", "Lauf", "7"), row("A", "5a", "w", "Seil", "x")})};
        const auto res = _evaluate(o);
        // The count of 2 includes "Seil", although its only value cannot be read.
        QCOMPARE(texts, (QStringList{"Lese CSV-Dateien…", "Berechne Punkte für 2 Disziplin(en)…"}));
        QCOMPARE(res.summary_df.row_count(), 1);
    }

    void several_files_and_students_without_results() {
        Fixture fx;
        EvaluationOptions o;
        o.files = {
            fx.write(kHeader, {row("A", "5a", "w", "Lauf", "8")}),
            fx.write(kHeader, {row("B", "5a", "w", "Lauf", "7"), row("C", "5a", "w", "", "")})};
        const auto res = _evaluate(o);
        QCOMPARE(res.summary_df.row_count(), 3);
        // C has a row without discipline and value but is still a student of the class: behind two
        // values it gets 1 + 2 = 3 points. The students come from two files and are ranked
        // together. In a group of three the limits are 1 and 1 + 2, so C still gets a
        // Siegerurkunde.
        QCOMPARE(column_for(res.summary_df, "Punkte_Lauf", split("A,B,C")), split("1,2,3"));
        QCOMPARE(column_for(res.summary_df, "Urkunde", split("A,B,C")),
                 (QStringList{"Ehrenurkunde", "Siegerurkunde", "Siegerurkunde"}));
    }

    void a_table_read_beforehand_stands_for_the_files() {
        Fixture fx;
        EvaluationOptions o;
        o.files = {
            fx.write(kHeader, {row("A", "5a", "w", "Lauf", "8"), row("B", "5a", "w", "Lauf", "7"),
                               row("C", "5b", "m", "Lauf", "9")})};
        const auto read = _evaluate(o);
        // The table must be loaded before the file is deleted below. The paths stay in `files`, so
        // an evaluation that went back to them would find nothing to open.
        o.raw = load_eval_raw(o.files);
        QFile::remove(o.files.front()); // the files are not read again
        const auto given = _evaluate(o);
        QCOMPARE(given.summary_df.column_names(), read.summary_df.column_names());
        for (int c = 0; c < read.summary_df.column_count(); ++c) {
            for (int r = 0; r < read.summary_df.row_count(); ++r) {
                QCOMPARE(given.summary_df.cell_text(r, c), read.summary_df.cell_text(r, c));
            }
        }
        QCOMPARE(given.raw_df.row_count(), 3);
    }

    // The data check follows every row of the results to its student's summary row and file.
    void every_row_leads_to_its_student_and_file() {
        Fixture fx;
        EvaluationOptions o;
        o.files = {
            fx.write(kHeader, {row("A", "5a", "w", "Lauf", "8"), row("B", "5a", "M", "Lauf", "7"),
                               row("C", "5b", "m", "Lauf", "9")}),
            fx.write(kHeader, {row("C", "5b", "m", "Wurf", "20"), row("B", "5a", "m", "Wurf", "x"),
                               row("A", "5a", "w", "Wurf", "25")})};
        const auto res = _evaluate(o);
        QCOMPARE(res.sources.size(), 2);
        QCOMPARE(res.sources[1].rows, 3);
        QCOMPARE(res.unread_values.size(), 1);
        // Rows are counted from 0 across the files in reading order: the first file has rows 0 to
        // 2 and the second 3 to 5, so the "x" of B in the second file is row 4.
        QCOMPARE(res.unread_values[0].row, 4);
        QCOMPARE(res.summary_row_of.size(), size_t(6));
        const int first = res.summary_df.column_index(QStringLiteral("Vorname"));
        const int sex = res.summary_df.column_index(QStringLiteral("Geschlecht"));
        QStringList seen;
        for (int r = 0; r < 6; ++r) {
            const int s = res.summary_row_of[size_t(r)];
            // The bounds are checked before the index is used for reading cells. An entry maps a
            // row of the results to a row of the summary, which is sorted differently, so the
            // numbers themselves are not compared but the student found there.
            QVERIFY(s >= 0 && s < res.summary_df.row_count());
            seen << res.summary_df.cell_text(s, first) + res.summary_df.cell_text(s, sex);
        }
        // B is one student, with the spelling of the first row read for B.
        QCOMPARE(seen, (QStringList{"Aw", "BM", "Cm", "Cm", "BM", "Aw"}));
    }

    void rank_and_points_helpers() {
        QCOMPARE(_rank_to_points(Cell(3.0)), Cell(3.0));
        QVERIFY(is_missing(_rank_to_points(Cell())));
        DataTable t;
        t.add_column("Punkte_A", {Cell(1.0), Cell()}, true);
        t.add_column("A", {Cell(QString("9")), Cell(QString("x"))});
        t.add_column("Punkte_B", {Cell(2.0), Cell(4.0)}, true);
        // Only columns starting with "Punkte_" are added, and a missing cell is skipped instead of
        // making the sum missing: the first row gives 1 + 2 = 3, the second 4. The text "9" in the
        // display column "A" has no part in it.
        QCOMPARE(_compute_points(t), (std::vector<Cell>{Cell(3.0), Cell(4.0)}));
        // The table has none of the columns that identify a student, so the list of key columns is
        // empty.
        QCOMPARE(_student_key_cols(t), QStringList{});
    }

    void matches_a_plain_reference_on_random_inputs() {
        // The seed is fixed, so a failing round can be repeated by running the test again. Each
        // draw depends on those before it; adding, removing or moving one changes the inputs that
        // follow.
        QRandomGenerator rng(20260609);
        const QStringList classes{"5a", "5b", "10a"};
        const QStringList sexes{"m", "M", " m", "w", "W", "", "d"};
        const QStringList discs{"Lauf", "sprung", "Wurf", "lauf"};
        // The values mix unreadable texts, a repeated 2 to make ties more frequent, a decimal
        // comma and a negative number. Likewise the sexes include spellings that must merge, and
        // the disciplines a pair that differs only in case and must stay apart.
        const QStringList values{"", "x", "1", "2", "2", "3", "2.5", "12,5", "-1"};
        Fixture fx;
        for (int round = 0; round < 300; ++round) {
            QList<RefStudent> students;
            const int n = 1 + static_cast<int>(rng.bounded(9));
            for (int i = 0; i < n; ++i) {
                students.push_back({QStringLiteral("S%1").arg(i),
                                    classes[static_cast<int>(rng.bounded(classes.size()))],
                                    sexes[static_cast<int>(rng.bounded(sexes.size()))]});
            }
            // Decides for the whole round whether stamps are plain numbers or texts, so both kinds
            // of comparison are exercised. Stamps run from 2 to 11: as numbers 9 precedes 10, as
            // texts "t10" precedes "t9".
            const bool numeric_stamps = rng.bounded(2) == 0;
            QList<RefRow> rows;
            QStringList lines;
            // every student appears once first, so that the master follows this order
            const int extra = static_cast<int>(rng.bounded(3 * n + 1));
            for (int i = 0; i < n + extra; ++i) {
                RefRow r;
                // The first n rows take the students in turn, the extra ones, at most 3n, pick any
                // of them. Repeated rows for a student and discipline make the rule about the
                // earliest stamp matter.
                r.student = i < n ? i : static_cast<int>(rng.bounded(n));
                r.disc = discs[static_cast<int>(rng.bounded(discs.size()))];
                r.value = values[static_cast<int>(rng.bounded(values.size()))];
                // About a quarter of the displays are empty. The others carry the row number, so a
                // wrong display in the summary tells which row it was taken from.
                r.display = rng.bounded(4) == 0 ? QString() : QStringLiteral("z%1").arg(i);
                const int stamp = static_cast<int>(rng.bounded(12));
                r.stamp = stamp < 2        ? QString()
                          : numeric_stamps ? QString::number(stamp)
                                           : QStringLiteral("t%1").arg(stamp);
                rows.push_back(r);
                const auto& st = students[r.student];
                lines.push_back(QStringList{st.first, "Muster", st.klasse, st.sex, r.disc, r.value,
                                            r.display, r.stamp}
                                    .join(u';'));
            }
            QMap<QString, QString> direction;
            ProfileMap profile;
            for (const auto& d : discs) {
                // The same direction goes to the reference and into the profile, so both rank by
                // the same rule. All four disciplines get an entry, whether or not they occur in
                // the round.
                direction.insert(d, rng.bounded(2) ? QStringLiteral("min") : QStringLiteral("max"));
                DisciplineProfile p;
                p.direction = direction.value(d);
                profile.insert(d, p);
            }
            const bool dense = rng.bounded(2) == 0;
            const bool separate = rng.bounded(3) != 0;
            EvaluationOptions o;
            o.profile = profile;
            o.rank_method = dense ? QStringLiteral("dense") : QStringLiteral("min");
            o.separate_by_gender = separate;
            const RefRank want = reference_ranking(students, rows, direction, dense, separate);
            const QString where = QStringLiteral("round %1:\n%2").arg(round).arg(lines.join(u'\n'));
            // Small rounds can end up without a single readable number. The service must then
            // refuse exactly where the reference does, and the message can be checked by its start
            // because the discipline names here are never blank.
            if (want.refused) {
                QVERIFY2(fxl::test::error_message([&] {
                             fx.evaluate(kHeader + ";Timestamp", lines, o);
                         }).startsWith("Keine Disziplin"),
                         qPrintable(where));
                continue;
            }
            const auto res = fx.evaluate(kHeader + ";Timestamp", lines, o);

            const DataTable& t = res.summary_df;
            // This has to come before the loop over the rows, which uses the row number as an
            // index into the lists of the reference.
            QVERIFY2(t.row_count() == want.firsts.size(), qPrintable(where));
            const QStringList names = t.column_names();
            // The discipline columns lie between Jahrgang and Gesamtpunkte, so this slice must
            // match the names and the order of the reference. The four closing columns follow
            // directly, which lets the loop below read one unbroken range.
            const int first = static_cast<int>(names.indexOf("Jahrgang")) + 1;
            const int tail = static_cast<int>(names.indexOf("Gesamtpunkte"));
            QVERIFY2(names.mid(first, tail - first) == want.columns,
                     qPrintable(where + "\n" + names.join(u',')));
            const QStringList checked =
                want.columns + QStringList{"Gesamtpunkte", "Platz", "Platz_von", "Urkunde"};
            for (int r = 0; r < t.row_count(); ++r) {
                QStringList got;
                for (int c = first; c < first + checked.size(); ++c) {
                    got.push_back(t.cell_text(r, c));
                }
                // The first name is compared along with the cells, so a wrong sort order fails
                // even where two students have identical results. The message shows the round, its
                // complete input and both versions of the row.
                QVERIFY2(
                    t.cell_text(r, t.column_index("Vorname")) == want.firsts[r] &&
                        got == want.cells[r],
                    qPrintable(QStringLiteral("%1\nrow %2: %3 %4, expected %5 %6")
                                   .arg(where)
                                   .arg(r)
                                   .arg(t.cell_text(r, t.column_index("Vorname")), got.join(u','),
                                        want.firsts[r], want.cells[r].join(u','))));
            }
        }
    }

    void unknown_rank_method_is_refused() {
        Fixture fx;
        EvaluationOptions o;
        o.rank_method = "average";
        o.files = {fx.write(kHeader, {row("A", "5a", "w", "Lauf", "7")})};
        // The input itself is valid, so the refusal can come only from the method name. It must be
        // a DataError; another exception type or a silent fallback to "min" fails the test.
        QVERIFY_THROWS_EXCEPTION(DataError, _evaluate(o));
    }
};

// Runs the tests without a graphical application object. The include that follows is needed
// because the class with Q_OBJECT is defined in a source file, and its generated code has to be
// compiled together with it.
QTEST_GUILESS_MAIN(TestRankingEngine)
#include "tst_ranking_engine.moc"
