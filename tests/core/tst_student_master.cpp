/*
 * Checks how build_student_master_from_long_df reduces a table with one row per result to one row
 * per student and adds columns for the ISO birthday, the grade and the year of birth. results()
 * makes the input from plain strings, and the tests run the builder over it and read the outcome
 * cell by cell. The function that takes the grade from a class text is also tested on its own.
 */
#include "fxl_modern/core/student_master.h"

#include <QTest>

using namespace fxl::core;

namespace {

// Turns rows of text into the column-wise form that add_column takes. An empty string becomes a
// missing cell, not empty text, and a row needs at least as many entries as there are headers,
// since r[c] is read without a check.
DataTable results(const QStringList& headers, const std::vector<QStringList>& rows) {
    DataTable t;
    for (int c = 0; c < headers.size(); ++c) {
        std::vector<Cell> cells;
        for (const auto& r : rows) {
            cells.push_back(r[c].isEmpty() ? Cell{} : Cell{r[c]});
        }
        t.add_column(headers[c], std::move(cells));
    }
    return t;
}

} // namespace

class TestStudentMaster : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void grade_data() {
        QTest::addColumn<QString>("klasse");
        QTest::addColumn<int>("grade"); // -1: none
        QTest::newRow("5a") << "5a" << 5;
        QTest::newRow("10b") << "10b" << 10;
        QTest::newRow("10 b") << "10 b" << 10;
        QTest::newRow("blanks") << "  12 " << 12;
        // The digits must come first, apart from blanks: "  12 " has a grade, "Q11" has none.
        QTest::newRow("Q11") << "Q11" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void grade() {
        QFETCH(QString, klasse);
        QFETCH(int, grade);
        const auto g = _extract_grade_from_class(Cell{klasse});
        QCOMPARE(g.value_or(-1), grade);
    }

    void grade_of_missing_and_number_cells() {
        QVERIFY(!_extract_grade_from_class(Cell{}).has_value());
        QCOMPARE(_extract_grade_from_class(Cell{7.0}).value_or(-1), 7);
    }

    void one_row_per_student_with_derived_columns() {
        // Anna's two rows differ only in Disziplin, which the master does not carry, so they
        // become one. The header "vorname" is found in lower case and comes out as "Vorname".
        const auto t =
            results({"vorname", "Nachname", "Klasse", "Geschlecht", "Geburtstag", "Disziplin"},
                    {{"Anna", "Muster", "5a", "w", "12.03.2012", "Sprint"},
                     {"Anna", "Muster", "5a", "w", "12.03.2012", "Wurf"},
                     {"Ben", "Kurz", "Q1", "m", "unbekannt", "Sprint"},
                     {"Cem", "Lang", "", "m", "", "Sprint"}});
        const DataTable m = build_student_master_from_long_df(t);
        QCOMPARE(m.column_names(),
                 (QStringList{"Vorname", "Nachname", "Klasse", "Geschlecht", "Geburtstag",
                              "Geburtstag_ISO", "Klassenstufe", "Jahrgang"}));
        QCOMPARE(m.row_count(), 3);
        QCOMPARE(m.cell_text(0, 5), QString("2012-03-12"));
        QCOMPARE(m.cell_text(0, 6), QString("5"));
        QCOMPARE(m.cell_text(0, 7), QString("2012"));
        // Row 1 is Ben: "unbekannt" is no date, so both the ISO birthday and the year are missing,
        // and "Q1" gives no grade.
        QVERIFY(is_missing(m.at(1, 5)));
        QVERIFY(is_missing(m.at(1, 6)));
        QVERIFY(is_missing(m.at(1, 7)));
        // Cem has no class and is still kept as a student, with the cell missing.
        QVERIFY(is_missing(m.at(2, 2)));
        // Missing cells, as in Ben's row, do not stop a column from counting as one of whole
        // numbers.
        QVERIFY(m.is_whole_column(6));
        QVERIFY(m.is_whole_column(7));
    }

    void sex_spelled_in_capitals_is_one_student() {
        // One station writes "M", another "m": one student, spelled as first read. A missing
        // sex is no spelling of another.
        const auto t = results({"Vorname", "Nachname", "Klasse", "geschlecht", "Disziplin"},
                               {{"Anna", "Muster", "5a", "W", "Sprint"},
                                {"Ben", "Kurz", "5a", "m", "Sprint"},
                                {"Anna", "Muster", "5a", "w ", "Wurf"},
                                {"Ben", "Kurz", "5a", " M", "Wurf"},
                                {"Ben", "Kurz", "5a", "", "Lauf"},
                                {"Ben", "Kurz", "5a", "d", "Lauf"}});
        const DataTable m = build_student_master_from_long_df(t);
        QStringList sexes;
        for (int r = 0; r < m.row_count(); ++r) {
            sexes << (is_missing(m.at(r, 3)) ? QString("<missing>") : m.cell_text(r, 3));
        }
        // Six rows give four students in order of first appearance: "W" with "w " for Anna, "m"
        // with " M" for Ben, and two more rows for Ben because a missing sex and "d" each differ
        // from "m".
        QCOMPARE(sexes, (QStringList{"W", "m", "<missing>", "d"}));
    }

    void existing_iso_column_gives_the_year() {
        // With no Geburtstag column the year is taken from the ISO date, and no Geburtstag column
        // is added, which puts Jahrgang at index 6 instead of 7.
        const auto t = results({"Vorname", "Nachname", "Klasse", "Geschlecht", "Geburtstag_ISO"},
                               {{"Anna", "Muster", "5a", "w", "2013-01-31"}});
        const DataTable m = build_student_master_from_long_df(t);
        QCOMPARE(m.column_names(), (QStringList{"Vorname", "Nachname", "Klasse", "Geschlecht",
                                                "Geburtstag_ISO", "Klassenstufe", "Jahrgang"}));
        QCOMPARE(m.cell_text(0, 6), QString("2013"));
    }

    void without_birthday_the_year_is_missing() {
        const auto t = results({"Vorname", "Nachname", "Klasse", "Geschlecht"},
                               {{"Anna", "Muster", "5a", "w"}});
        const DataTable m = build_student_master_from_long_df(t);
        QCOMPARE(m.column_names().last(), QString("Jahrgang"));
        // Found by name, so the test does not depend on which columns come before Jahrgang.
        QVERIFY(is_missing(m.at(0, m.column_index("Jahrgang"))));
    }

    void empty_input_gives_empty_master() {
        const DataTable m = build_student_master_from_long_df(DataTable{});
        QCOMPARE(m.row_count(), 0);
        // Without input columns the result has these six headers only; Klassenstufe and Jahrgang,
        // present in the other cases, are not added.
        QCOMPARE(m.column_names(), (QStringList{"Vorname", "Nachname", "Klasse", "Geschlecht",
                                                "Geburtstag", "Geburtstag_ISO"}));
    }
};

QTEST_GUILESS_MAIN(TestStudentMaster)
#include "tst_student_master.moc"
