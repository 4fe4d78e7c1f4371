// Enter and Escape in every dialog of the program, pressed as a person presses them: Enter is
// the dialog's main action wherever the focus is, Escape cancels, and Enter inside a field only
// completes that field.
#include "app/dialog_driver.h"
#include "app/recording_hooks.h"

#include "fxl_modern/app/dialogs/data_preview_dialog.h"
#include "fxl_modern/app/dialogs/discipline_profile_dialog.h"
#include "fxl_modern/app/dialogs/group_config_dialog.h"
#include "fxl_modern/app/dialogs/import_assistant_dialog.h"
#include "fxl_modern/app/shell/message_hooks.h"
#include "fxl_modern/core/student_master.h"
#include "fxl_modern/services/loaders.h"
#include "support/test_files.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>
#include <functional>
#include <memory>

using fxl::app::DataPreviewDialog;
using fxl::app::DisciplineProfileDialog;
using fxl::app::GroupConfigDialog;
using fxl::app::ImportAssistantDialog;
using fxl::app::ImportMode;

namespace {

// What a dialog is opened on: its files and the caller's profile, which must outlive it.
struct Fixture {
    // Removes the folder with its files when the fixture goes, so the fixture has to live as long
    // as a dialog may read them.
    QTemporaryDir dir;
    RecordingHooks hooks;
    // The dialog gets this very map, and keys() reads the changed number of attempts back from it.
    // Sprint starts with two attempts, so a typed 4 is a visible change.
    fxl::services::ProfileMap profile = [] {
        fxl::services::DisciplineProfile sprint;
        sprint.direction = QStringLiteral("min");
        sprint.best_of_n = 1;
        sprint.max_attempts = 2;
        sprint.rule_label = QStringLiteral("Bestes Ergebnis aus 2");
        fxl::services::DisciplineProfile throw_;
        throw_.best_of_n = 1;
        throw_.max_attempts = 3;
        throw_.rule_label = QStringLiteral("Bestes Ergebnis aus 3");
        return fxl::services::ProfileMap{{"Sprint", sprint}, {"Ballwurf", throw_}};
    }();

    // The birthdays are needed by groups_by_age(), which builds its students from this file.
    QString results() {
        return fxl::test::write_file(
            dir.path(), "ergebnisse.csv",
            "Vorname;Nachname;Klasse;Geschlecht;Geburtstag;Disziplin;Endwert\n"
            "Ada;Muster;5a;w;01.03.2015;Sprint;8\nBen;Muster;5b;m;01.03.2014;Sprint;9\n");
    }
    // The extra Rufname column and the other headings give the column boxes of the assistant
    // something else to choose than Vorname.
    QString students() {
        return fxl::test::write_file(dir.path(), "liste.csv",
                                     "Vorname;Nachname;Klasse;Geschlecht;Rufname\n"
                                     "Ada;Muster;5a;w;Adi\n");
    }
};

using Make = std::function<QDialog*(Fixture&)>;
using Act = std::function<void(QDialog*)>;

// Like the other makers, returns a dialog without a parent; the caller owns it and has to delete
// it.
QDialog* import_results(Fixture& f) {
    return new ImportAssistantDialog(f.hooks, ImportMode::evaluation, {f.results()});
}
QDialog* import_students(Fixture& f) {
    return new ImportAssistantDialog(f.hooks, ImportMode::students, {f.students()});
}
QDialog* groups_by_age(Fixture& f) {
    // Goes the way the program does, from the results file to the student list, so the birthdays
    // arrive as loaded. On 1 June 2026 Ada is 11 and Ben 12.
    const auto students = fxl::core::build_student_master_from_long_df(
        fxl::services::load_eval_raw_df({f.results()}));
    return new GroupConfigDialog(f.hooks, "Alter", students, {}, QDate(2026, 6, 1));
}
QDialog* profile(Fixture& f) {
    auto* dialog = new DisciplineProfileDialog(f.hooks, nullptr, f.profile);
    // The edit fields work on the selected row, so the number typed later lands in the Sprint
    // entry that keys() checks.
    dialog->table->selectRow(1); // Sprint
    return dialog;
}
QDialog* preview(Fixture&) {
    fxl::core::DataTable table;
    table.add_column("Vorname", {fxl::core::Cell(QStringLiteral("Ada"))});
    return new DataPreviewDialog("Vorschau – Rohdaten", table);
}

// For the cases where the key is the first thing the person does in the dialog.
void nothing(QDialog*) {}

Act click(const QString& text) {
    // The text is captured by value, because the function runs in keys(), long after the data row
    // was built.
    return
        [text](QDialog* dialog) { QTest::mouseClick(find_button(dialog, text), Qt::LeftButton); };
}

// Focuses the field as by the tab key and types into it.
template <typename W>
Act type_into(W* (*find)(QDialog*), const QString& text) {
    return [find, text](QDialog* dialog) {
        W* field = find(dialog);
        // Focus by the tab key makes Qt select what the typing will replace: the whole number in a
        // spin box, the first section in a date field. So "4" turns 2 into 4 and not into 24, and
        // "15" replaces only the day.
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(field, text);
    };
}

// The cast gives null for another kind of dialog, so this finder may only be paired with
// groups_by_age in the data rows, and attempts_field only with profile.
QDateEdit* age_field(QDialog* dialog) {
    return qobject_cast<GroupConfigDialog*>(dialog)->age_edit;
}
QSpinBox* attempts_field(QDialog* dialog) {
    return qobject_cast<DisciplineProfileDialog*>(dialog)->spn_max_attempts;
}

// The key goes where the focus is, as on a keyboard.
void press(QDialog* dialog, Qt::Key key) {
    QWidget* focus = QApplication::focusWidget();
    // The focus widget belongs to the whole application; when there is none, or it sits in another
    // window, the key goes to the dialog itself.
    QTest::keyClick(focus != nullptr && dialog->isAncestorOf(focus) ? focus : dialog, key);
}

} // namespace

// keys() opens each dialog without blocking and presses the key from the test itself.
// message_boxes() calls functions that return only once their box is closed, so there the key has
// to come from a ModalAnswer running inside the box's event loop.
class TestDialogKeys : public QObject {
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void message_boxes_data();
    void message_boxes();
};

// A data row must match its columns in type, as QtTest does not convert: plain functions and
// lambdas are therefore wrapped in Make or Act, and the keys are held as int. click() and
// type_into() already return an Act.
void TestDialogKeys::keys_data() {
    QTest::addColumn<Make>("make");
    QTest::addColumn<Act>("act"); // what the person did before the key
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("outcome"); // "accepted", "rejected" or "open"

    const int enter = Qt::Key_Return;
    const int escape = Qt::Key_Escape;
    const Act choose_next_column = [](QDialog* dialog) {
        QComboBox* combo = qobject_cast<ImportAssistantDialog*>(dialog)->cb_map_vorname;
        combo->setFocus();
        // Down moves the closed combo box to its next entry and leaves the focus there, so the
        // Enter that follows starts from inside a field.
        QTest::keyClick(combo, Qt::Key_Down);
    };

    QTest::newRow("results import: Enter")
        << Make(import_results) << Act(nothing) << enter << "accepted";
    QTest::newRow("results import: Enter in the overview")
        << Make(import_results) << Act([](QDialog* dialog) {
               qobject_cast<ImportAssistantDialog*>(dialog)->overview_text->setFocus();
           })
        << enter << "accepted";
    QTest::newRow("results import: Escape")
        << Make(import_results) << Act(nothing) << escape << "rejected";
    QTest::newRow("student import: Enter after choosing a column")
        << Make(import_students) << choose_next_column << enter << "accepted";
    // A clicked push button usually keeps the focus, and in a QDialog an auto-default button with
    // the focus takes Enter for itself. This case makes sure that Enter accepts the dialog instead
    // of running the assignment again.
    QTest::newRow("student import: Enter after Auto-Zuordnung")
        << Make(import_students) << click("Auto-Zuordnung") << enter << "accepted";
    QTest::newRow("student import: Escape")
        << Make(import_students) << choose_next_column << escape << "rejected";
    QTest::newRow("groups: Enter") << Make(groups_by_age) << Act(nothing) << enter << "accepted";
    QTest::newRow("groups: Enter after Kombinieren")
        << Make(groups_by_age) << click("Kombinieren →") << enter << "accepted";
    // The typed date is taken by the first Enter, which shows the lists at it; the next one
    // is the main action.
    QTest::newRow("groups: Enter after typing a date")
        << Make(groups_by_age) << type_into(age_field, "15") << enter << "open";
    // A typed date that was not yet completed must not hold Escape back: one press closes the
    // dialog.
    QTest::newRow("groups: Escape after typing a date")
        << Make(groups_by_age) << type_into(age_field, "15") << escape << "rejected";
    QTest::newRow("profile: Enter after Änderung übernehmen")
        << Make(profile) << click("Änderung übernehmen") << enter << "accepted";
    // A spin box takes a typed number at once.
    QTest::newRow("profile: Enter after typing a number")
        << Make(profile) << type_into(attempts_field, "4") << enter << "accepted";
    QTest::newRow("profile: Escape") << Make(profile) << Act(nothing) << escape << "rejected";
    QTest::newRow("preview: Enter") << Make(preview) << Act(nothing) << enter << "accepted";
    QTest::newRow("preview: Escape") << Make(preview) << Act(nothing) << escape << "rejected";
}

void TestDialogKeys::keys() {
    QFETCH(Make, make);
    QFETCH(Act, act);
    QFETCH(int, key);
    QFETCH(QString, outcome);

    // Declared before the dialog and so destroyed after it: the dialog was given the fixture's
    // hooks and profile.
    Fixture fixture;
    const std::unique_ptr<QDialog> dialog(make(fixture));
    // open() returns at once, where exec() would block here until the dialog was closed.
    dialog->open();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    dialog->activateWindow();
    // Only an active window has a focus widget, which press() looks for to decide where the key
    // goes.
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    act(dialog.get());
    fixture.hooks.boxes.clear(); // a notice the act raised ("Kombinieren →" without a choice)
    press(dialog.get(), Qt::Key(key));

    if (outcome == QLatin1String("open")) {
        QVERIFY(dialog->isVisible());
    } else {
        // Checked before the result, because a dialog that is still open also has the result 0,
        // the value of Rejected.
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), outcome == QLatin1String("accepted") ? int(QDialog::Accepted)
                                                                        : int(QDialog::Rejected));
    }
    // No other button was pressed on the way.
    QCOMPARE(fixture.hooks.shown(), QStringList());

    // What the act changed is what the dialog hands back.
    if (auto* assistant = qobject_cast<ImportAssistantDialog*>(dialog.get());
        assistant != nullptr && assistant->mode == ImportMode::students &&
        outcome == QLatin1String("accepted")) {
        // After Down this is the newly chosen column, after "Auto-Zuordnung" the one the
        // assignment picked; either way the mapping must agree with what the box shows.
        QCOMPARE(assistant->result_mapping.value("Vorname"),
                 assistant->cb_map_vorname->currentText());
    }
    if (auto* groups = qobject_cast<GroupConfigDialog*>(dialog.get());
        groups != nullptr && outcome == QLatin1String("open")) {
        // The first Enter has completed the field: the preview now counts ages at 15 June instead
        // of the 1 June the dialog was opened with.
        QVERIFY2(groups->preview_label->text().endsWith("(Alter am 15.06.2026)"),
                 qPrintable(groups->preview_label->text()));
        press(dialog.get(), Qt::Key_Return);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // Typing "15" changed only the day, so month and year are still those of the opening date.
        QCOMPARE(groups->result_age_reference, QDate(2026, 6, 15));
    }
    // The row's name tells whether a number was typed. The groups rows also contain "typing", so
    // the cast to the profile dialog has to keep them out.
    if (qobject_cast<DisciplineProfileDialog*>(dialog.get()) != nullptr &&
        QByteArray(QTest::currentDataTag()).contains("typing")) {
        QCOMPARE(fixture.profile.value("Sprint").max_attempts, 4);
    }
}

void TestDialogKeys::message_boxes_data() {
    QTest::addColumn<bool>("open_offer");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("answer");
    // The offer after an export: Enter and Escape close it without opening the file.
    QTest::newRow("open offer: Enter") << true << int(Qt::Key_Return) << "closed";
    QTest::newRow("open offer: Escape") << true << int(Qt::Key_Escape) << "closed";
    QTest::newRow("notice: Enter") << false << int(Qt::Key_Return) << "OK";
    QTest::newRow("notice: Escape") << false << int(Qt::Key_Escape) << "OK";
}

void TestDialogKeys::message_boxes() {
    QFETCH(bool, open_offer);
    QFETCH(int, key);
    QFETCH(QString, answer);
    // Must exist before the box is opened, since the calls below block until the box is closed.
    // Its timer keeps running in the box's own event loop and presses the key there.
    const ModalAnswer press_key([key](QDialog* box) {
        QVERIFY(qobject_cast<QMessageBox*>(box) != nullptr);
        press(box, Qt::Key(key));
    });
    QString got;
    if (open_offer) {
        got = fxl::app::ask_to_open_box(nullptr, "Erfolgreich", "QR-PDF erstellt", "PDF öffnen")
                  ? "open"
                  : "closed";
    } else {
        // Ok is the only button, so QMessageBox also uses it for Escape; both keys therefore give
        // the same answer.
        got = fxl::app::show_message_box(nullptr, QMessageBox::Information, "Hinweis", "Text",
                                         QMessageBox::Ok) == QMessageBox::Ok
                  ? "OK"
                  : "other";
    }
    // Makes sure a modal box really appeared; otherwise a function that returned without showing
    // one could still give the expected answer.
    QVERIFY(press_key.answered());
    QCOMPARE(got, answer);
}

QTEST_MAIN(TestDialogKeys)
#include "tst_dialog_keys.moc"
