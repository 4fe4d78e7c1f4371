/*
 * Drives the certificate page of a whole main window with clicks and key strokes, from taking in a
 * summary over filtering and previewing it to printing one PDF per certificate kind. A table
 * reaches the page either from the evaluation page or from an imported file; the filters derive
 * the previewed rows from it, and the print job picks its rows from either the filtered or the
 * full table. Importing and printing run as background tasks, so a test has to wait for the window
 * to be idle before it looks at boxes, status or files. Written PDFs are read back and compared by
 * their words.
 */
#include "app/dialog_driver.h"
#include "app/recording_window.h"

#include "fxl_modern/app/pages/compact_preview.h"
#include "fxl_modern/app/widgets/calibration_offset_input.h"
#include "fxl_modern/app/widgets/data_table_model.h"
#include "fxl_modern/core/default_paths.h"
#include "fxl_modern/core/number_syntax.h"
#include "support/pdf_reading.h"
#include "support/summary_builder.h"
#include "support/test_files.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <cstdlib>

using fxl::app::_compact_preview_df;
using fxl::app::Page;
using fxl::app::page_index;
using fxl::core::DataTable;
using fxl::test::SummaryRow;

namespace {

// Eight students: two groups, all three kinds, one row without any kind.
DataTable school_summary() {
    // The expectations below are counted from these rows: three Ehrenurkunden, two Siegerurkunden,
    // two Teilnahmeurkunden and one row of sex d without a kind. The two numbers are points and
    // place. One last name begins like another row's first name, which the search cases rely on.
    // Changing a row means recounting the filter, print and message expectations.
    return fxl::test::make_summary({
        {"5a", "5a", "w", "Meyer", "Anna", 5, 1, "Ehrenurkunde"},
        {"5a", "5a", "w", "Özdemir", "Elif", 9, 2, "Siegerurkunde"},
        {"5a", "5a", "w", "Klein", "Lena", 14, 3, "Teilnahmeurkunde"},
        {"5a", "5a", "m", "Maier", "Tom", 6, 1, "Ehrenurkunde"},
        {"5a", "5a", "m", "Braun", "Paul", 11, 2, "Teilnahmeurkunde"},
        {"5b", "5b", "w", "Anders", "Mara", 7, 1, "Siegerurkunde"},
        {"5b", "5b", "m", "Annaberg", "Jonas", 8, 1, "Ehrenurkunde"},
        {"5b", "5b", "d", "Sommer", "Kim", 12, 1, ""},
    });
}

// Takes the window or any other widget as root. The cast gives null for a plain widget, which is
// then searched as it stands; the round trip uses that to press a button on the evaluation page.
QPushButton* button(QWidget* root, const QString& text) {
    // Other pages have buttons of the same text: on a window, look on this page only.
    if (auto* window = qobject_cast<fxl::app::MainWindow*>(root)) {
        root = window->stack->widget(page_index(Page::Certificate));
    }
    return find_button(root, text);
}

// Sends mouse events to the button instead of calling its slot, so a disabled button would not
// react.
void click(QWidget* root, const QString& text) {
    QTest::mouseClick(button(root, text), Qt::LeftButton);
}

// "Vorname Nachname" of every row of the table.
QStringList names_of(const DataTable& table) {
    // The blank is put in even when a part is empty: a row with last name Roth and no first name
    // reads " Roth", with the blank in front.
    QStringList names;
    for (int row = 0; row < table.row_count(); ++row) {
        names.push_back(table.cell_text(row, table.column_index("Vorname")) + ' ' +
                        table.cell_text(row, table.column_index("Nachname")));
    }
    return names;
}

// The words of each page of a PDF in reading order, the sport's "X" left out: "87 Anna Meyer".
QStringList page_texts(const QString& path) {
    // List index and page number agree, as each page adds one entry, even an empty one. removeOne
    // takes out just the first word that is exactly X; letters inside longer words stay.
    QStringList pages;
    for (const auto& page : fxl::test::read_pdf_text(path)) {
        QStringList words = page.texts();
        words.removeOne(QStringLiteral("X"));
        pages.push_back(words.join(u' '));
    }
    return pages;
}

// The names printed on the pages: the page's words less the points in front.
QStringList printed_names(const QString& path) {
    // Cuts the first word off only if it parses as a number, so "87 Anna Meyer" gives "Anna Meyer"
    // and a page without points keeps its whole text. An organizer's name would remain in the
    // result, so the tests that set one compare page_texts instead.
    QStringList names;
    for (const QString& text : page_texts(path)) {
        const QString first = text.section(u' ', 0, 0);
        names.push_back(fxl::core::parse_number(first) ? text.section(u' ', 1) : text);
    }
    return names;
}

// A shown window with the certificate page in front, plus the steps the tests repeat. Showing it
// matters for the layout and visibility checks, and the page has to be the current one to be laid
// out and clicked like a teacher's.
class Window : public RecordingWindow {
public:
    Window() {
        show();
        stack->setCurrentIndex(page_index(Page::Certificate));
    }
    // The source as the evaluation page hands it over.
    void take_over(const DataTable& summary) {
        // The signal comes first because the button works on the summary last handed over; without
        // one it answers with a notice and loads nothing.
        emit evaluation.latest_summary_changed(summary);
        click(this, QStringLiteral("Letzte Auswertung übernehmen"));
    }
    void print_and_wait() {
        // Emptying the boxes first lets a caller count the boxes of this print alone, without
        // those of earlier steps.
        boxes.clear();
        click(this, QStringLiteral("Druck-PDF erzeugen"));
        // The task runs in the background and ends through the event loop, which this macro keeps
        // running while it polls. On a timeout it returns from the surrounding function, so the
        // helper has to return void.
        QTRY_VERIFY_WITH_TIMEOUT(!current_worker, 30000);
    }
    // The names the preview shows.
    QStringList preview_names() const { return names_of(certificate.cert_preview_model->table()); }
};

} // namespace

// QtTest calls the private slots in the order of their declaration. A slot ending in _data
// supplies the rows for the slot named before the suffix and is not run as a test itself. Tests
// that need a window build their own, so none depends on what another left behind.
class TestCertificatePage : public QObject {
    Q_OBJECT

private slots:
    void initial_state();
    void smallest_window_layout();
    void preview_rows_data();
    void preview_rows();
    void compact_preview_columns();
    void filters_data();
    void filters();
    void kinds_counted_filtered_and_printed_alike();
    void new_source_resets_only_the_group();
    void refused_sources_keep_the_page();
    void import_files();
    void read_ending_after_another_choice_data();
    void read_ending_after_another_choice();
    void take_over_latest();
    void output_naming_data();
    void output_naming();
    void output_folder_rule();
    void chosen_output_name_stays();
    void print_job_data();
    void print_job();
    void print_passes_organizer_offsets_and_test_page();
    void print_refusals_and_failures();
    void print_never_replaces_its_source();
    void open_offer();
    void round_trip_from_evaluation();
};

// Pins the state before any source is loaded. Other tests start from these defaults: the job
// follows the type filter, the print is limited to the filtered rows and no test page is added.
void TestCertificatePage::initial_state() {
    Window w;
    QCOMPARE(w.certificate.cert_source_info->text(),
             QStringLiteral("Keine Auswertungsdatei geladen"));
    QCOMPARE(w.certificate.cert_source_info->objectName(), QStringLiteral("MutedLabel"));
    QVERIFY(w.certificate.cert_source_path->isReadOnly());
    QCOMPARE(w.certificate.cert_source_path->placeholderText(),
             QStringLiteral("Excel- oder CSV-Auswertung"));
    QCOMPARE(w.certificate.cert_meta_label->text(),
             QStringLiteral("Noch keine Ergebnisse importiert."));
    QCOMPARE(combo_texts(w.certificate.cmb_cert_type_filter),
             QStringList({"Alle Urkunden", "Ehrenurkunde", "Siegerurkunde", "Teilnahmeurkunde"}));
    // Groups come from the loaded table, so an empty page offers just the entry for all of them,
    // while the kinds and sexes above and below are fixed lists.
    QCOMPARE(combo_texts(w.certificate.cmb_cert_group), QStringList{"Alle Gruppen"});
    QCOMPARE(combo_texts(w.certificate.cmb_cert_gender), QStringList({"Alle", "m", "w", "d"}));
    QCOMPARE(w.certificate.edt_cert_search->placeholderText(),
             QStringLiteral("Name, Klasse oder Gruppe filtern…"));
    QCOMPARE(combo_texts(w.certificate.cert_print_kind),
             QStringList({"Aktueller Filter", "Alle Urkunden", "Ehrenurkunde", "Siegerurkunde",
                          "Teilnahmeurkunde"}));
    QCOMPARE(w.certificate.cert_print_kind->currentText(), QStringLiteral("Aktueller Filter"));
    // The job follows the type filter, and that filter stands on all kinds, which gives the
    // proposed name its ending.
    QCOMPARE(w.certificate.cert_output->text(),
             fxl::core::default_output_path(QStringLiteral("fxl_urkundendruck_alle_urkunden.pdf")));
    QCOMPARE(w.certificate.cert_organizer->placeholderText(),
             QStringLiteral("z. B. Schule / Veranstalter"));
    QVERIFY(w.certificate.chk_cert_filtered->isChecked());
    QVERIFY(!w.certificate.chk_cert_test_page->isChecked());
    QCOMPARE(w.certificate.chk_cert_filtered->text(),
             QStringLiteral("Nur aktuell gefilterte Vorschau exportieren"));
    QCOMPARE(w.certificate.chk_cert_test_page->text(),
             QStringLiteral("Kalibrier-Testseite voranstellen"));
    // Both axes share one range and step. The step of 0.5 is what turns three presses of the down
    // button into -1.5 in the print test. The field writes its value with a decimal comma and the
    // unit.
    for (auto* offset : {w.certificate.cert_offset_x, w.certificate.cert_offset_y}) {
        QCOMPARE(offset->minimum(), -30.0);
        QCOMPARE(offset->maximum(), 30.0);
        QCOMPARE(offset->decimals(), 1);
        QCOMPARE(offset->singleStep(), 0.5);
        QCOMPARE(offset->editor->text(), QStringLiteral("0,0 mm"));
        // The window's control-height raise leaves the editor inside its 26-pixel frame.
        QVERIFY(offset->editor->minimumHeight() <= 26);
    }
    const QPlainTextEdit* hint = w.certificate.cert_print_hint;
    QCOMPARE(hint->objectName(), QStringLiteral("ReadOnlyPane"));
    QCOMPARE(hint->maximumHeight(), 110);
    QVERIFY(hint->isReadOnly());
    QVERIFY(hint->toPlainText().startsWith(QStringLiteral("Druckablauf:\n1. Pro Urkundentyp")));
    QCOMPARE(button(&w, QStringLiteral("Druck-PDF erzeugen"))->objectName(),
             QStringLiteral("PrimaryButton"));
    QCOMPARE(w.certificate.cert_preview_model->rowCount(), 0);
}

// What the page shows at the smallest size of the window, where it is too low for all three
// groups and scrolls.
void TestCertificatePage::smallest_window_layout() {
    // The geometry is read only after the window is exposed, because sizes of widgets are not
    // settled before. The fixed size pins the minimum itself: were the minimum raised, the checks
    // below would run on a roomier page than they are meant for.
    Window w;
    w.resize(w.minimumSize());
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.size(), QSize(1300, 840));
    w.take_over(school_summary());
    QWidget* page = w.stack->widget(page_index(Page::Certificate));

    // The print hint is never squeezed: all its lines show without a scroll bar of its own.
    QCOMPARE(w.certificate.cert_print_hint->verticalScrollBar()->maximum(), 0);
    // The page scrolls instead, and its boxes keep clear of the scroll bar.
    auto* scroll = qobject_cast<QScrollArea*>(page);
    QVERIFY(scroll != nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    // The bar appears once the layout has run, so this waits for it. Its position is taken
    // afterwards, as a hidden bar has no dependable place.
    QTRY_VERIFY(bar->isVisible());
    const int bar_left = bar->mapTo(page, QPoint(0, 0)).x();
    // Both edges are mapped into the page's coordinates before they are subtracted, since box and
    // bar have different parents. With the bar at x = 1280, a box may reach to 1274 at most.
    for (const QGroupBox* box : page->findChildren<QGroupBox*>()) {
        QTRY_VERIFY2(bar_left - box->mapTo(page, box->rect().topRight()).x() >= 6,
                     qPrintable(box->title()));
    }

    // A source file of a very long name leaves every button within the page's width (which
    // does not scroll sideways).
    const QString long_name =
        QStringLiteral("Auswertung_Sportfest_Klassenstufen_5_bis_10_Grundschule_am_Stadtpark_"
                       "Sommer_2026_endgueltige_Fassung_nach_Korrektur.xlsx");
    // The table goes in directly, so no file of this name has to exist; the name and path just
    // fill the source label and field with very long texts.
    w.certificate._set_certificate_source_df(school_summary(), long_name,
                                             QStringLiteral("/tmp/") + long_name);
    QCOMPARE(w.certificate.cert_source_info->text(), long_name + QStringLiteral(" • 8 Zeilen"));
    // Setting the text only requests a new layout. Activating it and delivering the posted events
    // applies the request now; otherwise the loop below would measure the positions from before
    // the long name.
    scroll->widget()->layout()->activate();
    QCoreApplication::sendPostedEvents();
    // The right edge of a widget is its last pixel, so in a viewport 1000 wide a button may end at
    // 999. That is why the comparison is strict.
    for (const QPushButton* b : page->findChildren<QPushButton*>()) {
        QVERIFY2(b->mapTo(scroll->viewport(), b->rect().topRight()).x() <
                     scroll->viewport()->width(),
                 qPrintable(b->text()));
    }

    // Each label of a one-line form row sits level with its field's text.
    const auto label = [page](const QString& text) -> QWidget* {
        // Compares the whole text, so a renamed label is not found. The loop then ends in qFatal,
        // which stops the run with the missing text, as there is no widget to return.
        for (QLabel* candidate : page->findChildren<QLabel*>()) {
            if (candidate->text() == text) {
                return candidate;
            }
        }
        qFatal("no label %s", qPrintable(text));
    };
    // Maps to the page first, so that centres of widgets with different parents can be compared.
    const auto middle = [page](const QWidget* widget) {
        return widget->mapTo(page, widget->rect().center()).y();
    };
    const QList<QPair<QString, QWidget*>> rows{
        {QStringLiteral("PDF-Ausgabe"), w.certificate.cert_output},
        {QStringLiteral("Druckjob"), w.certificate.cert_print_kind},
        {QStringLiteral("Sportart"), w.certificate.cert_sport_hint},
        {QStringLiteral("Veranstalter"), w.certificate.cert_organizer},
        {QStringLiteral("Korrektur"), w.certificate.cert_offset_x}};
    // One pixel of difference is allowed because QRect rounds its centre to whole pixels: a label
    // 17 high has its centre at 8, a field 26 high at 12, although its true middle lies between 12
    // and 13.
    for (const auto& [text, field] : rows) {
        QVERIFY2(std::abs(middle(label(text)) - middle(field)) <= 1,
                 qPrintable(QStringLiteral("%1: %2 against %3")
                                .arg(text)
                                .arg(middle(label(text)))
                                .arg(middle(field))));
    }
}

void TestCertificatePage::preview_rows_data() {
    // The size also decides which check applies in the test: only the first row requires the print
    // button in view before any scrolling.
    QTest::addColumn<QSize>("size");
    QTest::newRow("first size") << QSize(1520, 980);
    QTest::newRow("minimum size") << QSize(1300, 840);
}

// The preview shows four whole rows of a class at the sizes a teacher sees; at the first size
// the print button is in view without scrolling, at the minimum size the page scrolls to it.
void TestCertificatePage::preview_rows() {
    QFETCH(QSize, size);
    Window w;
    w.resize(size);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.size(), size);
    // Forty rows are far more than fit, so the table's height comes from the page's layout and not
    // from a short list.
    w.take_over(fxl::test::generated_summary(40, 2));
    QCOMPARE(w.certificate.cert_preview_model->rowCount(), 40);
    QTableView* table = w.certificate.cert_preview_table;
    // The viewport leaves out the header, so this counts data rows alone: with rows of 30 pixels
    // it has to be at least 120 high. It is polled because the layout may still be settling after
    // the new source.
    QTRY_VERIFY2(table->viewport()->height() >= 4 * table->rowHeight(0),
                 qPrintable(QStringLiteral("%1 px for rows of %2 px")
                                .arg(table->viewport()->height())
                                .arg(table->rowHeight(0))));

    auto* scroll = qobject_cast<QScrollArea*>(w.stack->widget(page_index(Page::Certificate)));
    QVERIFY(scroll != nullptr);
    QPushButton* print = button(&w, QStringLiteral("Druck-PDF erzeugen"));
    // Holds only if the whole button lies in the visible part of the page; one cut off at an edge
    // does not count. The position is mapped anew on each call, so the same lambda serves before
    // and after scrolling.
    const auto print_in_view = [&] {
        return scroll->viewport()->rect().contains(
            QRect(print->mapTo(scroll->viewport(), QPoint(0, 0)), print->size()));
    };
    if (size == QSize(1520, 980)) {
        QVERIFY(print_in_view());
    }
    // At the minimum size this shows that the button can be reached by scrolling; at the first
    // size the button is in view already and has to stay so.
    scroll->ensureWidgetVisible(print);
    QVERIFY(print_in_view());
}

void TestCertificatePage::compact_preview_columns() {
    // An empty table goes in and comes out empty, without needing any of the columns.
    QVERIFY(_compact_preview_df(DataTable()).empty());

    DataTable summary;
    QStringList columns{"Wertungsgruppe", "Klasse",         "Geschlecht",   "Nachname", "Vorname",
                        "Geburtstag",     "Geburtstag_ISO", "Klassenstufe", "Jahrgang"};
    // Eight disciplines give more columns than the preview takes, so the test can see where each
    // series is cut. With the nine before and the five after, the summary has 30 columns.
    for (int d = 1; d <= 8; ++d) {
        columns << QStringLiteral("Punkte_D%1").arg(d) << QStringLiteral("D%1").arg(d);
    }
    columns << "Gesamtpunkte"
            << "Platz"
            << "Platz_von"
            << "Urkunde"
            << "Wertungsklasse";
    for (const QString& name : columns) {
        // Each cell names its own column and row, such as "D5-2" for the second row of D5. A
        // column moved with the wrong data would show at once.
        summary.add_column(name, {fxl::core::Cell(name + "-1"), fxl::core::Cell(name + "-2")});
    }

    const DataTable compact = _compact_preview_df(summary);
    // The order is the preview's own: person, results, further personal columns, then the
    // disciplines and last their points. Of the 30 columns 24 remain; D6 to D8, Punkte_D7,
    // Punkte_D8 and Wertungsklasse are left out, although the points of D6 still get in.
    QCOMPARE(compact.column_names(), (QStringList{"Wertungsgruppe",
                                                  "Klasse",
                                                  "Geschlecht",
                                                  "Nachname",
                                                  "Vorname",
                                                  "Geburtstag",
                                                  "Gesamtpunkte",
                                                  "Platz",
                                                  "Platz_von",
                                                  "Urkunde",
                                                  "Klassenstufe",
                                                  "Jahrgang",
                                                  "Geburtstag_ISO",
                                                  "D1",
                                                  "D2",
                                                  "D3",
                                                  "D4",
                                                  "D5",
                                                  "Punkte_D1",
                                                  "Punkte_D2",
                                                  "Punkte_D3",
                                                  "Punkte_D4",
                                                  "Punkte_D5",
                                                  "Punkte_D6"}));
    QCOMPARE(compact.row_count(), 2);
    QCOMPARE(compact.cell_text(1, compact.column_index("D5")), QStringLiteral("D5-2"));

    // A table without rows counts as empty.
    QVERIFY(_compact_preview_df(summary.take_rows({})).empty());
}

// Each row sets all four filters, names the rows that must remain, in the order of the source, and
// gives the exact summary line under the preview.
void TestCertificatePage::filters_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("meta");

    const QString all = QStringLiteral("Alle Urkunden");
    const QString groups = QStringLiteral("Alle Gruppen");
    // The counts add up to seven for eight rows, because the row without a kind is previewed but
    // belongs to none of the three counts.
    QTest::newRow("no filter") << all << groups << "Alle"
                               << "" << QStringList{"Anna Meyer",     "Elif Özdemir", "Lena Klein",
                                                    "Tom Maier",      "Paul Braun",   "Mara Anders",
                                                    "Jonas Annaberg", "Kim Sommer"}
                               << "8 Datensätze in der Vorschau • Ehrenurkunde: 3 | "
                                  "Siegerurkunde: 2 | Teilnahmeurkunde: 2";
    // Kinds with no row left are dropped from the line and not shown with a zero.
    QTest::newRow("kind") << "Ehrenurkunde" << groups << "Alle"
                          << "" << QStringList{"Anna Meyer", "Tom Maier", "Jonas Annaberg"}
                          << "3 Datensätze in der Vorschau • Ehrenurkunde: 3";
    QTest::newRow("group and sex")
        << all << "5a"
        << "w"
        << "" << QStringList{"Anna Meyer", "Elif Özdemir", "Lena Klein"}
        << "3 Datensätze in der Vorschau • Ehrenurkunde: 1 | Siegerurkunde: 1 | "
           "Teilnahmeurkunde: 1";
    QTest::newRow("kind and group")
        << "Siegerurkunde"
        << "5b"
        << "Alle"
        << "" << QStringList{"Mara Anders"} << "1 Datensätze in der Vorschau • Siegerurkunde: 1";
    QTest::newRow("kind and sex") << "Teilnahmeurkunde" << groups << "m"
                                  << "" << QStringList{"Paul Braun"}
                                  << "1 Datensätze in der Vorschau • Teilnahmeurkunde: 1";
    // The only row of sex d has no kind, so the line ends after the row count, with no bullet
    // behind it.
    QTest::newRow("no kind counted: only the row count")
        << all << groups << "d"
        << "" << QStringList{"Kim Sommer"} << "1 Datensätze in der Vorschau";
    // First and last name are searched as one text with a blank between them. "anna m" finds one
    // girl and not the boy whose last name merely starts with "anna", where a "b" follows instead
    // of the blank.
    QTest::newRow("search spans first and last name")
        << all << groups << "Alle"
        << "anna m" << QStringList{"Anna Meyer"}
        << "1 Datensätze in der Vorschau • Ehrenurkunde: 1";
    // Without the blanks around it the text also matches inside a last name, so a boy appears
    // beside the girl of that first name.
    QTest::newRow("search ignores case and blanks around")
        << all << groups << "Alle"
        << "  ANNA " << QStringList{"Anna Meyer", "Jonas Annaberg"}
        << "2 Datensätze in der Vorschau • Ehrenurkunde: 2";
    // One kind is absent in class 5b and one of its rows has none, which is why three rows give
    // two counts of one.
    QTest::newRow("search finds the class")
        << all << groups << "Alle"
        << "5b" << QStringList{"Mara Anders", "Jonas Annaberg", "Kim Sommer"}
        << "3 Datensätze in der Vorschau • Ehrenurkunde: 1 | Siegerurkunde: 1";
    QTest::newRow("search finds the certificate")
        << all << groups << "Alle"
        << "teilnahme" << QStringList{"Lena Klein", "Paul Braun"}
        << "2 Datensätze in der Vorschau • Teilnahmeurkunde: 2";
    // Read as a regular expression, "a.n" would match the "ann" in Anna. As plain text it occurs
    // in no row.
    QTest::newRow("search is plain text, not a pattern")
        << all << groups << "Alle"
        << "a.n" << QStringList{} << "0 Datensätze in der Vorschau";
    QTest::newRow("all four filters")
        << "Ehrenurkunde"
        << "5a"
        << "m"
        << "tom" << QStringList{"Tom Maier"} << "1 Datensätze in der Vorschau • Ehrenurkunde: 1";
    // Class 5b has one girl, with another last name. An empty result is a normal state with a
    // count of zero, not an error.
    QTest::newRow("nothing matches") << all << "5b"
                                     << "w"
                                     << "meyer" << QStringList{} << "0 Datensätze in der Vorschau";
}

void TestCertificatePage::filters() {
    QFETCH(QString, kind);
    QFETCH(QString, group);
    QFETCH(QString, sex);
    QFETCH(QString, search);
    QFETCH(QStringList, names);
    QFETCH(QString, meta);

    Window w;
    // The source goes in before the filters are chosen: the group entries exist only once a table
    // is loaded, and a new table sets the group back.
    w.take_over(school_summary());
    QCOMPARE(combo_texts(w.certificate.cmb_cert_group), QStringList({"Alle Gruppen", "5a", "5b"}));
    choose(w.certificate.cmb_cert_type_filter, kind);
    choose(w.certificate.cmb_cert_group, group);
    choose(w.certificate.cmb_cert_gender, sex);
    // Typed key by key, so the filter runs on every intermediate text as well. Rows with an empty
    // search type nothing.
    QTest::keyClicks(w.certificate.edt_cert_search, search);

    // The filtered table and the preview are checked separately. The first keeps all columns, the
    // second is the cut-down copy that the view shows, and both must hold the same rows in the
    // same order.
    QCOMPARE(names_of(w.certificate.certificate_filtered_df), names);
    QCOMPARE(w.preview_names(), names);
    QCOMPARE(w.certificate.cert_meta_label->text(), meta);
    // The filtered table keeps every column of the source.
    QCOMPARE(w.certificate.certificate_filtered_df.column_names(),
             w.certificate.certificate_source_df.column_names());
}

// Kinds written by hand are read one way: what the meta label counts, the type filter keeps
// and the print writes are the same rows.
void TestCertificatePage::kinds_counted_filtered_and_printed_alike() {
    QTemporaryDir dir;
    Window w;
    // Four spellings of a kind. The first names two kinds and counts as Ehrenurkunde alone, the
    // second is the plain form, "Teilurkunde" counts as Teilnahmeurkunde, and "Siegeurkunde",
    // which lacks its r, belongs to none. So four rows are previewed and three are counted.
    w.take_over(fxl::test::make_summary({
        {"5a", "5a", "w", "Meyer", "Anna", 5, 1, "Ehren- und Siegerurkunde"},
        {"5a", "5a", "w", "Klein", "Lena", 9, 2, "Siegerurkunde"},
        {"5a", "5a", "m", "Maier", "Tom", 11, 3, "Teilurkunde"},
        {"5a", "5a", "m", "Braun", "Paul", 14, 4, "Siegeurkunde"},
    }));
    QCOMPARE(w.certificate.cert_meta_label->text(),
             QStringLiteral("4 Datensätze in der Vorschau • Ehrenurkunde: 1 | Siegerurkunde: 1 | "
                            "Teilnahmeurkunde: 1"));
    // One row remains: neither the text that names both kinds nor the misspelt one passes this
    // filter.
    choose(w.certificate.cmb_cert_type_filter, QStringLiteral("Siegerurkunde"));
    QCOMPARE(w.preview_names(), QStringList{"Lena Klein"});
    QCOMPARE(w.certificate.cert_meta_label->text(),
             QStringLiteral("1 Datensätze in der Vorschau • Siegerurkunde: 1"));
    choose(w.certificate.cmb_cert_type_filter, QStringLiteral("Teilnahmeurkunde"));
    QCOMPARE(w.preview_names(), QStringList{"Tom Maier"});

    // The job follows the type filter, so the filter has to be widened again; left on
    // Teilnahmeurkunde, the print would write a single file.
    choose(w.certificate.cmb_cert_type_filter, QStringLiteral("Alle Urkunden"));
    w.certificate.cert_output->setText(
        QDir(dir.path()).filePath("fxl_urkundendruck_alle_urkunden.pdf"));
    w.print_and_wait();
    QCOMPARE(printed_names(QDir(dir.path()).filePath("fxl_urkundendruck_ehrenurkunde.pdf")),
             QStringList{"Anna Meyer"});
    QCOMPARE(printed_names(QDir(dir.path()).filePath("fxl_urkundendruck_siegerurkunde.pdf")),
             QStringList{"Lena Klein"});
    QCOMPARE(printed_names(QDir(dir.path()).filePath("fxl_urkundendruck_teilnahmeurkunde.pdf")),
             QStringList{"Tom Maier"});
    // The row without a recognised kind is not printed and not counted. value(0) gives an empty
    // box if none was shown, so the check fails instead of reading past the list. The line break
    // after the 3 keeps a 30 from passing.
    QVERIFY(w.boxes.value(0).text.contains(QStringLiteral("Datensätze: 3\n")));
}

void TestCertificatePage::new_source_resets_only_the_group() {
    Window w;
    w.take_over(school_summary());
    // All four filters are set, so that the next source can show which of them survive. Together
    // they leave one row.
    choose(w.certificate.cmb_cert_type_filter, QStringLiteral("Ehrenurkunde"));
    choose(w.certificate.cmb_cert_group, QStringLiteral("5b"));
    choose(w.certificate.cmb_cert_gender, QStringLiteral("m"));
    QTest::keyClicks(w.certificate.edt_cert_search, QStringLiteral("a"));
    QCOMPARE(names_of(w.certificate.certificate_filtered_df), QStringList{"Jonas Annaberg"});

    // Group 5b exists here too, which makes the reset visible: the page could have kept the
    // selection but must not. The third row fails the kept sex filter, the fourth the kept kind
    // filter.
    DataTable other = fxl::test::make_summary({
        {"6c", "6c", "m", "Adler", "Max", 3, 1, "Ehrenurkunde"},
        {"5b", "5b", "m", "Bach", "Jan", 4, 1, "Ehrenurkunde"},
        {"6c", "6c", "w", "Adam", "Eva", 4, 1, "Ehrenurkunde"},
        {"6c", "6c", "m", "Cordes", "Ali", 9, 2, "Siegerurkunde"},
    });
    w.take_over(other);
    // The groups are listed in the order in which they first appear in the table, not sorted: 6c
    // stands before 5b.
    QCOMPARE(combo_texts(w.certificate.cmb_cert_group), QStringList({"Alle Gruppen", "6c", "5b"}));
    QCOMPARE(w.certificate.cmb_cert_group->currentText(), QStringLiteral("Alle Gruppen"));
    QCOMPARE(w.certificate.cmb_cert_type_filter->currentText(), QStringLiteral("Ehrenurkunde"));
    QCOMPARE(w.certificate.cmb_cert_gender->currentText(), QStringLiteral("m"));
    QCOMPARE(w.certificate.edt_cert_search->text(), QStringLiteral("a"));
    // Two rows from two groups prove that the group filter is really off; with 5b still in force
    // only the second would remain.
    QCOMPARE(names_of(w.certificate.certificate_filtered_df),
             QStringList({"Max Adler", "Jan Bach"}));
    QCOMPARE(w.certificate.cert_meta_label->text(),
             QStringLiteral("2 Datensätze in der Vorschau • Ehrenurkunde: 2"));
    QCOMPARE(w.certificate.cert_source_info->text(),
             QStringLiteral("Letzte Auswertung aus diesem Projekt • 4 Zeilen"));
}

void TestCertificatePage::refused_sources_keep_the_page() {
    Window w;
    w.take_over(school_summary());
    // A group other than the default is chosen because a successful load would set it back.
    // Finding 5a again after a refusal shows that the page was not touched at all.
    choose(w.certificate.cmb_cert_group, QStringLiteral("5a"));
    const QString info = w.certificate.cert_source_info->text();
    const QStringList shown = w.preview_names();

    // Each table breaks the page's needs in one way. The indexes are looked up again before each
    // removal, as taking out one column shifts those behind it. The second message lists Urkunde
    // before Vorname although Vorname was removed first, so its order does not come from the steps
    // here.
    DataTable no_points = school_summary();
    no_points.remove_column(no_points.column_index("Gesamtpunkte"));
    DataTable no_names = school_summary();
    no_names.remove_column(no_names.column_index("Vorname"));
    no_names.remove_column(no_names.column_index("Urkunde"));
    const QList<QPair<DataTable, QString>> cases{
        {no_points, "Die Auswertung enthält nicht die erwarteten Felder: Gesamtpunkte"},
        {no_names, "Die Auswertung enthält nicht die erwarteten Felder: Urkunde, Vorname"},
        {DataTable(), "Die Auswertung enthält keine Urkundendaten."},
    };
    // The tables are refused one after another on the same window, and each time the old source,
    // label, group and preview are still in place. The check therefore has to come before the page
    // replaces anything. A table without columns gets its own message instead of a long list of
    // missing fields.
    for (const auto& [table, message] : cases) {
        QCOMPARE(fxl::test::error_message(
                     [&] { w.certificate._set_certificate_source_df(table, "neu"); }),
                 message);
        QCOMPARE(w.certificate.certificate_source_df.row_count(), 8);
        QCOMPARE(w.certificate.cert_source_info->text(), info);
        QCOMPARE(w.certificate.cmb_cert_group->currentText(), QStringLiteral("5a"));
        QCOMPARE(w.preview_names(), shown);
    }
}

void TestCertificatePage::read_ending_after_another_choice_data() {
    QTest::addColumn<bool>("readable");
    // In both cases the chosen summary stays; they differ in the boxes, none for a readable file
    // and one for an unreadable file.
    QTest::newRow("file read") << true;
    QTest::newRow("file not readable") << false;
}

// The teacher imports a file and, while it is read, takes the latest evaluation instead: that
// choice stands, whether the file then turns out readable or not.
void TestCertificatePage::read_ending_after_another_choice() {
    QFETCH(bool, readable);
    QTemporaryDir dir;
    Window w;
    w.show();
    w.stack->setCurrentIndex(page_index(Page::Certificate));
    // Only stores the summary. The page has no source yet, so the later button press is what
    // brings it in, in the middle of the reading.
    w.certificate._keep_latest_summary(school_summary());
    // The readable file holds one row and the summary eight, so the row count at the end tells
    // which of the two won. The other path names a file that was never written.
    const QString file =
        readable
            ? fxl::test::write_file(dir.path(), "ergebnis.csv",
                                    "Wertungsgruppe;Klasse;Geschlecht;Nachname;Vorname;"
                                    "Gesamtpunkte;Urkunde\n6a;6a;w;Brandt;Ida;4;Ehrenurkunde\n")
            : dir.filePath("fehlt.xlsx");
    w.open_files_answer = {file};
    click(&w, QStringLiteral("Auswertung importieren…"));
    // Proves that the reading has begun and its end has not been handled yet; otherwise the order
    // under test would not have arisen.
    QVERIFY(w.certificate.cert_source_info->text().endsWith(QStringLiteral("wird gelesen…")));
    // Pressed before the window thread takes the reading's end: a click that runs no events.
    QPushButton* latest = find_button(&w, QStringLiteral("Letzte Auswertung übernehmen"));
    QVERIFY(latest != nullptr);
    latest->click();
    const QString chosen = w.certificate.cert_source_info->text();
    QCOMPARE(chosen, QStringLiteral("Letzte Auswertung aus diesem Projekt • 8 Zeilen"));
    // Lets the end of the reading arrive. It must be recognised as outdated and leave both label
    // and table alone, which the next two checks compare with the state right after the click.
    wait_until_idle(w);
    QCOMPARE(w.certificate.cert_source_info->text(), chosen);
    QCOMPARE(w.certificate.certificate_source_df.row_count(), 8);
    // The teacher still learns that the file could not be read, although its result is no longer
    // wanted.
    QCOMPARE(w.shown().size(), readable ? 0 : 1);
}

void TestCertificatePage::import_files() {
    QTemporaryDir dir;
    Window w;
    // Starts from a loaded source, so the import has something to replace.
    w.take_over(school_summary());

    // A CSV as written beside the workbook, read back with canonical names; empty cells stay
    // empty texts.
    const QString good = fxl::test::write_file(
        dir.path(), "ergebnis.csv",
        QByteArray("\xEF\xBB\xBF"
                   "Wertungsgruppe;klasse;Geschlecht;Nachname;first name;Gesamtpunkte;Urkunde\n"
                   "6a;6a;w;Brandt;Ida;4;Ehrenurkunde\n"
                   "6a;6a;m;Roth;;7;Siegerurkunde\n"));
    // The file dialog is answered from this list, which has to be filled before the click. The
    // file starts with a UTF-8 byte order mark and has the headings "klasse" and "first name";
    // both must still be recognised.
    w.open_files_answer = {good};
    click(&w, QStringLiteral("Auswertung importieren…"));
    wait_until_idle(w);
    QCOMPARE(w.file_dialogs, QStringList{"Auswertung für Urkunden importieren"});
    QCOMPARE(w.boxes.size(), 0);
    QCOMPARE(w.status(), QStringLiteral("Auswertung für Urkunden importiert."));
    QCOMPARE(w.certificate.cert_source_info->text(), QStringLiteral("ergebnis.csv • 2 Zeilen"));
    QCOMPARE(w.certificate.cert_source_path->text(), good);
    // The second row has no first name. It is kept and reads as an empty text in front of the
    // blank.
    QCOMPARE(names_of(w.certificate.certificate_filtered_df), QStringList({"Ida Brandt", " Roth"}));
    QCOMPARE(combo_texts(w.certificate.cmb_cert_group), QStringList({"Alle Gruppen", "6a"}));

    // Refused files: the source stays.
    const QString no_points = fxl::test::write_file(
        dir.path(), "ohne_punkte.csv",
        "Klasse;Vorname;Nachname;Geschlecht;Urkunde\n5a;Anna;Meyer;w;Ehrenurkunde\n");
    // All fields the page asks for are there but no row, so this is refused for its missing data
    // and not for its columns.
    const QString header_only = fxl::test::write_file(
        dir.path(), "leer.csv", "Klasse;Vorname;Nachname;Geschlecht;Urkunde;Gesamtpunkte\n");
    const QString broken = fxl::test::write_file(dir.path(), "kaputt.xlsx", "kein Arbeitsblatt");
    const QList<QPair<QString, QString>> refused{
        {no_points, "Die Auswertung enthält nicht die erwarteten Felder: Gesamtpunkte"},
        {header_only, "Die Auswertung enthält keine Urkundendaten."},
        {broken, QString()}, // the reader's own message
    };
    // The boxes are emptied in each round, so the count of one belongs to this file alone. The
    // label and the two rows checked at the end come from the good import above and have to
    // outlast all three refusals.
    for (const auto& [path, message] : refused) {
        w.boxes.clear();
        w.open_files_answer = {path};
        click(&w, QStringLiteral("Auswertung importieren…"));
        wait_until_idle(w);
        QCOMPARE(w.boxes.size(), 1);
        QCOMPARE(w.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(w.boxes[0].title, QStringLiteral("Fehler"));
        if (!message.isEmpty()) {
            QCOMPARE(w.boxes[0].text, message);
        } else {
            QVERIFY(!w.boxes[0].text.isEmpty());
        }
        QCOMPARE(w.certificate.cert_source_info->text(), QStringLiteral("ergebnis.csv • 2 Zeilen"));
        QCOMPARE(w.certificate.certificate_source_df.row_count(), 2);
    }

    // Cancelling the dialog changes nothing.
    w.boxes.clear();
    // An empty answer stands for a dialog closed without a choice. Waiting afterwards makes sure
    // that no reading was started either.
    w.open_files_answer = {};
    click(&w, QStringLiteral("Auswertung importieren…"));
    wait_until_idle(w);
    QCOMPARE(w.boxes.size(), 0);
    QCOMPARE(w.certificate.cert_source_path->text(), good);
}

void TestCertificatePage::take_over_latest() {
    Window w;
    // Pressed before any evaluation exists. That is no failure, so the box is an information, and
    // the source label stays as it was.
    click(&w, QStringLiteral("Letzte Auswertung übernehmen"));
    QCOMPARE(w.boxes.size(), 1);
    QCOMPARE(w.boxes[0].icon, QMessageBox::Information);
    QCOMPARE(w.boxes[0].title, QStringLiteral("Keine Auswertung im Speicher"));
    QCOMPARE(w.boxes[0].text, QStringLiteral("Bitte zuerst eine Auswertung erstellen."));
    QCOMPARE(w.certificate.cert_source_info->text(),
             QStringLiteral("Keine Auswertungsdatei geladen"));

    w.boxes.clear();
    w.take_over(school_summary());
    QCOMPARE(w.boxes.size(), 0);
    QCOMPARE(w.status(), QStringLiteral("Letzte Auswertung für Urkundendruck übernommen."));
    QCOMPARE(w.certificate.cert_source_info->text(),
             QStringLiteral("Letzte Auswertung aus diesem Projekt • 8 Zeilen"));
    // A summary from memory has no file, so the path field shows the same wording as the label in
    // place of a path.
    QCOMPARE(w.certificate.cert_source_path->text(),
             QStringLiteral("Letzte Auswertung aus diesem Projekt"));

    // A summary the page cannot use is refused in a box.
    w.boxes.clear();
    // The missing column is found when the button is pressed, and the error appears in a box; in
    // refused_sources_keep_the_page the same check is called directly and hands its message to the
    // caller.
    DataTable no_kind = school_summary();
    no_kind.remove_column(no_kind.column_index("Urkunde"));
    w.take_over(no_kind);
    QCOMPARE(w.boxes.size(), 1);
    QCOMPARE(w.boxes[0].title, QStringLiteral("Fehler"));
    QCOMPARE(w.boxes[0].text,
             QStringLiteral("Die Auswertung enthält nicht die erwarteten Felder: Urkunde"));
    QCOMPARE(w.certificate.certificate_source_df.row_count(), 8);
}

void TestCertificatePage::output_naming_data() {
    // Job and type filter together give the file name. The filter counts only while the job is the
    // current filter; a job that names a kind, or all of them, decides alone. The last two rows
    // therefore pair the job with a filter that would lead to a different name.
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("file");
    QTest::newRow("current filter, all kinds") << "Aktueller Filter"
                                               << "Alle Urkunden"
                                               << "fxl_urkundendruck_alle_urkunden.pdf";
    QTest::newRow("current filter follows the type filter") << "Aktueller Filter"
                                                            << "Ehrenurkunde"
                                                            << "fxl_urkundendruck_ehrenurkunde.pdf";
    QTest::newRow("current filter, participation") << "Aktueller Filter"
                                                   << "Teilnahmeurkunde"
                                                   << "fxl_urkundendruck_teilnahmeurkunde.pdf";
    QTest::newRow("all certificates ignore the type filter")
        << "Alle Urkunden"
        << "Siegerurkunde"
        << "fxl_urkundendruck_alle_urkunden.pdf";
    QTest::newRow("a kind job ignores the type filter") << "Siegerurkunde"
                                                        << "Ehrenurkunde"
                                                        << "fxl_urkundendruck_siegerurkunde.pdf";
}

void TestCertificatePage::output_naming() {
    QFETCH(QString, job);
    QFETCH(QString, kind);
    QFETCH(QString, file);
    Window w;
    // Both orders of choosing lead to the same name.
    choose(w.certificate.cert_print_kind, job);
    // First the job, then the filter. Here only the file name is compared; the folder is checked
    // once at the end.
    choose(w.certificate.cmb_cert_type_filter, kind);
    QCOMPARE(QFileInfo(w.certificate.cert_output->text()).fileName(), file);
    // Both lists go back to their defaults, so that the second order, filter before job, starts
    // from the same state as the first.
    choose(w.certificate.cmb_cert_type_filter, QStringLiteral("Alle Urkunden"));
    choose(w.certificate.cert_print_kind, QStringLiteral("Aktueller Filter"));
    choose(w.certificate.cmb_cert_type_filter, kind);
    choose(w.certificate.cert_print_kind, job);
    QCOMPARE(w.certificate.cert_output->text(), fxl::core::default_output_path(file));
}

void TestCertificatePage::output_folder_rule() {
    QTemporaryDir dir;
    Window w;
    // A proposed name follows the job and keeps its folder.
    w.certificate.cert_output->setText(
        QDir(dir.path()).filePath(QStringLiteral("fxl_urkundendruck_x.pdf")));
    // The start of the name marks it as one the program proposed, so it is replaced, while the
    // teacher's folder in front of it is kept.
    choose(w.certificate.cert_print_kind, QStringLiteral("Ehrenurkunde"));
    QCOMPARE(w.certificate.cert_output->text(),
             QDir(dir.path()).filePath(QStringLiteral("fxl_urkundendruck_ehrenurkunde.pdf")));

    // Without a folder of its own the name goes to the default output folder.
    for (const QString& text : {QStringLiteral("druck.pdf"), QString(), QStringLiteral("   ")}) {
        // setText does not count as typing, so even "druck.pdf" may be replaced here; the same
        // kind of name typed by the teacher is kept, as chosen_output_name_stays shows. A text of
        // blanks is treated like an empty one.
        w.certificate.cert_output->setText(text);
        // The detour over another entry makes the next choice a real change in each round. From
        // the second round on the list already stands on Teilnahmeurkunde, and choosing it again
        // would change nothing.
        choose(w.certificate.cert_print_kind, QStringLiteral("Alle Urkunden"));
        choose(w.certificate.cert_print_kind, QStringLiteral("Teilnahmeurkunde"));
        QCOMPARE(w.certificate.cert_output->text(), fxl::core::default_output_path(QStringLiteral(
                                                        "fxl_urkundendruck_teilnahmeurkunde.pdf")));
    }
}

// A name the teacher chose stays the base of the output names, whatever the job and the type
// filter; only an emptied field gets a proposed name again.
void TestCertificatePage::chosen_output_name_stays() {
    QTemporaryDir dir;
    Window w;
    w.take_over(school_summary());
    const QString chosen = QDir(dir.path()).filePath(QStringLiteral("Mein Druck.pdf"));
    // Answers the next save dialog. A path picked there belongs to the teacher just like a typed
    // one.
    w.save_file_answer = chosen;
    click(&w, QStringLiteral("Speichern unter…"));
    QCOMPARE(w.file_dialogs, QStringList{"Druck-PDF speichern"});
    QCOMPARE(w.certificate.cert_output->text(), chosen);
    // Job, filter and job again: each of these changes would give a proposed name a new ending.
    // The last one also sets up the print of all kinds below.
    choose(w.certificate.cert_print_kind, QStringLiteral("Ehrenurkunde"));
    choose(w.certificate.cmb_cert_type_filter, QStringLiteral("Siegerurkunde"));
    choose(w.certificate.cert_print_kind, QStringLiteral("Alle Urkunden"));
    QCOMPARE(w.certificate.cert_output->text(), chosen);
    // Cancelling the dialog keeps it too.
    w.save_file_answer.clear();
    click(&w, QStringLiteral("Speichern unter…"));
    QCOMPARE(w.certificate.cert_output->text(), chosen);

    // All kinds: the kind is added to the chosen name.
    w.print_and_wait();
    // The kind goes between base name and extension, and no file bears the bare chosen name. With
    // a proposed name the kind would take the place of the ending instead of being added.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
             (QStringList{"Mein Druck_ehrenurkunde.pdf", "Mein Druck_siegerurkunde.pdf",
                          "Mein Druck_teilnahmeurkunde.pdf"}));

    // A typed name is the teacher's as well; a bare one goes to the default output folder.
    w.certificate.cert_output->clear();
    // Typed and not set, as only input by the teacher protects the name. The folder is added when
    // the job changes, and the name stays.
    QTest::keyClicks(w.certificate.cert_output, QStringLiteral("klasse5.pdf"));
    choose(w.certificate.cert_print_kind, QStringLiteral("Siegerurkunde"));
    QCOMPARE(w.certificate.cert_output->text(),
             fxl::core::default_output_path(QStringLiteral("klasse5.pdf")));

    // Emptied by the teacher: the program proposes again.
    w.certificate.cert_output->selectAll();
    // Deleting by key is again the teacher's own input. It gives up the chosen name, and the next
    // change of the job fills in a proposal.
    QTest::keyClick(w.certificate.cert_output, Qt::Key_Delete);
    choose(w.certificate.cert_print_kind, QStringLiteral("Ehrenurkunde"));
    QCOMPARE(w.certificate.cert_output->text(),
             fxl::core::default_output_path(QStringLiteral("fxl_urkundendruck_ehrenurkunde.pdf")));
}

void TestCertificatePage::print_job_data() {
    // Each row sets job, filters and check box and names the files that must result, with their
    // pages. Two rules interact: the check box decides between filtered and full rows, and the job
    // decides the kinds.
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("filtered");
    // One entry per written file: "file name: name, name, …" in page order.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("scope");

    const QString all = QStringLiteral("Alle Urkunden");
    const QString current = QStringLiteral("Aktueller Filter");
    // The complete print: seven of the eight rows, since the one without a kind gets no page.
    // Within a file the order of the summary is kept.
    const QStringList every_row{
        "fxl_urkundendruck_ehrenurkunde.pdf: Anna Meyer, Tom Maier, Jonas Annaberg",
        "fxl_urkundendruck_siegerurkunde.pdf: Elif Özdemir, Mara Anders",
        "fxl_urkundendruck_teilnahmeurkunde.pdf: Lena Klein, Paul Braun"};

    QTest::newRow("current filter, all kinds, filtered rows")
        << current << all << "5a"
        << "" << true
        << QStringList{"fxl_urkundendruck_ehrenurkunde.pdf: Anna Meyer, Tom Maier",
                       "fxl_urkundendruck_siegerurkunde.pdf: Elif Özdemir",
                       "fxl_urkundendruck_teilnahmeurkunde.pdf: Lena Klein, Paul Braun"}
        << "gefilterten";
    // The group filter still stands on 5a, yet rows of 5b are printed as well, because the job now
    // works on the whole source.
    QTest::newRow("current filter, check box off: whole source")
        << current << all << "5a"
        << "" << false << every_row << "vollen";
    QTest::newRow("current filter, kind of the type filter")
        << current << "Teilnahmeurkunde"
        << "5a"
        << "" << true
        << QStringList{"fxl_urkundendruck_teilnahmeurkunde.pdf: Lena Klein, Paul Braun"}
        << "gefilterten";
    // The check box frees the rows but not the kind: a girl from 5b is printed although the group
    // is 5a, while the type filter still limits the job to one file.
    QTest::newRow("current filter, kind of the type filter, check box off")
        << current << "Siegerurkunde"
        << "5a"
        << "" << false
        << QStringList{"fxl_urkundendruck_siegerurkunde.pdf: Elif Özdemir, Mara Anders"}
        << "vollen";
    // Here the check box is on and has no effect. The message has to say so too, so it speaks of
    // the full results.
    QTest::newRow("all certificates ignore every filter")
        << all << "Ehrenurkunde"
        << "5a"
        << "anna" << true << every_row << "vollen";
    QTest::newRow("one kind of the filtered rows")
        << "Ehrenurkunde" << all << "5a"
        << "" << true << QStringList{"fxl_urkundendruck_ehrenurkunde.pdf: Anna Meyer, Tom Maier"}
        << "gefilterten";
    QTest::newRow("one kind, check box off")
        << "Ehrenurkunde" << all << "5b"
        << "" << false
        << QStringList{"fxl_urkundendruck_ehrenurkunde.pdf: Anna Meyer, Tom Maier, Jonas Annaberg"}
        << "vollen";
    // The counterpart of a refusal: with the check box on, a search without a match stops the
    // print, as print_refusals_and_failures shows. With it off the empty preview does not matter.
    QTest::newRow("one kind, filters match nothing, check box off")
        << "Siegerurkunde" << all << "5a"
        << "zzz" << false
        << QStringList{"fxl_urkundendruck_siegerurkunde.pdf: Elif Özdemir, Mara Anders"}
        << "vollen";
}

void TestCertificatePage::print_job() {
    QFETCH(QString, job);
    QFETCH(QString, kind);
    QFETCH(QString, group);
    QFETCH(QString, search);
    QFETCH(bool, filtered);
    QFETCH(QStringList, files);
    QFETCH(QString, scope);

    QTemporaryDir dir;
    Window w;
    w.take_over(school_summary());
    // The folder comes from here; the name may change with the choices that follow, and the files
    // are looked up by the expected names.
    w.certificate.cert_output->setText(
        QDir(dir.path()).filePath("fxl_urkundendruck_alle_urkunden.pdf"));
    choose(w.certificate.cert_print_kind, job);
    choose(w.certificate.cmb_cert_type_filter, kind);
    choose(w.certificate.cmb_cert_group, group);
    // The filters are set before the print starts, because the job takes its rows from the table
    // they leave behind.
    QTest::keyClicks(w.certificate.edt_cert_search, search);
    w.certificate.chk_cert_filtered->setChecked(filtered);
    w.print_and_wait();

    QStringList written;
    QStringList paths;
    int count = 0;
    // Splits an entry at its first ": " into file name and page list, and the list at ", ". The
    // list order is the page order. The number of names is summed up for the message: the first
    // data row has 2 + 1 + 2 = 5.
    for (const QString& entry : files) {
        const QString name = entry.section(": ", 0, 0);
        const QStringList expected = entry.section(": ", 1).split(", ");
        const QString path = QDir(dir.path()).filePath(name);
        paths.push_back(path);
        QCOMPARE(printed_names(path), expected);
        count += static_cast<int>(expected.size());
    }
    // Lists what is really in the folder, so that a file too many fails as well; the loop above
    // would only notice a missing one.
    for (const QFileInfo& info : QDir(dir.path()).entryInfoList(QDir::Files, QDir::Name)) {
        written.push_back(info.fileName());
    }
    QStringList expected_files;
    for (const QString& entry : files) {
        expected_files.push_back(entry.section(": ", 0, 0));
    }
    // The directory listing comes sorted by name, so the expectation has to be sorted too.
    expected_files.sort();
    QCOMPARE(written, expected_files);

    QCOMPARE(w.status(), QStringLiteral("Urkunden-PDF fertig."));
    QCOMPARE(w.boxes.size(), 1);
    QCOMPARE(w.boxes[0].title, QStringLiteral("Erfolgreich"));
    // The paths stand in the order of the kinds, one to a line. The count is that of certificates,
    // not of files, and the last part says whether the filtered or the full rows were used.
    QCOMPARE(w.boxes[0].text, QStringLiteral("Druck-PDF erstellt:\n%1\n\nDatensätze: %2\nQuelle: "
                                             "%3 importierten Ergebnisse")
                                  .arg(paths.join('\n'), QString::number(count), scope));
}

void TestCertificatePage::print_passes_organizer_offsets_and_test_page() {
    QTemporaryDir dir;
    Window w;
    w.take_over(school_summary());
    w.certificate.cert_output->setText(QDir(dir.path()).filePath("x.pdf"));
    // Choosing a kind also replaces the set name "x.pdf" by the proposed one, which is why the
    // file is looked for under another name below.
    choose(w.certificate.cert_print_kind, QStringLiteral("Siegerurkunde"));
    // The blanks around the name must not reach the paper; the page texts below show it without
    // them.
    QTest::keyClicks(w.certificate.cert_organizer, QStringLiteral("  Grundschule am See  "));
    // Selecting everything lets the typed number replace the old text with its unit instead of
    // being inserted into it. Return then commits the edit.
    w.certificate.cert_offset_x->editor->selectAll();
    QTest::keyClicks(w.certificate.cert_offset_x->editor, QStringLiteral("2,5"));
    QTest::keyClick(w.certificate.cert_offset_x->editor, Qt::Key_Return);
    // Three presses of 0.5 each lead from 0 to -1.5, the second way of entering an offset beside
    // typing.
    QTest::mouseClick(w.certificate.cert_offset_y->btn_down, Qt::LeftButton);
    QTest::mouseClick(w.certificate.cert_offset_y->btn_down, Qt::LeftButton);
    QTest::mouseClick(w.certificate.cert_offset_y->btn_down, Qt::LeftButton);
    w.certificate.chk_cert_test_page->setChecked(true);
    // print_and_wait is not used here, because the test has to act between the start and the end
    // of the print.
    w.boxes.clear();
    click(&w, QStringLiteral("Druck-PDF erzeugen"));
    // Going on with the page while the print runs does not reach the print.
    w.certificate.cert_organizer->setText(QStringLiteral("Später"));
    w.certificate.cert_offset_x->setValue(-9);
    // Both Siegerurkunden belong to girls, so a print that looked at the filter this late would
    // find no row. The job has to work with the values from the moment of the click.
    choose(w.certificate.cmb_cert_gender, QStringLiteral("m"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.current_worker, 30000);

    const QString path = QDir(dir.path()).filePath("fxl_urkundendruck_siegerurkunde.pdf");
    fxl::test::PdfDocument pdf(path);
    QCOMPARE(pdf.page_count(), 3); // test page and two certificates
    QVERIFY(pdf.text(0).contains(QStringLiteral("Kalibrier-Testseite: Siegerurkunden")));
    // Page 0 is the test page, so the certificates begin at index 1. Each starts with the points
    // and ends with the organizer.
    const QStringList pages = page_texts(path);
    QCOMPARE(pages[1], QStringLiteral("9 Elif Özdemir Grundschule am See"));
    QCOMPARE(pages[2], QStringLiteral("7 Mara Anders Grundschule am See"));

    // The name is centred on its field moved by (2.5 mm, -1.5 mm).
    constexpr double mm = 72.0 / 25.4;
    // PDF lengths are in points, 72 to the inch of 25.4 mm. The centre is expected at (79 + 2.5)
    // mm, about 231.0 points, within one point. Vertically the line has to enclose 81.5 mm, again
    // about 231.0, and end before 83 mm, about 235.3. A name left at 83 mm would reach across that
    // limit, so the last check tells a moved line from an unmoved one.
    for (const auto& box : pdf.lines(1)) {
        if (box.text == QLatin1String("Elif Özdemir")) {
            QVERIFY(qAbs(box.x_center() - (79 + 2.5) * mm) < 1.0);
            QVERIFY(box.y0 < (83 - 1.5) * mm && (83 - 1.5) * mm < box.y1);
            QVERIFY(box.y1 < 83 * mm);
        }
    }
    // Three pages but two records: the test page is not counted.
    QVERIFY(w.boxes[0].text.contains(QStringLiteral("Datensätze: 2\n")));
}

void TestCertificatePage::print_refusals_and_failures() {
    QTemporaryDir dir;
    Window w;
    // Nothing imported: refused before anything runs.
    w._set_status(QStringLiteral("vorher"));
    click(&w, QStringLiteral("Druck-PDF erzeugen"));
    // Looked at directly after the click, without waiting: the refusal comes before a task is
    // started.
    QVERIFY(!w.current_worker);
    QCOMPARE(w.boxes.size(), 1);
    QCOMPARE(w.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(w.boxes[0].title, QStringLiteral("Fehler"));
    QCOMPARE(w.boxes[0].text, QStringLiteral("Bitte zuerst eine fertige Auswertung importieren."));
    // The text set beforehand serves as a marker; a print that had begun would have overwritten
    // it.
    QCOMPARE(w.status(), QStringLiteral("vorher"));

    // Filters that match no row, with "Nur aktuell gefilterte Vorschau exportieren" on: refused,
    // for the current filter and for one kind alike; "Alle Urkunden" ignores the filters.
    w.take_over(school_summary());
    w.certificate.cert_output->setText(QDir(dir.path()).filePath("x.pdf"));
    QTest::keyClicks(w.certificate.edt_cert_search, QStringLiteral("zzz"));
    QCOMPARE(w.certificate.certificate_filtered_df.row_count(), 0);
    w._set_status(QStringLiteral("vorher"));
    // Both jobs work on the filtered rows and meet the same empty table, so both give the same
    // hint. The box is a warning, unlike the critical one of a print that fails while running.
    for (const QString& job :
         {QStringLiteral("Aktueller Filter"), QStringLiteral("Ehrenurkunde")}) {
        choose(w.certificate.cert_print_kind, job);
        w.boxes.clear();
        click(&w, QStringLiteral("Druck-PDF erzeugen"));
        QVERIFY(!w.current_worker);
        QCOMPARE(w.boxes.size(), 1);
        QCOMPARE(w.boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(w.boxes[0].title, QStringLiteral("Hinweis"));
        QCOMPARE(w.boxes[0].text, QStringLiteral("Der aktuelle Filter enthält keine Datensätze."));
        QCOMPARE(w.status(), QStringLiteral("vorher"));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    // Without this the empty filter would stop the next print before its task starts, and the
    // failure under test would not be reached.
    w.certificate.edt_cert_search->clear();
    w.boxes.clear();

    // A job that leaves no certificate: the background task reports it, nothing is written and
    // the page stays as it was.
    w.certificate.cert_output->setText(QDir(dir.path()).filePath("x.pdf"));
    // The filter leaves three rows, so the start is not refused, but none of them has the kind of
    // the job. That only shows in the task, which is why the error arrives after waiting and as a
    // critical box.
    choose(w.certificate.cmb_cert_type_filter, QStringLiteral("Ehrenurkunde"));
    choose(w.certificate.cert_print_kind, QStringLiteral("Teilnahmeurkunde"));
    w.print_and_wait();
    QCOMPARE(w.boxes.size(), 1);
    QCOMPARE(w.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(w.boxes[0].title, QStringLiteral("Fehler"));
    QVERIFY2(w.boxes[0].text.startsWith(QStringLiteral(
                 "Für die gewählte Auswahl wurden keine passenden Urkunden gefunden.")),
             qPrintable(w.boxes[0].text));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    // The status line no longer claims that the print runs.
    QCOMPARE(w.status(), QStringLiteral("Urkunden-PDF fehlgeschlagen."));
    QCOMPARE(names_of(w.certificate.certificate_filtered_df),
             QStringList({"Anna Meyer", "Tom Maier", "Jonas Annaberg"}));

    // While another task runs the start is refused with the task's notice; no start text is
    // written, as nothing was started.
    QSemaphore release;
    // This task waits on the semaphore, so it keeps running for as long as the test needs it. The
    // semaphore is captured by reference and has to outlive the task; the wait for its end below
    // ensures that.
    w._start_worker([&release]() -> QVariant {
        release.acquire();
        return {};
    });
    w.boxes.clear();
    click(&w, QStringLiteral("Druck-PDF erzeugen"));
    QCOMPARE(w.boxes.size(), 1);
    QCOMPARE(w.boxes[0].text, QStringLiteral("Es läuft bereits ein Vorgang."));
    // Still the text of the failed print before: the refused start did not write its own.
    QCOMPARE(w.status(), QStringLiteral("Urkunden-PDF fehlgeschlagen."));
    // Has to come before the wait, as the task cannot end until it gets this.
    release.release();
    QTRY_VERIFY_WITH_TIMEOUT(!w.current_worker, 30000);
    // Still one box: the end of the held task adds none to the refusal.
    QCOMPARE(w.boxes.size(), 1);

    // A folder that cannot be created: the file error reaches the error dialog.
    const QString blocker = fxl::test::write_file(dir.path(), "datei", "x");
    // "datei" is an ordinary file, so no folder "unter" can be made below it and the print fails
    // when it prepares its output.
    w.certificate.cert_output->setText(QDir(blocker).filePath("unter/x.pdf"));
    // Filter and job now name the same kind, so certificates are found and the folder is what
    // makes the print fail. The folder part of the field survives the change of the job.
    choose(w.certificate.cert_print_kind, QStringLiteral("Ehrenurkunde"));
    w.print_and_wait();
    QCOMPARE(w.boxes.size(), 1);
    QCOMPARE(w.boxes[0].title, QStringLiteral("Fehler"));
    QVERIFY(!w.boxes[0].text.isEmpty());
}

void TestCertificatePage::print_never_replaces_its_source() {
    QTemporaryDir dir;
    Window w;
    const QByteArray bytes(
        "Wertungsgruppe;Klasse;Geschlecht;Nachname;Vorname;Gesamtpunkte;Urkunde\n"
        "6a;6a;w;Brandt;Ida;4;Ehrenurkunde\n");
    // The bytes are kept in the test, so the file can be compared with exactly what was written.
    const QString source = fxl::test::write_file(dir.path(), "ergebnis.csv", bytes);
    w.open_files_answer = {source};
    click(&w, QStringLiteral("Auswertung importieren…"));
    wait_until_idle(w);
    QCOMPARE(w.boxes.size(), 0);

    choose(w.certificate.cert_print_kind, QStringLiteral("Ehrenurkunde"));
    // Set after the job is chosen, as choosing a job would replace this name by a proposed one and
    // the print would no longer aim at its source.
    w.certificate.cert_output->setText(source);
    w.print_and_wait();
    QCOMPARE(w.boxes.size(), 1);
    QCOMPARE(w.boxes[0].title, QStringLiteral("Fehler"));
    // Neither the content nor the folder may change: the refusal has to come before the file is
    // opened for writing, and no other file may appear instead.
    QCOMPARE(fxl::test::read_file(source), bytes);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"ergebnis.csv"});

    // The latest evaluation lives in memory: its file rule no longer applies.
    w.take_over(school_summary());
    // With the path gone, a later print no longer compares its output with the file imported
    // before.
    QVERIFY(w.certificate.certificate_source_file.isEmpty());
}

void TestCertificatePage::open_offer() {
    QTemporaryDir dir;
    Window w;
    w.take_over(school_summary());
    w.certificate.cert_output->setText(QDir(dir.path()).filePath("x.pdf"));
    choose(w.certificate.cert_print_kind, QStringLiteral("Alle Urkunden"));
    // Makes the window answer the success box with its offer to open. This has to be set before
    // the print, because the box appears while print_and_wait is waiting.
    w.choose_open = true;
    w.print_and_wait();
    // Three files are written but one is opened, the first of the list. The expected path is
    // resolved after the print, since canonicalFilePath gives an empty text for a file that does
    // not exist. Resolving it also evens out a temporary folder reached through a link.
    QCOMPARE(w.opened.size(), 1);
    QCOMPARE(w.opened[0], QFileInfo(QDir(dir.path()).filePath("fxl_urkundendruck_ehrenurkunde.pdf"))
                              .canonicalFilePath());
}

void TestCertificatePage::round_trip_from_evaluation() {
    // The evaluation page writes the workbook and hands its summary over.
    QTemporaryDir dir;
    Window w;
    w.evaluation._add_eval_paths(
        {QStringLiteral(FXL_SOURCE_ROOT "/examples/ergebnisse_sportfest_2026.csv")});
    wait_until_idle(w);
    const QString workbook = QDir(dir.path()).filePath("auswertung.xlsx");
    w.evaluation.eval_output->setText(workbook);
    w.boxes.clear();
    // The evaluation page comes to the front and is passed as the root itself. Given the window,
    // the helper would search the certificate page for the button.
    w.stack->setCurrentIndex(page_index(Page::Evaluation));
    click(w.stack->currentWidget(), QStringLiteral("Auswertung erstellen"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.current_worker, 30000);
    QCOMPARE(w.boxes.size(), 1);
    QCOMPARE(w.boxes[0].title, QStringLiteral("Erfolgreich"));
    const DataTable summary = w.evaluation.preview_summary_df;
    QVERIFY(summary.row_count() > 4);
    // The certificate page has its source already, without a click: a finished export hands the
    // summary over by itself.
    QCOMPARE(w.certificate.cert_source_info->text(),
             QStringLiteral("Letzte Auswertung aus diesem Projekt • %1 Zeilen")
                 .arg(summary.row_count()));

    // The girls of the first group, as the filters should leave them, with their points.
    const QString group = summary.cell_text(0, summary.column_index("Wertungsgruppe"));
    QMap<QString, QStringList> expected; // kind slug -> "points name" in summary order
    // Works the filter out independently of the page, straight from the summary: same group, sex
    // w, rows in their given order. Group and sex are the two filters that check_print sets later.
    for (int row = 0; row < summary.row_count(); ++row) {
        if (summary.cell_text(row, summary.column_index("Wertungsgruppe")) != group ||
            summary.cell_text(row, summary.column_index("Geschlecht")) != QLatin1String("w")) {
            continue;
        }
        const QString kind = summary.cell_text(row, summary.column_index("Urkunde")).toLower();
        // "ehren" is tested before "sieger", so a text with both words counts as Ehrenurkunde, as
        // it does on the page.
        const QString slug = kind.contains("ehren")    ? "ehrenurkunde"
                             : kind.contains("sieger") ? "siegerurkunde"
                                                       : "teilnahmeurkunde";
        const double points = fxl::core::number_of(summary.at(row, "Gesamtpunkte"));
        // Built like the text of a printed page, points first and then the name, so it can be
        // compared with page_texts directly. That works because no organizer is set here.
        expected[slug].push_back(fxl::core::points_text(points) + ' ' +
                                 summary.cell_text(row, summary.column_index("Vorname")) + ' ' +
                                 summary.cell_text(row, summary.column_index("Nachname")));
    }
    // With nothing expected, the comparison loop below would pass without looking at a single
    // file.
    QVERIFY(!expected.isEmpty());

    // Prints the girls of that group and compares every PDF with the expectation.
    const auto check_print = [&](Window& w, const QString& folder) {
        w.certificate.cert_output->setText(
            QDir(folder).filePath("fxl_urkundendruck_alle_urkunden.pdf"));
        choose(w.certificate.cmb_cert_group, group);
        choose(w.certificate.cmb_cert_gender, QStringLiteral("w"));
        w.print_and_wait();
        QCOMPARE(w.boxes.size(), 1);
        QCOMPARE(w.boxes[0].title, QStringLiteral("Erfolgreich"));
        QVERIFY(w.boxes[0].text.endsWith(
            QStringLiteral("Quelle: gefilterten importierten Ergebnisse")));
        QStringList written = QDir(folder).entryList(QDir::Files, QDir::Name);
        QStringList wanted;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QString name = QStringLiteral("fxl_urkundendruck_%1.pdf").arg(it.key());
            wanted.push_back(name);
            // Compares whole lists, which covers points, names, the order of the pages and their
            // number at once.
            QCOMPARE(page_texts(QDir(folder).filePath(name)), it.value());
        }
        wanted.sort();
        // Together with the loop this excludes extra files, such as one for a kind that no girl of
        // the group has.
        QCOMPARE(written, wanted);
    };

    // The hand-over, taken over once more by its button, prints the filtered girls.
    {
        // Each print gets a fresh folder; in a shared one the files of the first would be taken
        // for those of the second.
        QTemporaryDir out;
        // The export left the evaluation page in front, so the certificate page has to come back
        // before its button is clicked.
        w.stack->setCurrentIndex(page_index(Page::Certificate));
        click(&w, QStringLiteral("Letzte Auswertung übernehmen"));
        QCOMPARE(w.status(), QStringLiteral("Letzte Auswertung für Urkundendruck übernommen."));
        check_print(w, out.path());
    }
    // The written workbook imported again gives the same print.
    {
        QTemporaryDir out;
        // A new window knows nothing of the evaluation, so what it prints can come only from the
        // written workbook.
        Window again;
        again.open_files_answer = {workbook};
        click(&again, QStringLiteral("Auswertung importieren…"));
        wait_until_idle(again);
        QCOMPARE(again.boxes.size(), 0);
        // Checked before the print: rows lost in writing or reading the workbook show up here, and
        // not as a puzzling difference in a PDF.
        QCOMPARE(again.certificate.certificate_source_df.row_count(), summary.row_count());
        QCOMPARE(again.certificate.cert_source_info->text(),
                 QStringLiteral("auswertung.xlsx • %1 Zeilen").arg(summary.row_count()));
        check_print(again, out.path());
    }
}

QTEST_MAIN(TestCertificatePage)
#include "tst_certificate_page.moc"
