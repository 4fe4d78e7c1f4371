/*
 * Checks the main window from the outside: how it sorts dropped CSV files into results and student
 * lists, switches pages, adjusts its controls and routes the boxes of its dialogs. Most tests
 * build a RecordingWindow of their own, so lists, status and recorded boxes start fresh. Files are
 * written to one temporary directory and reach the window as drop events, through the pages' add
 * methods or through a chooser answer. Where results are read in the background, a test calls
 * wait_until_idle before it compares what the reading produced. The two table-driven tests take
 * their rows from the _data method of the same name.
 */
#include "app/dialog_driver.h"
#include "app/recording_window.h"

#include "fxl_modern/app/look/platform_fixes.h"
#include "fxl_modern/app/widgets/combo_popup_delegate.h"
#include "fxl_modern/app/widgets/sidebar_button.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using fxl::app::MainWindow;
using fxl::app::Page;
using fxl::app::page_index;

namespace {

// A failed QVERIFY returns only from this helper: the test is marked as failed, but its caller
// runs on. The file is closed when the function ends, so the window finds the complete content.
// Empty content still creates the file, which is how classification gets its unreadable case.
void write_file(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Drops the given local paths (and extra URLs) on the window; true when accepted.
bool drop(RecordingWindow* target, const QStringList& paths, const QList<QUrl>& extra = {}) {
    // Extra URLs come first and are passed as they are, which lets a test offer something that is
    // no local file.
    QList<QUrl> urls = extra;
    for (const QString& path : paths) {
        urls.push_back(QUrl::fromLocalFile(path));
    }
    QMimeData mime;
    mime.setUrls(urls);
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Cleared beforehand, so that true can only come from the window's own handler.
    event.setAccepted(false);
    // Calls the handler directly, which RecordingWindow makes public. No child widget sees the
    // event; files_dropped_on_text_fields covers the way through a field.
    target->dropEvent(&event);
    return event.isAccepted();
}

// The rows as displayed, including a mark such as "  – nicht lesbar", in contrast to the plain
// paths kept in eval_files.
QStringList list_texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        texts.push_back(list->item(i)->text());
    }
    return texts;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initial_state();
    void classification_data();
    void classification();
    void drop_counts_and_duplicates();
    void drop_ignores_non_csv_and_folders();
    void drag_enter_needs_urls();
    void files_dropped_on_text_fields();
    void path_normalisation();
    void page_switching();
    void platform_fixes_only_raise();
    void combo_delegate_installed();
    void sidebar_button_class();
    void dialogs_ask_through_the_window_data();
    void dialogs_ask_through_the_window();

private:
    // One directory for all tests of the run, removed with the test object. Files stay from one
    // test to the next, so each test uses names of its own.
    QTemporaryDir dir_;
};

void TestMainWindow::initial_state() {
    RecordingWindow window;
    QCOMPARE(window.windowTitle(), QStringLiteral("FXL Auswertung – Modern Desktop"));
    QCOMPARE(window.status(), QStringLiteral("Bereit."));
    QCOMPARE(window.stack->count(), 4);
    QCOMPARE(window.stack->currentIndex(), page_index(Page::Dashboard));
    QVERIFY(window.evaluation.eval_files.isEmpty());
    QVERIFY(!window.evaluation.cached_raw_df.has_value());
    QCOMPARE(window.evaluation.group_configs.keys(),
             (QStringList{"Alter", "Jahrgang", "Klasse", "Klassenstufe"}));
    QCOMPARE(window.evaluation.age_reference, QDate::currentDate());
    // The window is not shown in this test, so isVisible would be false for every widget; isHidden
    // tells the state of the bar itself.
    QVERIFY(window.menuBar()->isHidden());
    QVERIFY(window.menuBar()->actions().isEmpty());
    QVERIFY(window.acceptDrops());
    QCOMPARE(window.evaluation.group_preview_label->text(),
             QStringLiteral("Wertung je Klasse (einzeln). Getrennt nach Mädchen und Jungen."));
    QCOMPARE(window.qr.student_mapping_hint->text(),
             QStringLiteral("Pflichtfelder fehlen: Vorname, Nachname, Klasse, Geschlecht"));
    QVERIFY(window.boxes.isEmpty());
}

// Most rows set the page against the expected kind, so that a right answer has to come from the
// columns. Where the columns decide nothing, the page does: the QR page gives "student", the
// others tried here give "eval".
void TestMainWindow::classification_data() {
    QTest::addColumn<QByteArray>("content"); // empty: the file cannot be read
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("expected");

    const int qr = page_index(Page::Qr);
    const int eval = page_index(Page::Evaluation);
    const int cert = page_index(Page::Certificate);
    // Disziplin alone makes no results file: with complete student columns the answer is
    // "student", even on the evaluation page.
    QTest::newRow("student columns and Disziplin, no result column")
        << QByteArray("Vorname;Nachname;Klasse;Geschlecht;Disziplin\nA;B;5a;w;Sprint\n") << eval
        << "student";
    QTest::newRow("Disziplin and Ergebnis beat student columns")
        << QByteArray(
               "Vorname;Nachname;Klasse;Geschlecht;Disziplin;Ergebnis\nA;B;5a;w;Sprint;7,1\n")
        << qr << "eval";
    QTest::newRow("Endwert alone") << QByteArray("Name;Endwert\nA;3\n") << qr << "eval";
    QTest::newRow("Ergebnis_Wert alone") << QByteArray("Name;Ergebnis_Wert\nA;3\n") << qr << "eval";
    QTest::newRow("Versuch alone") << QByteArray("Name;Versuch\nA;1\n") << qr << "eval";
    // Ergebnis needs Disziplin beside it to count as a results column, unlike Endwert,
    // Ergebnis_Wert and Versuch above. Here the file falls back to the page's kind.
    QTest::newRow("Ergebnis without Disziplin on the QR page")
        << QByteArray("Name;Ergebnis\nA;3\n") << qr << "student";
    // Also separated by commas instead of semicolons, so the separator has to be recognised before
    // the headers can be.
    QTest::newRow("headers in other words and case")
        << QByteArray("First Name,LAST_NAME,class,Gender\nA,B,5a,w\n") << eval << "student";
    // The same bytes as in the next row; only the page differs, and with it the answer.
    QTest::newRow("unknown columns on the QR page") << QByteArray("x;y\n1;2\n") << qr << "student";
    QTest::newRow("unknown columns on the evaluation page")
        << QByteArray("x;y\n1;2\n") << eval << "eval";
    QTest::newRow("unreadable file on the QR page") << QByteArray() << qr << "student";
    // Only the first rows are read to sort a file: a results export with a damaged row far
    // below its header is one all the same.
    QByteArray long_results("Vorname;Nachname;Klasse;Geschlecht;Disziplin;Ergebnis\n");
    for (int i = 0; i < 4000; ++i) {
        long_results += "Anna;M\xC3\xBCller;5a;w;Sprint;" + QByteArray::number(i) + "\n";
    }
    // The last row has eight fields under a header of six. On the QR page an unreadable file
    // counts as "student", so "eval" shows that the damage did not hide the header.
    QTest::newRow("results with a damaged row far below, on the QR page")
        << long_results + "Ben;Kurz;5b;m;Sprint;7;8;9\n"
        << qr << "eval";
    QTest::newRow("unreadable file on the certificate page") << QByteArray() << cert << "eval";
    QTest::newRow("unreadable file on the overview")
        << QByteArray() << page_index(Page::Dashboard) << "eval";
}

void TestMainWindow::classification() {
    QFETCH(QByteArray, content);
    QFETCH(int, page);
    QFETCH(QString, expected);

    // The row's tag names the file, which keeps the rows apart in the shared directory and lets a
    // failure message name the case.
    const QString path = dir_.filePath(QStringLiteral("%1.csv").arg(QTest::currentDataTag()));
    write_file(path, content);
    RecordingWindow window;
    // Must come before both the direct call and the drop, as the current page decides for files
    // whose columns do not.
    window.stack->setCurrentIndex(page);
    // Asked directly first, then through a drop: the list the file ends up in has to agree with
    // this answer.
    QCOMPARE(window._classify_csv_for_import(path), expected);

    QVERIFY(drop(&window, {path}));
    wait_until_idle(window);
    // The pages keep paths with the platform's separators, while QTemporaryDir gives forward
    // slashes; without this the comparisons would fail on Windows.
    const QString native = QDir::toNativeSeparators(path);
    if (expected == QLatin1String("eval")) {
        QCOMPARE(window.evaluation.eval_files, QStringList{native});
        // A results file that cannot be read is marked as such, with its cause as tooltip.
        const bool unreadable = window.evaluation.unreadable_files.contains(native);
        QCOMPARE(list_texts(window.evaluation.eval_file_list),
                 QStringList{unreadable ? native + QStringLiteral("  – nicht lesbar") : native});
        // For a readable file value() gives an empty string, so this also checks that such a file
        // has no tooltip.
        QCOMPARE(window.evaluation.eval_file_list->item(0)->toolTip(),
                 window.evaluation.unreadable_files.value(native));
        QVERIFY(window.qr.student_files.isEmpty());
    } else {
        QCOMPARE(window.qr.student_files, QStringList{native});
        QCOMPARE(list_texts(window.qr.student_file_list), QStringList{native});
        QVERIFY(window.evaluation.eval_files.isEmpty());
    }
    // Only a file that cannot be read raises a notice as it is added, which names it.
    for (const auto& box : window.boxes) {
        QCOMPARE(box.title, QStringLiteral("Hinweis"));
        QVERIFY2(box.text.contains(QFileInfo(path).fileName()), qPrintable(box.text));
    }
    // Two sources are needed: unreadable_files belongs to the evaluation page, so an empty file
    // that went to the student list is known only by its content. Either way one file raises one
    // box, not one for each step that fails on it.
    const bool unreadable =
        content.isEmpty() || window.evaluation.unreadable_files.contains(native);
    QCOMPARE(window.boxes.size(), unreadable ? 1 : 0);
}

// One mixed drop is followed through everything that depends on it: lists, status, profile,
// categories and column mapping. The same file is then dropped again to see that nothing moves.
void TestMainWindow::drop_counts_and_duplicates() {
    const QString results1 = dir_.filePath("counts_r1.csv");
    // The suffix in capitals has to be taken as CSV too.
    const QString results2 = dir_.filePath("counts_r2.CSV");
    const QString students = dir_.filePath("counts_s.csv");
    write_file(results1,
               "Vorname;Nachname;Klasse;Geschlecht;Disziplin;Ergebnis\nA;B;5a;w;Sprint;7,1\n");
    write_file(results2,
               "Vorname;Nachname;Klasse;Geschlecht;Disziplin;Ergebnis\nC;D;5b;m;Ballwurf;30\n");
    write_file(students, "Vorname;Nachname;Klasse;Geschlecht\nA;B;5a;w\n");

    RecordingWindow window;
    // The student file lies between the two results files, so each file must be sorted by itself
    // and not by its neighbour.
    QVERIFY(drop(&window, {results1, students, results2}));
    wait_until_idle(window);
    // Compared after the background reading has ended, so the counts of the drop must still be
    // standing then.
    QCOMPARE(
        window.status(),
        QStringLiteral("Per Drag & Drop hinzugefügt: 2 Auswertungsdatei(en), 1 Schülerdatei(en)."));
    QCOMPARE(window.evaluation.eval_files.size(), 2);
    QCOMPARE(window.qr.student_files.size(), 1);
    QVERIFY(window.evaluation.cached_raw_df.has_value());
    QCOMPARE(window.evaluation.eval_files_hint->text(), QStringLiteral("2 CSV-Datei(en) geladen"));
    // The results were read, profiled and their categories checked.
    QCOMPARE(window.evaluation.profile.keys(), (QStringList{"Ballwurf", "Sprint"}));
    QCOMPARE(window.evaluation.profile_status_label->text(),
             QStringLiteral("2 Disziplin(en) im Profil\nBallwurf: Bestes Ergebnis\nSprint: Bestes "
                            "Ergebnis"));
    QVERIFY(!window.evaluation.preview_stale_label->isHidden());
    // Sprint and Ballwurf fill two of the categories; the two left over are named here, and their
    // chips carry another object name than the filled ones.
    QCOMPARE(window.evaluation.category_status_label->text(),
             QStringLiteral("Es fehlen noch: Sprung, Ausdauer"));
    QCOMPARE(window.evaluation.category_chips.value("wurf")->text(), QStringLiteral("Wurf ✓"));
    QCOMPARE(window.evaluation.category_chips.value("sprung")->objectName(),
             QStringLiteral("CategoryChipMissing"));
    QCOMPARE(window.qr.student_files_hint->text(), QStringLiteral("1 Schüler-CSV-Datei geladen"));
    // The student list refreshed the mapping from its columns.
    QCOMPARE(window.qr.student_mapping_hint->text(),
             QStringLiteral("Zuordnung vollständig. Geburtsdatum ist aktuell nicht zugeordnet."));

    // A marker text: if the refused drop wrote any status at all, even "0 Auswertungsdatei(en)",
    // the marker would be gone.
    window._set_status(QStringLiteral("vorher"));
    // A file already in the list adds nothing, so the drop as a whole is not accepted.
    QVERIFY(!drop(&window, {results1}));
    QCOMPARE(window.status(), QStringLiteral("vorher"));
    QCOMPARE(window.evaluation.eval_files.size(), 2);
    QCOMPARE(window.evaluation.eval_file_list->count(), 2);
}

void TestMainWindow::drop_ignores_non_csv_and_folders() {
    const QString pdf = dir_.filePath("ignored.pdf");
    write_file(pdf, "%PDF-1.4\n");
    // A folder whose name ends in .csv: the suffix alone must not be enough.
    QVERIFY(QDir(dir_.path()).mkpath("folder.csv"));

    RecordingWindow window;
    QVERIFY(!drop(&window, {pdf}));
    // The directory itself is not searched for CSV files, although it can hold those of earlier
    // tests.
    QVERIFY(!drop(&window, {dir_.path()}));
    QVERIFY(!drop(&window, {dir_.filePath("folder.csv")}));
    // The address ends in .csv but is no local file, so there is no path to add.
    QVERIFY(!drop(&window, {}, {QUrl("https://example.org/a.csv")}));
    QVERIFY(window.evaluation.eval_files.isEmpty());
    QVERIFY(window.qr.student_files.isEmpty());
    QCOMPARE(window.status(), QStringLiteral("Bereit."));
    QVERIFY(window.boxes.isEmpty());
}

// Entering asks only whether the drag carries URLs, so even a PDF is let in; the sorting out
// happens on the drop, as drop_ignores_non_csv_and_folders shows.
void TestMainWindow::drag_enter_needs_urls() {
    RecordingWindow window;
    QMimeData with_urls;
    with_urls.setUrls({QUrl::fromLocalFile(dir_.filePath("x.pdf"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &with_urls, Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    window.dragEnterEvent(&enter);
    QVERIFY(enter.isAccepted());

    QMimeData text_only;
    // The text looks like a file name, but without URLs it does not count as a file.
    text_only.setText("x.csv");
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &text_only, Qt::LeftButton,
                            Qt::NoModifier);
    window.dragEnterEvent(&refused);
    QVERIFY(!refused.isAccepted());
}

void TestMainWindow::files_dropped_on_text_fields() {
    // Text fields take drops of their own; a file let go over one is still the window's drop
    // and must not end up as a line of text in, say, the output path.
    RecordingWindow window;
    window.stack->setCurrentIndex(page_index(Page::Evaluation));
    // Collected from the running window, so a field added later is covered without a change here.
    // Read-only fields are left out.
    QList<QLineEdit*> fields;
    for (QLineEdit* field : window.findChildren<QLineEdit*>()) {
        if (!field->isReadOnly()) {
            fields.push_back(field);
        }
    }
    // One known field from each of three pages guards the search itself: a list that came back
    // empty or too short would let the loop pass without testing much.
    QVERIFY(fields.contains(window.evaluation.eval_output));
    QVERIFY(fields.contains(window.qr.qr_output));
    QVERIFY(fields.contains(window.certificate.edt_cert_search));

    for (int i = 0; i < fields.size(); ++i) {
        QLineEdit* field = fields[i];
        // A file of its own for each field, since a path already in the list would be refused as a
        // duplicate and the drop not accepted.
        const QString path = dir_.filePath(QStringLiteral("on_field_%1.csv").arg(i));
        write_file(path,
                   "Vorname;Nachname;Klasse;Geschlecht;Disziplin;Ergebnis\nA;B;5a;w;Sprint;7,1\n");
        const QString before = field->text();
        // Desktop file managers offer the files as URLs and as their text.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        mime.setText(QUrl::fromLocalFile(path).toString());
        QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        enter.setAccepted(false);
        // Sent to the field through Qt's normal delivery, so event filters and the field's own
        // handling take part, which the helper above skips.
        QApplication::sendEvent(field, &enter);
        QVERIFY(enter.isAccepted());
        // Inside this loop the name hides the helper drop().
        QDropEvent drop(QPointF(4, 4), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        QApplication::sendEvent(field, &drop);
        QVERIFY(drop.isAccepted());
        // No wait is needed here: the path has to be in the list by the time the drop returns;
        // only the reading goes on in the background.
        QVERIFY2(window.evaluation.eval_files.contains(QDir::toNativeSeparators(path)),
                 qPrintable(QStringLiteral("field %1: %2").arg(i).arg(field->text())));
        QCOMPARE(field->text(), before);
    }
    // The counts are those of the last drop alone, not a sum over all fields.
    QCOMPARE(
        window.status(),
        QStringLiteral("Per Drag & Drop hinzugefügt: 1 Auswertungsdatei(en), 0 Schülerdatei(en)."));

    // A file that is no CSV changes nothing, in the field neither.
    const QString pdf = dir_.filePath("on_field.pdf");
    write_file(pdf, "%PDF-1.4\n");
    QMimeData pdf_mime;
    pdf_mime.setUrls({QUrl::fromLocalFile(pdf)});
    pdf_mime.setText(QUrl::fromLocalFile(pdf).toString());
    const QString output = window.qr.qr_output->text();
    QDropEvent pdf_drop(QPointF(4, 4), Qt::CopyAction, &pdf_mime, Qt::LeftButton, Qt::NoModifier);
    // Whether the event is accepted is left open; what matters is that neither the URL nor its
    // text lands in the output path.
    QApplication::sendEvent(window.qr.qr_output, &pdf_drop);
    QCOMPARE(window.qr.qr_output->text(), output);

    // Plain text dragged from elsewhere still goes into the field.
    window.certificate.cert_organizer->clear();
    QMimeData text;
    text.setText(QStringLiteral("Schule am See"));
    QDragEnterEvent text_enter(QPoint(4, 4), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.certificate.cert_organizer, &text_enter);
    QDropEvent text_drop(QPointF(4, 4), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.certificate.cert_organizer, &text_drop);
    QCOMPARE(window.certificate.cert_organizer->text(), QStringLiteral("Schule am See"));
}

void TestMainWindow::path_normalisation() {
    RecordingWindow window;
    const QString base = dir_.path();
    const QString plain = base + "/norm.csv";
    // Four spellings of one path count as one new file. Neither norm.csv nor the folder sub
    // exists, so "." and ".." must be resolved from the text without asking the file system.
    QCOMPARE(
        window.evaluation._add_eval_paths(
            {plain, base + "/./norm.csv", base + "//norm.csv", base + "/sub/../norm.csv"}, false),
        1);
    QCOMPARE(window.evaluation.eval_files, QStringList{QDir::toNativeSeparators(plain)});
    // Letter case counts: a second file on case-sensitive systems.
    QCOMPARE(window.evaluation._add_eval_paths({base + "/NORM.csv"}, false), 1);
    QCOMPARE(window.evaluation._add_eval_paths({base + "/notes.txt"}, false), 0);
    QCOMPARE(window.evaluation.eval_files.size(), 2);

    // The student list follows the same rules and also returns the number of paths that were new,
    // here one of two.
    QCOMPARE(window.qr._add_student_paths({base + "/./s.csv", base + "/s.csv"}, false), 1);
    QCOMPARE(window.qr.student_files, QStringList{QDir::toNativeSeparators(base + "/s.csv")});
    QCOMPARE(list_texts(window.qr.student_file_list), window.qr.student_files);
}

void TestMainWindow::page_switching() {
    RecordingWindow window;
    // Left, top, right, bottom and spacing in one list, so a failure shows all five numbers at
    // once.
    auto margins_of = [&window] {
        const QMargins m = window.shell_layout->contentsMargins();
        return QList<int>{m.left(), m.top(), m.right(), m.bottom(), window.shell_layout->spacing()};
    };
    // Returns every checked button and not just the first, so comparing with a single index also
    // proves that the others are off.
    auto checked = [&window] {
        QList<int> on;
        for (int i = 0; i < window.nav_buttons.size(); ++i) {
            if (window.nav_buttons[i]->isChecked()) {
                on.push_back(i);
            }
        }
        return on;
    };
    QVERIFY(window.page_header->isHidden());
    QCOMPARE(margins_of(), (QList<int>{0, 0, 0, 0, 0}));
    QCOMPARE(checked(), QList<int>{0});

    window.nav_buttons[page_index(Page::Evaluation)]->click();
    QCOMPARE(window.stack->currentIndex(), page_index(Page::Evaluation));
    QVERIFY(!window.page_header->isHidden());
    // The overview fills the window to its edges without a header; the evaluation page gets the
    // header and these margins.
    QCOMPARE(margins_of(), (QList<int>{24, 18, 24, 18, 16}));
    QCOMPARE(window.page_title->text(), QStringLiteral("Auswertung"));
    QCOMPARE(window.page_subtitle->text(),
             QStringLiteral("CSV-Dateien laden, Kategorien prüfen und Rangliste erzeugen."));
    QCOMPARE(checked(), QList<int>{2});

    // The button of the page already shown stays checked.
    window.nav_buttons[page_index(Page::Evaluation)]->click();
    QCOMPARE(checked(), QList<int>{2});

    window.nav_buttons[page_index(Page::Certificate)]->click();
    QCOMPARE(window.page_title->text(), QStringLiteral("Urkundendruck"));
    QCOMPARE(checked(), QList<int>{3});

    // Switched through the stack and not through a button: header, margins and the checked button
    // have to follow the stack's current page, whoever changes it.
    window.stack->setCurrentIndex(page_index(Page::Dashboard));
    QVERIFY(window.page_header->isHidden());
    QCOMPARE(margins_of(), (QList<int>{0, 0, 0, 0, 0}));
    QCOMPARE(checked(), QList<int>{0});
}

void TestMainWindow::platform_fixes_only_raise() {
    // The macOS heights, applied to a small widget tree.
    const fxl::app::PlatformHeights mac{42, 34, 30};
    // The layout makes root the parent of all controls added to it, which puts them in the tree to
    // be raised and also deletes them with root at the end.
    QWidget root;
    auto* layout = new QVBoxLayout(&root);
    auto* tall = new QPushButton("tall");
    tall->setMinimumHeight(44);
    auto* plain = new QPushButton("plain");
    auto* taller = new QComboBox();
    taller->setMinimumHeight(50);
    auto* edit = new QLineEdit();
    auto* spin = new QSpinBox();
    auto* check = new QCheckBox("check");
    auto* nav = new fxl::app::SidebarButton("nav");
    for (QWidget* w :
         std::initializer_list<QWidget*>{tall, plain, taller, edit, spin, check, nav}) {
        layout->addWidget(w);
    }
    fxl::app::raise_minimum_heights(&root, mac);
    // The heights act as a lower bound: 44 and 50 stay, while controls without a minimum rise to
    // 42, or to 34 for the check box. The sidebar button stands at 44, above the 42.
    QCOMPARE(tall->minimumHeight(), 44);
    QCOMPARE(plain->minimumHeight(), 42);
    QCOMPARE(taller->minimumHeight(), 50);
    QCOMPARE(edit->minimumHeight(), 42);
    QCOMPARE(spin->minimumHeight(), 42);
    QCOMPARE(check->minimumHeight(), 34);
    QCOMPARE(nav->minimumHeight(), 44);
    // The spin box's own editor follows the spin box, not the raise.
    QCOMPARE(spin->findChild<QLineEdit*>()->minimumHeight(), 0);

    // The window applies its platform's heights to the pages' controls.
    RecordingWindow window;
    // Asked from the program and not written as numbers, because the values depend on the platform
    // the test runs on. The sidebar button's 44 is expected on all of them.
    const fxl::app::PlatformHeights here = fxl::app::platform_heights();
    QCOMPARE(window.evaluation.cmb_group_basis->minimumHeight(), here.control);
    QCOMPARE(window.evaluation.chk_separate_gender->minimumHeight(), here.compact);
    QCOMPARE(window.nav_buttons[0]->minimumHeight(), 44);
}

void TestMainWindow::combo_delegate_installed() {
    RecordingWindow window;
    // Goes over every combo box found in the window, so one added later without the delegate fails
    // here; the cast gives null for any other delegate.
    for (QComboBox* combo : window.findChildren<QComboBox*>()) {
        QVERIFY(qobject_cast<fxl::app::ComboPopupItemDelegate*>(combo->view()->itemDelegate()));
        QCOMPARE(combo->view()->selectionMode(), QAbstractItemView::SingleSelection);
    }
}

void TestMainWindow::sidebar_button_class() {
    fxl::app::SidebarButton button("x");
    // Qt matches a style rule's type name against this string. With a namespace in it, the rule
    // would have to be written with "--" in place of "::", and a plain SidebarButton rule would
    // not apply.
    QCOMPARE(QString::fromLatin1(button.metaObject()->className()),
             QStringLiteral("SidebarButton"));
    // A style rule written for the class name reaches the button.
    button.setStyleSheet(QStringLiteral("SidebarButton { qproperty-text: \"gestylt\"; }"));
    // Qt applies style sheet properties when a widget is polished, normally on its first show.
    // This button is never shown, so it has to be polished by hand.
    button.ensurePolished();
    QCOMPARE(button.text(), QStringLiteral("gestylt"));
    QVERIFY(button.isCheckable());
    QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
}

// Each row names the page, the button that opens the dialog, the button to press inside it and the
// one box expected. Each press comes too early for the dialog, so it answers with a notice.
void TestMainWindow::dialogs_ask_through_the_window_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("press");
    QTest::addColumn<QString>("box");

    const int eval = page_index(Page::Evaluation);
    QTest::newRow("group configuration") << eval << "Gruppen konfigurieren…"
                                         << "Kombinieren →"
                                         << "Hinweis: Bitte mindestens zwei freie Werte auswählen.";
    QTest::newRow("discipline profile")
        << eval << "Profil öffnen…"
        << "Profil aus CSV neu aufbauen"
        << "Hinweis: Das Profil kann erst aus CSV-Dateien neu aufgebaut werden, wenn "
           "Auswertungsdateien geladen wurden.";
    QTest::newRow("import assistant") << page_index(Page::Qr) << "Schüler-CSV auswählen…"
                                      << "Import übernehmen"
                                      << "Hinweis: Bitte Pflichtfelder zuordnen: Geschlecht";
}

// A dialog opened from a page tells the teacher through the window's hooks, like the pages do.
void TestMainWindow::dialogs_ask_through_the_window() {
    QFETCH(int, page);
    QFETCH(QString, opener);
    QFETCH(QString, press);
    QFETCH(QString, box);

    RecordingWindow window;
    // Only this dialog is given results to work on. They must not be loaded for the profile row,
    // whose notice appears just because no results file is there.
    if (opener == QStringLiteral("Gruppen konfigurieren…")) {
        const QString results = dir_.filePath("dialog_results.csv");
        write_file(results, "Vorname;Nachname;Klasse;Geschlecht;Disziplin;Ergebnis\n"
                            "A;B;5a;w;Sprint;7,1\nC;D;5b;m;Sprint;7,4\n");
        window.evaluation._add_eval_paths({results});
        wait_until_idle(window);
    }
    // The column Geschlecht is left out on purpose, so the import assistant has exactly one
    // required field to ask for. The rows that open no file chooser do not use this file.
    const QString students = dir_.filePath("dialog_students.csv");
    write_file(students, "Vorname;Nachname;Klasse\nA;B;5a\n");
    window.open_files_answer = {students};
    window.stack->setCurrentIndex(page);
    window.show();

    // Set up before the click: a modal dialog keeps the click from returning until it is closed,
    // so the answer has to be waiting already.
    const ModalAnswer answer([&press](QDialog* dialog) { click_button(dialog, press); });
    click_button(window.stack->currentWidget(), opener);
    QVERIFY(answer.answered_soon());
    // The whole list is compared, so the box must be the only one: loading the results above may
    // not have raised a notice either.
    QCOMPARE(window.shown(), QStringList{box});
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
