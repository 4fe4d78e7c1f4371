/*
 * Tests the functions that sort students into groups by class, grade, year or age. Text functions
 * come first: naming the basis, ordering values, joining them into labels, and turning configured
 * groups into a map from value to label. The later tests build a small student table with master()
 * and read group values from it, either as a list of distinct values or as one optional value per
 * student. Where an age is computed the test passes a fixed reference date, so the result does not
 * drift with the calendar.
 */
#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/group_functions.h"

#include <QTest>

using namespace fxl::core;

using Groups = QList<QStringList>;

namespace {

// Goes through QString so that a literal in a braced row becomes a text cell beside numbers and
// missing cells.
Cell t(const QString& s) {
    return s;
}
const Cell none{};

// A student master with the given columns; one inner vector per student.
DataTable master(const QStringList& names, const std::vector<std::vector<Cell>>& rows,
                 const QStringList& whole = {}) {
    DataTable tab;
    for (const auto& n : names) {
        // Columns are added at full height with default cells, the same value as none, so a row
        // shorter than the names leaves its last cells missing.
        tab.add_column(n, std::vector<Cell>(rows.size()), whole.contains(n));
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        // Runs to the row's own length, so a row must not hold more cells than there are names.
        for (size_t c = 0; c < rows[r].size(); ++c) {
            tab.set(static_cast<int>(r), static_cast<int>(c), rows[r][c]);
        }
    }
    return tab;
}

// Turns a missing value into a visible marker, so that per-student results compare, and print on
// failure, as a plain string list.
QStringList values_of(const std::vector<std::optional<QString>>& v) {
    QStringList out;
    for (const auto& x : v) {
        out.push_back(x ? *x : QStringLiteral("<none>"));
    }
    return out;
}

} // namespace

// Qt Test runs the private slots one by one; a slot ending in _data fills the table for the slot
// it is named after, which then runs once per row.
class TestGroupFunctions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void basis_normalisation_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("basis");
        QTest::newRow("alter with blanks") << " alter "
                                           << "Alter";
        QTest::newRow("upper case grade") << "KLASSENSTUFE"
                                          << "Klassenstufe";
        QTest::newRow("year") << "jahrgang"
                              << "Jahrgang";
        // Empty, null and blank input all fall back to the class basis.
        QTest::newRow("empty") << ""
                               << "Klasse";
        QTest::newRow("null") << QString() << "Klasse";
        QTest::newRow("blanks only") << "   "
                                     << "Klasse";
        // An unknown basis is not refused: it comes back trimmed, and the callers decide what it
        // means.
        QTest::newRow("other text trimmed") << " Schule "
                                            << "Schule";
    }
    void basis_normalisation() {
        QFETCH(QString, input);
        QFETCH(QString, basis);
        QCOMPARE(normalize_group_basis(input), basis);
    }

    void sort_key_orders_numbers_then_mixed_then_text() {
        QStringList values{"10", "5",  "5b", "5a",  "Q1",  "6",
                           "",   "q0", "05", "10a", "5 A", "123456789012345678901"};
        sort_group_values(values);
        // Three tiers: plain numbers by value, number plus text, then the rest, with the empty
        // text leading that last tier. The 21-digit value does not fit 64 bits and still ranks
        // after 10. Values with equal keys stand in input order here, 5 before 05 and 5a before 5
        // A.
        QCOMPARE(values, (QStringList{"5", "05", "6", "10", "123456789012345678901", "5a", "5 A",
                                      "5b", "10a", "", "q0", "Q1"}));
        // Blanks and case do not enter the key, which is why q0 sorts before Q1 above although Q
        // has the lower character code.
        QVERIFY(_group_value_sort_key(" 5a ") == _group_value_sort_key("5A"));
    }

    void labels_data() {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("label");
        QTest::newRow("numbers") << QStringList{"6", "5"} << "5+6";
        QTest::newRow("classes") << QStringList{"5b", "5a", "6a"} << "5a+5b+6a";
        // Sorting is by number after trimming; as text the label would read 10+9.
        QTest::newRow("blanks dropped and trimmed") << QStringList{" 10 ", "", "  ", "9"} << "9+10";
        QTest::newRow("single") << QStringList{"7"} << "7";
        QTest::newRow("none") << QStringList{} << "";
    }
    void labels() {
        QFETCH(QStringList, values);
        QFETCH(QString, label);
        QCOMPARE(group_values_to_label(values), label);
    }

    void explicit_groups_data() {
        QTest::addColumn<Groups>("groups");
        QTest::addColumn<QStringList>("available");
        QTest::addColumn<Groups>("valid");
        const QStringList grades{"5", "6", "7", "8"};
        // The first group takes 5 and 6, so the second is left with 7 alone. A group needs two
        // values to survive.
        QTest::newRow("taken value, then too few")
            << Groups{{"5", "6"}, {"6", "7"}} << grades << Groups{{"5", "6"}};
        // {5} is too small and goes, but 5 counts as taken, which leaves the next group with 6
        // alone and the result empty.
        QTest::newRow("dropped group keeps its values taken")
            << Groups{{"5"}, {"5", "6"}} << grades << Groups{};
        QTest::newRow("unavailable value dropped, rest sorted")
            << Groups{{"6", "5", "x"}} << grades << Groups{{"5", "6"}};
        QTest::newRow("trimmed and deduplicated")
            << Groups{{" 8 ", "7", "8", ""}} << grades << Groups{{"7", "8"}};
        // Values are sorted inside a group, while the groups themselves stay in the order given.
        QTest::newRow("input order of groups kept")
            << Groups{{"8", "7"}, {"6", "5"}} << grades << Groups{{"7", "8"}, {"5", "6"}};
        QTest::newRow("nothing available") << Groups{{"5", "6"}} << QStringList{} << Groups{};
        // Both sides are trimmed before they are matched, and the result carries the trimmed
        // texts.
        QTest::newRow("available value with blanks matched trimmed")
            << Groups{{" 5a ", "5b"}, {"6a", "6b"}} << QStringList{" 5a ", "5b", "6a", " 6b"}
            << Groups{{"5a", "5b"}, {"6a", "6b"}};
    }
    void explicit_groups() {
        QFETCH(Groups, groups);
        QFETCH(QStringList, available);
        QFETCH(Groups, valid);
        const auto result = normalize_explicit_group_config(groups, available);
        QCOMPARE(result, valid);
        // Normalising a result again must change nothing, so a configuration can pass through more
        // than once.
        QCOMPARE(normalize_explicit_group_config(result, available), result);
    }

    void effective_map_covers_every_available_value() {
        const QStringList available{"5a", "5b", "6a", "6b"};
        const Groups groups{{"5b", "5a"}, {"6a"}};
        // {6a} has a single value and is dropped, so the dictionary holds just 5a and 5b.
        const auto dict = normalize_explicit_group_config_dict(groups, available);
        QCOMPARE(dict.size(), 2);
        QCOMPARE(dict.value("5a"), QString("5a+5b"));
        // The effective map adds the ungrouped values 6a and 6b, mapped to themselves, so a lookup
        // of an available value finds a label.
        const auto map = build_effective_group_config("Klasse", groups, available);
        QCOMPARE(map.size(), 4);
        QCOMPARE(map.value("5b"), QString("5a+5b"));
        QCOMPARE(map.value("6a"), QString("6a"));
        QCOMPARE(map.value("6b"), QString("6b"));
        QCOMPARE(build_effective_group_config("Jahrgang", groups, available), map);
    }

    void effective_map_places_values_with_blanks_by_their_trimmed_text() {
        // Classes as read from a file that pads some of them; "5a" alone is no value here.
        const QStringList available{" 5a ", "5b", "6a "};
        // The keys are the available texts with their blanks, since lookups use the text as read;
        // the group label is made of trimmed texts.
        const auto map = build_effective_group_config("Klasse", {{"5a", "5b"}}, available);
        QCOMPARE(map.value(" 5a "), QString("5a+5b"));
        QCOMPARE(map.value("5b"), QString("5a+5b"));
        // Outside a group a value keeps its own text.
        QCOMPARE(map.value("6a "), QString("6a "));
        // Without groups, two spellings that differ in blanks remain two keys with two labels.
        const auto padded = build_effective_group_config("Klasse", {}, {" 5a ", "5a"});
        QCOMPARE(padded.value(" 5a "), QString(" 5a "));
        QCOMPARE(padded.value("5a"), QString("5a"));
    }

    void age_data() {
        QTest::addColumn<QDate>("birthday");
        QTest::addColumn<QDate>("reference");
        QTest::addColumn<int>("age");
        // Age is the number of days divided by 365, leap days not corrected: 12 * 365 = 4380,
        // reached here three days before the twelfth birthday.
        QTest::newRow("4380 days, before the birthday")
            << QDate(2014, 6, 12) << QDate(2026, 6, 9) << 12;
        QTest::newRow("4379 days") << QDate(2014, 6, 12) << QDate(2026, 6, 8) << 11;
        QTest::newRow("same day") << QDate(2014, 6, 12) << QDate(2014, 6, 12) << 0;
        QTest::newRow("364 days") << QDate(2015, 1, 1) << QDate(2015, 12, 31) << 0;
        QTest::newRow("365 days") << QDate(2015, 1, 1) << QDate(2016, 1, 1) << 1;
        // One day before birth gives -1, so the division rounds down; truncation would give 0.
        QTest::newRow("born after the reference") << QDate(2020, 1, 2) << QDate(2020, 1, 1) << -1;
    }
    void age() {
        QFETCH(QDate, birthday);
        QFETCH(QDate, reference);
        QFETCH(int, age);
        QCOMPARE(age_in_years(birthday, reference), age);
    }

    void available_values_per_basis() {
        const auto m = master({"Klasse", "Geburtstag_ISO", "Klassenstufe", "Jahrgang"},
                              {{t("5b"), t("2014-06-12"), 5.0, 2014.0},
                               {t("10a"), t("2013-01-05"), 10.0, 2013.0},
                               {t("5a"), none, 5.0, none},
                               {t("Q1"), t("kein Datum"), none, none},
                               {none, t("2014-01-01"), none, 2014.0}},
                              {"Klassenstufe", "Jahrgang"});
        // Classes come in plain text order, 10a before 5a, unlike sort_group_values; the grades
        // below are in numeric order.
        QCOMPARE(get_available_group_values(m, "Klasse"), (QStringList{"10a", "5a", "5b", "Q1"}));
        QCOMPARE(get_available_group_values(m, " klassenstufe"), (QStringList{"5", "10"}));
        QCOMPARE(get_available_group_values(m, "Jahrgang"), (QStringList{"2013", "2014"}));
        // The unreadable and the missing birthday are left out, and the two students aged 12 give
        // one entry.
        QCOMPARE(get_available_group_values(m, "Alter", QDate(2026, 6, 9)),
                 (QStringList{"12", "13"}));
        // An unknown basis has no available values, although group_values_of_students falls back
        // to the class for it.
        QCOMPARE(get_available_group_values(m, "Schule"), QStringList{});
    }

    void grade_derived_from_class_when_master_has_none() {
        // Without a grade column the leading number of the class is used: "10 b" gives 10, and Q1
        // gives no grade.
        const auto without = master({"Klasse"}, {{t("5a")}, {t("10 b")}, {t("Q1")}});
        QCOMPARE(get_available_group_values(without, "Klassenstufe"), (QStringList{"5", "10"}));
        // A grade column that is present but holds no value is treated like an absent one.
        const auto all_missing = master({"Klasse", "Klassenstufe"},
                                        {{t("6a"), none}, {t("12"), none}}, {"Klassenstufe"});
        QCOMPARE(values_of(group_values_of_students(all_missing, "Klassenstufe", std::nullopt)),
                 (QStringList{"6", "12"}));
    }

    void student_values_per_basis() {
        const auto m = master({"Klasse", "Geburtstag", "Klassenstufe", "Jahrgang"},
                              {{t("5a"), t("12.06.2014"), 5.0, 2014.0},
                               {t("Q1"), none, none, none},
                               {t(" "), t("01.01.2013"), none, 2013.0}},
                              {"Klassenstufe", "Jahrgang"});
        const QDate ref(2026, 6, 9);
        QCOMPARE(values_of(group_values_of_students(m, "Klasse", ref)),
                 (QStringList{"5a", "Q1", "<none>"}));
        QCOMPARE(values_of(group_values_of_students(m, "Schule", ref)),
                 (QStringList{"5a", "Q1", "<none>"}));
        QCOMPARE(values_of(group_values_of_students(m, "Klassenstufe", ref)),
                 (QStringList{"5", "<none>", "<none>"}));
        QCOMPARE(values_of(group_values_of_students(m, "Jahrgang", ref)),
                 (QStringList{"2014", "<none>", "2013"}));
        QCOMPARE(values_of(group_values_of_students(m, "Alter", ref)),
                 (QStringList{"12", "<none>", "13"}));
    }

    void age_without_birthday_column() {
        const auto m = master({"Klasse"}, {{t("5a")}});
        // Listing ages without a birthday column gives an empty list, while asking for them per
        // student throws an error naming the column.
        QCOMPARE(get_available_group_values(m, "Alter"), QStringList{});
        try {
            group_values_of_students(m, "Alter", std::nullopt);
            // Reached when nothing was thrown; without it a call that returns normally would let
            // the test pass.
            QFAIL("expected a DataError");
        } catch (const DataError& e) {
            QVERIFY(e.message().contains("Geburtstag"));
        }
    }
};

QTEST_GUILESS_MAIN(TestGroupFunctions)
#include "tst_group_functions.moc"
