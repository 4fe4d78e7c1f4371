/*
 * Checks how the preview dialog lays out a table according to its group column: one plain view
 * when there is nothing to group by, tabs for up to eight distinct labels, a combo box filter
 * beyond that. The tests build small tables whose first column "Nr" numbers the rows from 0,
 * construct the dialog without showing it and read its public widgets. Since "Nr" sits in column
 * 0, shown_rows() tells which source rows a view holds and in which order. No state passes from
 * one test to the next.
 */
#include "fxl_modern/app/dialogs/data_preview_dialog.h"
#include "fxl_modern/app/widgets/data_table_model.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using fxl::app::DataPreviewDialog;
using fxl::core::Cell;
using fxl::core::DataTable;

namespace {

// One row per group value, in the given order, plus a row numbering them.
DataTable grouped(const std::vector<Cell>& groups, bool whole = false) {
    DataTable t;
    std::vector<Cell> numbers;
    // Row i gets the number i, so the position in `groups` is the value a test later expects from
    // shown_rows(). An empty `groups` gives both columns with no rows.
    for (size_t i = 0; i < groups.size(); ++i) {
        numbers.emplace_back(double(i));
    }
    t.add_column("Nr", numbers, true);
    t.add_column("Wertungsklasse", groups, whole);
    return t;
}

// Gives "G1" to "Gn" in counting order; n = 0 gives no cells, which the empty table case relies
// on.
std::vector<Cell> labels(int n) {
    std::vector<Cell> cells;
    for (int i = 1; i <= n; ++i) {
        cells.emplace_back(QStringLiteral("G%1").arg(i));
    }
    return cells;
}

// The tab titles as drawn: "&&" shows one "&", a single "&" marks a shortcut and is not shown.
QStringList tab_titles(const QTabWidget* tabs) {
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i) {
        const QString text = tabs->tabText(i);
        QString shown;
        for (qsizetype k = 0; k < text.size(); ++k) {
            // With "R&&S" the first "&" is skipped and the second one appended, giving "R&S";
            // "R&S" would give "RS". An "&" at the very end has nothing after it and is kept as it
            // is.
            if (text[k] == u'&' && k + 1 < text.size()) {
                ++k;
            }
            shown += text[k];
        }
        titles.push_back(shown);
    }
    return titles;
}

// The "Nr" values shown by a view.
QList<int> shown_rows(const QTableView* view) {
    QList<int> rows;
    // Reads through the view's own model, so rows that a tab or filter leaves out are missing here
    // too. A cell that does not convert to a number would read as 0.
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        rows.push_back(view->model()->index(r, 0).data().toInt());
    }
    return rows;
}

// A failed check returns from this helper only: the test is marked as failed, but its remaining
// lines still run.
void verify_standard_view(const QTableView* view) {
    QVERIFY(view->verticalHeader()->isHidden());
    QVERIFY(view->alternatingRowColors());
    QVERIFY(view->horizontalHeader()->stretchLastSection());
    QCOMPARE(view->horizontalHeader()->sectionResizeMode(0), QHeaderView::ResizeToContents);
}

} // namespace

class TestDataPreviewDialog : public QObject {
    Q_OBJECT

private slots:
    void one_table_layouts_data();
    void one_table_layouts();
    void tabs_up_to_eight();
    void numbers_and_texts_share_a_label();
    void all_missing_gives_only_all_tab();
    void ampersand_shows_in_tab_title();
    void filter_above_eight();
};

// Three ways to end up with nothing to group by: no column name, a name that is not in the table,
// and a column that exists but has no rows.
void TestDataPreviewDialog::one_table_layouts_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("group_column");
    QTest::newRow("no group column") << 3 << "";
    QTest::newRow("unknown group column") << 3 << "Wertungsgruppe";
    QTest::newRow("empty table with group column") << 0 << "Wertungsklasse";
}

void TestDataPreviewDialog::one_table_layouts() {
    QFETCH(int, rows);
    QFETCH(QString, group_column);
    DataPreviewDialog dialog("Vorschau – Rohdaten", grouped(labels(rows)), nullptr, group_column);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Vorschau – Rohdaten"));
    QCOMPARE(dialog.size(), QSize(1100, 700));
    QCOMPARE(dialog.minimumSize(), QSize(940, 620));
    // The text ends after the row count: even in the case with a valid group column but no rows,
    // no "Gruppiert nach" follows.
    QCOMPARE(dialog.info_label->text(), QStringLiteral("%1 Zeilen").arg(rows));
    QCOMPARE(dialog.info_label->objectName(), QStringLiteral("MutedLabel"));
    QVERIFY(dialog.tabs == nullptr);
    QVERIFY(dialog.cmb_group == nullptr);
    QVERIFY(dialog.view != nullptr);
    QCOMPARE(dialog.view->model()->rowCount(), rows);
    verify_standard_view(dialog.view);
    // Counts the views among all children, so a leftover second table would be noticed even though
    // `view` is set correctly.
    QCOMPARE(dialog.findChildren<QTableView*>().size(), 1);
}

void TestDataPreviewDialog::tabs_up_to_eight() {
    std::vector<Cell> groups = labels(8);
    groups.insert(groups.begin() + 1, Cell(QString("G1"))); // a repeat keeps first order
    groups.insert(groups.begin() + 3, Cell());              // missing: only under "Alle"
    // The rows are now G1, G1, G2, missing, G3 to G8: ten rows but eight distinct labels, which is
    // the largest number still shown as tabs.
    DataPreviewDialog dialog("Vorschau – Rangliste", grouped(groups), nullptr, "Wertungsklasse");
    QVERIFY(dialog.tabs != nullptr);
    QVERIFY(dialog.tabs->documentMode());
    QCOMPARE(tab_titles(dialog.tabs),
             (QStringList{"Alle", "G1", "G2", "G3", "G4", "G5", "G6", "G7", "G8"}));
    QCOMPARE(dialog.info_label->text(),
             QStringLiteral("10 Zeilen • Gruppiert nach Wertungsklasse"));
    auto* all = qobject_cast<QTableView*>(dialog.tabs->widget(0));
    auto* g1 = qobject_cast<QTableView*>(dialog.tabs->widget(1));
    QCOMPARE(all->model()->rowCount(), 10);
    // The tab is made current before its rows are read, as a person would open it, so the check
    // does not depend on when the tab is filled.
    dialog.tabs->setCurrentIndex(1);
    QCOMPARE(shown_rows(g1), (QList<int>{0, 1}));
    verify_standard_view(g1);
    // Separate models keep the rows of one tab from changing what "Alle" shows.
    QVERIFY(all->model() != g1->model());
}

void TestDataPreviewDialog::numbers_and_texts_share_a_label() {
    DataTable t;
    t.add_column("Nr", {Cell(0.0), Cell(1.0), Cell(2.0)}, true);
    // The number 5 and the text "5" have the same label, so rows 0 and 1 share one tab, and that
    // tab reads "5" rather than "5.0".
    t.add_column("Klasse", {Cell(5.0), Cell(QString("5")), Cell(6.0)}, true);
    DataPreviewDialog dialog("x", t, nullptr, "Klasse");
    QCOMPARE(tab_titles(dialog.tabs), (QStringList{"Alle", "5", "6"}));
    dialog.tabs->setCurrentIndex(1);
    QCOMPARE(shown_rows(qobject_cast<QTableView*>(dialog.tabs->widget(1))), (QList<int>{0, 1}));
}

// The column exists and there are rows, so the dialog still takes the tab layout; missing values
// just add no label of their own.
void TestDataPreviewDialog::all_missing_gives_only_all_tab() {
    DataPreviewDialog dialog("x", grouped({Cell(), Cell()}), nullptr, "Wertungsklasse");
    QVERIFY(dialog.tabs != nullptr);
    QCOMPARE(tab_titles(dialog.tabs), QStringList{"Alle"});
    QCOMPARE(dialog.info_label->text(), QStringLiteral("2 Zeilen • Gruppiert nach Wertungsklasse"));
}

void TestDataPreviewDialog::ampersand_shows_in_tab_title() {
    DataPreviewDialog dialog("x", grouped({Cell(QString("R&S")), Cell(QString("5a & 5b"))}),
                             nullptr, "Wertungsklasse");
    QCOMPARE(tab_titles(dialog.tabs), (QStringList{"Alle", "R&S", "5a & 5b"}));
    for (int i = 0; i < dialog.tabs->count(); ++i) {
        // A title with a single "&" would register a shortcut with the letter after it, such as
        // Alt+S for "R&S".
        QVERIFY(QKeySequence::mnemonic(dialog.tabs->tabText(i)).isEmpty());
    }
    dialog.tabs->setCurrentIndex(1);
    // Row 0 must be found by the real value "R&S", not by the escaped text the tab carries.
    QCOMPARE(shown_rows(qobject_cast<QTableView*>(dialog.tabs->widget(1))), QList<int>{0});
}

void TestDataPreviewDialog::filter_above_eight() {
    std::vector<Cell> groups = labels(9);
    groups.emplace_back(QString("G1"));
    groups.emplace_back(QString("Alle"));
    groups.emplace_back(QString("G10"));
    // Twelve rows with eleven distinct labels: G1 is in rows 0 and 9, the value "Alle" in row 10
    // and G10 in row 11. The leading "Alle" entry brings the combo box to twelve entries.
    DataPreviewDialog dialog("x", grouped(groups), nullptr, "Wertungsklasse");
    QVERIFY(dialog.tabs == nullptr);
    QVERIFY(dialog.cmb_group != nullptr);
    QCOMPARE(dialog.cmb_group->count(), 12); // "Alle", nine labels, "Alle" again, "G10"
    QCOMPARE(dialog.cmb_group->itemText(0), QStringLiteral("Alle"));
    QCOMPARE(dialog.info_label->text(),
             QStringLiteral("12 Zeilen • Gruppiert nach Wertungsklasse"));
    QCOMPARE(dialog.view->model()->rowCount(), 12);
    verify_standard_view(dialog.view);

    // Whole value, case-sensitive: "G1" does not take "G10".
    dialog.cmb_group->setCurrentText("G1");
    QCOMPARE(shown_rows(dialog.view), (QList<int>{0, 9}));
    // Chosen by index because entry 0 has the same text, so the text alone could not tell the two
    // apart.
    dialog.cmb_group->setCurrentIndex(10); // the group value "Alle" shows everything
    QCOMPARE(dialog.view->model()->rowCount(), 12);
    dialog.cmb_group->setCurrentText("G10");
    QCOMPARE(shown_rows(dialog.view), (QList<int>{11}));
    dialog.cmb_group->setCurrentIndex(0);
    QCOMPARE(dialog.view->model()->rowCount(), 12);
    // The label keeps the count of the whole table whatever the filter was set to in between.
    QCOMPARE(dialog.info_label->text(),
             QStringLiteral("12 Zeilen • Gruppiert nach Wertungsklasse"));
}

QTEST_MAIN(TestDataPreviewDialog)
#include "tst_data_preview_dialog.moc"
