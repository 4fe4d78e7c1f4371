/*
 * Checks how result rows become one scoring profile per discipline, and how edits to such profiles
 * survive a rebuild. Small text tables go through build_profile, and the resulting direction,
 * count, mode, attempts and label are compared with fixed values. keep_profile_edits then gets a
 * rebuilt, a current and an originally built map to show which record wins. The German label
 * wording is also tested directly through _format_scoring_rule. The slots share no state, so their
 * order does not matter.
 */
#include "fxl_modern/core/errors.h"
#include "fxl_modern/services/discipline_profile.h"

#include <QTest>

using namespace fxl::core;
using namespace fxl::services;

namespace {

// A results table from header names and rows of texts ("" is a missing cell).
DataTable table(const QStringList& names, const QList<QStringList>& rows) {
    // Columns start at full length with missing cells, so a skipped "" stays missing instead of
    // becoming an empty text. A row shorter than names leaves its last cells missing; a longer one
    // would address a column that was not added.
    DataTable tab;
    for (const auto& n : names) {
        tab.add_column(n, std::vector<Cell>(static_cast<size_t>(rows.size())));
    }
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            if (!rows[r][c].isEmpty()) {
                tab.set(r, c, rows[r][c]);
            }
        }
    }
    return tab;
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the table whose rows its
// namesake then runs through one at a time.
class TestDisciplineProfile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each case: one discipline "D" with the given columns and rows.
    void rules_data() {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<int>("best_of_n");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("max_attempts");
        QTest::addColumn<QString>("label");

        using Rows = QList<QStringList>;
        QTest::newRow("time without Richtung is min")
            << QStringList{"Disziplin", "Messart"} << Rows{{"D", "time"}} << "min" << 1 << "best"
            << 0 << "Bestes Ergebnis";
        // Messart is compared with its case: "Time" is not "time", so the direction falls to max.
        QTest::newRow("time only when exactly time")
            << QStringList{"Disziplin", "Messart"} << Rows{{"D", "Time"}} << "max" << 1 << "best"
            << 0 << "Bestes Ergebnis";
        // The missing cell of row 0 is passed over, "time" in row 1 decides, and "m" in row 2 no
        // longer counts.
        QTest::newRow("first Messart that is present")
            << QStringList{"Disziplin", "Messart"} << Rows{{"D", ""}, {"D", "time"}, {"D", "m"}}
            << "min" << 1 << "best" << 0 << "Bestes Ergebnis";
        // Richtung is trimmed and compared without case, and it outranks Messart: "distance" alone
        // would give max.
        QTest::newRow("Richtung MIN with blanks")
            << QStringList{"Disziplin", "Messart", "Richtung"} << Rows{{"D", "distance", " MIN "}}
            << "min" << 1 << "best" << 0 << "Bestes Ergebnis";
        // The first Richtung present decides alone. "schnell" is not min, so the result is max,
        // although the second row says min and both Messart cells say time.
        QTest::newRow("Richtung schnell gives max, Messart not consulted")
            << QStringList{"Disziplin", "Messart", "Richtung"}
            << Rows{{"D", "time", "schnell"}, {"D", "time", "min"}} << "max" << 1 << "best" << 0
            << "Bestes Ergebnis";
        QTest::newRow("empty Richtung column falls back to Messart")
            << QStringList{"Disziplin", "Messart", "Richtung"} << Rows{{"D", "time", ""}} << "min"
            << 1 << "best" << 0 << "Bestes Ergebnis";
        // Without Beste_N, sum_all counts all attempts, so best_of_n becomes 3 from Max_Versuche;
        // best and avg_best default to 1 instead.
        QTest::newRow("sum_all takes max attempts")
            << QStringList{"Disziplin", "Wertung", "Max_Versuche"} << Rows{{"D", "sum_all", "3"}}
            << "max" << 3 << "sum_all" << 3 << "Alle 3 addieren";
        QTest::newRow("best of 1 from 3")
            << QStringList{"Disziplin", "Wertung", "Beste_N", "Max_Versuche"}
            << Rows{{"D", "best", "1", "3"}} << "max" << 1 << "best" << 3
            << "Bestes Ergebnis aus 3";
        QTest::newRow("best of 2 from 3")
            << QStringList{"Disziplin", "Wertung", "Beste_N", "Max_Versuche"}
            << Rows{{"D", "best", "2", "3"}} << "max" << 2 << "best" << 3 << "Bestwert aus 2 von 3";
        // The largest of 2 and 3.7 is cut to 3, not rounded to 4; "viele" is no number and is
        // ignored.
        QTest::newRow("largest Beste_N over the rows, whole part")
            << QStringList{"Disziplin", "Wertung", "Beste_N"}
            << Rows{{"D", "sum_best", "2"}, {"D", "sum_best", "3.7"}, {"D", "", "viele"}} << "max"
            << 3 << "sum_best" << 0 << "Beste 3 addieren";
        // The default count depends on the exact mode text, so Sum_All stays at 0, while the label
        // is chosen without regard to case.
        QTest::newRow("Sum_All keeps its case and no default")
            << QStringList{"Disziplin", "Wertung", "Max_Versuche"} << Rows{{"D", "Sum_All", "3"}}
            << "max" << 0 << "Sum_All" << 3 << "Alle 3 addieren";
        QTest::newRow("no Wertung with attempts")
            << QStringList{"Disziplin", "Max_Versuche"} << Rows{{"D", "3"}} << "max" << 1 << "best"
            << 3 << "Bestes Ergebnis aus 3";
        QTest::newRow("empty Beste_N column gives the default")
            << QStringList{"Disziplin", "Wertung", "Beste_N"} << Rows{{"D", "avg_best", ""}}
            << "max" << 1 << "avg_best" << 0 << "Durchschnitt der besten 1";
        // An unrecognised mode is passed through unchanged and gets no default count; with n = 0
        // and m = 0 the label ends in the general wording.
        QTest::newRow("unknown mode keeps 0")
            << QStringList{"Disziplin", "Wertung"} << Rows{{"D", "median"}} << "max" << 0
            << "median" << 0 << "Bestes Ergebnis";
        // The direction is min only if " time " is trimmed before it is compared. The trimmed unit
        // itself is checked in type_and_unit_are_first_values.
        QTest::newRow("unit and type trimmed")
            << QStringList{"Disziplin", "Messart", "Einheit"} << Rows{{"D", " time ", " s "}}
            << "min" << 1 << "best" << 0 << "Bestes Ergebnis";
    }
    void rules() {
        QFETCH(QStringList, columns);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QString, direction);
        QFETCH(int, best_of_n);
        QFETCH(QString, mode);
        QFETCH(int, max_attempts);
        QFETCH(QString, label);
        const auto map = build_profile(table(columns, rows));
        // The key is checked first because value() returns a default profile for an absent key,
        // which would make the comparisons below misleading.
        QCOMPARE(map.keys(), QStringList{"D"});
        const auto& p = map.value("D");
        QCOMPARE(p.direction, direction);
        QCOMPARE(p.best_of_n, best_of_n);
        QCOMPARE(p.scoring_mode, mode);
        QCOMPARE(p.max_attempts, max_attempts);
        QCOMPARE(p.rule_label, label);
    }

    // Row 0 has neither value, row 1 gives "time" and "s" after trimming, and row 2 comes too late
    // to change them.
    void type_and_unit_are_first_values() {
        const auto map = build_profile(
            table({"Disziplin", "Messart", "Einheit"}, {{"Sprint 50 m", "", ""},
                                                        {"Sprint 50 m", " time ", " s "},
                                                        {"Sprint 50 m", "distance", "m"}}));
        QCOMPARE(map.value("Sprint 50 m").measurement_type, QString("time"));
        QCOMPARE(map.value("Sprint 50 m").unit, QString("s"));
    }

    // Missing names and names made of blanks create no key. Digits sort before letters, hence "800
    // m" comes first. Weitsprung appears with two types; the first, distance, gives max.
    void disciplines_in_name_order_blank_names_skipped() {
        const auto map = build_profile(table({"Disziplin", "Messart"}, {{"Weitsprung", "distance"},
                                                                        {"   ", "time"},
                                                                        {"", "time"},
                                                                        {"800 m", "time"},
                                                                        {"Ballwurf", "distance"},
                                                                        {"Weitsprung", "time"}}));
        QCOMPARE(map.keys(), (QStringList{"800 m", "Ballwurf", "Weitsprung"}));
        QCOMPARE(map.value("800 m").direction, QString("min"));
        QCOMPARE(map.value("Weitsprung").direction, QString("max"));
    }

    // With no rows the lack of a Disziplin column is no error, as the Vorname table shows; the
    // same lack throws once there is a row.
    void empty_table_gives_empty_map() {
        QVERIFY(build_profile(DataTable{}).isEmpty());
        QVERIFY(build_profile(table({"Disziplin"}, {})).isEmpty());
        QVERIFY(build_profile(table({"Vorname"}, {})).isEmpty());
    }

    void missing_discipline_column_is_named() {
        try {
            build_profile(table({"Vorname", "Endwert"}, {{"Anna", "3"}}));
            // Reached only when nothing was thrown; without it a missing exception would let the
            // test pass.
            QFAIL("expected a MissingColumnError");
        } catch (const MissingColumnError& e) {
            QVERIFY(e.message().contains("„Disziplin“"));
        }
    }

    void edits_stay_when_the_files_change() {
        // Built from the first file: Sprint and Wurf. The teacher turned Sprint to "min".
        DisciplineProfile sprint;
        sprint.measurement_type = "time";
        DisciplineProfile wurf;
        wurf.max_attempts = 3;
        // The baseline for finding edits: an edit is a difference between current and built, so
        // current starts as a copy and changes only Sprint.
        const ProfileMap built{{"Sprint", sprint}, {"Wurf", wurf}};
        ProfileMap current = built;
        current["Sprint"].direction = "min";
        current["Sprint"].rule_label = "Bestes Ergebnis";

        // A second file: Wurf now has four attempts, and there is a Lauf; the first file's
        // Sprint is still there.
        DisciplineProfile wurf4 = wurf;
        wurf4.max_attempts = 4;
        const ProfileMap rebuilt{{"Sprint", sprint}, {"Wurf", wurf4}, {"Lauf", {}}};
        // The keys come from rebuilt. Where current differs from built, current wins; otherwise
        // rebuilt does. Sprint keeps "min", Wurf goes from 3 to 4 attempts, and Lauf is new.
        const ProfileMap kept = keep_profile_edits(rebuilt, current, built);
        QCOMPARE(kept.keys(), (QStringList{"Lauf", "Sprint", "Wurf"}));
        QCOMPARE(kept["Sprint"], current["Sprint"]); // the edit
        QCOMPARE(kept["Wurf"], wurf4);               // no edit: follows the data
        QCOMPARE(kept["Lauf"], DisciplineProfile{});

        // The file with Sprint removed: its edit goes with it.
        const ProfileMap without_sprint{{"Wurf", wurf}};
        QCOMPARE(keep_profile_edits(without_sprint, current, built), without_sprint);
        // A record the built profile does not know counts as the teacher's.
        QCOMPARE(keep_profile_edits(rebuilt, current, {})["Wurf"], wurf);
    }

    // Here n is the number of results that count and m the number of attempts; 0 stands for not
    // given, and the wording leaves that part out.
    void scoring_rule_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("m");
        QTest::addColumn<QString>("label");
        QTest::newRow("sum_best n m") << "sum_best" << 2 << 3 << "Beste 2 von 3 addieren";
        // Upper case and the trailing blank do not keep the mode from being recognised.
        QTest::newRow("sum_best n") << "SUM_BEST " << 2 << 0 << "Beste 2 addieren";
        // Without n the attempts are not mentioned either, although m is 3.
        QTest::newRow("sum_best") << "sum_best" << 0 << 3 << "Beste Ergebnisse addieren";
        QTest::newRow("sum_all m") << "sum_all" << 0 << 4 << "Alle 4 addieren";
        // The n = 2 has no effect, since this mode adds up all attempts.
        QTest::newRow("sum_all") << "sum_all" << 2 << 0 << "Alle Versuche addieren";
        QTest::newRow("avg_best n m") << "avg_best" << 2 << 3 << "Durchschnitt der besten 2 von 3";
        QTest::newRow("avg_best n") << "avg_best" << 2 << 0 << "Durchschnitt der besten 2";
        QTest::newRow("avg_best") << "avg_best" << 0 << 3 << "Durchschnitt";
        // Modes without a wording of their own share these forms: n above 1 names the count,
        // otherwise only m appears, if it is given.
        QTest::newRow("other n>1 m") << "best" << 2 << 3 << "Bestwert aus 2 von 3";
        QTest::newRow("other n>1") << "irgendwas" << 3 << 0 << "Bestwert aus 3";
        QTest::newRow("other m") << "best" << 1 << 3 << "Bestes Ergebnis aus 3";
        QTest::newRow("other") << "" << 0 << 0 << "Bestes Ergebnis";
        QTest::newRow("empty mode counts as best") << "  " << 2 << 5 << "Bestwert aus 2 von 5";
    }
    void scoring_rule() {
        QFETCH(QString, mode);
        QFETCH(int, n);
        QFETCH(int, m);
        QFETCH(QString, label);
        QCOMPARE(_format_scoring_rule(mode, n, m), label);
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included after the
// class.
QTEST_GUILESS_MAIN(TestDisciplineProfile)
#include "tst_discipline_profile.moc"
