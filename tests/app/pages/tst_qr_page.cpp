/*
 * Drives the page for student lists and QR cards inside a whole main window and checks what the
 * user sees and which files appear on disk. A test puts the answers for the file dialogs into its
 * own window, clicks the page's buttons and then reads the combos, hints, status line and recorded
 * message boxes. Lists enter mostly through the import assistant, which a prepared answer fills in
 * while the click that opened it is still being handled. Exports run on a worker, so a test has to
 * let the event loop run until `current_worker` is empty before it reads the result. Two tests
 * also hook into the export's writing, to refuse one file name or to hold the export at a known
 * point.
 */
#include "app/dialog_driver.h"
#include "app/recording_window.h"

#include "fxl_modern/app/dialogs/import_assistant_dialog.h"
#include "fxl_modern/app/shell/worker_thread.h"
#include "fxl_modern/services/qr_sheet_export.h"
#include "fxl_modern/services/save_file.h"
#include "support/pdf_reading.h"
#include "support/test_files.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <functional>

using fxl::app::ImportAssistantDialog;
using fxl::core::StudentMapping;
using fxl::test::PdfDocument;
using fxl::test::write_file;

namespace {

// Lists are written with this mark in front, and the exported payload CSV is expected to begin
// with the same three bytes.
const QByteArray kBom("\xEF\xBB\xBF");

// A student list as a school program writes it: UTF-8 with a byte-order mark, ";".
QString write_list(const QString& dir, const QString& name, const QString& text) {
    // The encoding matters for the test data: names such as "Yıldız" hold letters that Latin-1
    // does not have.
    return write_file(dir, name, kBom + text.toUtf8());
}

// Keys are the target fields, values the column texts as the combos offer them. These can differ
// from the header in the file: a column headed "Geburtsdatum" is offered as "Geburtstag", so that
// is the text to pass. An empty value means that the field gets no column.
StudentMapping mapping(const QString& vorname, const QString& nachname, const QString& klasse,
                       const QString& geschlecht, const QString& geburtstag) {
    // The keys have to match the names in `student_target_fields()`, because the assistant's
    // answer is looked up by them.
    return {{"Vorname", vorname},
            {"Nachname", nachname},
            {"Klasse", klasse},
            {"Geschlecht", geschlecht},
            {"Geburtstag", geburtstag}};
}

// The QR page: other pages carry buttons of the same texts.
QWidget* qr_page(fxl::app::MainWindow& window) {
    return window.stack->widget(fxl::app::page_index(fxl::app::Page::Qr));
}

// The order is that of the arguments of `mapping()`. The expected lists compared with `chosen()`
// rely on it, so a change here has to be made in those lists too.
QList<QComboBox*> mapping_combos(const RecordingWindow& window) {
    return {window.qr.cb_map_vorname, window.qr.cb_map_nachname, window.qr.cb_map_klasse,
            window.qr.cb_map_geschlecht, window.qr.cb_map_geburtstag};
}

// The page's mapping combos as the person reads them, in field order.
QStringList chosen(const RecordingWindow& window) {
    QStringList texts;
    for (const QComboBox* combo : mapping_combos(window)) {
        texts.push_back(combo->currentText());
    }
    return texts;
}

// Ctrl-clicks the given rows of the list, as a person picks several entries.
void select_rows(QListWidget* list, const QList<int>& rows) {
    // A Ctrl-click toggles a row, so a row that was still selected from before would be deselected
    // by it.
    list->clearSelection();
    for (const int row : rows) {
        QListWidgetItem* item = list->item(row);
        // The list is at most 68 pixels high, so a later row may lie outside the visible part,
        // where a click would miss it. The rectangle used below is in viewport coordinates and is
        // therefore taken after scrolling. The window must be shown before, so that the rows have
        // been laid out.
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->visualItemRect(item).center());
    }
}

// What the person does in the import assistant once it is open.
struct AssistantAnswer {
    // True by default, so that a test which accepts the import needs to give the mapping alone.
    // With false the mapping is not looked at.
    bool accept = true;
    StudentMapping mapping; // every field as the person leaves it
};

// Picks the files in the file dialog and answers the import assistant as soon as it is shown:
// sets its five combos and clicks "Import übernehmen", or clicks "Abbrechen". `seen` receives
// what its combos showed when it opened.
void import_through_assistant(RecordingWindow& window, const QStringList& paths,
                              const AssistantAnswer& answer, QStringList* seen = nullptr) {
    // The answers for both dialogs must be in place before the click at the end of this function,
    // since that click opens the one after the other. The lambda may hold `answer` and `seen` by
    // reference because both outlive the click.
    window.open_files_answer = paths;
    const ModalAnswer assistant([&answer, seen](QDialog* opened) {
        auto* dialog = qobject_cast<ImportAssistantDialog*>(opened);
        // On failure this returns from the lambda, not from the function around it.
        QVERIFY(dialog != nullptr);
        const QList<QComboBox*> combos = dialog->mapping_combos();
        // Read before any combo is changed, so that it shows the assistant's own proposal.
        // Clearing first lets a test pass the same list to several imports.
        if (seen != nullptr) {
            seen->clear();
            for (const QComboBox* combo : combos) {
                seen->push_back(combo->currentText());
            }
        }
        if (!answer.accept) {
            QTest::mouseClick(find_button(dialog, QStringLiteral("Abbrechen")), Qt::LeftButton);
            return;
        }
        const QStringList& fields = fxl::core::student_target_fields();
        // Pairs the combos with the fields by position, so both have to be in the same order. A
        // column text that the combo does not offer gives index -1, which leaves the combo without
        // a choice. For a required field the assistant then refuses the answer.
        for (int i = 0; i < combos.size(); ++i) {
            combos[i]->setCurrentIndex(combos[i]->findText(answer.mapping.value(fields[i])));
        }
        QTest::mouseClick(find_button(dialog, QStringLiteral("Import übernehmen")), Qt::LeftButton);
        if (dialog->isVisible()) {
            // Refused (a required field left empty): the test fails instead of waiting for ever.
            qWarning("the import assistant refused the answer");
        }
    });
    // Callers read the page straight after this function, so the whole import, with the
    // assistant's answer, takes place inside this click.
    click_button(qr_page(window), QStringLiteral("Schüler-CSV auswählen…"));
}

// Clicks "QR-PDF erzeugen" and waits until the task has ended.
void export_and_wait(RecordingWindow& window) {
    click_button(qr_page(window), QStringLiteral("QR-PDF erzeugen"));
    // The wait keeps processing events, which the end of the task needs in order to reach the
    // window. If the start was refused there is no worker and the wait ends at once, so the tests
    // of refusals can use this helper as well.
    QTRY_VERIFY_WITH_TIMEOUT(!window.current_worker, 20000);
}

// The code drawn in slot 0 of the first page, decoded from the rendered page.
QString first_code(const QString& pdf, int per_page) {
    // `per_page` has to be the number the PDF was exported with, because the place and size of
    // slot 0 are worked out from that layout.
    const PdfDocument doc(pdf);
    const auto g = fxl::services::qr_slot_geometry(fxl::services::qr_layout_for(per_page), 0);
    const double dpi = 150;
    // Widens the cut-out on all four sides, so that the code does not touch its edge.
    const double pad = 6;
    const auto codes = fxl::test::decode_qr_codes(fxl::test::pdf_region(
        doc.render(0, dpi), g.code_x - pad, g.code_y - pad, g.code_x + g.code_side + pad,
        g.code_y + g.code_side + pad, dpi, fxl::services::kA4Height));
    // Anything but exactly one code gives an empty text, so a missing code and a cut-out that
    // catches a neighbour both fail the caller's comparison.
    return codes.size() == 1 ? codes.front().text : QString();
}

// Ends each test with no write hook left behind.
struct HookGuard {
    // An empty function takes the hook away. A destructor does this even when a failed check
    // leaves the test early, and otherwise the hook would act on the tests that follow. The tests
    // declare the guard before the window, so it is destroyed after it.
    ~HookGuard() { fxl::services::set_write_denial_hook({}); }
};

// Three students in three classes, not sorted by class, with the sex written in different ways and
// the last birthday empty. The export is expected to turn "male" and "m" into "m" and "female"
// into "w", to keep the order of the rows, and to make three cards and, if asked, three class
// PDFs.
const QString kClassList = QStringLiteral("Vorname;Nachname;Klasse;Geschlecht;Geburtsdatum\n"
                                          "Jürgen;Groß;5b;male;03.04.2014\n"
                                          "Zoë;Schäfer;5a;female;11.02.2014\n"
                                          "Ömer;Yıldız;10c;m;\n");

// Writes the class list to `path` and imports it with every column mapped as named.
void import_class_list(RecordingWindow& window, const QString& path) {
    const QFileInfo info(path);
    import_through_assistant(
        window, {write_list(info.path(), info.fileName(), kClassList)},
        {.mapping = mapping("Vorname", "Nachname", "Klasse", "Geschlecht", "Geburtstag")});
}

} // namespace

// The tests share nothing but the folder for their input lists: each one makes a window of its
// own, so page state does not carry over. A slot whose name ends in `_data` supplies the rows for
// the slot named without that ending.
class TestQrPage : public QObject {
    Q_OBJECT

private slots:
    void init();
    void empty_page();
    void file_count_hint_data();
    void file_count_hint();
    void assistant_choice_wins_over_the_suggestion();
    void assistant_column_missing_in_first_file_keeps_the_automatic_choice();
    void rejected_assistant_changes_nothing();
    void removing_files();
    void removing_the_first_file_follows_the_new_first_file();
    void unreadable_new_first_file_keeps_the_combos();
    void auto_mapping_button();
    void save_as();
    void export_writes_what_the_message_lists_data();
    void export_writes_what_the_message_lists();
    void unwritable_output_folder_falls_back_to_the_lists_folder();
    void payload_csv_held_open_is_named_in_the_message();
    void start_without_files_is_refused();
    void incomplete_mapping_reaches_the_error_dialog();
    void lists_with_other_headers_are_mapped_by_their_own_columns();
    void second_start_is_refused_and_the_first_export_finishes();

private:
    // Lives as long as the test object, so lists written by earlier tests are still there. The
    // tests therefore use file names of their own, and exports whose folder is checked go to a
    // separate temporary folder.
    QTemporaryDir dir_;
};

// QtTest calls this before each test and again for each data row. Making a folder that already
// exists counts as success, so the repetition does no harm.
void TestQrPage::init() {
    // The default output folder (Documents in the test's own home) holds the error log.
    QDir().mkpath(QDir::home().filePath(QStringLiteral("Documents")));
}

// Covers the page before any list is loaded: its structure and texts, the defaults, and the hint
// text that follows the number of codes per page. The structure is read first, while positions and
// sizes need the window to be on screen.
void TestQrPage::empty_page() {
    RecordingWindow window;
    auto* splitter = qr_page(window)->findChild<QSplitter*>();
    QVERIFY(splitter != nullptr);
    QCOMPARE(splitter->count(), 2);
    QVERIFY(!splitter->childrenCollapsible());
    QCOMPARE(splitter->widget(0)->sizePolicy().horizontalStretch(), 4);
    QCOMPARE(splitter->widget(1)->sizePolicy().horizontalStretch(), 3);

    // Each half holds its two groups, top to bottom.
    const auto group_titles = [](const QWidget* half) {
        // `findChildren` gives no order on the screen, so the groups are sorted by their y
        // position. Those positions are right only after the layout has run, which is why the
        // lambda is called after the window has been shown.
        QList<const QGroupBox*> groups;
        for (const QGroupBox* group : half->findChildren<QGroupBox*>()) {
            groups.push_back(group);
        }
        std::sort(groups.begin(), groups.end(),
                  [](const QGroupBox* a, const QGroupBox* b) { return a->y() < b->y(); });
        QStringList titles;
        for (const QGroupBox* group : groups) {
            titles.push_back(group->title());
        }
        return titles;
    };
    window.resize(1300, 840);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A page that is not the current one of the stack is not laid out for display, so the splitter
    // would have no meaningful sizes yet.
    window.stack->setCurrentIndex(fxl::app::page_index(fxl::app::Page::Qr));
    // Besides waiting for the layout, this makes sure that the right half is wider than zero, as
    // it is the divisor in the next check.
    QTRY_VERIFY(splitter->width() > 0 && splitter->sizes().value(1) > 0);
    // The halves open in the proportion of their stretch, not of their size hints.
    const QList<int> sizes = splitter->sizes();
    // Widths are whole pixels, so 4:3 is met only approximately. Halves of 700 and 525 give 1.333
    // and pass; 712 and 525 give 1.356, which is off by more than 0.02 and fails.
    QVERIFY2(qAbs(double(sizes[0]) / sizes[1] - 4.0 / 3.0) < 0.02,
             qPrintable(QStringLiteral("%1 : %2").arg(sizes[0]).arg(sizes[1])));
    QCOMPARE(group_titles(splitter->widget(0)),
             (QStringList{"Schüler-CSV-Dateien", "Spaltenzuordnung"}));
    QCOMPARE(group_titles(splitter->widget(1)), (QStringList{"QR-Ausgabe", "Hinweise"}));
    QCOMPARE(rows_out_of_level(splitter->findChild<QFormLayout*>()), QStringList{});
    for (const char* text : {"Schüler-CSV auswählen…", "Auswahl entfernen", "Auto-Zuordnung",
                             "Speichern unter…", "QR-PDF erzeugen"}) {
        QVERIFY2(find_button(splitter, text) != nullptr, qPrintable(text));
    }
    QCOMPARE(find_button(splitter, "Schüler-CSV auswählen…")->objectName(), "PrimaryButton");
    QCOMPARE(find_button(splitter, "QR-PDF erzeugen")->objectName(), "PrimaryButton");

    QCOMPARE(window.qr.student_files_hint->text(), "Keine Schüler-CSV-Dateien geladen");
    // The birthday has no column either, yet it is not listed, because it is the one optional
    // field.
    QCOMPARE(window.qr.student_mapping_hint->text(),
             "Pflichtfelder fehlen: Vorname, Nachname, Klasse, Geschlecht");
    for (const QComboBox* combo : mapping_combos(window)) {
        // Before the first list there is not even the blank entry that stands for "no column".
        QCOMPARE(combo->count(), 0);
    }
    QCOMPARE(window.qr.student_file_list->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(window.qr.student_file_list->minimumHeight(), 44);
    QCOMPARE(window.qr.student_file_list->maximumHeight(), 68);

    // The default path is built from the home folder and shown with the separators of the
    // platform.
    QCOMPARE(window.qr.qr_output->text(),
             QDir::toNativeSeparators(QDir::home().filePath("Documents/fxl_qr_codes.pdf")));
    QCOMPARE(window.qr.chk_cut_guides->text(), "Schnittmarken / Kartenschablone");
    QVERIFY(window.qr.chk_cut_guides->isChecked());
    QCOMPARE(window.qr.chk_split_class->text(), "Zusätzlich PDF je Klasse erzeugen");
    QVERIFY(!window.qr.chk_split_class->isChecked());
    QCOMPARE(combo_texts(window.qr.cmb_qr_per_page), (QStringList{"6", "12"}));
    QCOMPARE(window.qr.cmb_qr_per_page->currentText(), "6");

    auto* pane = splitter->findChild<QPlainTextEdit*>("ReadOnlyPane");
    QVERIFY(pane != nullptr && pane->isReadOnly());
    const QString hints = "Die QR-Vorbereitung übernimmt die fünf Kernattribute:\n"
                          "Vorname • Nachname • Klasse • Geschlecht • Geburtstag\n\n"
                          "Die Ausgabe erzeugt:\n"
                          "• eine Gesamt-PDF mit %1 QR-Codes pro Seite\n"
                          "• optional zusätzliche Klassen-PDFs\n"
                          "• eine Payload-CSV für Kontrolle / Nachverfolgung";
    QCOMPARE(pane->toPlainText(), hints.arg(6));
    // The hints name the number chosen.
    choose(window.qr.cmb_qr_per_page, "12");
    QCOMPARE(pane->toPlainText(), hints.arg(12));
    // Going back to 6 shows that the text is built anew for each choice and not just altered once.
    choose(window.qr.cmb_qr_per_page, "6");
    QCOMPARE(pane->toPlainText(), hints.arg(6));
    QVERIFY(window.boxes.isEmpty());
}

void TestQrPage::file_count_hint_data() {
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("status");
    // No file: the file dialog was cancelled and the assistant never opened.
    QTest::newRow("none") << 0 << "Keine Schüler-CSV-Dateien geladen"
                          << "Bereit.";
    // The hint has separate wording for one file and for several, whereas the status line uses the
    // same "(en)" form for any number.
    QTest::newRow("one") << 1 << "1 Schüler-CSV-Datei geladen"
                         << "1 Schülerdatei(en) per Assistent übernommen.";
    QTest::newRow("three") << 3 << "3 Schüler-CSV-Dateien geladen"
                           << "3 Schülerdatei(en) per Assistent übernommen.";
}

void TestQrPage::file_count_hint() {
    QFETCH(int, files);
    QFETCH(QString, hint);
    QFETCH(QString, status);
    RecordingWindow window;
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        paths.push_back(write_list(dir_.path(), QStringLiteral("count_%1.csv").arg(i), kClassList));
    }
    // Without files no assistant opens, so there must be no answer waiting for one. The button is
    // clicked directly instead.
    if (files == 0) {
        window.open_files_answer = {};
        click_button(qr_page(window), "Schüler-CSV auswählen…");
    } else {
        import_through_assistant(
            window, paths,
            {.mapping = mapping("Vorname", "Nachname", "Klasse", "Geschlecht", "Geburtstag")});
    }
    // The title is recorded once per click, for a cancelled dialog too.
    QCOMPARE(window.file_dialogs, QStringList{"Schüler-CSV auswählen"});
    QCOMPARE(window.qr.student_files_hint->text(), hint);
    QCOMPARE(window.status(), status);
    // The page keeps the paths twice, in `student_files` and as rows of the list widget, and the
    // two must stay in step.
    QCOMPARE(window.qr.student_files.size(), files);
    QCOMPARE(window.qr.student_file_list->count(), files);
    QVERIFY(window.boxes.isEmpty());
}

void TestQrPage::assistant_choice_wins_over_the_suggestion() {
    RecordingWindow window;
    // The automatic mapping takes "Vorname" for Vorname; the person takes the call name.
    const QString list = write_list(dir_.path(), "rufname.csv",
                                    "Vorname;Rufname;Nachname;Klasse;Geschlecht;Geburtsdatum\n"
                                    "Anna-Lena;Lena;Groß;5a;w;01.02.2014\n");
    // Filled by both imports below: first with the assistant's own proposal, then with what it
    // takes over from the page.
    QStringList seen;
    import_through_assistant(
        window, {list},
        {.mapping = mapping("Rufname", "Nachname", "Klasse", "Geschlecht", "Geburtstag")}, &seen);
    // The page has no mapping yet: the assistant proposes its own.
    QCOMPARE(seen, (QStringList{"Vorname", "Nachname", "Klasse", "Geschlecht", "Geburtstag"}));
    QCOMPARE(window.qr.student_files, QStringList{QDir::toNativeSeparators(list)});
    // The blank entry comes first, then the columns in the order of the file. The header
    // "Geburtsdatum" appears under the name "Geburtstag".
    QCOMPARE(
        combo_texts(window.qr.cb_map_vorname),
        (QStringList{"", "Vorname", "Rufname", "Nachname", "Klasse", "Geschlecht", "Geburtstag"}));
    QCOMPARE(chosen(window),
             (QStringList{"Rufname", "Nachname", "Klasse", "Geschlecht", "Geburtstag"}));
    QCOMPARE(window.qr.student_mapping_hint->text(),
             "Zuordnung vollständig. Geburtsdatum wird mit exportiert.");
    QCOMPARE(window.status(), "1 Schülerdatei(en) per Assistent übernommen.");

    // The same file again adds nothing, but the assistant starts from the page's mapping, the
    // combos are refilled and the assistant's choice is applied, an empty birthday included.
    import_through_assistant(
        window, {list}, {.mapping = mapping("Vorname", "Nachname", "Klasse", "Geschlecht", "")},
        &seen);
    QCOMPARE(seen, (QStringList{"Rufname", "Nachname", "Klasse", "Geschlecht", "Geburtstag"}));
    // The path is already in the list, so it is not added a second time. The status below counts
    // the files that are new, hence 0.
    QCOMPARE(window.qr.student_files.size(), 1);
    QCOMPARE(chosen(window), (QStringList{"Vorname", "Nachname", "Klasse", "Geschlecht", ""}));
    QCOMPARE(window.qr.student_mapping_hint->text(),
             "Zuordnung vollständig. Geburtsdatum ist aktuell nicht zugeordnet.");
    QCOMPARE(window.status(), "0 Schülerdatei(en) per Assistent übernommen.");
}

void TestQrPage::assistant_column_missing_in_first_file_keeps_the_automatic_choice() {
    RecordingWindow window;
    const QString first = write_list(dir_.path(), "erste.csv", kClassList);
    const QString second = write_list(dir_.path(), "zweite.csv",
                                      "Rufname;Nachname;Klasse;Geschlecht;Geburtsdatum\n"
                                      "Lena;Groß;5a;w;01.02.2014\n");
    import_through_assistant(
        window, {first},
        {.mapping = mapping("Vorname", "Nachname", "Klasse", "Geschlecht", "Geburtstag")});
    // The assistant can offer "Rufname" because it is in the newly picked file, while the combos
    // of the page go by the first file in the list.
    import_through_assistant(
        window, {second},
        {.mapping = mapping("Rufname", "Nachname", "Klasse", "Geschlecht", "Geburtstag")});
    QCOMPARE(window.qr.student_files,
             (QStringList{QDir::toNativeSeparators(first), QDir::toNativeSeparators(second)}));
    // The combos offer the first file's columns; it has no "Rufname".
    QVERIFY(window.qr.cb_map_vorname->findText("Rufname") < 0);
    QCOMPARE(chosen(window),
             (QStringList{"Vorname", "Nachname", "Klasse", "Geschlecht", "Geburtstag"}));
    QCOMPARE(window.qr.student_files_hint->text(), "2 Schüler-CSV-Dateien geladen");
}

void TestQrPage::rejected_assistant_changes_nothing() {
    RecordingWindow window;
    const QString list = write_list(dir_.path(), "abgelehnt.csv", kClassList);
    // The empty mapping is not used, as the answer is to cancel. Afterwards the page must look as
    // it did before the click, down to its empty combos.
    import_through_assistant(window, {list}, {.accept = false, .mapping = {}});
    QVERIFY(window.qr.student_files.isEmpty());
    QCOMPARE(window.qr.student_file_list->count(), 0);
    QCOMPARE(window.qr.cb_map_vorname->count(), 0);
    QCOMPARE(window.qr.student_files_hint->text(), "Keine Schüler-CSV-Dateien geladen");
    QCOMPARE(window.status(), "Bereit.");
}

void TestQrPage::removing_files() {
    RecordingWindow window;
    // The rows are clicked with the mouse further down, which needs a list that has been laid out.
    window.show();
    QStringList paths;
    for (const char* name : {"a.csv", "b.csv", "c.csv"}) {
        paths.push_back(write_list(dir_.path(), name, kClassList));
    }
    import_through_assistant(
        window, paths,
        {.mapping = mapping("Vorname", "Nachname", "Klasse", "Geschlecht", "Geburtstag")});
    // A choice that differs from the automatic one. If removing files mapped the columns anew
    // without need, "Geburtstag" would come back and the comparisons below would notice.
    choose(window.qr.cb_map_geburtstag, "");

    click_button(qr_page(window), "Auswahl entfernen");
    // With no row selected the button still reports a result, but removes nothing.
    QCOMPARE(window.status(), "0 Datei(en) entfernt.");
    QCOMPARE(window.qr.student_files.size(), 3);

    // The second and third: the first file stays, so do the combos and the person's choice.
    select_rows(window.qr.student_file_list, {1, 2});
    click_button(qr_page(window), "Auswahl entfernen");
    QCOMPARE(window.status(), "2 Datei(en) entfernt.");
    // The page stores paths with the separators of the platform, so the expected path has to be
    // converted as well.
    QCOMPARE(window.qr.student_files, QStringList{QDir::toNativeSeparators(paths[0])});
    QCOMPARE(window.qr.student_file_list->count(), 1);
    QCOMPARE(window.qr.student_file_list->item(0)->text(), QDir::toNativeSeparators(paths[0]));
    QCOMPARE(window.qr.student_files_hint->text(), "1 Schüler-CSV-Datei geladen");
    QCOMPARE(chosen(window), (QStringList{"Vorname", "Nachname", "Klasse", "Geschlecht", ""}));

    // The last one: nothing is left to read, the combos keep what they show.
    select_rows(window.qr.student_file_list, {0});
    click_button(qr_page(window), "Auswahl entfernen");
    QCOMPARE(window.status(), "1 Datei(en) entfernt.");
    QVERIFY(window.qr.student_files.isEmpty());
    QCOMPARE(window.qr.student_files_hint->text(), "Keine Schüler-CSV-Dateien geladen");
    QCOMPARE(chosen(window), (QStringList{"Vorname", "Nachname", "Klasse", "Geschlecht", ""}));
    // The hint goes by the combos and not by the files, so it still calls the mapping complete
    // when the list is empty.
    QCOMPARE(window.qr.student_mapping_hint->text(),
             "Zuordnung vollständig. Geburtsdatum ist aktuell nicht zugeordnet.");
    QVERIFY(window.boxes.isEmpty());
}

void TestQrPage::removing_the_first_file_follows_the_new_first_file() {
    RecordingWindow window;
    window.show();
    // This list has both "Klasse" and "Kurs", and the person takes "Kurs" for the class. The
    // second list has "Kurs" but no "Klasse", and adds a birthday. So after the removal one choice
    // has to be kept and one field has to be filled.
    const QString first = write_list(dir_.path(), "kurs_ohne_geburt.csv",
                                     "Vorname;Nachname;Klasse;Kurs;Geschlecht\n"
                                     "Anna;Groß;5;5a;w\n");
    const QString second = write_list(dir_.path(), "kurs_mit_geburt.csv",
                                      "Vorname;Nachname;Kurs;Geschlecht;Geburtsdatum\n"
                                      "Ben;Klein;6b;m;01.01.2013\n");
    import_through_assistant(window, {first, second},
                             {.mapping = mapping("Vorname", "Nachname", "Kurs", "Geschlecht", "")});
    QCOMPARE(chosen(window), (QStringList{"Vorname", "Nachname", "Kurs", "Geschlecht", ""}));

    select_rows(window.qr.student_file_list, {0});
    click_button(qr_page(window), "Auswahl entfernen");
    QCOMPARE(window.qr.student_files, QStringList{QDir::toNativeSeparators(second)});
    // The combos offer the remaining file's columns; the choices it still has are kept, and
    // the birthday it adds is taken automatically.
    QCOMPARE(combo_texts(window.qr.cb_map_klasse),
             (QStringList{"", "Vorname", "Nachname", "Kurs", "Geschlecht", "Geburtstag"}));
    QCOMPARE(chosen(window),
             (QStringList{"Vorname", "Nachname", "Kurs", "Geschlecht", "Geburtstag"}));
    QCOMPARE(window.qr.student_mapping_hint->text(),
             "Zuordnung vollständig. Geburtsdatum wird mit exportiert.");
    QCOMPARE(window.status(), "1 Datei(en) entfernt.");
}

void TestQrPage::unreadable_new_first_file_keeps_the_combos() {
    RecordingWindow window;
    window.show();
    const QString readable = write_list(dir_.path(), "lesbar.csv", kClassList);
    // A file of zero bytes has no header from which columns could be read. The import still takes
    // it, since the readable list comes first.
    const QString empty = write_file(dir_.path(), "leer.csv", QByteArray());
    import_through_assistant(
        window, {readable, empty},
        {.mapping = mapping("Vorname", "Nachname", "Klasse", "Geschlecht", "Geburtstag")});
    const QStringList before = combo_texts(window.qr.cb_map_vorname);

    select_rows(window.qr.student_file_list, {0});
    click_button(qr_page(window), "Auswahl entfernen");
    // The failure to read the columns gives a warning but does not undo the removal: the path is
    // gone and the status counts it, as the last checks show.
    QCOMPARE(window.boxes.size(), 1);
    QCOMPARE(window.boxes[0].title, "Hinweis");
    QCOMPARE(window.boxes[0].icon, QMessageBox::Warning);
    // The fixed opening is 38 characters long with its line break, so a length above 40 means that
    // a reason follows it.
    QVERIFY2(window.boxes[0].text.startsWith("Spalten konnten nicht gelesen werden:\n") &&
                 window.boxes[0].text.size() > 40,
             qPrintable(window.boxes[0].text));
    QCOMPARE(combo_texts(window.qr.cb_map_vorname), before);
    QCOMPARE(chosen(window),
             (QStringList{"Vorname", "Nachname", "Klasse", "Geschlecht", "Geburtstag"}));
    QCOMPARE(window.qr.student_files, QStringList{QDir::toNativeSeparators(empty)});
    QCOMPARE(window.status(), "1 Datei(en) entfernt.");
}

void TestQrPage::auto_mapping_button() {
    RecordingWindow window;
    // Without files the button does nothing at all.
    click_button(qr_page(window), "Auto-Zuordnung");
    QVERIFY(window.boxes.isEmpty());
    QCOMPARE(window.status(), "Bereit.");

    const QString list = dir_.filePath("auto.csv");
    import_class_list(window, list);
    // Two fields swapped and one emptied. The hint names the empty one alone, because it looks at
    // whether a field has a column and not at which one.
    choose(window.qr.cb_map_vorname, "Nachname");
    choose(window.qr.cb_map_nachname, "Vorname");
    choose(window.qr.cb_map_geschlecht, "");
    QCOMPARE(window.qr.student_mapping_hint->text(), "Pflichtfelder fehlen: Geschlecht");
    click_button(qr_page(window), "Auto-Zuordnung");
    QCOMPARE(chosen(window),
             (QStringList{"Vorname", "Nachname", "Klasse", "Geschlecht", "Geburtstag"}));
    QCOMPARE(window.status(), "Spalten automatisch zugeordnet.");

    // The first file has gone from the disk: the failure is shown, the combos stay.
    QVERIFY(QFile::remove(list));
    // Puts back the neutral text, so that a success message set by the failing attempt would show
    // up in the check below.
    window._set_status("Bereit.");
    click_button(qr_page(window), "Auto-Zuordnung");
    QCOMPARE(window.boxes.size(), 1);
    QCOMPARE(window.boxes[0].title, "Fehler");
    QCOMPARE(window.boxes[0].icon, QMessageBox::Critical);
    QVERIFY(!window.boxes[0].text.isEmpty());
    QCOMPARE(window.status(), "Bereit.");
    QCOMPARE(chosen(window),
             (QStringList{"Vorname", "Nachname", "Klasse", "Geschlecht", "Geburtstag"}));
}

void TestQrPage::save_as() {
    RecordingWindow window;
    const QString before = window.qr.qr_output->text();
    // An empty answer stands for a cancelled dialog, and the path in the field must then stay as
    // it was.
    window.save_file_answer.clear();
    click_button(qr_page(window), "Speichern unter…");
    QCOMPARE(window.qr.qr_output->text(), before);
    // The path goes into the field as chosen, although this test does not create the folder
    // "karten".
    window.save_file_answer = dir_.filePath("karten/klasse5.pdf");
    click_button(qr_page(window), "Speichern unter…");
    QCOMPARE(window.qr.qr_output->text(), dir_.filePath("karten/klasse5.pdf"));
    QCOMPARE(window.file_dialogs, (QStringList{"QR-PDF speichern", "QR-PDF speichern"}));
}

void TestQrPage::export_writes_what_the_message_lists_data() {
    QTest::addColumn<bool>("split");
    QTest::addColumn<int>("per_page");
    QTest::addColumn<bool>("open");
    // The two rows change all three settings together. The three cards fit on one page with 6 as
    // well as with 12 per page, so the page count expected below is the same for both.
    QTest::newRow("main PDF only, 6 per page") << false << 6 << false;
    QTest::newRow("with class PDFs, 12 per page, opened") << true << 12 << true;
}

void TestQrPage::export_writes_what_the_message_lists() {
    QFETCH(bool, split);
    QFETCH(int, per_page);
    QFETCH(bool, open);
    RecordingWindow window;
    window.choose_open = open;
    // Holds the results alone, as the list is written to `dir_`. That allows the complete
    // comparison of file names at the end.
    QTemporaryDir out;
    import_class_list(window, dir_.filePath("export.csv"));
    // Given without an ending: the export has to add ".pdf" and to derive "karten.payload.csv"
    // from the same base name.
    window.save_file_answer = out.filePath("karten");
    click_button(qr_page(window), "Speichern unter…");
    if (split) {
        QTest::mouseClick(window.qr.chk_split_class, Qt::LeftButton);
        QVERIFY(window.qr.chk_split_class->isChecked());
    }
    choose(window.qr.cmb_qr_per_page, QString::number(per_page));

    click_button(qr_page(window), "QR-PDF erzeugen");
    // Read straight after the click, before the wait below lets messages from the worker replace
    // the start text.
    QCOMPARE(window.status(), "Starte QR-Export…");
    QTRY_VERIFY_WITH_TIMEOUT(!window.current_worker, 20000);

    const QString pdf = out.filePath("karten.pdf");
    const QString csv = out.filePath("karten.payload.csv");
    QString message = "QR-PDF erstellt:\n" + pdf + "\n\nQR-Karten: 3";
    if (split) {
        message += "\n\nZusätzliche Klassen-PDFs: 3";
    }
    message += "\n\nPayload-CSV:\n" + csv;
    QCOMPARE(window.boxes.size(), 1);
    QCOMPARE(window.boxes[0].title, "Erfolgreich");
    QCOMPARE(window.boxes[0].text, message);
    QCOMPARE(window.status(), "QR-Export fertig.");
    // Just the main PDF is opened, even when class PDFs were made. The expected path is resolved,
    // since the temporary folder may be reached through a symbolic link.
    QCOMPARE(window.opened, open ? QStringList{QFileInfo(pdf).canonicalFilePath()} : QStringList{});

    QCOMPARE(PdfDocument(pdf).page_count(), 1);
    // A code holds the five fields joined by "|". The first card is that of the first row, Jürgen
    // in 5b, so the cards are not sorted by class.
    QCOMPARE(first_code(pdf, per_page), "Jürgen|Groß|5b|m|03.04.2014");
    QVERIFY(fxl::test::read_file(csv).startsWith(kBom + "Vorname;Nachname;Klasse;Geschlecht;"
                                                        "Geburtstag;QR_Payload"));
    QStringList expected{"karten.payload.csv", "karten.pdf"};
    if (split) {
        // The class is appended to the base name of the main PDF. Each class has one student here,
        // so slot 0 of a class PDF identifies its content.
        expected += QStringList{"karten_10c.pdf", "karten_5a.pdf", "karten_5b.pdf"};
        QCOMPARE(first_code(out.filePath("karten_5a.pdf"), per_page),
                 "Zoë|Schäfer|5a|w|11.02.2014");
        // The empty birthday keeps its place, which leaves a "|" at the end of the payload.
        QCOMPARE(first_code(out.filePath("karten_10c.pdf"), per_page), "Ömer|Yıldız|10c|m|");
    }
    QStringList written = QDir(out.path()).entryList(QDir::Files);
    written.sort();
    // Both lists are sorted by the same rule before they are compared, so the order in which the
    // folder returns its entries plays no part. A temporary file left behind would make the
    // comparison fail.
    expected.sort();
    QCOMPARE(written, expected);
}

void TestQrPage::unwritable_output_folder_falls_back_to_the_lists_folder() {
    RecordingWindow window;
    QTemporaryDir root;
    const QString folder = root.filePath("listen");
    import_class_list(window, QDir(folder).filePath("klasse.csv"));
    // Below a regular file no folder can be made, whoever runs the test.
    const QString blocker = write_file(root.path(), "blocker", "kein Ordner");
    // The spaces around the path must be trimmed, as the paths expected below have none. "ausgabe"
    // would have to be made inside a regular file, which forces the export to use another folder.
    window.qr.qr_output->setText("  " + blocker + "/ausgabe/karten.pdf  ");
    export_and_wait(window);

    // The file name asked for is kept and only the folder is replaced, by the one that holds the
    // student list.
    const QString pdf = QDir(folder).filePath("karten.pdf");
    const QString csv = QDir(folder).filePath("karten.payload.csv");
    const QString why = QStringLiteral("Hinweis: Der gewählte Ordner „%1/ausgabe“ konnte nicht "
                                       "verwendet werden: „%1“ ist eine Datei, kein Ordner. Die "
                                       "Ausgabe wurde deshalb in „%2“ gespeichert.")
                            .arg(blocker, folder);
    QCOMPARE(window.boxes.size(), 1);
    QCOMPARE(window.boxes[0].title, "Erfolgreich");
    QCOMPARE(window.boxes[0].text, "QR-PDF erstellt:\n" + pdf +
                                       "\n\nQR-Karten: 3\n\nPayload-CSV:\n" + csv + "\n\n" + why);
    QCOMPARE(PdfDocument(pdf).page_count(), 1);
    QVERIFY(QFile::exists(csv));

    // Once more: the cards already there stay, the new ones take a free name.
    const QByteArray first_cards = fxl::test::read_file(pdf);
    // Drops the box of the first run, so that the count and the index 0 below refer to the second.
    window.boxes.clear();
    export_and_wait(window);
    QCOMPARE(window.boxes.size(), 1);
    // The underscore in the pattern leaves out "karten.pdf" from the first run, so the single
    // match is the newly named file.
    const QStringList written = QDir(folder).entryList({"karten_*.pdf"}, QDir::Files);
    QCOMPARE(written.size(), 1);
    const QString second = QDir(folder).filePath(written.first());
    QVERIFY2(window.boxes[0].text.startsWith("QR-PDF erstellt:\n" + second + "\n"),
             qPrintable(window.boxes[0].text));
    QVERIFY2(window.boxes[0].text.endsWith(
                 QStringLiteral(" Was dort schon unter dem Namen „karten.pdf“ lag, blieb "
                                "unverändert; die neue Datei heißt „%1“.")
                     .arg(written.first())),
             qPrintable(window.boxes[0].text));
    // Compared byte by byte with the copy read before the second run, which shows that the first
    // PDF was not written again.
    QCOMPARE(fxl::test::read_file(pdf), first_cards);
    QCOMPARE(PdfDocument(second).page_count(), 1);
}

void TestQrPage::payload_csv_held_open_is_named_in_the_message() {
    HookGuard guard;
    RecordingWindow window;
    QTemporaryDir out;
    import_class_list(window, dir_.filePath("gesperrt.csv"));
    window.qr.qr_output->setText(out.filePath("karten.pdf"));
    const QString regular = out.filePath("karten.payload.csv");
    // Returning true refuses the write. The hook compares the complete path, so the PDF and a
    // payload CSV under another name can still be written.
    fxl::services::set_write_denial_hook(
        [regular](const QString& path) { return path == regular; });
    export_and_wait(window);

    const QStringList csvs = QDir(out.path()).entryList({"*.payload.csv"}, QDir::Files);
    // The pattern would match the regular name as well, so a count of one, together with the check
    // below, shows that only the substitute was written.
    QCOMPARE(csvs.size(), 1);
    // The substitute name puts eight digits, an underscore and six digits after "karten_". The
    // digits depend on the time of the run, so the form is checked and the name found is used in
    // the expected message.
    QVERIFY2(QRegularExpression("^karten_\\d{8}_\\d{6}\\.payload\\.csv$").match(csvs[0]).hasMatch(),
             qPrintable(csvs[0]));
    QCOMPARE(window.boxes.size(), 1);
    QCOMPARE(window.boxes[0].text,
             "QR-PDF erstellt:\n" + out.filePath("karten.pdf") +
                 "\n\nQR-Karten: 3\n\nPayload-CSV:\n" + out.filePath(csvs[0]) +
                 "\n\nHinweis: karten.payload.csv war gesperrt (vermutlich in einem anderen "
                 "Programm geöffnet). Die Payload-CSV wurde deshalb unter dem Namen mit "
                 "Zeitstempel gespeichert.");
}

void TestQrPage::start_without_files_is_refused() {
    RecordingWindow window;
    click_button(qr_page(window), "QR-PDF erzeugen");
    // The refusal comes before a worker is made and before the start text is set, so the status
    // line still says "Bereit." at the end.
    QVERIFY(!window.current_worker);
    QCOMPARE(window.boxes.size(), 1);
    QCOMPARE(window.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(window.boxes[0].title, "Fehler");
    QCOMPARE(window.boxes[0].text, "Bitte mindestens eine Schüler-CSV auswählen.");
    QCOMPARE(window.status(), "Bereit.");
}

void TestQrPage::incomplete_mapping_reaches_the_error_dialog() {
    RecordingWindow window;
    QTemporaryDir out;
    import_class_list(window, dir_.filePath("unvollstaendig.csv"));
    choose(window.qr.cb_map_vorname, "");
    choose(window.qr.cb_map_geschlecht, "");
    // The missing fields are named in field order, and the message of the failed export below uses
    // the same order.
    QCOMPARE(window.qr.student_mapping_hint->text(), "Pflichtfelder fehlen: Vorname, Geschlecht");
    window.qr.qr_output->setText(out.filePath("karten.pdf"));
    export_and_wait(window);

    QCOMPARE(window.boxes.size(), 1);
    QCOMPARE(window.boxes[0].title, "Fehler");
    QCOMPARE(window.boxes[0].icon, QMessageBox::Critical);
    // The log goes to the Documents folder, not next to the output. So the output folder can be
    // checked for being empty although an error was logged.
    const QString log = QDir::toNativeSeparators(QDir::home().filePath("Documents/fxl_error.log"));
    QCOMPARE(window.boxes[0].text, "Spaltenzuordnung unvollständig: Vorname, Geschlecht\n\n"
                                   "Details stehen in: " +
                                       log);
    QVERIFY(QDir(out.path()).isEmpty());
    // The page keeps its state; the status line says that the export failed.
    QCOMPARE(window.qr.student_files.size(), 1);
    QCOMPARE(window.status(), "QR-Export fehlgeschlagen.");
}

// The combos come from the first list; a second list that names its columns otherwise still
// gives a card to each of its students, and the box counts the cards and the rows left out.
void TestQrPage::lists_with_other_headers_are_mapped_by_their_own_columns() {
    RecordingWindow window;
    QTemporaryDir out;
    import_class_list(window, dir_.filePath("klasse_5.csv"));
    const QString second =
        write_list(dir_.path(), "class_6.csv",
                   "First Name;Surname;Class;Gender\nMia;Lee;6a;female\nTom;Ray;;male\n");
    // The assistant offers "First Name", "Class" and "Gender" under the names of the fields, but
    // "Surname" under its own. The first list has no "Surname", so the page keeps "Nachname". The
    // empty birthday is taken over by the page.
    import_through_assistant(
        window, {second}, {.mapping = mapping("Vorname", "Surname", "Klasse", "Geschlecht", "")});
    QCOMPARE(chosen(window), (QStringList{"Vorname", "Nachname", "Klasse", "Geschlecht", ""}));
    window.qr.qr_output->setText(out.filePath("karten.pdf"));
    export_and_wait(window);

    QCOMPARE(window.boxes.size(), 1);
    QCOMPARE(window.boxes[0].title, "Erfolgreich");
    // Three cards come from the class list and one from Mia. Tom has no class, so his row is
    // skipped and counted, which gives 4 cards and 1 row left out.
    QVERIFY2(window.boxes[0].text.startsWith(
                 "QR-PDF erstellt:\n" + out.filePath("karten.pdf") +
                 "\n\nQR-Karten: 4\n„class_6.csv“: 1 Zeile ohne Vorname, Nachname oder Klasse "
                 "übersprungen (1 ohne Klasse).\n\nPayload-CSV:"),
             qPrintable(window.boxes[0].text));
    // Mia's list has no birthday column, so her payload ends with an empty last field.
    QVERIFY(fxl::test::read_file(out.filePath("karten.payload.csv")).contains("Mia|Lee|6a|w|"));
    QCOMPARE(PdfDocument(out.filePath("karten.pdf")).page_count(), 1);

    // A list in which a required field has no column at all is refused before anything is
    // written, naming the list and the field.
    const QString third =
        write_list(dir_.path(), "ohne_klasse.csv", "Vorname;Nachname;Geschlecht\nEva;Roth;w\n");
    // Added without the file dialog and the assistant, because the assistant refuses an import in
    // which a required field is left empty.
    window.qr._add_student_paths({third});
    // A fresh folder is needed, since `out` already holds the files of the first export and could
    // not show that nothing was written.
    QTemporaryDir refused;
    window.qr.qr_output->setText(refused.filePath("karten.pdf"));
    window.boxes.clear();
    export_and_wait(window);
    QCOMPARE(window.boxes.size(), 1);
    QCOMPARE(window.boxes[0].title, "Fehler");
    QVERIFY2(window.boxes[0].text.startsWith("Diese Schülerlisten haben keine Spalte für ein "
                                             "Pflichtfeld: „ohne_klasse.csv“ (Klasse)."),
             qPrintable(window.boxes[0].text));
    QVERIFY(QDir(refused.path()).isEmpty());
}

void TestQrPage::second_start_is_refused_and_the_first_export_finishes() {
    HookGuard guard;
    RecordingWindow window;
    QTemporaryDir out;
    import_class_list(window, dir_.filePath("zweimal.csv"));
    window.qr.qr_output->setText(out.filePath("karten.pdf"));
    // Class PDFs are switched on so that the export still has a progress text to send after the
    // payload CSV, which is checked at the end.
    QTest::mouseClick(window.qr.chk_split_class, Qt::LeftButton);

    // The export waits in its first write until the second start has been refused.
    QSemaphore reached;
    // Both semaphores start at zero. `reached` tells the test that the export has come to its
    // write, and `release` lets the export go on. The hook runs on the worker's side, so it can
    // wait there while the test goes on clicking.
    QSemaphore release;
    fxl::services::set_write_denial_hook([&](const QString& path) {
        if (path.endsWith(".payload.csv")) {
            reached.release();
            // Bounded, so that a failing test cannot leave the export waiting for ever.
            release.tryAcquire(1, 20000);
        }
        // No write is refused: in this test the hook serves to delay the export, not to make it
        // fail.
        return false;
    });
    click_button(qr_page(window), "QR-PDF erzeugen");
    // Blocks without processing events, for at most 10 seconds. That is less than the 20 seconds
    // the hook waits, so the export is still held when the second click comes.
    QVERIFY(reached.tryAcquire(1, 10000));
    QVERIFY(window.current_worker);
    QSignalSpy progress(window.current_worker.get(), &fxl::app::WorkerThread::progress);

    // A text that the page does not set itself, so any change made by the refused start can be
    // seen.
    window._set_status("Zweiter Versuch");
    click_button(qr_page(window), "QR-PDF erzeugen");
    QCOMPARE(window.boxes.size(), 1);
    QCOMPARE(window.boxes[0].title, "Hinweis");
    QCOMPARE(window.boxes[0].text, "Es läuft bereits ein Vorgang.");
    // Nothing was started, so no start text replaces what the line says.
    QCOMPARE(window.status(), "Zweiter Versuch");

    // Must come before the wait below, which would otherwise last until the hook's own time limit
    // lets the export go on.
    release.release();
    QTRY_VERIFY_WITH_TIMEOUT(!window.current_worker, 20000);
    // The first write comes after the drawing, whose text was sent before the spy listened.
    QCOMPARE(progress.size(), 1);
    QCOMPARE(progress[0][0].toString(), "Erzeuge Klassen-PDFs…");
    // The first box is the refusal and the second the result of the export, so the refused start
    // has neither stopped nor replaced the running one.
    QCOMPARE(window.boxes.size(), 2);
    QCOMPARE(window.boxes[1].title, "Erfolgreich");
    QCOMPARE(window.status(), "QR-Export fertig.");
    QCOMPARE(PdfDocument(out.filePath("karten.pdf")).page_count(), 1);
}

// Supplies `main` with a QApplication, which widgets need. The include after it is required
// because the class with `Q_OBJECT` is defined in a source file and not in a header.
QTEST_MAIN(TestQrPage)
#include "tst_qr_page.moc"
