/*
 * Drives the evaluation page of a RecordingWindow by mouse clicks and direct calls, then checks
 * the labels, options, result tables, files and message boxes that follow. Tests write
 * semicolon-separated result files into one temporary folder, hand them to _add_eval_paths() and
 * wait with wait_until_idle(), because the page reads files in the background; runs are awaited
 * with wait_for_task(). A ModalAnswer has to exist before the click that opens its dialog, and it
 * copies what it sees into locals that are checked once the dialog is gone. Every test builds its
 * own window, so page state does not carry over, but the folder, the file counter and the
 * write-denial hook outlive a window.
 */
#include "app/dialog_driver.h"
#include "app/recording_window.h"

#include "fxl_modern/app/dialogs/data_findings_dialog.h"
#include "fxl_modern/app/dialogs/data_preview_dialog.h"
#include "fxl_modern/app/dialogs/discipline_profile_dialog.h"
#include "fxl_modern/app/dialogs/group_config_dialog.h"
#include "fxl_modern/core/default_paths.h"
#include "fxl_modern/core/xlsx_reader.h"
#include "fxl_modern/services/discipline_profile.h"
#include "fxl_modern/services/loaders.h"
#include "fxl_modern/services/save_file.h"
#include "support/test_files.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSemaphore>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <functional>
#include <memory>

using fxl::app::Page;
using fxl::app::page_index;
using fxl::core::DataTable;
using fxl::services::EvaluationResult;

namespace {

// Compared in full with stale_note(), so a change of wording on the page has to be repeated here.
// The opposite state is the empty string that stale_note() gives for a hidden note, not another
// text.
const QString kStale = QStringLiteral("Änderungen erkannt. Vorschau bei Bedarf über „Vorschau“.");
// Seven columns in the order in which results_lines() fills them. left_out_discipline_is_named()
// reaches Endwert and Endwert_Anzeige by position, as fields 5 and 6 counted from 0, so a column
// put in before them has to be followed there.
const QString kHeader =
    QStringLiteral("Vorname;Nachname;Klasse;Geschlecht;Disziplin;Endwert;Endwert_Anzeige");
// Milliseconds, an upper limit for the polling macros. They go on as soon as their condition
// holds, so a generous value costs time only when a test fails.
constexpr int kTaskTimeout = 20000;

// Results of eight students (5a and 5b, both sexes) in the given disciplines, one line each.
QStringList results_lines(const QStringList& disciplines) {
    // The lines carry no header; results() puts one in front. With the four disciplines of
    // kAllFour this makes 8 × 4 = 32 lines, and a ranking of them has one row per student, which
    // is why the tests expect 8 rows after a run.
    QStringList lines;
    // Counts on across classes and sexes, so the names Kind1 to Kind8 differ within a call. The
    // next call starts again at Kind1, and so files made for different disciplines describe the
    // same eight students and add up to eight ranked rows, not more.
    int n = 0;
    for (const QString klasse : {"5a", "5b"}) {
        for (const QString sex : {"w", "m"}) {
            for (int i = 0; i < 2; ++i) {
                ++n;
                for (int d = 0; d < disciplines.size(); ++d) {
                    // Gives whole numbers from 3 to 9 that are the same in every run. Student 1
                    // gets 3 + (1 × 3) % 7 = 6 in the first discipline and student 2 gets 3 + (2 ×
                    // 3) % 7 = 9. In a fifth discipline (d = 4) the factor is 7, the remainder is
                    // 0 and all eight students get 3.
                    const int value = 3 + (n * (d + 3)) % 7;
                    // The call with three strings fills %2 to %4 in one pass, so a percent sign in
                    // a discipline's name could not be taken for a place to fill. The last call
                    // replaces both %5, once as the plain number and once with a decimal comma:
                    // "Kind1;Muster;5a;w;Sprint;6;6,0".
                    lines << QStringLiteral("Kind%1;Muster;%2;%3;%4;%5;%5,0")
                                 .arg(n)
                                 .arg(klasse, sex, disciplines[d])
                                 .arg(value);
                }
            }
        }
    }
    return lines;
}

// One discipline for each required category, in the order of the chips. A file with these four
// passes the category check, so both runs may start; tests of refusals leave some of them out.
const QStringList kAllFour{"Sprint", "Weitsprung", "Ballwurf", "Dauerlauf"};

// The button of the evaluation page with exactly this text.
QPushButton* button(RecordingWindow& window, const QString& text) {
    // Looks below the evaluation page alone, not in the whole window: the QR page has a button
    // "Auswahl entfernen" of its own, and a search by text over all pages could return that one.
    return find_button(window.stack->widget(page_index(Page::Evaluation)), text);
}

// The slot has run when this returns, so a refusal box can be checked on the next line. Whatever
// the click hands to the background is still open then and needs wait_until_idle() or
// wait_for_task().
void click(RecordingWindow& window, const QString& text) {
    QTest::mouseClick(button(window, text), Qt::LeftButton);
}

// Everything the evaluation page shows as text, for "nothing changed" checks.
QStringList page_texts(RecordingWindow& window) {
    // Covers labels, line edits, the file list and the status text. Check boxes, combo boxes,
    // tooltips and whether a label is hidden are not part of it, so a test that cares about those
    // has to check them beside this list.
    QStringList texts;
    QWidget* page = window.stack->widget(page_index(Page::Evaluation));
    for (const auto* label : page->findChildren<QLabel*>()) {
        // The object name goes in front of the text, so a changed object name, such as that of a
        // category chip going from missing to present, counts as a difference even where the text
        // is the same.
        texts << label->objectName() + QLatin1Char('=') + label->text();
    }
    for (const auto* edit : page->findChildren<QLineEdit*>()) {
        texts << edit->text();
    }
    for (int i = 0; i < window.evaluation.eval_file_list->count(); ++i) {
        texts << window.evaluation.eval_file_list->item(i)->text();
    }
    texts << window.status();
    return texts;
}

// Polls while the event loop runs, which the window needs in order to take the end of the task. An
// empty current_worker says nothing about a dialog or box that follows the task, so callers go on
// to wait for the status, the box count or the answer. On a timeout the macro marks the test as
// failed and returns from this helper, not from the test.
void wait_for_task(RecordingWindow& window) {
    QTRY_VERIFY_WITH_TIMEOUT(!window.current_worker, kTaskTimeout);
}

// The note below the profile summary while the latest run no longer matches the page; empty
// while it is hidden.
QString stale_note(RecordingWindow& window) {
    // Asks isHidden(), not isVisible(): many tests leave the window unshown, and isVisible() is
    // false for every widget in such a window, so the note would seem to be absent all the time.
    const QLabel* note = window.evaluation.preview_stale_label;
    return note->isHidden() ? QString() : note->text();
}

// The keys are written out to give the result one order, sprint to ausdauer, whatever order the
// container of the chips has. Tests can then compare all four chips with a plain list.
QStringList chip_texts(RecordingWindow& window) {
    QStringList texts;
    for (const QString key : {"sprint", "sprung", "wurf", "ausdauer"}) {
        texts << window.evaluation.category_chips.value(key)->text();
    }
    return texts;
}

} // namespace

// Qt Test calls the private slots in the order of their declaration, on the one object that
// QTEST_MAIN makes; a slot ending in _data fills the table for the slot named like it. All of them
// share dir_, which deletes its folder with everything in it when the object goes.
class TestEvaluationPage : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Goes up for each generated file name and is not reset between tests or data rows. Without it
    // a test could overwrite a results file of an earlier one in the shared folder, or add the
    // same path again and have it count as already listed.
    int files_ = 0;

    // Replaces a file of the same name, which some tests use to change a file the page has already
    // read. The path comes back with native separators because tests compare it as text with the
    // page's list and eval_files. The file is closed when the function returns, so the caller can
    // hand the path on at once.
    QString write(const QString& name, const QString& content) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            // Ends the whole program, not just the test: with a fixture missing, the failures that
            // follow would say nothing about the page.
            qFatal("cannot write fixture");
        }
        file.write(content.toUtf8());
        return QDir::toNativeSeparators(path);
    }
    // Pass a header of your own when the lines have other columns than kHeader; nothing here
    // checks that the two match. The file ends with a line break, and each call makes a new file.
    QString results(const QStringList& lines, const QString& header = kHeader) {
        return write(QStringLiteral("ergebnisse_%1.csv").arg(++files_),
                     (QStringList{header} + lines).join(u'\n') + u'\n');
    }

private slots:
    void initial_page();
    void smallest_window_layout();
    void categories_data();
    void categories();
    void refusals_without_files_data();
    void refusals_without_files();
    void missing_categories_refuse_both_runs();
    void stale_marking_data();
    void stale_marking();
    void rejected_dialogs_change_nothing();
    void profile_dialog_edits_reach_the_runs();
    void profile_summary();
    void unreadable_results_file_data();
    void unreadable_results_file();
    void vanished_file_is_named_by_every_reading();
    void remove_selected_files();
    void import_through_assistant();
    void group_configuration_per_basis();
    void age_groups_follow_the_date_chosen();
    void options_follow_the_page();
    void export_to_workbook_data();
    void export_to_workbook();
    void empty_export_claims_no_handover();
    void failing_export_keeps_latest_results();
    void ranking_preview_grouped_by_evaluation_class();
    void runs_keep_their_place_data();
    void runs_keep_their_place();
    void empty_ranking_preview();
    void left_out_discipline_is_named();
    void run_end_keeps_what_changed_meanwhile();
    void actions_wait_for_the_reading();
    void data_check_line_and_dialog();
    void clean_results_show_no_data_check_line();
};

// Checks the page as it stands before any file is added or any button pressed, and so fixes the
// defaults on which the other tests build: basis "Klasse", sexes ranked separately, no extra
// output chosen.
void TestEvaluationPage::initial_page() {
    RecordingWindow window;
    QWidget* page = window.stack->widget(page_index(Page::Evaluation));

    auto* splitter = page->findChild<QSplitter*>();
    QVERIFY(splitter != nullptr);
    QCOMPARE(splitter->count(), 2);
    QVERIFY(!splitter->childrenCollapsible());
    // QSplitter keeps a pane's stretch factor in the size policy of the pane's widget, so the 4 :
    // 3 share is read there. Reading the real widths instead would depend on the size of the
    // window.
    QCOMPARE(splitter->widget(0)->sizePolicy().horizontalStretch(), 4);
    QCOMPARE(splitter->widget(1)->sizePolicy().horizontalStretch(), 3);
    QStringList left_boxes;
    // The titles are compared in the order of the child widgets, so a box that is missing, added
    // or created in another order fails the test.
    for (const auto* box : splitter->widget(0)->findChildren<QGroupBox*>()) {
        left_boxes << box->title();
    }
    QCOMPARE(left_boxes, (QStringList{"Auswertungsdateien (CSV)",
                                      "Import-Status (Pflichtkategorien)", "Gruppierung"}));
    QStringList right_boxes;
    for (const auto* box : splitter->widget(1)->findChildren<QGroupBox*>()) {
        right_boxes << box->title();
    }
    QCOMPARE(right_boxes, (QStringList{"Disziplin-Profil", "Export"}));

    QCOMPARE(window.evaluation.eval_files_hint->text(),
             QStringLiteral("Keine CSV-Dateien geladen"));
    // Before any results are read the chips carry the bare category name, with neither "✓" nor
    // "fehlt", yet they already have the object name of a missing category.
    QCOMPARE(chip_texts(window), (QStringList{"Sprint", "Sprung", "Wurf", "Ausdauer"}));
    QCOMPARE(window.evaluation.category_chips.value("wurf")->objectName(),
             QStringLiteral("CategoryChipMissing"));
    QCOMPARE(window.evaluation.category_status_label->text(),
             QStringLiteral("Es werden Sprint, Sprung, Wurf und Ausdauer benötigt."));
    QCOMPARE(window.evaluation.group_preview_label->text(),
             QStringLiteral("Wertung je Klasse (einzeln). Getrennt nach Mädchen und Jungen."));
    QCOMPARE(window.evaluation.profile_status_label->text(),
             QStringLiteral("Noch kein Profil aufgebaut."));
    QCOMPARE(window.evaluation.eval_output->text(), fxl::core::default_evaluation_output_path());
    QCOMPARE(window.evaluation.cmb_group_basis->currentText(), QStringLiteral("Klasse"));
    QVERIFY(window.evaluation.chk_separate_gender->isChecked());
    QVERIFY(!window.evaluation.chk_class_sheets->isChecked());
    QVERIFY(!window.evaluation.chk_export_csv->isChecked());
    QVERIFY(!window.evaluation.chk_export_compact_pdf->isChecked());
    QCOMPARE(button(window, "CSV-Dateien importieren…")->objectName(),
             QStringLiteral("PrimaryButton"));
    QCOMPARE(button(window, "Auswertung erstellen")->objectName(), QStringLiteral("PrimaryButton"));

    // The rank method is fixed: hidden even while the page is shown, and "min".
    window.stack->setCurrentIndex(page_index(Page::Evaluation));
    // isVisible() is false for every widget of a window that is not shown, so the check of the
    // rank method below means something only once the page is the current one and the window is on
    // screen.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!window.evaluation.cmb_rank_method->isVisible());
    QCOMPARE(window.evaluation.cmb_rank_method->currentText(), QStringLiteral("min"));
    // The hidden box still feeds the options of a run, so its value matters although nobody can
    // change it on the page.
    QCOMPARE(window.evaluation._build_preview_options().rank_method, QStringLiteral("min"));
}

// What the page shows at the smallest size of the window, in the narrower right pane.
void TestEvaluationPage::smallest_window_layout() {
    RecordingWindow window;
    window.stack->setCurrentIndex(page_index(Page::Evaluation));
    window.resize(window.minimumSize());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Pins the minimum itself. The widths and gaps measured below belong to this size, and a
    // larger minimum would let them pass without showing anything about a small window.
    QCOMPARE(window.size(), QSize(1300, 840));

    // The output field has room for the workbook's name and the folder it goes to, the usual
    // "Documents" (less the field's border and padding).
    const QString tail =
        QStringLiteral("Documents/") + QFileInfo(window.evaluation.eval_output->text()).fileName();
    // Compares in pixels with the field's own font. Only the end of the path, "Documents/" and the
    // file name, has to fit, because the full path may be of any length on the machine that runs
    // the test.
    QVERIFY2(
        window.evaluation.eval_output->width() - 22 >=
            window.evaluation.eval_output->fontMetrics().horizontalAdvance(tail),
        qPrintable(
            QStringLiteral("%1 px for %2").arg(window.evaluation.eval_output->width()).arg(tail)));

    // A box that opens with plain text keeps it clear of the box's title.
    QWidget* page = window.stack->widget(page_index(Page::Evaluation));
    // The page has no member for this label, so it is looked up by its text; without a hit the
    // pointer stays null and the check after the loop stops the test before it is used.
    QLabel* excel_label = nullptr;
    for (QLabel* label : page->findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("Excel-Datei")) {
            excel_label = label;
        }
    }
    QVERIFY(excel_label != nullptr);
    for (QLabel* text : {window.evaluation.profile_status_label, excel_label}) {
        // The label has to be a direct child of its box. Only then are its geometry() and the
        // title rectangle from the style measured in the same coordinates, those of the box.
        auto* box = qobject_cast<QGroupBox*>(text->parentWidget());
        QVERIFY(box != nullptr);
        // Built by hand because QGroupBox::initStyleOption() is protected. The style needs the
        // title's text and the list of parts to work out where the title lies; left out, the
        // rectangle would not be that of the box on screen.
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                         QStyle::SC_GroupBoxLabel, box);
        // QRect::bottom() is the last pixel row inside the title. With a title that ends at row
        // 17, a text starting at row 27 gives 27 - 17 = 10 and just passes, with nine empty rows
        // between them.
        QVERIFY2(text->geometry().top() - title.bottom() >= 10,
                 qPrintable(QStringLiteral("%1: %2 px below the title")
                                .arg(box->title())
                                .arg(text->geometry().top() - title.bottom())));
    }
}

// Each row is one results file, the sentence the page then shows and the four chips in the order
// of chip_texts(). The sentence names the missing categories in that same order.
void TestEvaluationPage::categories_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("chips");

    const QStringList all_ok{"Sprint ✓", "Sprung ✓", "Wurf ✓", "Ausdauer ✓"};
    // One line per category. Blanks on either side and the case of the letters must make no
    // difference, whether the name is the category's own (sprint) or a synonym (Weitsprung,
    // Ballwurf, Dauerlauf).
    QTest::newRow("synonyms in any case with blanks")
        << kHeader
        << QStringList{"A;B;5a;w; sprint ;8;8", "A;B;5a;w;WEITSPRUNG;3;3",
                       "A;B;5a;w;BallWurf  ;30;30", "A;B;5a;w;  dauerlauf;200;200"}
        << "Alle Pflichtkategorien sind vorhanden." << all_ok;
    // Names such as "50 m" or "800 m" match no category, so all four have to come from the
    // Kategorie column. "sprung" and "AUSDAUER" show that case is ignored in that column too.
    QTest::newRow("category only in Kategorie")
        << "Vorname;Nachname;Klasse;Geschlecht;Disziplin;Kategorie;Endwert;Endwert_Anzeige"
        << QStringList{"A;B;5a;w;50 m;Sprint;8;8", "A;B;5a;w;Weit;sprung;3;3",
                       "A;B;5a;w;Ball 80 g;Wurf;30;30", "A;B;5a;w;800 m;AUSDAUER;200;200"}
        << "Alle Pflichtkategorien sind vorhanden." << all_ok;
    // "Zeitlauf" counts as sprint and "Hochsprung" as jump, so just the other two remain and are
    // listed after the colon, separated by commas.
    QTest::newRow("throwing and endurance missing")
        << kHeader << QStringList{"A;B;5a;w;Zeitlauf;8;8", "A;B;5a;w;Hochsprung;1;1"}
        << "Es fehlen noch: Wurf, Ausdauer"
        << QStringList{"Sprint ✓", "Sprung ✓", "Wurf fehlt", "Ausdauer fehlt"};
    // The other three lines name their category exactly, so the longer "Sprint 50 m" alone can be
    // the reason why sprint is reported as missing: names are compared whole, not searched for a
    // part.
    QTest::newRow("a synonym inside a longer name counts for nothing")
        << kHeader
        << QStringList{"A;B;5a;w;Sprint 50 m;8;8", "A;B;5a;w;Sprung;3;3", "A;B;5a;w;Wurf;30;30",
                       "A;B;5a;w;Ausdauer;200;200"}
        << "Es fehlen noch: Sprint"
        << QStringList{"Sprint fehlt", "Sprung ✓", "Wurf ✓", "Ausdauer ✓"};
}

// Checks four views of the same finding against each other: the sentence, the chip texts, the
// chips' object names and the return value of the validation.
void TestEvaluationPage::categories() {
    QFETCH(QString, header);
    QFETCH(QStringList, lines);
    QFETCH(QString, status);
    QFETCH(QStringList, chips);

    RecordingWindow window;
    // The return value is the number of paths newly taken into the list. It is known at once; the
    // categories are not, because they come from the reading that wait_until_idle() waits for.
    QCOMPARE(window.evaluation._add_eval_paths({results(lines, header)}), 1);
    wait_until_idle(window);
    QCOMPARE(window.evaluation.category_status_label->text(), status);
    QCOMPARE(chip_texts(window), chips);
    QCOMPARE(window.evaluation.eval_files_hint->text(), QStringLiteral("1 CSV-Datei(en) geladen"));
    for (const QString key : {"sprint", "sprung", "wurf", "ausdauer"}) {
        // The expected object name is derived from the chip's text, so text and name cannot drift
        // apart: "Wurf ✓" asks for CategoryChipOk and "Wurf fehlt" for CategoryChipMissing.
        QLabel* chip = window.evaluation.category_chips.value(key);
        QCOMPARE(chip->objectName(), chip->text().endsWith(QStringLiteral(" ✓"))
                                         ? QStringLiteral("CategoryChipOk")
                                         : QStringLiteral("CategoryChipMissing"));
    }
    // With false the verdict comes back as the return value alone. The check after it makes sure
    // that no box appeared, also in the rows where categories are missing. "Alle" opens the
    // sentence only when all four were found.
    QCOMPARE(window.evaluation._validate_required_categories(false), status.startsWith("Alle"));
    QVERIFY(window.boxes.isEmpty());
}

// The buttons that need results, each with the box it shows when there are none. The two runs
// share one text; "Rohdaten" and the group dialog have their own, the latter under the title
// "Hinweis".
void TestEvaluationPage::refusals_without_files_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    QTest::newRow("Vorschau") << "Vorschau"
                              << "Fehler"
                              << "Bitte mindestens eine CSV-Datei auswählen.";
    QTest::newRow("Auswertung erstellen") << "Auswertung erstellen"
                                          << "Fehler"
                                          << "Bitte mindestens eine CSV-Datei auswählen.";
    QTest::newRow("Rohdaten") << "Rohdaten"
                              << "Fehler"
                              << "Bitte zuerst Disziplin-CSV-Dateien auswählen.";
    QTest::newRow("Gruppen konfigurieren…")
        << "Gruppen konfigurieren…"
        << "Hinweis"
        << "Die Gruppierung kann erst konfiguriert werden, wenn CSV-Dateien geladen sind.";
}

void TestEvaluationPage::refusals_without_files() {
    QFETCH(QString, button);
    QFETCH(QString, title);
    QFETCH(QString, text);

    RecordingWindow window;
    // Taken before the click. As the list includes the status line, a refusal may not write a
    // status of its own either.
    const QStringList before = page_texts(window);
    click(window, button);
    wait_until_idle(window);
    QCOMPARE(window.boxes.size(), 1);
    QCOMPARE(window.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(window.boxes[0].title, title);
    QCOMPARE(window.boxes[0].text, text);
    // No worker and no stored reading: the click was turned down before any work began, not after
    // an attempt that found nothing.
    QVERIFY(!window.current_worker);
    QVERIFY(!window.evaluation.cached_raw_df);
    QCOMPARE(page_texts(window), before);
}

void TestEvaluationPage::missing_categories_refuse_both_runs() {
    RecordingWindow window;
    window.evaluation._add_eval_paths({results(results_lines({"Sprint", "Weitsprung"}))});
    wait_until_idle(window);
    // A marker that no run writes. A run that started would have replaced it with "Berechne
    // Vorschau…" or "Starte Auswertung…", so finding it unchanged shows that the refusal came
    // first.
    window._set_status(QStringLiteral("vorher"));
    const QString out = dir_.filePath(QStringLiteral("refused.xlsx"));
    // Set to a path in the test's own folder, so the last check can look for a workbook there and
    // no run could touch the default output of the machine.
    window.evaluation.eval_output->setText(out);

    for (const QString run : {"Vorschau", "Auswertung erstellen"}) {
        // Emptied for each run, so that the count of one below belongs to this click and the
        // second run cannot pass on the box of the first.
        window.boxes.clear();
        click(window, run);
        QCOMPARE(window.boxes.size(), 1);
        QCOMPARE(window.boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(window.boxes[0].title, QStringLiteral("Pflichtkategorien fehlen"));
        QCOMPARE(window.boxes[0].text,
                 QStringLiteral("Für eine Auswertung werden Sprint, Sprung, Wurf und Ausdauer "
                                "benötigt.\n\nEs fehlen noch: Wurf, Ausdauer"));
        QVERIFY(!window.current_worker);
        QCOMPARE(window.status(), QStringLiteral("vorher"));
    }
    QVERIFY(window.evaluation.preview_summary_df.empty());
    QVERIFY(!QFile::exists(out));
}

// Each row is one thing a teacher can do that makes the latest results out of date, and whether
// the line describing the grouping has to change with it.
void TestEvaluationPage::stale_marking_data() {
    // The column holds the action itself. The lambdas keep no window: stale_marking() passes in
    // the one it has just prepared, since the table is filled before that window exists.
    QTest::addColumn<std::function<void(RecordingWindow&)>>("action");
    QTest::addColumn<bool>("group_preview_changes");

    using Action = std::function<void(RecordingWindow&)>;
    QTest::newRow("group basis") << Action([](RecordingWindow& w) {
        w.evaluation.cmb_group_basis->setCurrentText(QStringLiteral("Jahrgang"));
    }) << true;
    QTest::newRow("gender switch") << Action([](RecordingWindow& w) {
        QTest::mouseClick(w.evaluation.chk_separate_gender, Qt::LeftButton);
    }) << true;
    // Sheets per class alter the output of a run but not who is ranked against whom, so the
    // results become stale while the grouping line stays as it is.
    QTest::newRow("class sheets switch") << Action([](RecordingWindow& w) {
        QTest::mouseClick(w.evaluation.chk_class_sheets, Qt::LeftButton);
    }) << false;
    QTest::newRow("profile rebuilt")
        << Action([](RecordingWindow& w) { click(w, QStringLiteral("Profil neu aufbauen")); })
        << false;
    // Nothing is selected in the list, so no file goes. The results are read again all the same,
    // and that is enough to mark the latest run as out of date; the summary stays equal because
    // the files are the same.
    QTest::newRow("files removed")
        << Action([](RecordingWindow& w) { click(w, QStringLiteral("Auswahl entfernen")); })
        << false;
}

// Adding the file already shows the note, so the test first brings the page into the state after a
// preview, with the note hidden. Otherwise the note left from the reading would be found again
// after the action, whether or not the action had set it.
void TestEvaluationPage::stale_marking() {
    QFETCH(std::function<void(RecordingWindow&)>, action);
    QFETCH(bool, group_preview_changes);

    RecordingWindow window;
    window.evaluation._add_eval_paths({results(results_lines(kAllFour))});
    wait_until_idle(window);
    // The profile just built is shown, with the note below it.
    const QString summary = window.evaluation.profile_status_label->text();
    QVERIFY2(summary.startsWith("4 Disziplin(en) im Profil\nBallwurf: "), qPrintable(summary));
    QCOMPARE(stale_note(window), kStale);
    // As after a finished preview: the summary alone.
    window.evaluation._refresh_profile_table();
    QCOMPARE(window.evaluation.profile_status_label->text(), summary);
    QCOMPARE(stale_note(window), QString());
    const QString group_preview = window.evaluation.group_preview_label->text();

    action(window);
    wait_until_idle(window);
    QCOMPARE(stale_note(window), kStale);
    QCOMPARE(window.evaluation.profile_status_label->text(), summary);
    // Works in both directions: the text has to differ where the row says true and has to be the
    // same where it says false.
    QCOMPARE(window.evaluation.group_preview_label->text() != group_preview, group_preview_changes);

    // A second trigger leaves the stale text as it is.
    window.evaluation.cmb_group_basis->setCurrentText(QStringLiteral("Alter"));
    QCOMPARE(stale_note(window), kStale);
    QVERIFY(window.boxes.isEmpty());
}

// Changes something in each dialog before cancelling it, because a cancel without a change would
// also pass if the page took over the dialog's contents regardless of how it was closed.
void TestEvaluationPage::rejected_dialogs_change_nothing() {
    RecordingWindow window;
    window.evaluation._add_eval_paths({results(results_lines(kAllFour))});
    wait_until_idle(window);
    // Stored past the dialog, so the page does not know of it yet. _update_group_preview() brings
    // the grouping line into step before the snapshot; without it the first refresh afterwards
    // would look like a change made by the dialog.
    window.evaluation.group_configs["Klasse"] = {{"5a", "5b"}};
    window.evaluation._update_group_preview();
    window.evaluation._refresh_profile_table();
    const QStringList before = page_texts(window);
    // A copy, compared in full at the end. The summary on the page shows how many attempts count
    // or the rule's label but not the direction, so page_texts() alone would miss the change made
    // to cmb_direction below.
    const auto profile_before = window.evaluation.profile;

    // Groups reset in the dialog, then cancelled.
    const ModalAnswer reset_then_cancel([](QDialog* dialog) {
        QTest::mouseClick(find_button(dialog, QStringLiteral("Zurücksetzen")), Qt::LeftButton);
        QTest::mouseClick(find_button(dialog, QStringLiteral("Abbrechen")), Qt::LeftButton);
    });
    click(window, "Gruppen konfigurieren…");
    wait_until_idle(window);
    // Without this the test would pass if the dialog had not opened at all, since the page would
    // then be unchanged as well.
    QVERIFY(reset_then_cancel.answered_soon());
    QCOMPARE(page_texts(window), before);
    QCOMPARE(window.evaluation.group_configs.value("Klasse"), (QList<QStringList>{{"5a", "5b"}}));

    // A rule changed in the dialog, then cancelled.
    const ModalAnswer edit_then_cancel([](QDialog* dialog) {
        auto* profile_dialog = qobject_cast<fxl::app::DisciplineProfileDialog*>(dialog);
        QVERIFY(profile_dialog != nullptr);
        profile_dialog->table->selectRow(0);
        profile_dialog->cmb_direction->setCurrentIndex(1);
        QTest::mouseClick(find_button(dialog, QStringLiteral("Abbrechen")), Qt::LeftButton);
    });
    click(window, "Profil öffnen…");
    wait_until_idle(window);
    QVERIFY(edit_then_cancel.answered_soon());
    QCOMPARE(page_texts(window), before);
    QCOMPARE(window.evaluation.profile, profile_before);
    QVERIFY(window.boxes.isEmpty());
}

// Follows one edited rule, Sprint set to "min", through the options of a run, an added file, a
// removed file and finally the rebuild that discards it. Each step relies on the state left by the
// one before.
void TestEvaluationPage::profile_dialog_edits_reach_the_runs() {
    RecordingWindow window;
    // The file cannot be read when it is added, so no profile is built; the teacher is told.
    const QString path = dir_.filePath(QStringLiteral("spaeter.csv"));
    window.evaluation._add_eval_paths({path});
    wait_until_idle(window);
    QVERIFY(window.evaluation.profile.isEmpty());
    QCOMPARE(window.boxes.size(), 1);
    QVERIFY(window.boxes[0].text.contains(QStringLiteral("spaeter.csv")));
    window.boxes.clear();
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write((QStringList{kHeader} + results_lines(kAllFour)).join(u'\n').toUtf8());
    file.close();

    // Opening the dialog builds the missing profile first; the edit is taken over on accept.
    int rows_offered = 0;
    const ModalAnswer edit([&rows_offered](QDialog* dialog) {
        auto* profile_dialog = qobject_cast<fxl::app::DisciplineProfileDialog*>(dialog);
        QVERIFY(profile_dialog != nullptr);
        QTableWidget* table = profile_dialog->table;
        // Copied out because the dialog is gone when the test checks it. Four rows show that the
        // profile was built before the dialog opened: it was still empty just before the click.
        rows_offered = table->rowCount();
        const QList<QTableWidgetItem*> sprint = table->findItems("Sprint", Qt::MatchExactly);
        QVERIFY(!sprint.isEmpty());
        // visualItemRect() is given in the coordinates of the viewport, so the click goes to the
        // viewport and not to the table, whose headers would shift the position.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualItemRect(sprint.first()).center());
        QComboBox* direction = profile_dialog->cmb_direction;
        // Picked by the words the teacher reads, so the test does not depend on the order of the
        // entries.
        direction->setCurrentIndex(direction->findText("Niedrigerer Wert ist besser"));
        QTest::mouseClick(find_button(dialog, QStringLiteral("Übernehmen")), Qt::LeftButton);
    });
    click(window, "Profil öffnen…");
    wait_until_idle(window);
    QVERIFY(edit.answered_soon());
    QCOMPARE(rows_offered, 4);
    // The entry "Niedrigerer Wert ist besser" is stored as "min". The last step of this test shows
    // that a freshly built rule for Sprint says "max", so "min" can come from the edit alone.
    QCOMPARE(window.evaluation.profile.value("Sprint").direction, QStringLiteral("min"));
    QCOMPARE(window.evaluation._build_preview_options().profile.value("Sprint").direction,
             QStringLiteral("min"));
    QCOMPARE(stale_note(window), kStale);
    QCOMPARE(window.evaluation.category_status_label->text(),
             QStringLiteral("Alle Pflichtkategorien sind vorhanden."));

    // Adding a file, and removing it again, keeps the edit of a discipline still present.
    const QString more = results(results_lines({"Hochsprung"}));
    // The list now covers five disciplines, Hochsprung being new, so the profile is built again
    // from both files and the edited rule has to be carried into it. Removing the file leads back
    // to four by the same way.
    window.evaluation._add_eval_paths({more});
    wait_until_idle(window);
    QCOMPARE(window.evaluation.profile.size(), 5);
    QCOMPARE(window.evaluation.profile.value("Sprint").direction, QStringLiteral("min"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.stack->setCurrentIndex(page_index(Page::Evaluation));
    click_item(window.evaluation.eval_file_list, more);
    click(window, "Auswahl entfernen");
    wait_until_idle(window);
    QCOMPARE(window.evaluation.eval_files.size(), 1);
    QCOMPARE(window.evaluation.profile.size(), 4);
    QCOMPARE(window.evaluation.profile.value("Sprint").direction, QStringLiteral("min"));

    // "Profil neu aufbauen" throws the edit away.
    window._set_status(QString());
    click(window, "Profil neu aufbauen");
    wait_until_idle(window);
    // Compared with a profile built here from the page's own reading, so every rule has to be back
    // at its default, not just the direction of Sprint.
    QCOMPARE(window.evaluation.profile,
             fxl::services::build_profile(*window.evaluation.cached_raw_df));
    QCOMPARE(window.evaluation.profile.value("Sprint").direction, QStringLiteral("max"));
    QCOMPARE(window.status(), QStringLiteral("Disziplin-Profil neu erzeugt."));
    QVERIFY(window.boxes.isEmpty());
}

// Sets profiles by hand, with no files, to check the wording alone: the count, at most four
// disciplines, and a last line for the others.
void TestEvaluationPage::profile_summary() {
    RecordingWindow window;
    fxl::services::DisciplineProfile labelled;
    labelled.rule_label = QStringLiteral("  Beste 2 von 3 addieren ");
    fxl::services::DisciplineProfile unlabelled; // best_of_n 0, no label
    fxl::services::DisciplineProfile three;
    three.best_of_n = 3;
    // Sorted without regard to case, the order is Ausdauer, Ballwurf, Hochsprung, sprint, wurf,
    // Zeitlauf. The first four are shown and 6 - 4 = 2 are counted. If capitals came first,
    // Zeitlauf would take the fourth line in place of sprint, so the mixed spelling is needed
    // here.
    window.evaluation.profile = {{"wurf", labelled},     {"Ausdauer", unlabelled},
                                 {"sprint", three},      {"Hochsprung", three},
                                 {"Zeitlauf", labelled}, {"Ballwurf", unlabelled}};
    window.evaluation._refresh_profile_table();
    QCOMPARE(window.evaluation.profile_status_label->text(),
             QStringLiteral("6 Disziplin(en) im Profil\n"
                            "Ausdauer: Bestes Ergebnis aus 0\n"
                            "Ballwurf: Bestes Ergebnis aus 0\n"
                            "Hochsprung: Bestes Ergebnis aus 3\n"
                            "sprint: Bestes Ergebnis aus 3\n"
                            "… und 2 weitere Disziplinen"));

    // In the profile above both disciplines with a label fall among the two left out. This one
    // shows such a rule: the label replaces "Bestes Ergebnis aus …", and the blanks around it are
    // cut off.
    window.evaluation.profile = {{"Lauf", labelled}};
    window.evaluation._refresh_profile_table();
    QCOMPARE(window.evaluation.profile_status_label->text(),
             QStringLiteral("1 Disziplin(en) im Profil\nLauf: Beste 2 von 3 addieren"));
}

void TestEvaluationPage::unreadable_results_file_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    // The length is given because the bytes include zeros. Without it QByteArray would stop at the
    // first zero and the row would test a file of four bytes.
    QTest::newRow("binary") << QByteArray("PK\x03\x04\0\0\x14\0", 8);
    // The quote before the first name is not closed, so the rest of the file belongs to one
    // unfinished field. The header is in order, so a check of the columns alone would let this
    // file through.
    QTest::newRow("broken quote") << (kHeader + "\n\"Kind1;Muster;5a;w;Sprint;8;8,0\n").toUtf8();
}

// A results file that cannot be read is marked in the list with its cause and named as it is
// added; the categories and the runs go by the files that can be read, and the runs say which
// file they left out.
void TestEvaluationPage::unreadable_results_file() {
    QFETCH(QByteArray, content);
    RecordingWindow window;
    const QString good = results(results_lines(kAllFour));
    // Written as raw bytes through the shared helper, since write() takes text and would encode
    // it. The native separators are needed because this path is the key for unreadable_files and
    // is compared with the text in the list.
    const QString bad = QDir::toNativeSeparators(
        fxl::test::write_file(dir_.path(), QStringLiteral("kaputt_%1.csv").arg(++files_), content));
    const QString name = QFileInfo(bad).fileName();
    window.evaluation._add_eval_paths({good, bad});
    wait_until_idle(window);

    QCOMPARE(window.boxes.size(), 1);
    QCOMPARE(window.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(window.boxes[0].title, QStringLiteral("Hinweis"));
    // The wording depends on what is wrong with the file, so it is read from the page and only has
    // to contain the file name. The box, the tooltip and the notice in the preview are then
    // compared with this same text.
    const QString cause = window.evaluation.unreadable_files.value(bad);
    QVERIFY2(cause.contains(name), qPrintable(cause));
    QCOMPARE(
        window.boxes[0].text,
        QStringLiteral("Diese Datei kann nicht gelesen werden und wird nicht ausgewertet:\n\n") +
            cause);
    QListWidget* list = window.evaluation.eval_file_list;
    // The mark is part of the item's text, so for an unreadable file the text is not its path.
    // Code that needs the path has to take it from eval_files.
    QCOMPARE(item_texts(list), (QStringList{good, bad + QStringLiteral("  – nicht lesbar")}));
    QCOMPARE(list->item(1)->toolTip(), cause);
    QVERIFY(!list->item(1)->icon().isNull());
    QCOMPARE(list->item(0)->toolTip(), QString());
    QCOMPARE(chip_texts(window), (QStringList{"Sprint ✓", "Sprung ✓", "Wurf ✓", "Ausdauer ✓"}));
    QCOMPARE(window.evaluation.category_status_label->text(),
             QStringLiteral("Alle Pflichtkategorien sind vorhanden."));
    QCOMPARE(window.evaluation.profile.size(), 4);

    // The preview ranks the readable file and says which one it left out.
    QString notices;
    const ModalAnswer answer([&notices](QDialog* dialog) {
        auto* preview = qobject_cast<fxl::app::DataPreviewDialog*>(dialog);
        QVERIFY(preview != nullptr && preview->notice_label != nullptr);
        notices = preview->notice_label->text();
        preview->accept();
    });
    window.boxes.clear();
    click(window, "Vorschau");
    wait_for_task(window);
    // The dialog comes after the end of the task, so its answer is awaited on its own; notices is
    // still empty until then.
    QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), kTaskTimeout);
    QCOMPARE(notices, QStringLiteral("Hinweis: Nicht ausgewertet: ") + cause);
    // The eight students of the readable file, and the run counts as a success without a box: an
    // unreadable file beside it narrows the run but does not stop it.
    QCOMPARE(window.evaluation.preview_summary_df.row_count(), 8);
    QVERIFY(window.boxes.isEmpty());

    // Without the readable file, "Vorschau" names the unreadable one beside the missing categories.
    list->item(0)->setSelected(true);
    click(window, "Auswahl entfernen");
    wait_until_idle(window);
    QCOMPARE(item_texts(list), QStringList{bad + QStringLiteral("  – nicht lesbar")});
    QCOMPARE(chip_texts(window),
             (QStringList{"Sprint fehlt", "Sprung fehlt", "Wurf fehlt", "Ausdauer fehlt"}));
    window.boxes.clear();
    click(window, "Vorschau");
    QVERIFY(!window.current_worker);
    QCOMPARE(window.boxes.size(), 1);
    QVERIFY2(window.boxes[0].text.endsWith(
                 QStringLiteral("\n\nNicht mitgezählt, weil nicht lesbar: „%1“").arg(name)),
             qPrintable(window.boxes[0].text));

    // Once the file can be read, the next reading takes it and the mark goes.
    write(name, (QStringList{kHeader} + results_lines(kAllFour)).join(u'\n') + u'\n');
    // Cleared because the refusal above left its box; the check below is that this reading has
    // nothing to report.
    window.boxes.clear();
    click(window, "Profil neu aufbauen");
    wait_until_idle(window);
    QVERIFY(window.boxes.isEmpty());
    QCOMPARE(item_texts(list), QStringList{bad});
    QCOMPARE(list->item(0)->toolTip(), QString());
    QCOMPARE(chip_texts(window), (QStringList{"Sprint ✓", "Sprung ✓", "Wurf ✓", "Ausdauer ✓"}));
}

void TestEvaluationPage::vanished_file_is_named_by_every_reading() {
    RecordingWindow window;
    const QString path = results(results_lines(kAllFour));
    window.evaluation._add_eval_paths({path});
    wait_until_idle(window);
    QCOMPARE(window.evaluation.profile.size(), 4);

    // The file vanishes: each reading names it; the chips follow what can be read.
    QVERIFY(QFile::remove(path));
    // Each of these buttons starts a reading of its own. With the boxes cleared before each click,
    // a count of one shows that every reading reports the file anew and does not rely on the
    // message given before.
    for (const QString button : {"Profil neu aufbauen", "Rohdaten", "Gruppen konfigurieren…"}) {
        window.boxes.clear();
        click(window, button);
        wait_until_idle(window);
        QCOMPARE(window.boxes.size(), 1);
        QCOMPARE(window.boxes[0].title, QStringLiteral("Hinweis"));
        QVERIFY2(window.boxes[0].text.contains(QFileInfo(path).fileName()),
                 qPrintable(window.boxes[0].text));
    }
    // The chips had been fulfilled before the file vanished, so they have to go back to "fehlt"
    // and may not keep the result of the earlier reading.
    QCOMPARE(chip_texts(window),
             (QStringList{"Sprint fehlt", "Sprung fehlt", "Wurf fehlt", "Ausdauer fehlt"}));
    QCOMPARE(item_texts(window.evaluation.eval_file_list),
             QStringList{path + QStringLiteral("  – nicht lesbar")});

    // Silently, through removing nothing: no message at all.
    window.boxes.clear();
    click(window, "Auswahl entfernen");
    wait_until_idle(window);
    QVERIFY(window.boxes.isEmpty());
    QCOMPARE(window.status(), QStringLiteral("0 Datei(en) entfernt."));
}

void TestEvaluationPage::remove_selected_files() {
    RecordingWindow window;
    // Three files with different disciplines, so the chips and the profile tell exactly which
    // files are still counted after the removal.
    const QString sprint = results(results_lines({"Sprint"}));
    const QString jumps = results(results_lines({"Weitsprung"}));
    const QString rest = results(results_lines({"Ballwurf", "Dauerlauf"}));
    QCOMPARE(window.evaluation._add_eval_paths({sprint, jumps, rest}), 3);
    wait_until_idle(window);
    QCOMPARE(window.evaluation.category_status_label->text(),
             QStringLiteral("Alle Pflichtkategorien sind vorhanden."));

    window.evaluation.eval_file_list->item(0)->setSelected(true);
    // Rows 0 and 2 with one kept between them. Taking out row 0 moves the others up, so a removal
    // that went on with the old row numbers would miss the third file.
    window.evaluation.eval_file_list->item(2)->setSelected(true);
    click(window, "Auswahl entfernen");
    wait_until_idle(window);
    QCOMPARE(window.evaluation.eval_files, QStringList{jumps});
    QCOMPARE(window.evaluation.eval_file_list->count(), 1);
    QCOMPARE(window.evaluation.eval_file_list->item(0)->text(), jumps);
    QCOMPARE(window.status(), QStringLiteral("2 Datei(en) entfernt."));
    QCOMPARE(window.evaluation.profile.keys(), QStringList{"Weitsprung"});
    QCOMPARE(window.evaluation.category_status_label->text(),
             QStringLiteral("Es fehlen noch: Sprint, Wurf, Ausdauer"));
    QCOMPARE(window.evaluation.eval_files_hint->text(), QStringLiteral("1 CSV-Datei(en) geladen"));
    QCOMPARE(stale_note(window), kStale);

    // Without a selection the results are still read again and the count is 0.
    window.evaluation.cached_raw_df.reset();
    click(window, "Auswahl entfernen");
    wait_until_idle(window);
    QCOMPARE(window.status(), QStringLiteral("0 Datei(en) entfernt."));
    QVERIFY(window.evaluation.cached_raw_df.has_value());
    QCOMPARE(window.evaluation.eval_files, QStringList{jumps});

    // The last file removed: nothing left, every chip reads "fehlt".
    window.evaluation.eval_file_list->item(0)->setSelected(true);
    click(window, "Auswahl entfernen");
    wait_until_idle(window);
    QVERIFY(window.evaluation.eval_files.isEmpty());
    QVERIFY(window.evaluation.profile.isEmpty());
    // Empty and not a table without rows, so the page can tell "nothing read" from "read, but no
    // results in it".
    QVERIFY(!window.evaluation.cached_raw_df);
    QCOMPARE(chip_texts(window),
             (QStringList{"Sprint fehlt", "Sprung fehlt", "Wurf fehlt", "Ausdauer fehlt"}));
    // With no files left the sentence is the one of the initial page again. "Es fehlen noch: …"
    // with all four categories would be the same fact but is kept for a list that holds files.
    QCOMPARE(window.evaluation.category_status_label->text(),
             QStringLiteral("Es werden Sprint, Sprung, Wurf und Ausdauer benötigt."));
    QCOMPARE(window.evaluation.eval_files_hint->text(),
             QStringLiteral("Keine CSV-Dateien geladen"));
    QVERIFY(window.boxes.isEmpty());
}

// Goes through the import in three rounds on the same window: file dialog cancelled, assistant
// cancelled, assistant accepted. The list has to stay unchanged until the last.
void TestEvaluationPage::import_through_assistant() {
    RecordingWindow window;
    const QString listed = results(results_lines({"Sprint"}));
    const QString fresh = results(results_lines(kAllFour));
    const QString text_file = write(QStringLiteral("notizen.txt"), QStringLiteral("x\n"));
    window.evaluation._add_eval_paths({listed});
    wait_until_idle(window);

    // Cancelling the file dialog opens no assistant.
    window.open_files_answer.clear();
    click(window, "CSV-Dateien importieren…");
    QCOMPARE(window.file_dialogs, QStringList{"Auswertungs-CSV auswählen"});
    QCOMPARE(window.evaluation.eval_files, QStringList{listed});

    // A cancelled assistant adds nothing.
    window.open_files_answer = QStringList{fresh, text_file, listed};
    const QStringList before = page_texts(window);
    QString title;
    const ModalAnswer cancel([&title](QDialog* dialog) {
        title = dialog->windowTitle();
        QTest::mouseClick(find_button(dialog, QStringLiteral("Abbrechen")), Qt::LeftButton);
    });
    click(window, "CSV-Dateien importieren…");
    QCOMPARE(title, QStringLiteral("Import-Assistent – Auswertung"));
    QCOMPARE(window.evaluation.eval_files, QStringList{listed});
    // Compares the whole page and not just the list, so the status may not report an import
    // either.
    QCOMPARE(page_texts(window), before);

    // Accepted: only the new CSV file is taken and counted.
    const ModalAnswer take([](QDialog* dialog) {
        QTest::mouseClick(find_button(dialog, QStringLiteral("Import übernehmen")), Qt::LeftButton);
    });
    click(window, "CSV-Dateien importieren…");
    QVERIFY(take.answered_soon());
    wait_until_idle(window);
    // The new file goes to the end and the one already listed keeps its place and is not entered
    // twice.
    QCOMPARE(window.evaluation.eval_files, (QStringList{listed, fresh}));
    QCOMPARE(window.status(), QStringLiteral("1 Auswertungsdatei(en) per Assistent übernommen."));
    QCOMPARE(window.evaluation.category_status_label->text(),
             QStringLiteral("Alle Pflichtkategorien sind vorhanden."));
    QCOMPARE(stale_note(window), kStale);
    QVERIFY(window.boxes.isEmpty());
}

// Groups are stored per basis in group_configs. The test fills "Klasse" through the dialog, moves
// to "Alter" and back, and checks each time that the grouping line and the options of a run use
// the groups of the chosen basis only.
void TestEvaluationPage::group_configuration_per_basis() {
    RecordingWindow window;
    window.evaluation._add_eval_paths({results(results_lines(kAllFour))});
    wait_until_idle(window);
    // Drops the stored reading, so that opening the dialog has to read the files again before it
    // can offer any classes.
    window.evaluation.cached_raw_df.reset();

    // The dialog offers the classes present; two of them are combined.
    QString title;
    QStringList offered;
    const ModalAnswer combine([&](QDialog* dialog) {
        auto* groups = qobject_cast<fxl::app::GroupConfigDialog*>(dialog);
        QVERIFY(groups != nullptr);
        title = groups->windowTitle();
        offered = item_texts(groups->lst_available);
        // Clicked in reverse order on purpose: the group is stored as 5a, 5b, so the order of the
        // clicks has no influence on it.
        click_item(groups->lst_available, "5b");
        click_item(groups->lst_available, "5a");
        QTest::mouseClick(find_button(dialog, QStringLiteral("Kombinieren →")), Qt::LeftButton);
        QTest::mouseClick(find_button(dialog, QStringLiteral("Übernehmen")), Qt::LeftButton);
    });
    click(window, "Gruppen konfigurieren…");
    wait_until_idle(window);
    QVERIFY(combine.answered_soon());
    QCOMPARE(title, QStringLiteral("Wertungsgruppen konfigurieren – Klasse"));
    QCOMPARE(offered, (QStringList{"5a", "5b"}));
    QVERIFY(window.evaluation.cached_raw_df.has_value()); // read anew
    QCOMPARE(window.evaluation.group_configs.value("Klasse"), (QList<QStringList>{{"5a", "5b"}}));
    QCOMPARE(window.evaluation.group_preview_label->text(),
             QStringLiteral("Zusammengefasste Gruppen für Klasse: 5a+5b Getrennt nach Mädchen und "
                            "Jungen."));
    QCOMPARE(stale_note(window), kStale);
    QCOMPARE(window.evaluation._build_preview_options().custom_grouping,
             (QList<QStringList>{{"5a", "5b"}}));

    // For "Alter" the dialog sets the reference day; the groups of "Klasse" stay stored.
    window.evaluation.cmb_group_basis->setCurrentText(QStringLiteral("Alter"));
    const ModalAnswer day([](QDialog* dialog) {
        auto* groups = qobject_cast<fxl::app::GroupConfigDialog*>(dialog);
        // The date field has to be there for this basis; the null check comes first because the
        // next line uses it.
        QVERIFY(groups != nullptr && groups->age_edit != nullptr);
        groups->age_edit->setDate(QDate(2026, 6, 12));
        QTest::mouseClick(find_button(dialog, QStringLiteral("Übernehmen")), Qt::LeftButton);
    });
    click(window, "Gruppen konfigurieren…");
    wait_until_idle(window);
    QVERIFY(day.answered_soon());
    QCOMPARE(window.evaluation.age_reference, QDate(2026, 6, 12));
    QCOMPARE(window.evaluation._build_preview_options().age_reference,
             std::optional<QDate>(QDate(2026, 6, 12)));
    // Checked after a dialog for another basis was accepted: its groups may not replace or clear
    // those stored for "Klasse".
    QCOMPARE(window.evaluation.group_configs.value("Klasse"), (QList<QStringList>{{"5a", "5b"}}));

    // Groups of another basis are used only while that basis is chosen.
    window.evaluation.group_configs["Alter"] = {{"10", "11"}};
    window.evaluation._update_group_preview();
    QCOMPARE(window.evaluation.group_preview_label->text(),
             QStringLiteral("Zusammengefasste Gruppen für Alter: 10+11 Getrennt nach Mädchen und "
                            "Jungen."));
    QCOMPARE(window.evaluation._build_preview_options().custom_grouping,
             (QList<QStringList>{{"10", "11"}}));
    // Leaves the key with an empty list, which is not the same as no entry. The page has to treat
    // both as "each class by itself", in the label and in the options.
    window.evaluation.group_configs["Klasse"].clear();
    window.evaluation.cmb_group_basis->setCurrentText(QStringLiteral("Klasse"));
    QCOMPARE(window.evaluation.group_preview_label->text(),
             QStringLiteral("Wertung je Klasse (einzeln). Getrennt nach Mädchen und Jungen."));
    QCOMPARE(window.evaluation._build_preview_options().custom_grouping, QList<QStringList>());
    // The last part of the line depends on this switch alone: "Getrennt nach Mädchen und Jungen."
    // before, "Gemeinsam über beide Geschlechter." after. The part before it follows the basis.
    QTest::mouseClick(window.evaluation.chk_separate_gender, Qt::LeftButton);
    window.evaluation.cmb_group_basis->setCurrentText(QStringLiteral("Jahrgang"));
    QCOMPARE(window.evaluation.group_preview_label->text(),
             QStringLiteral("Wertung nach Jahrgang; aktuell keine zusammengefassten "
                            "Untergruppen. Gemeinsam über beide Geschlechter."));
    QVERIFY(window.boxes.isEmpty());
}

// Groups of ages made at a new date in the dialog are kept by the page: it checks them
// against the ages at that date, not at the one it opened the dialog with.
void TestEvaluationPage::age_groups_follow_the_date_chosen() {
    QStringList lines;
    // All birthdays fall on 1 March, before both reference days in June, so the age is simply the
    // difference of the years: 2026 - 2015 = 11 and 2027 - 2015 = 12.
    const QStringList born{"01.03.2015", "01.03.2014", "01.03.2013"};
    for (int i = 0; i < born.size(); ++i) {
        for (const QString& discipline : kAllFour) {
            lines
                << QStringLiteral("Kind%1;Muster;5a;w;%2;%3;8;8,0").arg(i).arg(born[i], discipline);
        }
    }
    RecordingWindow window;
    window.evaluation._add_eval_paths(
        {results(lines, "Vorname;Nachname;Klasse;Geschlecht;Geburtstag;Disziplin;Endwert;"
                        "Endwert_Anzeige")});
    wait_until_idle(window);
    window.evaluation.age_reference = QDate(2026, 6, 1); // ages 11, 12, 13
    window.evaluation.cmb_group_basis->setCurrentText(QStringLiteral("Alter"));

    QStringList offered;
    const ModalAnswer combine([&offered](QDialog* dialog) {
        auto* groups = qobject_cast<fxl::app::GroupConfigDialog*>(dialog);
        QVERIFY(groups != nullptr && groups->age_edit != nullptr);
        // The new day has to take effect at once, because the list of ages is read in the next
        // statement while the dialog is still open.
        groups->age_edit->setDate(QDate(2027, 6, 1)); // ages 12, 13, 14
        offered = item_texts(groups->lst_available);
        // 14 exists only at the new date; at the old one the ages are 11, 12 and 13. A page that
        // checked the group against the old ages would drop 14, and the group of 13 and 14 would
        // not survive.
        click_item(groups->lst_available, "14");
        click_item(groups->lst_available, "13");
        QTest::mouseClick(find_button(dialog, QStringLiteral("Kombinieren →")), Qt::LeftButton);
        QTest::mouseClick(find_button(dialog, QStringLiteral("Übernehmen")), Qt::LeftButton);
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    click(window, "Gruppen konfigurieren…");
    wait_until_idle(window);
    QVERIFY(combine.answered_soon());
    QCOMPARE(offered, (QStringList{"12", "13", "14"}));
    QCOMPARE(window.evaluation.age_reference, QDate(2027, 6, 1));
    QCOMPARE(window.evaluation.group_configs.value("Alter"), (QList<QStringList>{{"13", "14"}}));
    QVERIFY(window.boxes.isEmpty());
}

// Sets each control away from its default or to a value with a snag, then looks at the options a
// run would be given. No run is started, so the output path need not exist.
void TestEvaluationPage::options_follow_the_page() {
    RecordingWindow window;
    const QString path = results(results_lines(kAllFour));
    window.evaluation._add_eval_paths({path});
    wait_until_idle(window);
    // Emptied on the page to see the defaults filled in. Sprint therefore has to come out as "max"
    // and "best", while Ballwurf, left alone, has to pass through unchanged.
    window.evaluation.profile[QStringLiteral("Sprint")].direction.clear();
    window.evaluation.profile[QStringLiteral("Sprint")].scoring_mode.clear();
    // The blanks around the path have to be gone in the options; kept, they would become part of
    // the file name.
    window.evaluation.eval_output->setText(QStringLiteral("  /tmp/ziel.xlsx "));
    window.evaluation.cmb_group_basis->setCurrentText(QStringLiteral("Klassenstufe"));
    QTest::mouseClick(window.evaluation.chk_class_sheets, Qt::LeftButton);
    QTest::mouseClick(window.evaluation.chk_export_csv, Qt::LeftButton);
    QTest::mouseClick(window.evaluation.chk_separate_gender, Qt::LeftButton);
    window.evaluation.age_reference = QDate(2026, 1, 31);

    const auto options = window.evaluation._build_preview_options();
    QCOMPARE(options.files, QStringList{path});
    QCOMPARE(options.out_xlsx, QStringLiteral("/tmp/ziel.xlsx"));
    QCOMPARE(options.group_basis, QStringLiteral("Klassenstufe"));
    QCOMPARE(options.rank_method, QStringLiteral("min"));
    // No value means no limit on the number of results that count, as the page sets none here.
    QVERIFY(!options.best_n);
    QVERIFY(options.also_class_sheets);
    QVERIFY(options.export_wide_csv);
    QVERIFY(!options.export_compact_pdf);
    // The switch is on at the start, so the one click above turns it off, whereas the same click
    // turns on the class sheets and the CSV.
    QVERIFY(!options.separate_by_gender);
    QCOMPARE(options.age_reference, std::optional<QDate>(QDate(2026, 1, 31)));
    QCOMPARE(options.custom_grouping, QList<QStringList>());
    QVERIFY(options.progress);
    // Empty rule fields are handed on with their defaults.
    QCOMPARE(options.profile.keys(), window.evaluation.profile.keys());
    QCOMPARE(options.profile.value("Sprint").direction, QStringLiteral("max"));
    QCOMPARE(options.profile.value("Sprint").scoring_mode, QStringLiteral("best"));
    QCOMPARE(options.profile.value("Ballwurf"), window.evaluation.profile.value("Ballwurf"));
}

void TestEvaluationPage::export_to_workbook_data() {
    QTest::addColumn<bool>("extras");
    QTest::addColumn<QString>("blocked"); // a folder standing where this output should go
    QTest::addColumn<QString>("status");
    // In the order of QDir::entryList(), which sorts by name. The folder that blocks an output is
    // not among them because only files are listed.
    QTest::addColumn<QStringList>("written");
    QTest::newRow("with CSV and compact PDF")
        << true << QString() << "Auswertung fertig."
        << QStringList{"sportfest.csv", "sportfest.xlsx", "sportfest_kompakt.pdf"};
    QTest::newRow("workbook only")
        << false << QString() << "Auswertung fertig." << QStringList{"sportfest.xlsx"};
    // The workbook is written and taken over although an extra then fails; the box says which.
    QTest::newRow("compact PDF fails") << true << "sportfest_kompakt.pdf"
                                       << "Auswertung fertig, ohne kompakte Ergebnis-PDF."
                                       << QStringList{"sportfest.csv", "sportfest.xlsx"};
    QTest::newRow("CSV fails") << true << "sportfest.csv"
                               << "Auswertung fertig, ohne zusätzliche CSV."
                               << QStringList{"sportfest.xlsx", "sportfest_kompakt.pdf"};
}

void TestEvaluationPage::export_to_workbook() {
    QFETCH(bool, extras);
    QFETCH(QString, blocked);
    QFETCH(QString, status);
    QFETCH(QStringList, written);

    RecordingWindow window;
    window.evaluation._add_eval_paths({results(results_lines(kAllFour))});
    wait_until_idle(window);
    // Named after the data row, so each row writes into a folder of its own. Where nothing is
    // blocked the folder does not exist yet, and the export has to create it.
    const QString folder = dir_.filePath(QString::fromLatin1(QTest::currentDataTag()));
    const QString out = QDir(folder).filePath(QStringLiteral("sportfest.xlsx"));
    if (!blocked.isEmpty()) {
        // mkpath() makes a folder that bears the name of the output file. A folder cannot be
        // opened as a file for writing, so exactly this one output fails, on any platform.
        QVERIFY(QDir().mkpath(QDir(folder).filePath(blocked)));
    }
    // The window returns this in place of a real file dialog, so it has to be set before the
    // click.
    window.save_file_answer = out;
    click(window, "Speichern unter…");
    QCOMPARE(window.file_dialogs, QStringList{"Excel-Ausgabe speichern"});
    QCOMPARE(window.evaluation.eval_output->text(), out);
    if (extras) {
        QTest::mouseClick(window.evaluation.chk_export_csv, Qt::LeftButton);
        QTest::mouseClick(window.evaluation.chk_export_compact_pdf, Qt::LeftButton);
    }

    click(window, "Auswertung erstellen");
    // Read directly after the click, before the event loop has run again, so it is the text of the
    // start and not of the end.
    QCOMPARE(window.status(), QStringLiteral("Starte Auswertung…"));
    // A change after the start does not reach the running export.
    window.evaluation.eval_output->setText(dir_.filePath(QStringLiteral("anders.xlsx")));
    wait_for_task(window);

    QCOMPARE(window.boxes.size(), 1);
    const QString csv = QDir(folder).filePath(QStringLiteral("sportfest.csv"));
    const QString pdf = QDir(folder).filePath(QStringLiteral("sportfest_kompakt.pdf"));
    QString expected = QStringLiteral("Auswertung erstellt:\n") + out;
    // The box lists an extra output only if it was asked for and written. In the row "CSV fails"
    // the PDF is therefore still expected, and the other way round.
    if (extras && blocked != "sportfest.csv") {
        expected += QStringLiteral("\n\nZusätzliche CSV:\n") + csv;
    }
    if (extras && blocked != "sportfest_kompakt.pdf") {
        expected += QStringLiteral("\n\nKompakte Ergebnis-PDF:\n") + pdf;
    }
    const QString taken_over =
        QStringLiteral("\n\nDie Auswertung wurde direkt für den Bereich Urkundendruck übernommen.");
    if (blocked.isEmpty()) {
        QCOMPARE(window.boxes[0].icon, QMessageBox::Information);
        QCOMPARE(window.boxes[0].title, QStringLiteral("Erfolgreich"));
        QCOMPARE(window.boxes[0].text, expected + taken_over);
    } else {
        QCOMPARE(window.boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(window.boxes[0].title, QStringLiteral("Hinweis"));
        const QString what = blocked.endsWith(".csv") ? QStringLiteral("zusätzliche CSV")
                                                      : QStringLiteral("kompakte Ergebnis-PDF");
        const QString failure = QStringLiteral("\n\nDie %1 wurde nicht geschrieben: ").arg(what);
        const QString text = window.boxes[0].text;
        // Start and end of the text are fixed, while the cause between them comes from the failed
        // write and is not compared word for word.
        QVERIFY2(text.startsWith(expected + failure), qPrintable(text));
        // The cause names the file that could not be written.
        QVERIFY2(text.contains(QFileInfo(blocked).fileName()), qPrintable(text));
        QVERIFY2(text.endsWith(taken_over), qPrintable(text));
    }
    QCOMPARE(QDir(folder).entryList(QDir::Files), written);
    // The name typed in after the start: had the run read the field late, the workbook would be
    // here.
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("anders.xlsx"))));
    // Read back from disk, so it shows that the workbook can be opened and holds the ranking, not
    // merely that a file of this name exists.
    QCOMPARE(fxl::core::read_xlsx_sheet(out, QStringLiteral("Rangliste")).row_count(), 8);

    QCOMPARE(window.status(), status);
    QCOMPARE(window.evaluation.preview_summary_df.row_count(), 8);
    QCOMPARE(window.evaluation.preview_filtered_df.row_count(), 8);
    // One row per discipline, whereas the two tables above have one per student.
    QCOMPARE(window.evaluation.preview_discipline_info_df.row_count(), 4);
    QVERIFY(window.evaluation.preview_clean_long_df.row_count() > 0);
    // Handed over to the certificate page, and the profile summary replaces the stale text.
    QCOMPARE(window.certificate.certificate_source_df.row_count(), 8);
    QCOMPARE(window.certificate.certificate_source_df.column_names(),
             window.evaluation.preview_summary_df.column_names());
    QVERIFY(
        window.evaluation.profile_status_label->text().startsWith("4 Disziplin(en) im Profil\n"));
    QCOMPARE(stale_note(window), QString());
}

// An export whose summary is empty hands nothing to the certificate page, which keeps the
// evaluation it had, and its box does not claim the hand-over.
void TestEvaluationPage::empty_export_claims_no_handover() {
    // Two exports on one window. The first gives the certificate page eight rows, because only
    // with something there can the second show that it is kept.
    RecordingWindow window;
    const QString path = results(results_lines(kAllFour));
    window.evaluation._add_eval_paths({path});
    wait_until_idle(window);
    window.evaluation.eval_output->setText(dir_.filePath(QStringLiteral("leer/auswertung.xlsx")));
    click(window, "Auswertung erstellen");
    wait_for_task(window);
    QTRY_COMPARE_WITH_TIMEOUT(window.boxes.size(), 1, kTaskTimeout);
    QVERIFY(window.boxes[0].text.endsWith(QStringLiteral("Urkundendruck übernommen.")));
    QCOMPARE(window.certificate.certificate_source_df.row_count(), 8);

    // The file loses its rows after it was checked: the run ranks nobody.
    write(QFileInfo(path).fileName(), kHeader + u'\n');
    // The page still holds the reading with all four categories, so the click is not refused. The
    // run reads the file itself, finds only the header and ends with an empty ranking.
    window.boxes.clear();
    click(window, "Auswertung erstellen");
    wait_for_task(window);
    QTRY_COMPARE_WITH_TIMEOUT(window.boxes.size(), 1, kTaskTimeout);
    QCOMPARE(window.boxes[0].title, QStringLiteral("Erfolgreich"));
    QVERIFY2(!window.boxes[0].text.contains(QStringLiteral("Urkundendruck")),
             qPrintable(window.boxes[0].text));
    // The evaluation page takes the empty result, the certificate page does not: 0 rows here and
    // still 8 there.
    QCOMPARE(window.evaluation.preview_summary_df.row_count(), 0);
    QCOMPARE(window.certificate.certificate_source_df.row_count(), 8);
}

// Fills the page with the results of a preview first, then lets an export fail, and compares
// everything the export could have replaced: summary, profile and reading.
void TestEvaluationPage::failing_export_keeps_latest_results() {
    RecordingWindow window;
    window.evaluation._add_eval_paths({results(results_lines(kAllFour))});
    wait_until_idle(window);
    const ModalAnswer answer6([](QDialog* dialog) { dialog->accept(); });
    click(window, "Vorschau");
    wait_for_task(window);
    QTRY_COMPARE_WITH_TIMEOUT(window.status(), QStringLiteral("Vorschau bereit."), kTaskTimeout);
    const QStringList summary_columns = window.evaluation.preview_summary_df.column_names();
    QCOMPARE(window.evaluation.preview_summary_df.row_count(), 8);

    // A folder stands where the workbook should go: writing it fails.
    const QString blocked = dir_.filePath(QStringLiteral("belegt.xlsx"));
    // The folder has the name of the workbook, so the run gets as far as writing and fails there,
    // after the ranking has been computed.
    QVERIFY(QDir().mkpath(blocked));
    window.evaluation.eval_output->setText(blocked);
    // An edit made after the preview stays as well.
    window.evaluation.profile[QStringLiteral("Sprint")].rule_label = QStringLiteral("eigene Regel");
    const auto profile_before = window.evaluation.profile;
    const int raw_rows = window.evaluation.cached_raw_df->row_count();
    window.boxes.clear();
    click(window, "Auswertung erstellen");
    wait_for_task(window);
    QTRY_COMPARE_WITH_TIMEOUT(window.boxes.size(), 1, kTaskTimeout);
    QCOMPARE(window.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(window.boxes[0].title, QStringLiteral("Fehler"));
    QVERIFY(window.boxes[0].text.contains(QStringLiteral("Details stehen in: ")));
    QCOMPARE(window.status(), QStringLiteral("Auswertung fehlgeschlagen."));

    QCOMPARE(window.evaluation.preview_summary_df.row_count(), 8);
    QCOMPARE(window.evaluation.preview_summary_df.column_names(), summary_columns);
    QCOMPARE(window.evaluation.profile, profile_before);
    QCOMPARE(window.evaluation.cached_raw_df->row_count(), raw_rows);
    // Still empty, since the preview hands nothing over and a failed export may not do so either,
    // although its ranking was complete.
    QVERIFY(window.certificate.certificate_source_df.empty());
    QVERIFY(QFileInfo(blocked).isDir());
}

void TestEvaluationPage::ranking_preview_grouped_by_evaluation_class() {
    RecordingWindow window;
    window.evaluation._add_eval_paths({results(results_lines(kAllFour))});
    wait_until_idle(window);
    QString title;
    QString group_column;
    QStringList labels;
    // Stays at -1 if the dialog is not seen or has no tabs, so neither case can be mistaken for a
    // count.
    int rows = -1;
    const ModalAnswer answer7([&](QDialog* dialog) {
        auto* preview = qobject_cast<fxl::app::DataPreviewDialog*>(dialog);
        QVERIFY(preview != nullptr);
        title = preview->windowTitle();
        group_column = preview->group_column();
        labels = preview->group_labels();
        rows = preview->tabs != nullptr ? preview->tabs->count() : -1;
        preview->accept();
    });
    click(window, "Vorschau");
    QCOMPARE(window.status(), QStringLiteral("Berechne Vorschau…"));
    wait_for_task(window);
    // Waits for a value that the lambda sets, because the dialog may open after the worker is
    // gone. The title is the first thing copied, and the other values are there once the event
    // loop returns to this line.
    QTRY_COMPARE_WITH_TIMEOUT(title, QStringLiteral("Vorschau – Rangliste"), kTaskTimeout);
    QCOMPARE(group_column, QStringLiteral("Wertungsklasse"));
    // Two classes times two sexes give four evaluation classes; the tab for all of them makes
    // five.
    QCOMPARE(labels.size(), 4);
    QVERIFY2(labels.contains(QStringLiteral("5a / Mädchen")), qPrintable(labels.join(", ")));
    QCOMPARE(rows, 5); // "Alle" and one tab per class and sex
    QCOMPARE(window.status(), QStringLiteral("Vorschau bereit."));
    QCOMPARE(window.evaluation.preview_summary_df.row_count(), 8);
    QVERIFY(
        window.evaluation.profile_status_label->text().startsWith("4 Disziplin(en) im Profil\n"));
    // A preview writes nothing and hands nothing to the certificate page.
    QVERIFY(window.certificate.certificate_source_df.empty());
    QVERIFY(window.boxes.isEmpty());

    // No suitable column gives an empty name. With "Wertungsgruppe" alone that column is used,
    // while the preview above, with its full table, was grouped by "Wertungsklasse".
    QCOMPARE(window.evaluation._preview_grouping_column(DataTable()), QString());
    DataTable groups_only;
    groups_only.add_column(QStringLiteral("Wertungsgruppe"));
    QCOMPARE(window.evaluation._preview_grouping_column(groups_only),
             QStringLiteral("Wertungsgruppe"));
}

void TestEvaluationPage::runs_keep_their_place_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("first size") << QSize(1520, 980);
    QTest::newRow("minimum size") << QSize(1300, 840);
}

// "Vorschau", "Auswertung erstellen" and the Export box stay where they are while the profile
// summary grows from the one-line note to its longest form (count, four disciplines, the line
// for the others), so that a second click lands where the first did.
void TestEvaluationPage::runs_keep_their_place() {
    QFETCH(QSize, size);
    RecordingWindow window;
    window.stack->setCurrentIndex(page_index(Page::Evaluation));
    window.resize(size);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Looked up by title, as the box has no member on the page; it is the lowest of the three
    // things measured and so feels any growth above it.
    QGroupBox* export_box = nullptr;
    for (QGroupBox* box : window.findChildren<QGroupBox*>()) {
        if (box->title() == QStringLiteral("Export")) {
            export_box = box;
        }
    }
    QVERIFY(export_box != nullptr);
    // Gives position and size of each widget as one text, so a failed comparison shows both in
    // readable form, for example "900,410 180×36".
    const auto places = [&] {
        QStringList seen;
        // The type is written out because the list mixes QPushButton and QGroupBox pointers, from
        // which the compiler could not deduce one element type.
        for (QWidget* widget : std::initializer_list<QWidget*>{
                 button(window, "Vorschau"), button(window, "Auswertung erstellen"), export_box}) {
            // A changed text only asks for a new layout; the layout is done when events are
            // handled. Without this the old positions would be read and the test would pass even
            // if the widgets were about to move.
            QCoreApplication::processEvents();
            const QRect r(widget->mapTo(&window, QPoint(0, 0)), widget->size());
            seen << QStringLiteral("%1,%2 %3×%4")
                        .arg(r.x())
                        .arg(r.y())
                        .arg(r.width())
                        .arg(r.height());
        }
        return seen;
    };

    window.evaluation._add_eval_paths(
        {results(results_lines(kAllFour + QStringList{"Hochsprung", "Schlagwurf"}))});
    wait_until_idle(window);
    QCOMPARE(stale_note(window), kStale);
    // Taken while the note about outdated results is on show. The finished preview takes that line
    // away, so the places have to hold when it goes as well.
    const QStringList before = places();

    const ModalAnswer answer([](QDialog* dialog) { dialog->accept(); });
    click(window, "Vorschau");
    wait_for_task(window);
    QTRY_COMPARE_WITH_TIMEOUT(window.status(), QStringLiteral("Vorschau bereit."), kTaskTimeout);
    QTRY_VERIFY(answer.answered());
    QLabel* summary = window.evaluation.profile_status_label;
    // Six lines have five line breaks: the count, four of the six disciplines and the line for the
    // other two.
    QCOMPARE(summary->text().count(u'\n'), 5);
    QVERIFY(summary->text().endsWith(QStringLiteral("… und 2 weitere Disziplinen")));
    QCOMPARE(places(), before);
    // All six lines are shown.
    const QRect text = summary->fontMetrics().boundingRect(QRect(0, 0, summary->width(), 10000),
                                                           Qt::TextWordWrap, summary->text());
    QVERIFY2(text.height() <= summary->height(),
             qPrintable(QStringLiteral("%1 px for %2").arg(summary->height()).arg(text.height())));
}

void TestEvaluationPage::empty_ranking_preview() {
    RecordingWindow window;
    const QString path = results(results_lines(kAllFour));
    window.evaluation._add_eval_paths({path});
    wait_until_idle(window);
    // The first preview is an ordinary one with eight rows. It puts something into the tables, so
    // the zeros at the end show that an empty run replaces them.
    const ModalAnswer answer8([](QDialog* dialog) { dialog->accept(); });
    click(window, "Vorschau");
    wait_for_task(window);
    QTRY_COMPARE_WITH_TIMEOUT(window.status(), QStringLiteral("Vorschau bereit."), kTaskTimeout);
    QCOMPARE(window.evaluation.preview_summary_df.row_count(), 8);

    // The file loses its rows after it was checked: the run finds nothing to rank.
    write(QFileInfo(path).fileName(), kHeader + u'\n');
    // The status already reads "Vorschau bereit." from the first run. Left as it is, the wait
    // below would succeed at once without telling anything about the second run.
    window._set_status(QString());
    bool table_shown = false;
    const ModalAnswer answer9([&table_shown](QDialog* dialog) {
        table_shown = true;
        dialog->accept();
    });
    click(window, "Vorschau");
    wait_for_task(window);
    QTRY_COMPARE_WITH_TIMEOUT(window.status(), QStringLiteral("Vorschau bereit."), kTaskTimeout);
    QCOMPARE(window.boxes.size(), 1);
    QCOMPARE(window.boxes[0].icon, QMessageBox::Information);
    QCOMPARE(window.boxes[0].title, QStringLiteral("Hinweis"));
    QCOMPARE(window.boxes[0].text,
             QStringLiteral("Es wurden keine Ranglisten-Daten erzeugt (leere Vorschau)."));
    // Nothing signals that a dialog will not come, so the event loop runs another 100 ms to give a
    // late one the chance to open before its absence is claimed.
    QTest::qWait(100);
    QVERIFY(!table_shown);
    QCOMPARE(window.evaluation.preview_summary_df.row_count(), 0);
    QCOMPARE(window.evaluation.preview_filtered_df.row_count(), 0);
}

// A discipline whose results hold no number is left out, and both runs say so.
void TestEvaluationPage::left_out_discipline_is_named() {
    QStringList lines = results_lines(kAllFour);
    for (const QString& line : results_lines({"Seilspringen"})) {
        QStringList fields = line.split(u';');
        // Field 5 is the number and field 6 its display text.
        // "Kind1;Muster;5a;w;Seilspringen;6;6,0" becomes "Kind1;Muster;5a;w;Seilspringen;;viel":
        // the discipline is present for all eight students, but neither field holds a number.
        fields[5] = QString();
        fields[6] = QStringLiteral("viel");
        lines << fields.join(u';');
    }
    RecordingWindow window;
    window.evaluation._add_eval_paths({results(lines)});
    wait_until_idle(window);
    // Kept in one place because the preview dialog and the box of the export have to show the same
    // sentence.
    const QString notice = QStringLiteral("Die Disziplin „Seilspringen“ wurde nicht gewertet, weil "
                                          "keines ihrer Ergebnisse eine lesbare Zahl enthält.");

    QString shown;
    const ModalAnswer answer([&shown](QDialog* dialog) {
        auto* preview = qobject_cast<fxl::app::DataPreviewDialog*>(dialog);
        QVERIFY(preview != nullptr);
        QVERIFY(preview->notice_label != nullptr);
        // The label exists and is also on show. This can be asked here because the lambda runs
        // while the dialog is open.
        QVERIFY(preview->notice_label->isVisible());
        shown = preview->notice_label->text();
        preview->accept();
    });
    click(window, "Vorschau");
    wait_for_task(window);
    QTRY_VERIFY_WITH_TIMEOUT(answer.answered(), kTaskTimeout);
    QCOMPARE(shown, QStringLiteral("Hinweis: ") + notice);

    window.evaluation.eval_output->setText(dir_.filePath(QStringLiteral("seil/auswertung.xlsx")));
    click(window, "Auswertung erstellen");
    wait_for_task(window);
    QTRY_COMPARE_WITH_TIMEOUT(window.boxes.size(), 1, kTaskTimeout);
    QCOMPARE(window.boxes[0].title, QStringLiteral("Erfolgreich"));
    // The data check names the discipline too, and the box points to it.
    QVERIFY2(window.boxes[0].text.endsWith(
                 QStringLiteral("übernommen.\n\nHinweis: ") + notice +
                 QStringLiteral("\n\n1 Hinweis zur Datenlage – zu sehen unter dem Knopf "
                                "„Auswertung erstellen“.")),
             qPrintable(window.boxes[0].text));
    // A ranked discipline gets a column named Punkte_ and its name, as the check for
    // Punkte_Dauerlauf in the next test shows; one left out gets no column and not an empty one.
    QVERIFY(
        !window.evaluation.preview_summary_df.has_column(QStringLiteral("Punkte_Seilspringen")));
}

// Files removed and a profile edited while an export runs stay as the teacher left them; the
// results of the run are taken over, and the chips follow the listed files.
void TestEvaluationPage::run_end_keeps_what_changed_meanwhile() {
    // Locals are destroyed in reverse order: release_at_end frees the task, then the window goes,
    // then the flag and the semaphores, and the hook is cleared last. This holds as well when a
    // failed check leaves the test early, so the hook and its references to these locals do not
    // reach the next test.
    struct HookReset {
        ~HookReset() { fxl::services::set_write_denial_hook({}); }
    } reset;
    // Made before the window and gone after it: the task may still use them while it ends.
    QSemaphore writing;
    QSemaphore go_on;
    // Lets the hook stop the first write only. It is atomic because the hook runs on the thread of
    // the task, not on that of the test.
    std::atomic<bool> first{true};
    RecordingWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.stack->setCurrentIndex(page_index(Page::Evaluation));
    // The endurance results are in a file of their own, so removing that file takes away exactly
    // one category and one discipline.
    const QString three = results(results_lines({"Sprint", "Weitsprung", "Ballwurf"}));
    const QString endurance = results(results_lines({"Dauerlauf"}));
    window.evaluation._add_eval_paths({three, endurance});
    wait_until_idle(window);
    QCOMPARE(chip_texts(window), (QStringList{"Sprint ✓", "Sprung ✓", "Wurf ✓", "Ausdauer ✓"}));

    // The workbook's write waits until the teacher has changed the page. A failed check below
    // must not leave the task waiting while the window waits for it.
    struct Release {
        QSemaphore& semaphore;
        ~Release() { semaphore.release(); }
    } release_at_end{go_on};
    // Two semaphores make a handshake: "writing" tells the test that the export has reached its
    // first write, and "go_on" holds it there until the page has been changed. The hook returns
    // false each time, so no write is denied; it serves only as a place to wait.
    fxl::services::set_write_denial_hook([&](const QString&) {
        if (first.exchange(false)) {
            writing.release();
            go_on.acquire();
        }
        return false;
    });
    window.evaluation.eval_output->setText(
        dir_.filePath(QStringLiteral("waehrend/auswertung.xlsx")));
    click(window, "Auswertung erstellen");
    // Blocks without running the event loop, so the window cannot take any message from the task
    // in the meantime. If the export does not reach its write within the limit, this returns false
    // and the test ends instead of hanging.
    QVERIFY(writing.tryAcquire(1, kTaskTimeout));

    click_item(window.evaluation.eval_file_list, endurance);
    click(window, "Auswahl entfernen");
    // The reading of the shorter list waits behind the export, and is not refused.
    QVERIFY(window.boxes.isEmpty());
    QCOMPARE(window.evaluation.category_status_label->text(),
             QStringLiteral("Die Dateien werden gelesen…"));
    // Edited while the run still holds the options it was started with, in which Sprint has its
    // former direction. Taking over the run's profile at the end would undo this.
    window.evaluation.profile[QStringLiteral("Sprint")].direction = QStringLiteral("min");
    go_on.release();
    wait_for_task(window);

    QCOMPARE(window.boxes.size(), 1);
    QCOMPARE(window.boxes[0].title, QStringLiteral("Erfolgreich"));
    QCOMPARE(window.evaluation.eval_files, QStringList{three});
    // The page holds the reading of the files as they are now, with the teacher's edit.
    QCOMPARE(window.evaluation.profile.keys(), (QStringList{"Ballwurf", "Sprint", "Weitsprung"}));
    QCOMPARE(window.evaluation.profile.value("Sprint").direction, QStringLiteral("min"));
    // Read afresh from the remaining file: 8 students in three disciplines are 24 rows. With the
    // reading of the run, which began with both files, there would be 32.
    QCOMPARE(window.evaluation.cached_raw_df->row_count(),
             fxl::services::read_eval_files({three}).table.row_count());
    QCOMPARE(chip_texts(window), (QStringList{"Sprint ✓", "Sprung ✓", "Wurf ✓", "Ausdauer fehlt"}));
    // The run's results are taken over and marked as no longer matching the page.
    QVERIFY(window.evaluation.preview_summary_df.has_column(QStringLiteral("Punkte_Dauerlauf")));
    QCOMPARE(window.certificate.certificate_source_df.row_count(), 8);
    QCOMPARE(stale_note(window), kStale);
}

// A click on "Vorschau" while the files just added are still being read waits for the
// reading and then runs on what was read; a refused rebuild keeps the reading; while the
// reading itself waits behind an export, the click is refused as during any task.
void TestEvaluationPage::actions_wait_for_the_reading() {
    RecordingWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.stack->setCurrentIndex(page_index(Page::Evaluation));
    // A read of the window's that the test holds, so that the files' own reading waits.
    QSemaphore held;
    // Frees the held job when the test is left early; otherwise it would wait on the semaphore
    // while the window waits for the job.
    struct Release {
        QSemaphore& semaphore;
        ~Release() { semaphore.release(); }
    } release_at_end{held};
    // The job blocks until held is released. The reading that _add_eval_paths() asks for next has
    // to queue behind it, which keeps the page in the state "Die Dateien werden gelesen…" for as
    // long as the test needs.
    QVERIFY(window._start_read(
        [&held] {
            held.acquire();
            return QVariant();
        },
        nullptr, true));
    window.evaluation._add_eval_paths({results(results_lines(kAllFour))});
    QCOMPARE(window.evaluation.category_status_label->text(),
             QStringLiteral("Die Dateien werden gelesen…"));

    QString title;
    const ModalAnswer answer([&title](QDialog* dialog) {
        title = dialog->windowTitle();
        dialog->accept();
    });
    click(window, "Vorschau");
    // Neither refused nor carried out: no box and no dialog yet. One release ends the held job,
    // the files are read after it, and only then does the click made here lead to the preview.
    QVERIFY(window.boxes.isEmpty());
    QVERIFY(!answer.answered());
    held.release();
    QVERIFY(answer.answered_soon());
    QCOMPARE(title, QStringLiteral("Vorschau – Rangliste"));
    wait_until_idle(window);
    QCOMPARE(window.shown(), QStringList());
    QCOMPARE(window.status(), QStringLiteral("Vorschau bereit."));

    // A "Profil neu aufbauen" refused during another task keeps what was read.
    QVERIFY(window._start_worker([&held] {
        held.acquire();
        return QVariant();
    }));
    click(window, "Profil neu aufbauen");
    QCOMPARE(window.shown(), QStringList{QStringLiteral("Hinweis: Es läuft bereits ein Vorgang.")});
    held.release();
    wait_until_idle(window);
    // The refusal has to come before the rebuild throws anything away; otherwise the page would be
    // left without a reading and with no new one on its way.
    QVERIFY(window.evaluation.cached_raw_df.has_value());
    QCOMPARE(window.evaluation.category_status_label->text(),
             QStringLiteral("Alle Pflichtkategorien sind vorhanden."));
    window.boxes.clear();

    // Behind an export the reading waits, and a click is refused.
    fxl::services::set_write_denial_hook([&held](const QString&) {
        held.acquire();
        return false;
    });
    struct HookReset {
        ~HookReset() { fxl::services::set_write_denial_hook({}); }
    } reset;
    window.evaluation.eval_output->setText(dir_.filePath(QStringLiteral("warten/auswertung.xlsx")));
    click(window, "Auswertung erstellen");
    window.evaluation._add_eval_paths({results(results_lines({"Hochsprung"}))});
    // Files were added during the export, so their reading waits for it. A click now would have to
    // wait for the export too, and therefore it is answered like any click during a running task.
    click(window, "Vorschau");
    QCOMPARE(window.shown(), QStringList{QStringLiteral("Hinweis: Es läuft bereits ein Vorgang.")});
    // More than the export will ask for, as the number of its writes is not known here and one
    // release too few would leave it waiting.
    held.release(100);
    wait_until_idle(window);
    QCOMPARE(window.evaluation.profile.size(), 5);
}

namespace {

// FXL_TEST_FIXTURES has to be a string literal, since the compiler joins it with the text after
// it. The files are used where they lie and not copied into dir_, so a test must not write to
// them.
QString check_fixture(const QString& name) {
    return QStringLiteral(FXL_TEST_FIXTURES "/data_check/") + name;
}

// What the teacher sees in the findings dialog: the intro, each tab with its column titles and
// rows ("a | b | c").
struct SeenFindings {
    QString intro;
    QStringList tabs;
    QMap<QString, QStringList> tables; // tab title -> header line, then the rows
    // Not set by look_at(); the test fills it from saved_label after saving.
    QString saved;
};

// Copies the visible texts out of the dialog, because its widgets and models may be gone by the
// time the test compares them.
SeenFindings look_at(fxl::app::DataFindingsDialog* dialog) {
    SeenFindings seen;
    seen.intro = dialog->intro_label->text();
    for (int t = 0; t < dialog->tabs->count(); ++t) {
        const QString title = dialog->tabs->tabText(t);
        seen.tabs << title;
        const auto* view = dialog->tabs->widget(t)->findChild<QTableView*>();
        QStringList lines;
        QStringList header;
        const QAbstractItemModel* model = view->model();
        for (int c = 0; c < model->columnCount(); ++c) {
            header << model->headerData(c, Qt::Horizontal).toString();
        }
        lines << header.join(QStringLiteral(" | "));
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c) {
                // data() without a role returns the display text, so this is what the cell shows
                // and not a value stored behind it.
                cells << model->index(r, c).data().toString();
            }
            lines << cells.join(QStringLiteral(" | "));
        }
        seen.tables.insert(title, lines);
    }
    return seen;
}

} // namespace

// The fixture school with one case of each finding, its student list on the QR page and a file
// that cannot be read: the page shows one line with the count, the line opens one tab per kind,
// the findings are saved as CSV, and the export goes ahead all the same.
void TestEvaluationPage::data_check_line_and_dialog() {
    RecordingWindow window;
    const QString broken = fxl::test::write_file(dir_.path(), QStringLiteral("leer.csv"), "");
    window.evaluation._add_eval_paths({check_fixture("ergebnisse_station_a.csv"),
                                       check_fixture("ergebnisse_station_b.csv"), broken});
    window.qr._add_student_paths({check_fixture("schuelerliste.csv")});
    // Ranks by year of birth, and so the evaluation classes in the findings read "2014 / Mädchen"
    // and not "5a / Mädchen".
    choose(window.evaluation.cmb_group_basis, QStringLiteral("Jahrgang"));
    wait_until_idle(window);
    window.boxes.clear(); // the unreadable file was named as it was read
    window.stack->setCurrentIndex(page_index(Page::Evaluation));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window is on screen, so this really means hidden: the files are read, but the findings
    // belong to a run and none has been made.
    QVERIFY(!window.evaluation.btn_findings->isVisible());

    const ModalAnswer close_preview([](QDialog* dialog) { dialog->accept(); });
    click(window, "Vorschau");
    wait_for_task(window);
    QTRY_VERIFY_WITH_TIMEOUT(close_preview.answered(), kTaskTimeout);
    // The count is part of the button's text, so finding it by this text checks the number as
    // well. It is the sum over the seven tabs: 3 + 2 + 4 + 2 + 2 + 1 + 1 = 15.
    QPushButton* line = button(window, "15 Hinweise zur Datenlage – anzeigen…");
    QVERIFY(line != nullptr);
    QVERIFY(line->isVisible());

    // Has no ending and lies in a folder that does not exist yet; saving has to add ".csv" and
    // create the folder.
    const QString csv = dir_.filePath(QStringLiteral("hinweise/datenlage"));
    window.save_file_answer = csv;
    SeenFindings seen;
    QStringList boxes_while_open;
    const ModalAnswer read([&](QDialog* dialog) {
        auto* findings = qobject_cast<fxl::app::DataFindingsDialog*>(dialog);
        QVERIFY(findings != nullptr);
        QCOMPARE(findings->windowTitle(), QStringLiteral("Hinweise zur Datenlage"));
        for (const QTableView* view : findings->views) {
            QVERIFY(!view->verticalHeader()->isVisible()); // the standard table settings
            QVERIFY(view->alternatingRowColors());
        }
        // An input file is never replaced by the findings.
        window.save_file_answer = check_fixture("schuelerliste.csv");
        QTest::mouseClick(find_button(dialog, QStringLiteral("Als CSV speichern…")),
                          Qt::LeftButton);
        // Copied at once, between the refused and the accepted attempt, so that it holds the box
        // of the first one alone.
        boxes_while_open = window.shown();
        QVERIFY(findings->saved_label->text().isEmpty());
        window.save_file_answer = csv;
        QTest::mouseClick(find_button(dialog, QStringLiteral("Als CSV speichern…")),
                          Qt::LeftButton);
        seen = look_at(findings);
        seen.saved = findings->saved_label->text();
        QTest::mouseClick(find_button(dialog, QStringLiteral("Schließen")), Qt::LeftButton);
    });
    QTest::mouseClick(line, Qt::LeftButton);
    QVERIFY(read.answered_soon());

    QVERIFY2(seen.intro.startsWith(QStringLiteral("15 Hinweise zur Datenlage: ")),
             qPrintable(seen.intro));
    QVERIFY2(
        seen.intro.endsWith(QStringLiteral("Verglichen mit der Schülerliste der QR-Vorbereitung.")),
        qPrintable(seen.intro));
    QCOMPARE(seen.tabs, (QStringList{"Übersprungene Zeilen (3)", "Nicht lesbare Ergebnisse (2)",
                                     "Fehlende Ergebnisse (4)", "Fehlende Angaben (2)",
                                     "Mögliche Doppelungen (2)", "Nur auf der Liste (1)",
                                     "Nicht auf der Liste (1)"}));
    // The last two rows differ only in the case of the first name. Each lacks what the other has,
    // so together they show how a second spelling splits one set of results.
    QCOMPARE(seen.tables.value("Fehlende Ergebnisse (4)"),
             (QStringList{"Nachname | Vorname | Klasse | Geschlecht | Wertungsklasse | Fehlende "
                          "Disziplinen",
                          "Dorn | Clara | 5a | w | 2014 / Mädchen | Ballwurf",
                          "Ernst | David | 5a | m | 2014 / Jungen | Weitsprung",
                          "Kühn | Jonas | 5b | m | 2013 / Jungen | Ballwurf, Dauerlauf",
                          "Kühn | jonas | 5b | m | 2013 / Jungen | Sprint, Weitsprung"}));
    const QStringList skipped = seen.tables.value("Übersprungene Zeilen (3)");
    QCOMPARE(skipped.size(), 4);
    QCOMPARE(skipped[0], QStringLiteral("Datei | Nachname | Vorname | Klasse | Geschlecht | "
                                        "Geburtstag | Angabe"));
    QVERIFY2(skipped[1].startsWith(
                 QStringLiteral("leer.csv |  |  |  |  |  | Datei nicht ausgewertet: ")),
             qPrintable(skipped[1]));
    // value(1) is the first row after the header line; for a shorter list it gives an empty string
    // and the comparison fails without reading past the end.
    QCOMPARE(seen.tables.value("Nur auf der Liste (1)").value(1),
             QStringLiteral("Lang | Karl | 5a | m | 15.03.2014 | schuelerliste.csv | kein "
                            "Ergebnis"));
    QCOMPARE(boxes_while_open.size(), 1);
    QVERIFY2(boxes_while_open[0].startsWith(QStringLiteral("Fehler: Die Ausgabedatei")),
             qPrintable(boxes_while_open[0]));
    QCOMPARE(seen.saved, QStringLiteral("Gespeichert: ") + QDir::toNativeSeparators(csv + ".csv"));
    const QStringList lines =
        QString::fromUtf8(fxl::test::read_file(csv + ".csv")).split(u'\n', Qt::SkipEmptyParts);
    // One header line and one line for each of the 15 findings, from all tabs together.
    QCOMPARE(lines.size(), 16);
    QVERIFY(lines[1].startsWith(QStringLiteral("Übersprungene Zeilen;;;;;;;;leer.csv;")));
    QVERIFY(window.file_dialogs.contains(QStringLiteral("Hinweise als CSV speichern")));

    // Nothing blocks the export; its box points to the line.
    window.boxes.clear();
    window.evaluation.eval_output->setText(dir_.filePath(QStringLiteral("check/auswertung.xlsx")));
    // "Als CSV speichern…" proposes the findings beside the workbook.
    QCOMPARE(window.evaluation._findings_csv_path(),
             dir_.filePath(QStringLiteral("check/auswertung_datenlage.csv")));
    click(window, "Auswertung erstellen");
    wait_for_task(window);
    QTRY_COMPARE_WITH_TIMEOUT(window.boxes.size(), 1, kTaskTimeout);
    QCOMPARE(window.boxes[0].title, QStringLiteral("Erfolgreich"));
    QVERIFY2(window.boxes[0].text.endsWith(QStringLiteral(
                 "15 Hinweise zur Datenlage – zu sehen unter dem Knopf „Auswertung erstellen“.")),
             qPrintable(window.boxes[0].text));
    QVERIFY(QFileInfo::exists(dir_.filePath(QStringLiteral("check/auswertung.xlsx"))));
    // The export made a run of its own, and its findings keep the line on show.
    QVERIFY(line->isVisible());

    // The list removed on the QR page: the next run compares with nothing and says how to.
    window.stack->setCurrentIndex(page_index(Page::Qr));
    click_item(window.qr.student_file_list, window.qr.student_files.first());
    QTest::mouseClick(find_button(window.stack->widget(page_index(Page::Qr)),
                                  QStringLiteral("Auswahl entfernen")),
                      Qt::LeftButton);
    window.stack->setCurrentIndex(page_index(Page::Evaluation));
    const ModalAnswer close_again([](QDialog* dialog) { dialog->accept(); });
    click(window, "Vorschau");
    wait_for_task(window);
    QTRY_VERIFY_WITH_TIMEOUT(close_again.answered(), kTaskTimeout);
    // Without the list the two kinds that compare with it cannot arise, and seven tabs become
    // five. They held one finding each, which would leave 13, so the other kinds also have one
    // finding fewer when there is no list to compare with.
    QCOMPARE(line->text(), QStringLiteral("12 Hinweise zur Datenlage – anzeigen…"));
    const ModalAnswer read_again([&seen](QDialog* dialog) {
        seen = look_at(qobject_cast<fxl::app::DataFindingsDialog*>(dialog));
        dialog->accept();
    });
    QTest::mouseClick(line, Qt::LeftButton);
    QVERIFY(read_again.answered_soon());
    QCOMPARE(seen.tabs.size(), 5);
    // The intro now ends by saying where a student list is loaded, in place of the sentence that
    // one was compared.
    QVERIFY2(seen.intro.endsWith(QStringLiteral("die auf der Seite QR-Vorbereitung geladen sind.")),
             qPrintable(seen.intro));
}

// The counterpart of the test above: eight students with a readable number in each of the four
// disciplines and no student list loaded, so there is nothing to report.
void TestEvaluationPage::clean_results_show_no_data_check_line() {
    RecordingWindow window;
    window.evaluation._add_eval_paths({results(results_lines(kAllFour))});
    wait_until_idle(window);
    window.stack->setCurrentIndex(page_index(Page::Evaluation));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const ModalAnswer close_preview([](QDialog* dialog) { dialog->accept(); });
    click(window, "Vorschau");
    wait_for_task(window);
    QTRY_VERIFY_WITH_TIMEOUT(close_preview.answered(), kTaskTimeout);
    // Asked with the window on screen and after a finished run, so the button is hidden because
    // nothing was found and not because the page is unshown or no run was made.
    QVERIFY(!window.evaluation.btn_findings->isVisible());
    QCOMPARE(window.evaluation.latest_findings.total(), 0);
}

// Defines main() with a QApplication, which the widgets need, and runs the slots of the class. The
// include after it is required because a class with Q_OBJECT in a .cpp file has its generated code
// compiled as part of that same file.
QTEST_MAIN(TestEvaluationPage)
#include "tst_evaluation_page.moc"
