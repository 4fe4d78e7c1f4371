/*
 * Checks how the group dialog combines, orders, deletes and returns groups of classes, grades or
 * ages. Most tests pass a list of values or a student table, click list items and buttons, and
 * read result_groups after acceptance. With the basis "Alter" the values are ages on a chosen
 * date, so changing the date recomputes the values and drops groups that no longer hold. The last
 * test follows a group from a results file through the dialog and into the ranking.
 */
#include "app/dialog_driver.h"
#include "app/recording_hooks.h"

#include "fxl_modern/app/dialogs/group_config_dialog.h"
#include "fxl_modern/app/look/style_sheet.h"
#include "fxl_modern/core/group_functions.h"
#include "fxl_modern/core/student_master.h"
#include "fxl_modern/services/loaders.h"
#include "fxl_modern/services/ranking_engine.h"
#include "support/test_files.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>

using fxl::app::GroupConfigDialog;
using Groups = QList<QStringList>;

namespace {

// Shows the dialog, so that list items can be clicked.
void show(GroupConfigDialog& dialog) {
    // open() shows the dialog without blocking, so the test keeps control and can send its clicks.
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
}

// The move and delete buttons act on the current group, so the check after the click ensures that
// the following button press meets the intended one.
void select_group(GroupConfigDialog& dialog, const QString& label) {
    click_item(dialog.lst_groups, label);
    QCOMPARE(dialog.lst_groups->currentItem()->text(), label);
}

} // namespace

// Qt Test runs these slots in the order declared, and no_age_without_a_birthday once for each row
// of its _data slot. Each slot builds its own dialog, so no groups carry over.
class TestGroupConfigDialog : public QObject {
    Q_OBJECT

private slots:
    void combine_sorts_values_and_previews_in_text_order();
    void passed_groups_are_checked_on_construction();
    void move_keeps_the_group_selected();
    void delete_and_reset_then_cancel();
    void age_basis_has_a_date_field();
    void age_date_recomputes_lists_and_groups();
    void no_age_without_a_birthday_data();
    void no_age_without_a_birthday();
    void class_with_blanks_is_grouped_and_evaluated_in_its_group();
};

void TestGroupConfigDialog::combine_sorts_values_and_previews_in_text_order() {
    // Class values arrive in character-code order.
    RecordingHooks hooks;
    // "10a" comes before "5a" here, as character codes compare '1' with '5'. The dialog has to
    // sort by number to get 5a+5b+10a.
    GroupConfigDialog dialog(hooks, "Klasse", {"10a", "10b", "5a", "5b", "6a"});
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Wertungsgruppen konfigurieren – Klasse"));
    QCOMPARE(dialog.preview_label->text(),
             QStringLiteral("Vorschau: Keine zusätzlichen Kombigruppen definiert."));
    show(dialog);

    // One value is not enough.
    click_item(dialog.lst_available, "6a");
    QTest::mouseClick(find_button(&dialog, "Kombinieren →"), Qt::LeftButton);
    QCOMPARE(hooks.shown(), QStringList{"Hinweis: Bitte mindestens zwei freie Werte auswählen."});
    QCOMPARE(dialog.lst_groups->count(), 0);

    // Every click adds to the selection.
    click_item(dialog.lst_available, "10b");
    // 6a is still selected after the refused attempt, so adding 10b makes two values and the group
    // becomes 6a+10b.
    QTest::mouseClick(find_button(&dialog, "Kombinieren →"), Qt::LeftButton);
    // The click order differs from the sorted order on purpose: the group label must not depend on
    // it.
    for (const char* value : {"10a", "5b", "5a"}) {
        click_item(dialog.lst_available, value);
    }
    QTest::mouseClick(find_button(&dialog, "Kombinieren →"), Qt::LeftButton);

    // The list keeps the order in which the groups were made, while the preview below sorts their
    // labels and puts 5a+5b+10a first.
    QCOMPARE(item_texts(dialog.lst_groups), (QStringList{"6a+10b", "5a+5b+10a"}));
    QCOMPARE(item_texts(dialog.lst_available), QStringList{});
    QCOMPARE(dialog.preview_label->text(), QStringLiteral("Vorschau: 5a+5b+10a | 6a+10b"));
    // Still just the hint from the first attempt: the two successful combinations showed no
    // message.
    QCOMPARE(hooks.shown().size(), 1);

    QTest::mouseClick(find_button(&dialog, "Übernehmen"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // The result follows the list and not the preview, since the order of the groups is something
    // the user can set.
    QCOMPARE(dialog.result_groups, (Groups{{"6a", "10b"}, {"5a", "5b", "10a"}}));
}

void TestGroupConfigDialog::passed_groups_are_checked_on_construction() {
    // "x" is gone, 5a is claimed by the first group, so the second keeps only 7a and goes.
    RecordingHooks hooks;
    GroupConfigDialog dialog(hooks, "Klasse", {"5a", " ", "", "6a", "7a", "8a"},
                             {{"6a", "5a", "x"}, {"5a", "7a"}, {"8a"}});
    // Blank and empty values are dropped, as they name no class that could be grouped.
    QCOMPARE(dialog.available_values, (QStringList{"5a", "6a", "7a", "8a"}));
    // The first group loses "x", which is not available, and is sorted to 5a, 6a. The second loses
    // 5a to it, and a group with fewer than two values is removed, as is {"8a"}.
    QCOMPARE(dialog.explicit_groups, (Groups{{"5a", "6a"}}));
    // Values of a removed group become free again, so 7a and 8a can be combined anew.
    QCOMPARE(item_texts(dialog.lst_available), (QStringList{"7a", "8a"}));
    QCOMPARE(item_texts(dialog.lst_groups), QStringList{"5a+6a"});
    QCOMPARE(dialog.preview_label->text(), QStringLiteral("Vorschau: 5a+6a"));
    // The date only matters for ages.
    QVERIFY(dialog.findChild<QDateEdit*>() == nullptr);

    show(dialog);
    QTest::mouseClick(find_button(&dialog, "Übernehmen"), Qt::LeftButton);
    QCOMPARE(dialog.result_groups, (Groups{{"5a", "6a"}}));
    // No date was passed and there is no field to change it, so the result carries today's date.
    QCOMPARE(dialog.result_age_reference, QDate::currentDate());
}

void TestGroupConfigDialog::move_keeps_the_group_selected() {
    RecordingHooks hooks;
    GroupConfigDialog dialog(hooks, "klassenstufe", {"5", "6", "7", "8", "9", "10"},
                             {{"5", "6"}, {"7", "8"}, {"9", "10"}});
    // The basis is matched without regard to case and kept in its standard spelling.
    QCOMPARE(dialog.basis, QStringLiteral("Klassenstufe"));
    show(dialog);
    const QStringList start{"5+6", "7+8", "9+10"};

    // Without a current group the buttons do nothing.
    for (const char* button : {"Nach oben", "Nach unten", "Löschen"}) {
        // All three buttons must cope with a missing current item; the full list is compared to
        // notice a group moved or removed by mistake.
        QTest::mouseClick(find_button(&dialog, button), Qt::LeftButton);
        QCOMPARE(item_texts(dialog.lst_groups), start);
    }

    // The first group cannot go up, the last cannot go down.
    select_group(dialog, "5+6");
    QTest::mouseClick(find_button(&dialog, "Nach oben"), Qt::LeftButton);
    QCOMPARE(item_texts(dialog.lst_groups), start);
    select_group(dialog, "9+10");
    QTest::mouseClick(find_button(&dialog, "Nach unten"), Qt::LeftButton);
    QCOMPARE(item_texts(dialog.lst_groups), start);

    // Twice up: the moved group stays selected, so the second click moves it again.
    QTest::mouseClick(find_button(&dialog, "Nach oben"), Qt::LeftButton);
    QTest::mouseClick(find_button(&dialog, "Nach oben"), Qt::LeftButton);
    // The last group moves one place per click: 5+6, 9+10, 7+8 after the first and 9+10, 5+6, 7+8
    // after the second.
    QCOMPARE(item_texts(dialog.lst_groups), (QStringList{"9+10", "5+6", "7+8"}));
    QCOMPARE(dialog.lst_groups->currentRow(), 0);
    QTest::mouseClick(find_button(&dialog, "Nach unten"), Qt::LeftButton);
    QCOMPARE(item_texts(dialog.lst_groups), (QStringList{"5+6", "9+10", "7+8"}));
    // The selection follows the moved group and does not stay at row 0, where 5+6 now stands.
    QCOMPARE(dialog.lst_groups->currentItem()->text(), QStringLiteral("9+10"));

    QTest::mouseClick(find_button(&dialog, "Übernehmen"), Qt::LeftButton);
    // The order set with the buttons is part of the result, so it has to survive acceptance.
    QCOMPARE(dialog.result_groups, (Groups{{"5", "6"}, {"9", "10"}, {"7", "8"}}));
}

void TestGroupConfigDialog::delete_and_reset_then_cancel() {
    RecordingHooks hooks;
    GroupConfigDialog dialog(hooks, "Klasse", {"5a", "5b", "6a", "6b", "7a"},
                             {{"6a", "6b"}, {"5a", "5b"}});
    show(dialog);

    // The deleted group's values return in the available order.
    select_group(dialog, "6a+6b");
    QTest::mouseClick(find_button(&dialog, "Löschen"), Qt::LeftButton);
    QCOMPARE(item_texts(dialog.lst_groups), QStringList{"5a+5b"});
    // 6a and 6b come before 7a, at their old places, and are not appended at the end of the free
    // values.
    QCOMPARE(item_texts(dialog.lst_available), (QStringList{"6a", "6b", "7a"}));
    QCOMPARE(dialog.preview_label->text(), QStringLiteral("Vorschau: 5a+5b"));

    QTest::mouseClick(find_button(&dialog, "Zurücksetzen"), Qt::LeftButton);
    // Resetting removes the remaining group as well, which frees all five values, but leaves the
    // dialog open.
    QCOMPARE(item_texts(dialog.lst_groups), QStringList{});
    QCOMPARE(item_texts(dialog.lst_available), (QStringList{"5a", "5b", "6a", "6b", "7a"}));
    QCOMPARE(dialog.preview_label->text(),
             QStringLiteral("Vorschau: Keine zusätzlichen Kombigruppen definiert."));

    QTest::mouseClick(find_button(&dialog, "Abbrechen"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // The result is an optional: no value means cancelled, which a caller can tell from an
    // accepted empty list of groups.
    QVERIFY(!dialog.result_groups.has_value());
}

void TestGroupConfigDialog::age_basis_has_a_date_field() {
    RecordingHooks hooks;
    // Blanks and small letters in the basis are accepted; the window title below shows the
    // standard form "Alter".
    GroupConfigDialog dialog(hooks, " alter ", {"10", "11", "12"}, {}, QDate(2026, 6, 9));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Wertungsgruppen konfigurieren – Alter"));
    // The field is a null pointer for other bases, so it is checked before the lines below use it.
    QVERIFY(dialog.age_edit != nullptr);
    QVERIFY(dialog.age_edit->calendarPopup());
    QCOMPARE(dialog.age_edit->text(), QStringLiteral("09.06.2026"));
    QCOMPARE(dialog.preview_label->text(),
             QStringLiteral("Vorschau: Keine zusätzlichen Kombigruppen definiert.  (Alter am "
                            "09.06.2026)"));
    // In the window's look the date field is taller than its label; the label stays level.
    dialog.setStyleSheet(fxl::app::window_style_sheet(fxl::app::resolve_style_sheet_icons()));
    // The levels are measured from the laid-out widgets, so the style sheet has to be set and the
    // window shown beforehand.
    show(dialog);
    QCOMPARE(rows_out_of_level(dialog.findChild<QFormLayout*>()), QStringList{});

    // The preview names the date chosen.
    dialog.age_edit->setDate(QDate(2026, 7, 1));
    // Changing the date refreshes the preview at once, even while no group exists.
    QVERIFY(dialog.preview_label->text().endsWith("(Alter am 01.07.2026)"));
    click_item(dialog.lst_available, "12");
    click_item(dialog.lst_available, "11");
    QTest::mouseClick(find_button(&dialog, "Kombinieren →"), Qt::LeftButton);
    QCOMPARE(dialog.preview_label->text(),
             QStringLiteral("Vorschau: 11+12  (Alter am 01.07.2026)"));

    QTest::mouseClick(find_button(&dialog, "Übernehmen"), Qt::LeftButton);
    QCOMPARE(dialog.result_groups, (Groups{{"11", "12"}}));
    // The chosen date is returned with the groups, because ages such as 11 and 12 mean something
    // only for a given day.
    QCOMPARE(dialog.result_age_reference, QDate(2026, 7, 1));
}

// The students of the results file with these birthdays (Geburtstag left out when empty).
fxl::core::DataTable students_born(const QTemporaryDir& dir, const QStringList& birthdays) {
    // Leaving the column out and leaving its cells empty are two different cases for the dialog,
    // so an empty list produces a header without Geburtstag.
    QString csv = birthdays.isEmpty()
                      ? QStringLiteral("Vorname;Nachname;Klasse;Geschlecht;Disziplin;Endwert\n"
                                       "Ada;Muster;5a;w;Sprint;8\n")
                      : QStringLiteral("Vorname;Nachname;Klasse;Geschlecht;Geburtstag;Disziplin;"
                                       "Endwert\n");
    // The first birthday 01.03.2015 gives the line "Kind0;Muster;5a;w;01.03.2015;Sprint;8". The
    // number keeps the names apart, so that each line is a student of its own.
    for (int i = 0; i < birthdays.size(); ++i) {
        csv += QStringLiteral("Kind%1;Muster;5a;w;%2;Sprint;8\n").arg(i).arg(birthdays[i]);
    }
    // The table is made by the real loader and not by hand, so the birthdays arrive in the form
    // the application itself would see.
    const QString path = fxl::test::write_file(dir.path(), "ergebnisse.csv", csv.toUtf8());
    return fxl::core::build_student_master_from_long_df(fxl::services::load_eval_raw_df({path}));
}

// A new date computes the ages again: the lists and the groups follow, so that the teacher
// sees the groups a run will form.
void TestGroupConfigDialog::age_date_recomputes_lists_and_groups() {
    QTemporaryDir dir;
    // On 1 June 2026 these birthdays give the ages 11, 12, 13 and 14, since each birthday in March
    // has already passed.
    const auto students =
        students_born(dir, {"01.03.2015", "01.03.2014", "01.03.2013", "01.03.2012"});
    RecordingHooks hooks;
    GroupConfigDialog dialog(hooks, "Alter", students, {{"11", "12"}, {"13", "14"}},
                             QDate(2026, 6, 1));
    QCOMPARE(item_texts(dialog.lst_groups), (QStringList{"11+12", "13+14"}));
    // isHidden works before the dialog is shown, whereas isVisible would be false for every child
    // of a window not yet open.
    QVERIFY(dialog.values_notice->isHidden());

    // A year later everyone is one year older: 11 is gone, so 11+12 is no group any more.
    dialog.age_edit->setDate(QDate(2027, 6, 1));
    // The ages are now 12 to 15. From 11+12 only 12 is left, which is too few, so it returns to
    // the free values beside 15.
    QCOMPARE(dialog.available_values, (QStringList{"12", "13", "14", "15"}));
    QCOMPARE(item_texts(dialog.lst_available), (QStringList{"12", "15"}));
    // 13+14 stays because both ages still occur, though they now belong to the students who were
    // 12 and 13 before.
    QCOMPARE(item_texts(dialog.lst_groups), QStringList{"13+14"});
    QCOMPARE(dialog.preview_label->text(),
             QStringLiteral("Vorschau: 13+14  (Alter am 01.06.2027)"));

    show(dialog);
    click_item(dialog.lst_available, "15");
    click_item(dialog.lst_available, "12");
    QTest::mouseClick(find_button(&dialog, "Kombinieren →"), Qt::LeftButton);
    QTest::mouseClick(find_button(&dialog, "Übernehmen"), Qt::LeftButton);
    // The surviving group keeps its place and the new one is added after it, with 12 sorted before
    // 15 despite the click order.
    QCOMPARE(dialog.result_groups, (Groups{{"13", "14"}, {"12", "15"}}));
    QCOMPARE(dialog.result_age_reference, QDate(2027, 6, 1));
}

void TestGroupConfigDialog::no_age_without_a_birthday_data() {
    QTest::addColumn<QStringList>("birthdays"); // empty: no birthday column
    QTest::addColumn<QString>("notice");
    QTest::newRow("no birthday column")
        << QStringList{}
        << "Die Ergebnisdateien enthalten keinen Geburtstag. Ohne Geburtstag lässt sich kein "
           "Alter berechnen; bitte eine andere Wertungsbasis wählen oder Ergebnisse mit "
           "Geburtstag laden.";
    // The column exists here, but one cell is empty and the other is no date, so the notice speaks
    // of the students and not of the files.
    QTest::newRow("no readable birthday")
        << QStringList{"", "irgendwann"}
        << "Für keinen Schüler ist ein lesbarer Geburtstag angegeben; es lässt sich kein Alter "
           "berechnen.";
}

// Without a birthday the dialog says why there is nothing to group instead of empty lists.
void TestGroupConfigDialog::no_age_without_a_birthday() {
    QFETCH(QStringList, birthdays);
    QFETCH(QString, notice);
    QTemporaryDir dir;
    RecordingHooks hooks;
    GroupConfigDialog dialog(hooks, "Alter", students_born(dir, birthdays), {}, QDate(2026, 6, 1));
    show(dialog);
    // isVisible depends on the parent window being open, so the dialog is shown before the notice
    // and the hidden lists are checked.
    QVERIFY(dialog.values_notice->isVisible());
    QCOMPARE(dialog.values_notice->text(), notice);
    QVERIFY(!dialog.body->isVisible());
    QVERIFY(!dialog.lst_available->isVisible());
    QTest::mouseClick(find_button(&dialog, "Abbrechen"), Qt::LeftButton);
    // Cancelling has to work even though the part with the lists is hidden.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestGroupConfigDialog::class_with_blanks_is_grouped_and_evaluated_in_its_group() {
    // The recording app wrote one class with blanks around it.
    QTemporaryDir dir;
    const QString path = fxl::test::write_file(
        dir.path(), "ergebnisse.csv",
        "Vorname;Nachname;Klasse;Geschlecht;Disziplin;Messart;Endwert;Endwert_Anzeige\n"
        "Anna;Adler; 5a ;w;Sprint;time;8.0;8,0 s\n"
        "Bea;Berg;5b;w;Sprint;time;7.5;7,5 s\n"
        "Cara;Collin;6a;w;Sprint;time;7.0;7,0 s\n");

    // The values the evaluation page offers for the basis "Klasse".
    const auto master =
        fxl::core::build_student_master_from_long_df(fxl::services::load_eval_raw_df({path}));
    const QStringList available = fxl::core::get_available_group_values(master, "Klasse");
    // The blanks around 5a are kept in the offered values, so the dialog receives " 5a " and has
    // to deal with it itself.
    QCOMPARE(available, (QStringList{" 5a ", "5b", "6a"}));

    RecordingHooks hooks;

    GroupConfigDialog dialog(hooks, "Klasse", available);
    show(dialog);
    click_item(dialog.lst_available, " 5a ");
    click_item(dialog.lst_available, "5b");
    QTest::mouseClick(find_button(&dialog, "Kombinieren →"), Qt::LeftButton);
    // The item was clicked as " 5a ", but the group carries the trimmed name, and the value still
    // leaves the list of free values.
    QCOMPARE(item_texts(dialog.lst_groups), QStringList{"5a+5b"});
    QCOMPARE(item_texts(dialog.lst_available), QStringList{"6a"});
    QCOMPARE(dialog.preview_label->text(), QStringLiteral("Vorschau: 5a+5b"));
    QTest::mouseClick(find_button(&dialog, "Übernehmen"), Qt::LeftButton);
    // The page checks the groups once more before it stores them.
    const Groups stored =
        fxl::core::normalize_explicit_group_config(*dialog.result_groups, available);
    // The second check compares "5a" with the available " 5a ". If blanks counted, 5a would be
    // unknown and the group would shrink to one value and vanish.
    QCOMPARE(stored, (Groups{{"5a", "5b"}}));

    fxl::services::EvaluationOptions options;
    // The evaluation reads the file again, so Anna's class once more has its blanks and must be
    // matched to the trimmed "5a" of the group.
    options.files = {path};
    options.custom_grouping = stored;
    const auto summary = fxl::services::_evaluate(options).summary_df;
    // The first name serves as key, so each one may occur only once in the summary; a second
    // insert would replace the first.
    QMap<QString, QStringList> by_name; // Vorname -> Wertungsgruppe, Platz, Platz_von
    for (int r = 0; r < summary.row_count(); ++r) {
        QStringList row;
        for (const char* col : {"Wertungsgruppe", "Platz", "Platz_von"}) {
            row.push_back(summary.cell_text(r, summary.column_index(col)));
        }
        by_name.insert(summary.cell_text(r, summary.column_index("Vorname")), row);
    }
    // For a time the lower value wins: Bea's 7.5 beats Anna's 8.0, so Anna is second of the two in
    // 5a+5b. Had the blanks split her off, she would be 1/1.
    QCOMPARE(by_name.value("Anna"), (QStringList{"5a+5b", "2", "2/2"}));
    QCOMPARE(by_name.value("Bea"), (QStringList{"5a+5b", "1", "1/2"}));
    // A class outside the combined groups forms its own group. Cara's 7.0 is the fastest of all
    // but does not affect the places in 5a+5b.
    QCOMPARE(by_name.value("Cara"), (QStringList{"6a", "1", "1/1"}));
}

// Creates the QApplication that the widgets need and runs the slots; the moc output follows
// because the test class is declared in this source file.
QTEST_MAIN(TestGroupConfigDialog)
#include "tst_group_config_dialog.moc"
