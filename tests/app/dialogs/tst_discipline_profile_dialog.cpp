/*
 * Drives the discipline profile dialog through real mouse clicks and direct widget calls, then
 * compares what its table, its editor and the caller's map hold. Edits pass through stages: the
 * editor, the dialog's working_profile when the row is left or applied, and the map passed to the
 * constructor once the dialog is accepted. The helpers build records, read the table and select
 * rows, and the slots use them to probe each stage. A dialog has to be shown before rows are
 * clicked, as clicks are aimed at on-screen positions.
 */
#include "app/dialog_driver.h"
#include "app/recording_hooks.h"

#include "fxl_modern/app/dialogs/discipline_profile_dialog.h"
#include "fxl_modern/app/look/style_sheet.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest>

using fxl::app::DisciplineProfileDialog;
using fxl::core::Cell;
using fxl::core::DataTable;
using fxl::services::DisciplineProfile;
using fxl::services::ProfileMap;

// Lets a record travel inside a QVariant, which addColumn and QFETCH in spin_rules need for the
// start and stored columns.
Q_DECLARE_METATYPE(DisciplineProfile)

namespace QTest {
// Shown when two records differ.
template <>
char* toString(const DisciplineProfile& p) {
    // QCOMPARE frees the returned text with delete[], so it has to be a heap copy made by qstrdup.
    // The last three texts go through one arg call, which fills %5 to %7 in a single pass, so a
    // percent sign inside a label is not taken for a placeholder.
    return qstrdup(qPrintable(QStringLiteral("{%1, N %2, %3, M %4, %5, %6, \"%7\"}")
                                  .arg(p.direction)
                                  .arg(p.best_of_n)
                                  .arg(p.scoring_mode)
                                  .arg(p.max_attempts)
                                  .arg(p.measurement_type, p.unit, p.rule_label)));
}
} // namespace QTest

namespace {

// The mode comes before the two counts here, unlike in the struct, and n comes before m:
// record("max", "best", 3, 5) has best_of_n 3 and max_attempts 5. Texts left out stay empty.
DisciplineProfile record(const QString& direction, const QString& mode, int n, int m,
                         const QString& label = {}, const QString& type = {},
                         const QString& unit = {}) {
    return DisciplineProfile{.direction = direction,
                             .best_of_n = n,
                             .scoring_mode = mode,
                             .max_attempts = m,
                             .measurement_type = type,
                             .unit = unit,
                             .rule_label = label};
}

QStringList row_texts(const QTableWidget* table, int row) {
    QStringList texts;
    for (int col = 0; col < table->columnCount(); ++col) {
        // QTableWidget::item returns null for a cell that was given no item, so this helper needs
        // a fully filled row, empty texts included.
        texts.push_back(table->item(row, col)->text());
    }
    return texts;
}

QStringList column_texts(const QTableWidget* table, int col) {
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row) {
        texts.push_back(table->item(row, col)->text());
    }
    return texts;
}

// Clicks the row of the discipline, as a person selects it.
void click_discipline(DisciplineProfileDialog& dialog, const QString& name) {
    const QList<QTableWidgetItem*> items = dialog.table->findItems(name, Qt::MatchExactly);
    // A failed check in a helper leaves the helper, not the test that called it. The test is still
    // marked as failed, but its following lines run.
    QVERIFY2(!items.isEmpty(), qPrintable(name));
    // visualItemRect answers in viewport coordinates, which is why the click goes to the viewport
    // and not to the table itself.
    const QRect cell = dialog.table->visualItemRect(items.first());
    QTest::mouseClick(dialog.table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    // Proves that the click reached the editor; without it later checks could read the record of
    // the row selected before.
    QCOMPARE(dialog.lbl_name->text(), name);
}

void choose_data(QComboBox* combo, const QString& data) {
    // Looks up the stored value such as "sum_best", not the German label, and gives -1 when no
    // entry carries it.
    const int index = combo->findData(data);
    QVERIFY2(index >= 0, qPrintable(data));
    // Selecting the entry that is already current emits no change signal, so a step has to name a
    // different value to count as an edit.
    combo->setCurrentIndex(index);
}

void show(DisciplineProfileDialog& dialog) {
    // open() returns at once, whereas exec() would block in its own event loop and the test could
    // not go on clicking.
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
}

} // namespace

// Qt Test runs the private slots in the order declared. spin_rules_data is not a test itself: its
// suffix ties it to spin_rules, which runs once for each row it adds.
class TestDisciplineProfileDialog : public QObject {
    Q_OBJECT

private slots:
    void table_and_editor_after_construction();
    void spin_rules_data();
    void spin_rules();
    void apply_keeps_the_row_and_shows_the_new_label();
    void cancel_leaves_the_callers_map_and_accept_writes_it();
    void rebuild_from_the_results();
};

void TestDisciplineProfileDialog::table_and_editor_after_construction() {
    // By character code "lauf" would come last, since small letters follow capitals. The mixed
    // case therefore tells the table's own order from a plain map order.
    ProfileMap profile{
        {"Wurf", record("max", "best", 1, 3, "Bestes Ergebnis aus 3", "distance", "m")},
        {"lauf", record("min", "", 0, 0, "alt")},
        {"Hochsprung", record("max", "sum_best", 2, 3, "Beste 2 von 3 addieren")}};
    RecordingHooks hooks;
    // The dialog writes back to this map on acceptance, so the map is declared first and outlives
    // the dialog.
    DisciplineProfileDialog dialog(hooks, nullptr, profile);

    QCOMPARE(dialog.windowTitle(), QStringLiteral("Disziplin-Profil"));
    QStringList headers;
    for (int col = 0; col < dialog.table->columnCount(); ++col) {
        headers.push_back(dialog.table->horizontalHeaderItem(col)->text());
    }
    QCOMPARE(headers, (QStringList{"Disziplin", "Messart", "Richtung", "Wertungsmodus", "N",
                                   "Max. Versuche", "Einheit", "Regel"}));
    QCOMPARE(dialog.table->editTriggers(), QAbstractItemView::NoEditTriggers);

    // Case-insensitive order; data values, not the combo labels; an empty mode reads "best".
    QCOMPARE(column_texts(dialog.table, 0), (QStringList{"Hochsprung", "lauf", "Wurf"}));
    // An empty type or unit stays an empty cell, and the zero counts appear as "0", although the
    // spins show words for them.
    QCOMPARE(row_texts(dialog.table, 1),
             (QStringList{"lauf", "", "min", "best", "0", "0", "", "alt"}));
    QCOMPARE(row_texts(dialog.table, 2), (QStringList{"Wurf", "distance", "max", "best", "1", "3",
                                                      "m", "Bestes Ergebnis aus 3"}));

    // No row is selected after construction, so the editor shows placeholders and the first combo
    // entries, not the record of the first row.
    QCOMPARE(dialog.lbl_name->text(), QStringLiteral("(keine)"));
    QCOMPARE(dialog.lbl_measurement_type->text(), QStringLiteral("–"));
    QCOMPARE(dialog.lbl_unit->text(), QStringLiteral("–"));
    QCOMPARE(dialog.cmb_direction->currentText(), QStringLiteral("Höherer Wert ist besser"));
    QCOMPARE(dialog.cmb_mode->currentText(), QStringLiteral("Bestes Ergebnis"));
    // With nothing selected the best-of spin has this word for zero; under sum_all with an unknown
    // maximum it reads "Alle" instead, as spin_rules checks.
    QCOMPARE(dialog.spn_best_of_n->text(), QStringLiteral("Automatisch"));
    QCOMPARE(dialog.spn_max_attempts->text(), QStringLiteral("Unbekannt"));
    QCOMPARE(dialog.rule_preview->toPlainText(), QString());
    QVERIFY(!dialog.selected_discipline);

    // The editor shows the selected record with its labels, level with the taller fields of
    // the window's look.
    dialog.setStyleSheet(fxl::app::window_style_sheet(fxl::app::resolve_style_sheet_icons()));
    // Row positions exist only after layout, so the style sheet is set first and the fields are
    // measured once the window is exposed.
    show(dialog);
    QCOMPARE(rows_out_of_level(dialog.findChild<QFormLayout*>()), QStringList{});
    click_discipline(dialog, "Wurf");
    QCOMPARE(dialog.lbl_measurement_type->text(), QStringLiteral("distance"));
    QCOMPARE(dialog.lbl_unit->text(), QStringLiteral("m"));
    click_discipline(dialog, "lauf");
    // "lauf" has an empty mode and both counts 0. The preview treats it as "best" with one counted
    // attempt and leaves out the line for the maximum, because 0 means unknown.
    QCOMPARE(dialog.cmb_direction->currentText(), QStringLiteral("Niedrigerer Wert ist besser"));
    QCOMPARE(
        dialog.rule_preview->toPlainText(),
        QStringLiteral("Bestes Ergebnis\nRichtung: niedriger ist besser\nGewertete Versuche: 1"));
}

void TestDisciplineProfileDialog::spin_rules_data() {
    QTest::addColumn<DisciplineProfile>("start");
    // Steps of the user: "mode=<data>", "max=<value>", "best=<value>".
    QTest::addColumn<QStringList>("steps");
    // From here the columns describe the editor after the steps; the values in each row must
    // follow the order of the addColumn calls.
    QTest::addColumn<bool>("best_enabled");
    QTest::addColumn<int>("best_value");
    QTest::addColumn<int>("best_maximum");
    QTest::addColumn<QString>("preview");
    // What the caller receives after the row was left and the dialog accepted.
    QTest::addColumn<DisciplineProfile>("stored");

    // Shown without an edit: the record goes back as it came, whatever the editor shows.
    QTest::newRow("best shows one attempt")
        << record("max", "best", 3, 5, "Bestwert aus 3 von 5") << QStringList{} << true << 1 << 5
        << "Bestes Ergebnis aus 5\nRichtung: höher ist besser\nMax. Versuche: 5\nGewertete "
           "Versuche: 1"
        << record("max", "best", 3, 5, "Bestwert aus 3 von 5");
    // The disabled spin shows what the rule counts: every attempt ("Alle" while unknown).
    QTest::newRow("sum_all without maximum counts all")
        << record("min", "sum_all", 2, 0) << QStringList{} << false << 0 << 20
        << "Alle Ergebnisse addieren\nRichtung: niedriger ist besser"
        << record("min", "sum_all", 2, 0);
    // The switch is an edit, so the old N of 2 is replaced by the shown 0, and the empty label is
    // replaced by the text of the new rule.
    QTest::newRow("switched to sum_all without maximum")
        << record("max", "sum_best", 2, 0) << QStringList{"mode=sum_all"} << false << 0 << 20
        << "Alle Ergebnisse addieren\nRichtung: höher ist besser"
        << record("max", "sum_all", 0, 0, "Alle Ergebnisse addieren");
    // sum_all counts all 4 attempts and sets N from 2 to 4. Going back to sum_best leaves 4 in
    // place, so the original 2 is not restored.
    QTest::newRow("sum_all takes the maximum, back to sum_best keeps it")
        << record("max", "sum_best", 2, 4) << QStringList{"mode=sum_all", "mode=sum_best"} << true
        << 4 << 4
        << "Beste 4 von 4 addieren\nRichtung: höher ist besser\nMax. Versuche: 4\n"
           "Gewertete Versuche: 4"
        << record("max", "sum_best", 4, 4, "Beste 4 von 4 addieren");
    // The maximum of attempts is also the upper bound of N: with max=2 the 3 no longer fits and
    // becomes 2, and both values are stored.
    QTest::newRow("lower maximum pulls best-of down")
        << record("max", "avg_best", 3, 5) << QStringList{"max=2"} << true << 2 << 2
        << "Durchschnitt der besten 2 von 2\nRichtung: höher ist besser\nMax. Versuche: 2\n"
           "Gewertete Versuche: 2"
        << record("max", "avg_best", 2, 2, "Durchschnitt der besten 2 von 2");
    // The order of the steps matters: 12 fits only after the maximum is set to 0, since the bound
    // before that is 5.
    QTest::newRow("unknown maximum lifts the bound to 20")
        << record("max", "sum_best", 3, 5) << QStringList{"max=0", "best=12"} << true << 12 << 20
        << "Beste 12 addieren\nRichtung: höher ist besser\nGewertete Versuche: 12"
        << record("max", "sum_best", 12, 0, "Beste 12 addieren");
    // A mode that adds the best N needs at least one attempt, so 0 is shown as 1. Showing it is no
    // edit, and the record keeps its 0 and empty label.
    QTest::newRow("sum_best at zero shows one")
        << record("max", "sum_best", 0, 0) << QStringList{} << true << 1 << 20
        << "Beste 1 addieren\nRichtung: höher ist besser\nGewertete Versuche: 1"
        << record("max", "sum_best", 0, 0);
    // Counts above 20 are shown as they are, not cut.
    QTest::newRow("counts above 20")
        << record("max", "sum_best", 22, 25) << QStringList{} << true << 22 << 25
        << "Beste 22 von 25 addieren\nRichtung: höher ist besser\nMax. Versuche: 25\n"
           "Gewertete Versuche: 22"
        << record("max", "sum_best", 22, 25);
    // The bound follows the known maximum of 25, so 21 is accepted. The 20 serves as bound only
    // while the maximum is 0.
    QTest::newRow("counts above 20, edited")
        << record("max", "sum_best", 22, 25) << QStringList{"best=21"} << true << 21 << 25
        << "Beste 21 von 25 addieren\nRichtung: höher ist besser\nMax. Versuche: 25\n"
           "Gewertete Versuche: 21"
        << record("max", "sum_best", 21, 25, "Beste 21 von 25 addieren");
    // The ranking reads a mode without regard to case, and so does the dialog.
    QTest::newRow("mode in other letter case")
        << record("max", "Sum_All", 3, 4, "Alle 4 addieren") << QStringList{} << false << 4 << 4
        << "Alle 4 addieren\nRichtung: höher ist besser\nMax. Versuche: 4\nGewertete Versuche: 4"
        << record("max", "Sum_All", 3, 4, "Alle 4 addieren");
    // The edit stores the combo's own data, so " AVG_best " comes back as "avg_best", without the
    // blanks and capitals. N stays 2, which still fits below the new maximum of 3.
    QTest::newRow("mode in other letter case, edited")
        << record("max", " AVG_best ", 2, 4) << QStringList{"max=3"} << true << 2 << 3
        << "Durchschnitt der besten 2 von 3\nRichtung: höher ist besser\nMax. Versuche: 3\n"
           "Gewertete Versuche: 2"
        << record("max", "avg_best", 2, 3, "Durchschnitt der besten 2 von 3");
    // Neither "schnell" nor "median" is a combo entry. The editor falls back to "max" and "best",
    // which shows N as 1, yet leaving the row unedited must not write this fallback into the
    // record.
    QTest::newRow("unknown texts shown as the first entries")
        << record("schnell", "median", 2, 3) << QStringList{} << true << 1 << 3
        << "Bestes Ergebnis aus 3\nRichtung: höher ist besser\nMax. Versuche: 3\nGewertete "
           "Versuche: 1"
        << record("schnell", "median", 2, 3);
}

void TestDisciplineProfileDialog::spin_rules() {
    QFETCH(DisciplineProfile, start);
    QFETCH(QStringList, steps);
    QFETCH(bool, best_enabled);
    QFETCH(int, best_value);
    QFETCH(int, best_maximum);
    QFETCH(QString, preview);
    QFETCH(DisciplineProfile, stored);

    // Gives the test a second row to move to, which is what stores the edits of the first. Its
    // unchanged value at the end shows that they went to the right record.
    const DisciplineProfile other = record("max", "best", 1, 0, "Bestes Ergebnis");
    // "Ballwurf" sorts before "Sprint" and so takes row 0, which the cell check below relies on.
    ProfileMap profile{{"Ballwurf", start}, {"Sprint", other}};
    RecordingHooks hooks;
    DisciplineProfileDialog dialog(hooks, nullptr, profile);
    show(dialog);
    click_discipline(dialog, "Ballwurf");
    for (const QString& step : steps) {
        // A step is split at its first equals sign: "max=2" gives "max" and "2". Any name other
        // than mode or max sets the best-of spin.
        const QString what = step.section('=', 0, 0);
        const QString value = step.section('=', 1);
        if (what == "mode") {
            choose_data(dialog.cmb_mode, value);
        } else if (what == "max") {
            dialog.spn_max_attempts->setValue(value.toInt());
        } else {
            // setValue cuts a number to the spin's current range, so the steps are applied
            // strictly in the order given.
            dialog.spn_best_of_n->setValue(value.toInt());
        }
    }
    QCOMPARE(dialog.spn_best_of_n->isEnabled(), best_enabled);
    QCOMPARE(dialog.spn_best_of_n->value(), best_value);
    QCOMPARE(dialog.spn_best_of_n->maximum(), best_maximum);
    QCOMPARE(dialog.rule_preview->toPlainText(), preview);
    // The word is checked only for sum_all with an unknown maximum; with a known one the disabled
    // spin shows a number such as 4.
    if (!best_enabled && best_value == 0) {
        QCOMPARE(dialog.spn_best_of_n->text(), QStringLiteral("Alle"));
    }

    // Leaving the row stores the edits; the table keeps the old texts until it is refilled.
    click_discipline(dialog, "Sprint");
    // Column 4 is "N". In the row "lower maximum pulls best-of down" the edit made it 2, but the
    // cell still reads 3 here.
    QCOMPARE(dialog.table->item(0, 4)->text(), QString::number(start.best_of_n));
    // This button accepts the whole dialog, unlike "Änderung übernehmen", which applies the
    // selected row and leaves the dialog open.
    QTest::mouseClick(find_button(&dialog, "Übernehmen"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(profile.value("Ballwurf"), stored);
    QCOMPARE(profile.value("Sprint"), other);
}

void TestDisciplineProfileDialog::apply_keeps_the_row_and_shows_the_new_label() {
    ProfileMap profile{{"Weitsprung", record("max", "best", 1, 3, "Bestes Ergebnis aus 3")},
                       {"800 m", record("min", "best", 1, 0, "Bestes Ergebnis", "time", "s")}};
    RecordingHooks hooks;
    DisciplineProfileDialog dialog(hooks, nullptr, profile);
    show(dialog);

    // Nothing selected: nothing to apply.
    QTest::mouseClick(find_button(&dialog, "Änderung übernehmen"), Qt::LeftButton);
    // The comparison covers the whole map, so an entry added under an empty name would be noticed
    // as well.
    QCOMPARE(dialog.working_profile, profile);

    click_discipline(dialog, "Weitsprung");
    choose_data(dialog.cmb_mode, "sum_best");
    dialog.spn_best_of_n->setValue(2);
    QTest::mouseClick(find_button(&dialog, "Änderung übernehmen"), Qt::LeftButton);

    QCOMPARE(dialog.selected_discipline, std::optional<QString>("Weitsprung"));
    // "800 m" sorts before "Weitsprung", hence row 1. Applying refills the table, and the
    // selection has to be set again on the same discipline.
    QCOMPARE(dialog.table->selectedItems().first()->row(), 1);
    // Unlike leaving a row, applying shows the new values in the table at once, with the label
    // derived from mode, N and maximum.
    QCOMPARE(row_texts(dialog.table, 1), (QStringList{"Weitsprung", "", "max", "sum_best", "2", "3",
                                                      "", "Beste 2 von 3 addieren"}));
    QCOMPARE(dialog.cmb_mode->currentData().toString(), QStringLiteral("sum_best"));
    QCOMPARE(dialog.spn_best_of_n->value(), 2);
    // The caller's map waits for the dialog's acceptance.
    QCOMPARE(profile.value("Weitsprung").scoring_mode, QStringLiteral("best"));
}

void TestDisciplineProfileDialog::cancel_leaves_the_callers_map_and_accept_writes_it() {
    // The mode of "Wurf" is empty; its label stays as it came unless the row is edited.
    const ProfileMap original{{"Sprint", record("min", "best", 1, 0, "Bestes Ergebnis")},
                              {"Wurf", record("max", "", 0, 3, "eigene Regel")}};
    {
        // Each block works on its own copy, because an accepted dialog changes the map it was
        // given.
        ProfileMap profile = original;
        RecordingHooks hooks;
        DisciplineProfileDialog dialog(hooks, nullptr, profile);
        show(dialog);
        click_discipline(dialog, "Sprint");
        choose_data(dialog.cmb_direction, "max");
        click_discipline(dialog, "Wurf"); // stores the edit in the working copy
        QCOMPARE(dialog.working_profile.value("Sprint").direction, QStringLiteral("max"));
        QTest::mouseClick(find_button(&dialog, "Abbrechen"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The edit had already reached the working copy, so this shows that cancelling discards
        // stored edits and not just those still in the editor.
        QCOMPARE(profile, original);
    }
    {
        ProfileMap profile = original;
        RecordingHooks hooks;
        DisciplineProfileDialog dialog(hooks, nullptr, profile);
        show(dialog);
        QTest::mouseClick(find_button(&dialog, "Übernehmen"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Accepting turns the empty mode into "best" even though no row was selected. N stays 0
        // and the label keeps its own text, so these are expected unchanged.
        ProfileMap expected = original;
        expected["Wurf"].scoring_mode = "best";
        QCOMPARE(profile, expected);
    }
}

void TestDisciplineProfileDialog::rebuild_from_the_results() {
    ProfileMap original{{"Alt", record("max", "best", 1, 0, "Bestes Ergebnis")}};

    // Without loaded results there is nothing to rebuild from.
    {
        ProfileMap profile = original;
        RecordingHooks hooks;
        DisciplineProfileDialog dialog(hooks, nullptr, profile);
        show(dialog);
        QTest::mouseClick(find_button(&dialog, "Profil aus CSV neu aufbauen"), Qt::LeftButton);
        // The hooks collect messages as "title: text" in place of a message box, which would wait
        // for a click.
        QCOMPARE(hooks.shown(),
                 QStringList{"Hinweis: Das Profil kann erst aus CSV-Dateien neu aufgebaut werden, "
                             "wenn Auswertungsdateien geladen wurden."});
        QCOMPARE(dialog.working_profile, original);
    }

    // Results without a discipline column: a German error, the profile stays.
    {
        DataTable students;
        students.add_column("Vorname", {Cell(QStringLiteral("Jörg"))});
        ProfileMap profile = original;
        RecordingHooks hooks;
        DisciplineProfileDialog dialog(hooks, nullptr, profile, students);
        show(dialog);
        QTest::mouseClick(find_button(&dialog, "Profil aus CSV neu aufbauen"), Qt::LeftButton);
        QCOMPARE(hooks.shown(),
                 QStringList{"Fehler: Die Ergebnisdaten enthalten keine Spalte „Disziplin“."});
        // The rebuild is refused before the old entries are given up, so the table still lists
        // "Alt".
        QCOMPARE(column_texts(dialog.table, 0), QStringList{"Alt"});
    }

    // One row per result: a time discipline with one attempt and a distance discipline with three,
    // in an order that differs from the sorted table.
    DataTable raw;
    raw.add_column("Disziplin",
                   {Cell(QStringLiteral("Sprint 50 m")), Cell(QStringLiteral("Ballwurf"))});
    raw.add_column("Messart", {Cell(QStringLiteral("time")), Cell(QStringLiteral("distance"))});
    raw.add_column("Max_Versuche", {Cell(1.0), Cell(3.0)}, true);
    ProfileMap profile = original;
    RecordingHooks hooks;
    DisciplineProfileDialog dialog(hooks, nullptr, profile, raw);
    show(dialog);
    click_discipline(dialog, "Alt");
    // Leaves an edit pending in the editor, which would be lost silently or stored under "Alt"
    // depending on how the rebuild clears the selection.
    choose_data(dialog.cmb_direction, "min");

    // The rebuild drops the unsaved edit and the old entry, and leaves nothing selected.
    QTest::mouseClick(find_button(&dialog, "Profil aus CSV neu aufbauen"), Qt::LeftButton);
    QCOMPARE(column_texts(dialog.table, 0), (QStringList{"Ballwurf", "Sprint 50 m"}));
    QVERIFY(!dialog.selected_discipline);
    QCOMPARE(dialog.lbl_name->text(), QStringLiteral("(keine)"));
    QCOMPARE(dialog.rule_preview->toPlainText(), QString());
    // The rebuild changes the working copy only; until the dialog is accepted the caller still has
    // "Alt".
    QCOMPARE(profile, original);

    QTest::mouseClick(find_button(&dialog, "Übernehmen"), Qt::LeftButton);
    QCOMPARE(profile.keys(), (QStringList{"Ballwurf", "Sprint 50 m"}));
    // The type "time" makes the lower value better, so the direction is "min". The single attempt
    // gives N 1 and maximum 1, and the unit stays empty as the results name none.
    QCOMPARE(profile.value("Sprint 50 m"),
             record("min", "best", 1, 1, "Bestes Ergebnis aus 1", "time"));
    QCOMPARE(profile.value("Ballwurf").rule_label, QStringLiteral("Bestes Ergebnis aus 3"));
}

// Supplies main with a QApplication, which widgets need. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDisciplineProfileDialog)
#include "tst_discipline_profile_dialog.moc"
