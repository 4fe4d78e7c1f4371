/*
 * Checks the tables and cells of fxl::core against results worked out by hand or by a simpler
 * method written into the test. Small tables come from make() with the cell helpers t(), n() and
 * none, pass through one operation such as concat, split_by or sorted_order, and are read back
 * through at(), cell_text() or returned row numbers. The larger cases generate their rows from a
 * loop or a fixed random seed and compare with a plain stable sort, a hash of string keys or a
 * cell by cell calculation. The last two tests cover value semantics: cells and tables may share
 * storage, but a change to one must not show in another. Each test builds its own data, so none
 * depends on another having run.
 */
#include "fxl_modern/core/data_table.h"

#include <QHash>
#include <QTest>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>

using namespace fxl::core;

namespace {

// Builds a table from rows written out in the test. A row may be shorter than names, and its
// remaining cells then stay missing, but it must not be longer, since there would be no column to
// set. No column is marked whole, which is why a number 1 from such a table reads "1.0" in the
// tests below.
DataTable make(const QStringList& names, const std::vector<std::vector<Cell>>& rows) {
    DataTable t;
    for (const auto& n : names) {
        // Each column starts at full height with default cells, because set() below addresses
        // cells by row and column.
        t.add_column(n, std::vector<Cell>(rows.size()));
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            t.set(static_cast<int>(r), static_cast<int>(c), rows[r][c]);
        }
    }
    return t;
}

// Decodes the literal as UTF-8, so that names with umlauts reach the cell as the right characters.
Cell t(const char* s) {
    return QString::fromUtf8(s);
}
Cell n(double v) {
    return v;
}
// A default cell is the missing value. It is not the same as t(""), although cell_text() gives an
// empty string for a missing cell; tests that care about the difference ask is_missing().
const Cell none{};

} // namespace

// Qt Test runs the private slots as test functions. A slot whose name ends in _data is not a test
// itself but supplies the rows for the slot of the same name without the ending, which then runs
// once per row.
class TestDataTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected texts fix three rules: a whole value still shows ".0", the digits are as many
    // as are needed to read the same double back, and the notation changes with the size. 0.0001
    // and 1234567890123456 stay fixed, while 2.5e-05 and 1e16 take an exponent with a sign and at
    // least two digits.
    void real_format_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 13.0 << "13.0";
        QTest::newRow("half") << 12.5 << "12.5";
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("negative") << -3.25 << "-3.25";
        QTest::newRow("sum of tenths") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("large fixed") << 1234567890123456.0 << "1234567890123456.0";
        QTest::newRow("1e16") << 1e16 << "1e+16";
        QTest::newRow("small fixed") << 0.0001 << "0.0001";
        QTest::newRow("below 1e-4") << 2.5e-05 << "2.5e-05";
        QTest::newRow("huge") << 1.5e300 << "1.5e+300";
        QTest::newRow("zero") << 0.0 << "0.0";
    }
    void real_format() {
        // QFETCH finds the value by the column name given to addColumn, so the variable names here
        // must match those strings.
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(format_real(value), text);
    }

    // The number 13 is stored the same way in both number columns; the flag of the column decides
    // between "13" and "13.0". A missing cell gives an empty text even in a whole column.
    void cell_text_follows_column_kind() {
        DataTable tab;
        tab.add_column("whole", {n(13), none}, true);
        tab.add_column("real", {n(13), n(2.5)}, false);
        tab.add_column("text", {t("Müller"), none});
        QCOMPARE(tab.cell_text(0, 0), QString("13"));
        QCOMPARE(tab.cell_text(1, 0), QString());
        QCOMPARE(tab.cell_text(0, 1), QString("13.0"));
        QCOMPARE(tab.cell_text(1, 1), QString("2.5"));
        QCOMPARE(tab.cell_text(0, 2), QString("Müller"));
    }

    // Cells are placed by column name and not by position: "a2" stands second in its own table but
    // lands in column 0. The empty table in the middle adds neither rows nor columns.
    void concat_unions_columns_in_first_appearance_order() {
        const auto a = make({"A", "B"}, {{t("a1"), t("b1")}});
        const auto b = make({"C", "A"}, {{t("c2"), t("a2")}, {t("c3"), none}});
        const auto out = DataTable::concat({a, DataTable{}, b});
        QCOMPARE(out.column_names(), (QStringList{"A", "B", "C"}));
        QCOMPARE(out.row_count(), 3);
        QCOMPARE(out.cell_text(1, 0), QString("a2"));
        // Row 1 comes from the table without a column B, so the gap must be a missing cell.
        QVERIFY(is_missing(out.at(1, 1)));
        QCOMPARE(out.cell_text(0, 2), QString());
        QCOMPARE(out.cell_text(2, 2), QString("c3"));
        QVERIFY(is_missing(out.at(2, 0)));
    }

    // "Vorname;Vorname;Vorname_2" normalises to Vorname, Vorname_2, Vorname_2.
    void concat_joins_equal_names_by_occurrence() {
        const auto twice = make({"Vorname", "Vorname_2", "Vorname_2"}, {{t("a"), t("b"), t("c")}});
        const auto once = make({"Vorname_2", "X"}, {{t("d"), t("x")}});
        const auto out = DataTable::concat({twice, once, twice});
        QCOMPARE(out.column_names(), (QStringList{"Vorname", "Vorname_2", "Vorname_2", "X"}));
        QCOMPARE(out.row_count(), 3);
        // The empty strings stand for missing cells, which cell_text() cannot tell from empty
        // text; the is_missing() check after the loop settles that for one of them.
        const std::vector<QStringList> rows{
            {"a", "b", "c", ""}, {"", "d", "", "x"}, {"a", "b", "c", ""}};
        for (int r = 0; r < 3; ++r) {
            QStringList got;
            for (int c = 0; c < out.column_count(); ++c) {
                got << out.cell_text(r, c);
            }
            QCOMPARE(got, rows[static_cast<size_t>(r)]);
        }
        QVERIFY(is_missing(out.at(1, 2)));
    }

    void concat_keeps_whole_only_when_every_part_is_whole() {
        DataTable a;
        a.add_column("P", {n(1), n(2)}, true);
        DataTable b;
        b.add_column("P", {n(3)}, true);
        DataTable c;
        c.add_column("Q", {n(1)}, true);
        QVERIFY(DataTable::concat({a, b}).is_whole_column(0));
        // The second table has no column P, so its row leaves a gap there. That gap is enough to
        // drop the whole flag, although the numbers in P all came from a whole column.
        QVERIFY(!DataTable::concat({a, c}).is_whole_column(0)); // missing cells in P
    }

    // Column X is not part of the key and serves to show which row survived. Rows 0, 1 and 4 stay,
    // hence 1, 2 and 5; row 3 falls to row 1 because two missing cells count as equal.
    void duplicates_keep_first_over_chosen_columns() {
        const auto tab = make({"V", "N", "X"}, {{t("Anna"), t("M"), n(1)},
                                                {t("Ben"), none, n(2)},
                                                {t("Anna"), t("M"), n(3)},
                                                {t("Ben"), none, n(4)},
                                                {t("Ben"), t(""), n(5)}});
        const auto out = tab.drop_duplicate_rows({0, 1});
        QCOMPARE(out.row_count(), 3);
        QCOMPARE(out.cell_text(0, 2), QString("1.0"));
        QCOMPARE(out.cell_text(1, 2), QString("2.0"));
        QCOMPARE(out.cell_text(2, 2), QString("5.0")); // empty text differs from missing
    }

    // Parts come in the order of their first row, and the rows inside a part ascend. The number 5
    // and the text "5" form separate parts, rows 5 and 6, although they might look alike when
    // printed.
    void split_keeps_missing_as_own_part_and_compares_numbers_by_value() {
        const auto tab = make({"G", "S"}, {{t("5a"), t("w")},
                                           {none, t("m")},
                                           {t("5a"), t("m")},
                                           {t("5a"), t("w")},
                                           {none, t("m")},
                                           {n(5), t("m")},
                                           {t("5"), t("m")}});
        const auto parts = tab.split_by({0, 1});
        QCOMPARE(parts.size(), size_t(5));
        QCOMPARE(parts[0].rows, (std::vector<int>{0, 3}));
        QCOMPARE(parts[1].rows, (std::vector<int>{1, 4}));
        QVERIFY(is_missing(parts[1].key[0]));
        QCOMPARE(parts[2].rows, (std::vector<int>{2}));
        QCOMPARE(parts[3].rows, (std::vector<int>{5}));
        QCOMPARE(parts[4].rows, (std::vector<int>{6}));
    }

    void sort_is_stable_with_missing_last() {
        const auto tab = make({"P", "N", "I"}, {{n(2), t("b"), n(0)},
                                                {none, t("a"), n(1)},
                                                {n(1), t("z"), n(2)},
                                                {n(2), t("a"), n(3)},
                                                {n(1), t("z"), n(4)},
                                                {n(2), t("b"), n(5)}});
        const auto order = tab.sorted_order({{0, true}, {1, true}});
        // P puts the two 1s first, then the 2s. Rows 2 and 4 are equal in both keys and keep their
        // order, row 3 precedes 0 and 5 because "a" sorts before "b", and the row without a P ends
        // up last.
        QCOMPARE(order, (std::vector<int>{2, 4, 3, 0, 5, 1}));
        // Descending is not the ascending order read backwards: equal rows still keep their
        // original order, 0, 3, 5 and then 2, 4, and the missing cell remains at the end.
        const auto desc = tab.sorted_order({{0, false}});
        QCOMPARE(desc, (std::vector<int>{0, 3, 5, 2, 4, 1}));
    }

    // The sort numbers each column's distinct values once; the order must be the one that
    // compares the cells themselves: numbers before texts (the other way round descending),
    // -0 equal to 0, equal texts stored apart equal, texts by character code, missing last.
    void sort_orders_as_comparing_the_cells() {
        const std::vector<Cell> values{n(0.0),
                                       n(-0.0),
                                       n(-3),
                                       n(2.5),
                                       n(1e300),
                                       t("b"),
                                       t("B"),
                                       t("ä"),
                                       t(""),
                                       t("a "),
                                       t("10"),
                                       t("9"),
                                       t("\xF0\x9F\x98\x80"),
                                       none};
        // The fixed seed gives the same cells in each run, so a failure can be repeated.
        std::mt19937 random(5);
        DataTable tab;
        // The third column draws from the first three values, 0, -0 and -3, so it has just two
        // distinct values to sort by. Many rows therefore tie, which is where the stable order and
        // the equality of the two zeros matter.
        for (int c = 0; c < 3; ++c) {
            std::vector<Cell> cells;
            for (int r = 0; r < 400; ++r) {
                // each text a fresh copy: equal texts in different cells
                const Cell& v = values[random() % (c == 2 ? 3 : values.size())];
                cells.push_back(is_text(v) ? Cell(QString(text_of(v).data(), text_of(v).size()))
                                           : v);
            }
            tab.add_column(QString("K%1").arg(c), std::move(cells));
        }
        // The first two keys run in opposite directions and swap on the second pass, so each is
        // tried both ways while the other breaks its ties.
        for (const bool first_ascending : {true, false}) {
            const std::vector<DataTable::SortKey> keys{
                {0, first_ascending}, {1, !first_ascending}, {2, true}};
            std::vector<int> expected(400);
            std::iota(expected.begin(), expected.end(), 0);
            // The reference order compares cells directly, key by key, and leaves rows that are
            // equal in all keys in row order.
            std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
                for (const auto& k : keys) {
                    const Cell& x = tab.at(a, k.column);
                    const Cell& y = tab.at(b, k.column);
                    // Decided before the direction of the key is looked at, because missing cells
                    // go last in descending order too.
                    if (is_missing(x) != is_missing(y)) {
                        return is_missing(y);
                    }
                    if (const int c = compare_cells(x, y); c != 0) {
                        return k.ascending ? c < 0 : c > 0;
                    }
                }
                return false;
            });
            QCOMPARE(tab.sorted_order(keys), expected);
        }
    }

    // A large table is grouped in stretches on all cores: the groups, their first rows and
    // their order must be those of one pass, with keys that recur across the stretches, equal
    // texts stored apart and 0 equal to -0.
    void large_tables_group_and_match_as_one_pass() {
        // Large enough to reach the grouping by stretches; a handful of rows would not exercise
        // groups that begin in one stretch and recur in another.
        const int rows = 200000;
        std::mt19937 random(11);
        DataTable tab;
        // One string per row that is equal exactly when the two key cells are equal. It lets the
        // test find the groups with a QHash, independently of how the table compares cells.
        std::vector<QString> keys(static_cast<size_t>(rows));
        std::vector<Cell> a;
        std::vector<Cell> b;
        for (int r = 0; r < rows; ++r) {
            // a run of equal rows now and then, as results exports hold them
            const unsigned k = r > 0 && random() % 3 == 0 ? 0 : random() % 3000;
            // A zero means "repeat the previous row", cells and key alike. Row 0 has nothing to
            // repeat, so it always builds its own cells.
            if (k == 0 && r > 0) {
                a.push_back(a.back());
                b.push_back(b.back());
                keys[static_cast<size_t>(r)] = keys[static_cast<size_t>(r - 1)];
                continue;
            }
            // Taking k modulo 500 here and dividing by 500 below makes different k share one
            // column but not the other: 3 and 503 both give "Name 3", with 0 and 1 beside it. Both
            // columns are thus needed to tell the groups apart.
            a.push_back(k % 7 == 0 ? Cell() : Cell(QString("Name %1").arg(k % 500)));
            // The sign of the zero follows the parity of k. For k = 35 and k = 70 the name is
            // missing and the numbers are 0 and -0, so these rows must fall into one group.
            b.push_back(k % 5 == 0 ? Cell(k % 2 ? 0.0 : -0.0) : Cell(static_cast<double>(k / 500)));
            // Both zeros are written as 0.0 so that their keys agree, and "-" for a missing name
            // cannot clash with a text beginning with "Name".
            keys[static_cast<size_t>(r)] = QString("%1|%2").arg(
                is_missing(a.back()) ? QString("-") : text_of(a.back()),
                QString::number(number_of(b.back()) == 0 ? 0.0 : number_of(b.back())));
        }
        tab.add_column("A", std::move(a));
        tab.add_column("B", std::move(b));

        // The first row of each distinct key, in ascending order, found in a single pass.
        std::vector<int> expected;
        QHash<QString, int> first_of;
        for (int r = 0; r < rows; ++r) {
            if (!first_of.contains(keys[static_cast<size_t>(r)])) {
                first_of.insert(keys[static_cast<size_t>(r)], r);
                expected.push_back(r);
            }
        }
        const std::vector<int> firsts = tab.first_of_equal_rows({0, 1});
        QCOMPARE(firsts, expected);

        const DataTable distinct = tab.take_rows(firsts);
        // The result holds row numbers of distinct, not of tab. Row m of distinct was taken from
        // row firsts[m] of tab, so going back through firsts must give the first row with the same
        // key.
        const std::vector<int> matched = tab.match_rows({0, 1}, distinct, {0, 1});
        for (int r = 0; r < rows; ++r) {
            const int m = matched[static_cast<size_t>(r)];
            QVERIFY(m >= 0);
            QCOMPARE(firsts[static_cast<size_t>(m)], first_of.value(keys[static_cast<size_t>(r)]));
        }
    }

    // Min gives tied values the same rank and skips the ranks they use up, while Dense goes on
    // with the next number: 9, 9, 8 with the highest first gives 1, 1, 3 and 1, 1, 2. Ranks are
    // returned in the order of the input, not in sorted order.
    void ranks_data() {
        QTest::addColumn<std::vector<double>>("values");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<std::vector<int>>("min");
        QTest::addColumn<std::vector<int>>("dense");
        QTest::newRow("higher better") << std::vector<double>{9, 9, 8} << false
                                       << std::vector<int>{1, 1, 3} << std::vector<int>{1, 1, 2};
        QTest::newRow("lower better") << std::vector<double>{8.1, 7.9, 7.9} << true
                                      << std::vector<int>{3, 1, 1} << std::vector<int>{2, 1, 1};
        QTest::newRow("sums") << std::vector<double>{5, 6, 6, 8, 9, 10, 12} << true
                              << std::vector<int>{1, 2, 2, 4, 5, 6, 7}
                              << std::vector<int>{1, 2, 2, 3, 4, 5, 6};
        QTest::newRow("empty") << std::vector<double>{} << true << std::vector<int>{}
                               << std::vector<int>{};
    }
    void ranks() {
        QFETCH(std::vector<double>, values);
        QFETCH(bool, ascending);
        QFETCH(std::vector<int>, min);
        QFETCH(std::vector<int>, dense);
        QCOMPARE(rank_values(values, RankMethod::Min, ascending), min);
        QCOMPARE(rank_values(values, RankMethod::Dense, ascending), dense);
    }

    // Group a holds 3, 1 and the text "x": the numbers rank 2 and 1, and the text gets a missing
    // cell without taking up a rank. Group b starts again from 1.
    void rank_within_parts_leaves_non_numbers_unranked() {
        const auto tab = make(
            {"G", "V"},
            {{t("a"), n(3)}, {t("b"), n(1)}, {t("a"), n(1)}, {t("a"), t("x")}, {t("b"), n(2)}});
        const auto ranks = tab.rank_within(1, {0}, RankMethod::Min, true);
        QCOMPARE(number_of(ranks[0]), 2.0);
        QCOMPARE(number_of(ranks[1]), 1.0);
        QCOMPARE(number_of(ranks[2]), 1.0);
        QVERIFY(is_missing(ranks[3]));
        QCOMPARE(number_of(ranks[4]), 2.0);
    }

    void match_rows_finds_the_first_equal_row_of_the_other_table() {
        // repeated and interleaved keys, missing equals missing, numbers never equal texts
        const auto rows = make({"A", "B"}, {{t("x"), n(1)},
                                            {t("x"), n(1)},
                                            {t("y"), none},
                                            {t("x"), n(1)},
                                            {t("y"), none},
                                            {t("z"), t("1")},
                                            {t("x"), n(2)}});
        const auto other = make({"B", "A"}, {{n(1), t("x")}, {none, t("y")}, {n(1), t("x")}});
        // The two column lists are paired by position, so {0, 1} against {1, 0} compares A with A
        // and B with B despite the swapped layout. The key ("x", 1) stands in rows 0 and 2 of the
        // other table and yields 0, the first; rows without a partner yield -1.
        QCOMPARE(rows.match_rows({0, 1}, other, {1, 0}), (std::vector<int>{0, 0, 1, 0, 1, -1, -1}));
        QCOMPARE(rows.first_of_equal_rows({0, 1}), (std::vector<int>{0, 2, 5, 6}));
    }

    // Texts that several stretches share, numbers and missing cells: every cell gets the value
    // of its own cell, and the texts of the source survive the mapping.
    void map_cells_maps_every_cell_across_stretches() {
        const std::vector<Cell> texts{Cell(QStringLiteral(" M ")), Cell(QStringLiteral("w")),
                                      Cell(QStringLiteral("x"))};
        // Of each five cells three are texts, one is a number and one is missing. The 60,000 text
        // cells are copies of just three cells, so mapping a repeated text once saves most of the
        // calls.
        std::vector<Cell> cells;
        for (int i = 0; i < 100000; ++i) {
            switch (i % 5) {
            case 0:
            case 1:
            case 2:
                cells.push_back(texts[(i / 5 + i) % 3]);
                break;
            case 3:
                cells.push_back(Cell(static_cast<double>(i)));
                break;
            default:
                cells.push_back(Cell());
            }
        }
        // Atomic because the function may be called from several threads at once.
        std::atomic<int> calls{0};
        // The return type is spelled out because the branches return a QString and a Cell, which a
        // lambda cannot deduce to one type.
        const std::vector<Cell> mapped = map_cells(cells, [&calls](const Cell& c) -> Cell {
            ++calls;
            if (is_text(c)) {
                return text_of(c).trimmed().toLower();
            }
            return is_number(c) ? Cell(number_of(c) * 2) : Cell(QStringLiteral("leer"));
        });
        QCOMPARE(mapped.size(), cells.size());
        for (size_t i = 0; i < cells.size(); ++i) {
            const Cell& c = cells[i];
            const Cell expected = is_text(c)     ? Cell(text_of(c).trimmed().toLower())
                                  : is_number(c) ? Cell(number_of(c) * 2)
                                                 : Cell(QStringLiteral("leer"));
            QVERIFY2(mapped[i] == expected, qPrintable(QString::number(i)));
        }
        // each text once per stretch of 32,768 rows, the other cells one by one
        QVERIFY(calls.load() < 40000 + 4 * 3 + 1);
        // trimmed() and toLower() must work on a copy: the source cell still has its blanks and
        // its capital.
        QCOMPARE(text_of(cells[0]), QStringLiteral(" M "));
        QVERIFY(map_cells({}, [](const Cell& c) { return c; }).empty());
    }

    // Rows taken from a table that is not needed any more: moved where no other table shares
    // the column, copied where one does or where a row repeats; large tables column by column
    // on all cores.
    void move_rows_gives_the_rows_of_take_rows() {
        // The two sizes cover a small table and one large enough for the work by columns on
        // several cores.
        for (const int rows : {5, 70000}) {
            // This local table hides the helper t(), so the text cells here are built from
            // QStringLiteral.
            DataTable t;
            std::vector<Cell> names;
            std::vector<Cell> numbers;
            for (int r = 0; r < rows; ++r) {
                names.push_back(QStringLiteral("N%1").arg(r % 97));
                numbers.push_back(static_cast<double>(r));
            }
            t.add_column("Name", names);
            t.add_column("Zahl", numbers);
            t.add_column("Leer");
            t.add_column("Name2", names);
            std::vector<int> all(static_cast<size_t>(rows));
            std::iota(all.begin(), all.end(), 0);
            std::vector<int> reversed(all.rbegin(), all.rend());
            // The middle row is wanted a second time. Its cells cannot be moved out twice, so the
            // later use would find missing cells if the row were not copied.
            std::vector<int> repeating = reversed;
            repeating.push_back(rows / 2);
            for (const auto& wanted : {reversed, repeating}) {
                DataTable source = t.take_rows(all);                      // columns of its own
                const DataTable other = source.select_columns({"Name2"}); // shares one
                // Has to be taken before the move, which leaves the source without rows.
                const DataTable expected = source.take_rows(wanted);
                const DataTable moved = std::move(source).move_rows(wanted);
                QCOMPARE(source.row_count(), 0);
                QCOMPARE(moved.row_count(), static_cast<int>(wanted.size()));
                QCOMPARE(moved.column_names(), t.column_names());
                for (int r = 0; r < moved.row_count(); ++r) {
                    for (int c = 0; c < moved.column_count(); ++c) {
                        if (!(moved.at(r, c) == expected.at(r, c))) {
                            QFAIL(qPrintable(QString("row %1 column %2").arg(r).arg(c)));
                        }
                    }
                }
                // The shared column Name2 must have been copied, not emptied. The table t was
                // never moved from, so it still holds the values to compare with.
                for (int r = 0; r < rows; ++r) {
                    QVERIFY(other.at(r, 0) == t.at(r, 0));
                }
            }
        }
    }

    void cells_keep_their_value_through_copies_and_moves() {
        Cell a = t("Müller");
        Cell b = a;            // shares the text
        Cell c = std::move(a); // a is missing afterwards
        QVERIFY(is_missing(a));
        QCOMPARE(text_of(b), QString("Müller"));
        // Equal ids show that the copy and the moved cell refer to the same stored text, not to
        // two equal ones.
        QCOMPARE(b.text_id(), c.text_id());
        c = n(-0.0);
        QVERIFY(cells_equal(c, n(0.0)));
        b = c;
        QVERIFY(is_number(b) && number_of(b) == 0.0);
        b = b; // self-assignment keeps the value
        QVERIFY(is_number(b));
        // equal texts stored apart are still equal
        QVERIFY(cells_equal(t("5a"), t("5a")));
        QVERIFY(!cells_equal(t("5a"), t("5b")));
        QVERIFY(!cells_equal(t("1"), n(1)));
        QVERIFY(cells_equal(none, Cell(std::monostate{})));
        // Every number stays a number, also the NaNs whose bits look like a text or a gap.
        for (const std::uint64_t bits : {0xFFFC000000000001ULL, 0xFFFE000000000000ULL,
                                         0x7FF8000000000000ULL, 0xFFF0000000000000ULL}) {
            const Cell c(std::bit_cast<double>(bits));
            QVERIFY(is_number(c) && !is_text(c) && !is_missing(c));
            // The last bit pattern has an all-zero fraction, which makes it an infinity and not a
            // NaN, so isnan() is expected to be true for the other three.
            QCOMPARE(std::isnan(number_of(c)), bits != 0xFFF0000000000000ULL);
        }
        // NaN follows the floating-point rule and equals nothing, not even another NaN, unlike two
        // missing cells, which are equal.
        QVERIFY(!cells_equal(n(std::nan("")), n(std::nan(""))));
        QCOMPARE(cell_to_text(n(-std::numeric_limits<double>::infinity()), false), QString("-inf"));
    }

    // Goes through four ways to change a table: set(), the name, the whole flag and direct access
    // to the cells. A column may be shared between a table and its copies or selections, so each
    // of these has to separate it first, or the original would change as well.
    void a_copy_changes_without_touching_the_original() {
        const DataTable original = make({"A", "B"}, {{t("x"), n(1)}, {t("y"), n(2)}});
        DataTable copy = original;
        copy.set(0, 0, t("changed"));
        copy.rename_column(1, "B2");
        copy.set_whole_column(1, true);
        copy.mutable_column(1).cells[1] = none;
        DataTable selected = original.select_columns({"B"});
        selected.set(0, 0, n(9));
        QCOMPARE(original.cell_text(0, 0), QString("x"));
        QCOMPARE(original.column_names(), (QStringList{"A", "B"}));
        QVERIFY(!original.is_whole_column(1));
        QCOMPARE(original.cell_text(1, 1), QString("2.0"));
        QCOMPARE(original.cell_text(0, 1), QString("1.0"));
        QCOMPARE(copy.cell_text(0, 0), QString("changed"));
        QCOMPARE(copy.column_names(), (QStringList{"A", "B2"}));
        QCOMPARE(copy.cell_text(0, 1), QString("1"));
        QVERIFY(is_missing(copy.at(1, 1)));
        QCOMPARE(selected.cell_text(0, 0), QString("9.0"));
    }
};

// Supplies a main() with a QCoreApplication, so the tests need no display. The moc output is
// included below because the Q_OBJECT class is defined in a source file, and it must follow the
// class definition.
QTEST_GUILESS_MAIN(TestDataTable)
#include "tst_data_table.moc"
