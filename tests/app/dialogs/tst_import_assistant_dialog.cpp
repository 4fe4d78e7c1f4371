/*
 * Writes small CSV files into a temporary directory, builds the import dialog on them and compares
 * what it shows and hands back with fixed German texts. Input comes from csv() or from raw bytes;
 * the dialog gets a RecordingHooks object, a mode, the paths and sometimes a mapping, and its
 * public widgets and fields can be read right after construction. Tests that accept or cancel call
 * open() first and then click the real buttons, and the messages raised on the way are read from
 * hooks.shown(). Slots ending in _data supply the rows that Qt Test feeds to the slot of the same
 * name. The state shared between tests is the temporary directory.
 */
#include "app/dialog_driver.h"
#include "app/recording_hooks.h"

#include "fxl_modern/app/dialogs/import_assistant_dialog.h"
#include "fxl_modern/app/look/style_sheet.h"
#include "fxl_modern/app/widgets/data_table_model.h"
#include "support/test_files.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

using fxl::app::ImportAssistantDialog;
using fxl::app::ImportMode;
using fxl::core::StudentMapping;
using fxl::test::write_file;

namespace {

// One entry per line of the overview, so expected lists must match in order and number of lines.
// An empty overview gives a list with one empty string, not an empty list.
QStringList overview_lines(const ImportAssistantDialog& dialog) {
    return dialog.overview_text->toPlainText().split(QLatin1Char('\n'));
}

// Reads the headers through the model of the table, so the result is what the preview displays,
// which may differ from the canonical names used in the combos and the overview.
QStringList preview_headers(const ImportAssistantDialog& dialog) {
    QStringList headers;
    const auto* model = dialog.preview_table->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        headers.push_back(model->headerData(c, Qt::Horizontal).toString());
    }
    return headers;
}

// A CSV with the given header line and `rows` rows whose cells are "r{row}c{col}", except that
// the column named Disziplin cycles through `disciplines`.
QByteArray csv(const QString& header, int rows, const QStringList& disciplines = {}) {
    // For example csv("A;B;C", 1) gives "A;B;C" and then "r0c0;r0c1;r0c2", each line ended by a
    // newline. A cell thus tells its own row and column, which lets a test see that the right cell
    // is shown.
    const QStringList names = header.split(QLatin1Char(';'));
    QByteArray out = header.toUtf8() + '\n';
    for (int r = 0; r < rows; ++r) {
        QStringList cells;
        for (int c = 0; c < names.size(); ++c) {
            // Without disciplines the Disziplin column gets ordinary cells; the emptiness check
            // also keeps the modulo below from dividing by zero.
            cells.push_back(names[c] == QLatin1String("Disziplin") && !disciplines.isEmpty()
                                ? disciplines[r % disciplines.size()]
                                : QStringLiteral("r%1c%2").arg(r).arg(c));
        }
        out += cells.join(QLatin1Char(';')).toUtf8() + '\n';
    }
    return out;
}

// First overview line in evaluation mode when the header gives no sign of results and is no
// student list either. Two tests expect it, so the wording has to be changed here alone.
const QString kNoResults =
    QStringLiteral("• Erkannte Struktur: keine Auswertungs-/App-CSV (weder Disziplin mit Ergebnis "
                   "noch Endwert, Ergebnis_Wert oder Versuch)");

// Puts in all five keys even where the column name is empty. Comparing a whole mapping therefore
// also covers the fields that have no column.
StudentMapping mapping_of(const QString& vorname, const QString& nachname, const QString& klasse,
                          const QString& geschlecht, const QString& geburtstag) {
    return {{"Vorname", vorname},
            {"Nachname", nachname},
            {"Klasse", klasse},
            {"Geschlecht", geschlecht},
            {"Geburtstag", geburtstag}};
}

} // namespace

class TestImportAssistantDialog : public QObject {
    Q_OBJECT

private slots:
    void evaluation_overview_data();
    void evaluation_overview();
    void student_list_with_other_spellings();
    void preview_shows_150_of_400_rows();
    void passed_mapping_wins_where_the_file_has_the_column();
    void labels_stay_beside_their_combos_data();
    void labels_stay_beside_their_combos();
    void accept_needs_the_required_fields();
    void unreadable_or_missing_first_file_data();
    void unreadable_or_missing_first_file();
    void structure_by_the_results_test_data();
    void structure_by_the_results_test();
    void non_csv_files_are_named_as_ignored();

private:
    // Lives as long as the test object, so files written by one test or data row are still there
    // for the next. Names that stand for missing files, "fehlt.csv" and "gibt_es_nicht.csv", must
    // therefore not be written by any test.
    QTemporaryDir dir_;
};

void TestImportAssistantDialog::evaluation_overview_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("disciplines");
    QTest::addColumn<QStringList>("expected");

    // One discipline more than the overview lists: it names eight and ends in an ellipsis. The
    // second row takes nine.mid(0, 8) to sit exactly on that limit, where no ellipsis may appear.
    const QStringList nine{"Sprint 50 m", "Weitsprung", "Ballwurf",    "800 m",       "Hochsprung",
                           "Kugel",       "Staffel",    "Sprint 75 m", "Seilspringen"};
    // 16 columns, in other spellings where the app writes them so.
    QTest::newRow("full export, nine disciplines, sixteen columns")
        << "First Name;last_name;Klasse;Gender;Geburtsdatum;Disziplin;Kategorie;Messart;"
           "Wertung;Beste_N;Max_Versuche;Versuch;Ergebnis;Ergebnis_Wert;Endwert;Timestamp"
        << nine
        << QStringList{
               "• Erkannte Struktur: Auswertungs-/App-CSV",
               "• Erkannte Kerndaten: Vorname, Nachname, Klasse, Geschlecht, Geburtstag, "
               "Disziplin, Ergebnis",
               "• Erkannte Metadaten: Endwert, Ergebnis_Wert, Versuch, Wertung, Beste_N, "
               "Max_Versuche, Messart, Kategorie, Timestamp",
               "• Disziplinen: Sprint 50 m, Weitsprung, Ballwurf, 800 m, Hochsprung, Kugel, "
               "Staffel, Sprint 75 m …",
               "• Spalten: Vorname, Nachname, Klasse, Geschlecht, Geburtstag, Disziplin, "
               "Kategorie, Messart, Wertung, Beste_N, Max_Versuche, Versuch, Ergebnis, "
               "Ergebnis_Wert, Endwert …"};
    // Neither Endwert_Anzeige nor a Disziplin without Ergebnis makes the file a results export,
    // though both are still listed as metadata and core data.
    QTest::newRow("eight disciplines, no ellipsis")
        << "Vorname;Disziplin;Endwert_Anzeige" << nine.mid(0, 8)
        << QStringList{kNoResults, "• Erkannte Kerndaten: Vorname, Disziplin",
                       "• Erkannte Metadaten: Endwert_Anzeige",
                       "• Disziplinen: Sprint 50 m, Weitsprung, Ballwurf, 800 m, Hochsprung, "
                       "Kugel, Staffel, Sprint 75 m",
                       "• Spalten: Vorname, Disziplin, Endwert_Anzeige"};
    // With no metadata found its line is dropped, which leaves four lines instead of five. The
    // core data line stays even with nothing after the colon.
    QTest::newRow("no discipline column, no metadata")
        << "Name;Punkte" << QStringList{}
        << QStringList{kNoResults, "• Erkannte Kerndaten:",
                       "• Disziplinen: werden beim eigentlichen Import aus allen Dateien "
                       "ermittelt.",
                       "• Spalten: Name, Punkte"};
}

void TestImportAssistantDialog::evaluation_overview() {
    QFETCH(QString, header);
    QFETCH(QStringList, disciplines);
    QFETCH(QStringList, expected);
    // 18 rows make the disciplines repeat: nine names come up twice each, eight names two or three
    // times. The expected lists name each once, so the overview has to drop duplicates and keep
    // the order of first appearance.
    const QString path = write_file(dir_.path(), "ergebnisse.csv", csv(header, 18, disciplines));

    // Declared before the dialog that is built on it, so it is destroyed after the dialog. Keep
    // this order in the other tests too.
    RecordingHooks hooks;

    ImportAssistantDialog dialog(hooks, ImportMode::evaluation, {path});
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Import-Assistent – Auswertung"));
    // In the sixteen-column row the column line stops after fifteen names, so Timestamp is cut
    // there but still appears among the metadata. The metadata also come in an order of their own,
    // Endwert first, not in the order of the file.
    QCOMPARE(overview_lines(dialog), expected);
    QCOMPARE(dialog.overview_text->objectName(), QStringLiteral("ReadOnlyPane"));
    QVERIFY(dialog.overview_text->isReadOnly());
    // Only student lists are mapped here.
    QVERIFY(dialog.findChildren<QComboBox*>().isEmpty());

    // Results are taken over without any check.
    dialog.open();
    // open() returns at once, so the test can go on to click; exec() would block in its own event
    // loop before this line is reached.
    QTest::mouseClick(find_button(&dialog, "Import übernehmen"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestImportAssistantDialog::student_list_with_other_spellings() {
    // As a school's administration software writes it: Windows-1252, other header spellings.
    QByteArray bytes("Nr.;First Name;Last Name;Klasse / Kurs;Gender;Geburtsdatum\n"
                     "1;J\xF6rg;M\xFCller;5a;male;14.03.2014\n"
                     "2;Zo\xEB;Sch\xE4"
                     "fer;5b;female;02.11.2014\n");
    // The literal above is split after \xE4 because a hex escape takes in every hex digit that
    // follows, and the "fe" of "fer" would become part of it. The bytes are not valid UTF-8
    // either, since \xF6 is followed by a plain "r", so reading them as UTF-8 could not give
    // "Jörg".
    const QString path = write_file(dir_.path(), "klasse5.csv", bytes);

    RecordingHooks hooks;

    ImportAssistantDialog dialog(hooks, ImportMode::students, {path});
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Import-Assistent – Schülerlisten"));
    // The header line is not counted as a row: three lines in the file, two rows in the summary.
    QCOMPARE(dialog.summary_label->text(),
             QStringLiteral("1 Datei(en) ausgewählt • erste Datei: klasse5.csv • 2 Zeilen × 6 "
                            "Spalten"));
    // Known spellings are replaced by the canonical name, such as First Name by Vorname. "Klasse /
    // Kurs" keeps its text and is still proposed for Klasse, while "Nr." belongs to no field and
    // appears only among the columns.
    QCOMPARE(overview_lines(dialog),
             (QStringList{"• Erkannte Struktur: Schülerliste / QR-Quelle",
                          "• Vorschlag Spaltenzuordnung: Vorname → Vorname, Nachname → Nachname, "
                          "Klasse → Klasse / Kurs, Geschlecht → Geschlecht, Geburtstag → "
                          "Geburtstag",
                          "• Spalten: Nr., Vorname, Nachname, Klasse / Kurs, Geschlecht, "
                          "Geburtstag"}));

    // The combos offer the canonical names, the preview shows the file's own headers.
    const QStringList canonical{"",           "Nr.",       "Vorname", "Nachname", "Klasse / Kurs",
                                "Geschlecht", "Geburtstag"};
    // The empty first entry means "no column". Other tests rely on it when they call
    // setCurrentIndex(0) to clear a field.
    for (const QComboBox* combo : dialog.mapping_combos()) {
        QCOMPARE(combo_texts(combo), canonical);
    }
    QCOMPARE(preview_headers(dialog), (QStringList{"Nr.", "First Name", "Last Name",
                                                   "Klasse / Kurs", "Gender", "Geburtsdatum"}));
    QCOMPARE(dialog.preview_table->model()->index(0, 1).data().toString(), QStringLiteral("Jörg"));

    QCOMPARE(dialog.cb_map_klasse->currentText(), QStringLiteral("Klasse / Kurs"));
    QCOMPARE(dialog.mapping_hint->text(),
             QStringLiteral("Zuordnung vollständig (mit Geburtsdatum)."));
    // Nothing has been clicked yet: the proposal is already in result_mapping after construction.
    // It holds canonical names, not the headers written in the file.
    QCOMPARE(dialog.result_mapping,
             mapping_of("Vorname", "Nachname", "Klasse / Kurs", "Geschlecht", "Geburtstag"));
}

void TestImportAssistantDialog::preview_shows_150_of_400_rows() {
    const QString first = write_file(dir_.path(), "gross.csv", csv("A;B;C", 400));
    const QString second = write_file(dir_.path(), "zweite.csv", csv("A;B;C", 1));
    // Only the path is formed, no file is written. It is passed first, so the test shows that a
    // missing file is left out and the next existing one becomes the first file.
    const QString gone = dir_.filePath("gibt_es_nicht.csv");

    RecordingHooks hooks;

    ImportAssistantDialog dialog(hooks, ImportMode::evaluation, {gone, first, second});
    QCOMPARE(dialog.files, (QStringList{first, second}));
    QCOMPARE(dialog.summary_label->text(),
             QStringLiteral("2 Datei(en) ausgewählt • erste Datei: gross.csv • 400 Zeilen × 3 "
                            "Spalten"));
    const auto* model = dialog.preview_table->model();
    // The preview stops at 150 rows while the summary above counts all 400. The last row shown has
    // index 149, hence the cell "r149c2".
    QCOMPARE(model->rowCount(), 150);
    QCOMPARE(model->columnCount(), 3);
    QCOMPARE(model->index(149, 2).data().toString(), QStringLiteral("r149c2"));
    // The view must hold the preview model itself. With a proxy in between the cast would give
    // null and the comparison would fail.
    QCOMPARE(qobject_cast<fxl::app::DataTableModel*>(dialog.preview_table->model()),
             dialog.preview_model);
}

void TestImportAssistantDialog::passed_mapping_wins_where_the_file_has_the_column() {
    const QString path =
        write_file(dir_.path(), "liste.csv", csv("Rufname;Vorname;Nachname;Klasse;Geschlecht", 3));
    // The page's mapping names "Rufname" (present) and "Kurs" (not in this file).
    const StudentMapping passed = mapping_of("Rufname", "", "Kurs", "", "");

    RecordingHooks hooks;

    ImportAssistantDialog dialog(hooks, ImportMode::students, {path}, passed);
    // The file has both Rufname and Vorname. The file alone would give Vorname, as the click on
    // "Auto-Zuordnung" shows further down, so Rufname can only come from the passed mapping.
    QCOMPARE(dialog.cb_map_vorname->currentText(), QStringLiteral("Rufname"));
    // An empty passed name counts as no wish, and the file's own proposal is used.
    QCOMPARE(dialog.cb_map_nachname->currentText(), QStringLiteral("Nachname"));
    // Where the passed name is not in this file, the file's own column is proposed, as the
    // overview says.
    QCOMPARE(dialog.cb_map_klasse->currentText(), QStringLiteral("Klasse"));
    QVERIFY(dialog.overview_text->toPlainText().contains(QStringLiteral("Klasse → Klasse")));
    QCOMPARE(dialog.mapping_hint->text(),
             QStringLiteral("Zuordnung vollständig (ohne Geburtsdatum)."));

    // The user empties the class; the hint follows.
    dialog.cb_map_klasse->setCurrentIndex(0);
    // The hint is compared without waiting, so it has to be updated within the index change
    // itself.
    QCOMPARE(dialog.mapping_hint->text(), QStringLiteral("Pflichtfelder fehlen: Klasse"));
    dialog.cb_map_klasse->setCurrentIndex(dialog.cb_map_klasse->findText("Klasse"));

    // "Auto-Zuordnung" proposes from the file alone, without the passed mapping.
    QTest::mouseClick(find_button(&dialog, "Auto-Zuordnung"), Qt::LeftButton);
    QCOMPARE(dialog.cb_map_vorname->currentText(), QStringLiteral("Vorname"));

    // Chosen by hand after the automatic proposal, so the accepted mapping must follow the combos
    // as they stand at the click.
    dialog.cb_map_vorname->setCurrentIndex(dialog.cb_map_vorname->findText("Rufname"));
    dialog.open();
    QTest::mouseClick(find_button(&dialog, "Import übernehmen"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Geburtstag is optional: it stays empty and does not hold up accepting.
    QCOMPARE(dialog.result_mapping, mapping_of("Rufname", "Nachname", "Klasse", "Geschlecht", ""));
}

// Each label of the mapping stands right before its own combo, whatever width is spare, and a
// column name longer than its combo is shown whole as tooltip.
void TestImportAssistantDialog::labels_stay_beside_their_combos_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("combo_width");
    QTest::newRow("first size") << 1180 << 220;
    // Narrower than three labels and combos at their full width: the combos give way.
    QTest::newRow("narrow") << 780 << 0;
}

void TestImportAssistantDialog::labels_stay_beside_their_combos() {
    QFETCH(int, width);
    QFETCH(int, combo_width); // 0: below 220
    const QString long_name = QStringLiteral("Klassenbezeichnung laut Schulverwaltung 2026");
    const QString path = write_file(dir_.path(), "lang.csv",
                                    csv("Vorname;Nachname;" + long_name + ";Geschlecht", 2));
    RecordingHooks hooks;
    ImportAssistantDialog dialog(hooks, ImportMode::students, {path});
    // The sheet can change paddings and size hints, so it is set before the window is shown and
    // measured.
    dialog.setStyleSheet(fxl::app::window_style_sheet(fxl::app::resolve_style_sheet_icons()));
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.resize(width, dialog.height());
    // A window may take on its new size only after events have been handled. The geometry below is
    // read once the width has arrived.
    QTRY_COMPARE(dialog.width(), width);

    // geometry() is relative to the parent widget, so labels and combos can be compared only while
    // they sit directly in the same box.
    QWidget* box = dialog.cb_map_vorname->parentWidget();
    const QStringList fields{"Vorname", "Nachname", "Klasse", "Geschlecht", "Geburtstag"};
    for (int i = 0; i < fields.size(); ++i) {
        const QLabel* label = nullptr;
        for (const QLabel* candidate : box->findChildren<QLabel*>()) {
            if (candidate->text() == fields[i]) {
                label = candidate;
            }
        }
        QVERIFY2(label != nullptr, qPrintable(fields[i]));
        // Relies on mapping_combos() giving the combos in the same order as `fields`.
        const QComboBox* combo = dialog.mapping_combos()[i];
        // Nothing covers the label: the combo before it in its row ends before it starts.
        if (i != 0 && i != 3) {
            // The fields stand three to a row: Vorname, Nachname and Klasse, then Geschlecht and
            // Geburtstag. Indexes 0 and 3 start a row and have no combo before them.
            const QComboBox* before = dialog.mapping_combos()[i - 1];
            QVERIFY2(before->geometry().right() < label->geometry().left(), qPrintable(fields[i]));
        }
        // A label narrower than its size hint would have its text cut off.
        QVERIFY(label->width() >= label->sizeHint().width());
        // QRect::right() is the last column inside the rectangle, not the one after it. A label
        // ending at 99 and a combo starting at 108 give a gap of 9 with 8 free pixels between
        // them; a gap of 1 means they touch.
        const int gap = combo->geometry().left() - label->geometry().right();
        QVERIFY2(gap > 0 && gap <= 14,
                 qPrintable(QStringLiteral("%1: %2 px").arg(fields[i]).arg(gap)));
        if (combo_width > 0) {
            QCOMPARE(combo->width(), combo_width);
        } else {
            QVERIFY2(combo->width() < 220, qPrintable(QString::number(combo->width())));
        }
    }

    QCOMPARE(dialog.cb_map_klasse->currentText(), long_name);
    QCOMPARE(dialog.cb_map_klasse->toolTip(), long_name);
    const int entry = dialog.cb_map_klasse->findText(long_name);
    // The full name must be on the entry in the open list as well as on the closed combo, as
    // either may cut it short.
    QCOMPARE(dialog.cb_map_klasse->itemData(entry, Qt::ToolTipRole).toString(), long_name);
    dialog.cb_map_klasse->setCurrentIndex(0);
    // Clearing the field has to take the tooltip away too, or it would still name a column that is
    // no longer chosen.
    QCOMPARE(dialog.cb_map_klasse->toolTip(), QString());
}

void TestImportAssistantDialog::accept_needs_the_required_fields() {
    const QString path =
        write_file(dir_.path(), "ohne_geschlecht.csv", csv("Vorname;Nachname;Klasse;Notiz", 2));
    RecordingHooks hooks;
    ImportAssistantDialog dialog(hooks, ImportMode::students, {path});
    // Notiz is not recognised as any field, so Geschlecht is the one required field left open.
    QCOMPARE(dialog.mapping_hint->text(), QStringLiteral("Pflichtfelder fehlen: Geschlecht"));
    dialog.open();
    QTest::mouseClick(find_button(&dialog, "Import übernehmen"), Qt::LeftButton);
    // The message is recorded as title and text in one string. Comparing the whole list also shows
    // that it came exactly once.
    QCOMPARE(hooks.shown(), (QStringList{"Hinweis: Bitte Pflichtfelder zuordnen: Geschlecht"}));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result_mapping.value("Geschlecht"), QString());

    // Mapping the last field completes the hint; cancelling still hands nothing back.
    dialog.cb_map_geschlecht->setCurrentIndex(dialog.cb_map_geschlecht->findText("Notiz"));
    // Any column completes the hint. The cells of Notiz are filler such as "r0c3", so the values
    // are not looked at here.
    QCOMPARE(dialog.mapping_hint->text(),
             QStringLiteral("Zuordnung vollständig (ohne Geburtsdatum)."));
    QTest::mouseClick(find_button(&dialog, "Abbrechen"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Still the one message from the refused click: cancelling adds none.
    QCOMPARE(hooks.shown().size(), 1);
}

void TestImportAssistantDialog::unreadable_or_missing_first_file_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("summary");    // start of the summary
    QTest::addColumn<QString>("cause");      // part of the summary naming the cause

    const QString no_file = QStringLiteral("Keine lesbaren Dateien ausgewählt.");
    // The closing newline is part of the check: the cause has to start on a line of its own.
    const QString unreadable =
        QStringLiteral("1 Datei(en) ausgewählt • erste Datei: kaputt.csv kann nicht gelesen "
                       "werden.\n");
    for (int mode : {int(ImportMode::evaluation), int(ImportMode::students)}) {
        const QByteArray tag = mode == int(ImportMode::evaluation) ? "results: " : "students: ";
        // A missing file has no separate cause, so the summary text fills both columns.
        QTest::newRow(tag + "no file") << mode << QByteArray() << no_file << no_file;
        QTest::newRow(tag + "blank lines only")
            << mode << QByteArray("\n\n") << unreadable << "keine Kopfzeile";
        // The length is given because the content holds NUL bytes. Without it the array would end
        // at the first one, after four bytes.
        QTest::newRow(tag + "binary")
            << mode << QByteArray("PK\x03\x04\0\0", 6) << unreadable << "Binärdaten";
    }
}

void TestImportAssistantDialog::unreadable_or_missing_first_file() {
    QFETCH(int, mode);
    QFETCH(QByteArray, content);
    QFETCH(QString, summary);
    QFETCH(QString, cause);
    const QString path = content.isEmpty() ? dir_.filePath("fehlt.csv")
                                           : write_file(dir_.path(), "kaputt.csv", content);

    // Names all required fields, so accepting would succeed if the passed mapping were used
    // without a readable file behind it.
    const StudentMapping passed = mapping_of("Vorname", "Nachname", "Klasse", "Geschlecht", "");
    RecordingHooks hooks;
    ImportAssistantDialog dialog(hooks, ImportMode(mode), {path}, passed);
    QVERIFY2(dialog.summary_label->text().startsWith(summary),
             qPrintable(dialog.summary_label->text()));
    QVERIFY2(dialog.summary_label->text().contains(cause),
             qPrintable(dialog.summary_label->text()));
    QCOMPARE(dialog.overview_text->toPlainText(), QString());
    QCOMPARE(dialog.preview_table->model()->rowCount(), 0);
    if (ImportMode(mode) == ImportMode::students) {
        // The combos stay empty, so the passed mapping cannot be taken over blindly.
        QCOMPARE(dialog.cb_map_vorname->count(), 0);
    }
    dialog.open();

    QTest::mouseClick(find_button(&dialog, "Import übernehmen"), Qt::LeftButton);
    if (content.isEmpty()) {
        // Nothing was picked that exists: results may be accepted (nothing is added), students
        // are refused for their missing fields.
        if (ImportMode(mode) == ImportMode::students) {
            // All four are reported although the passed mapping names them: the check goes by the
            // combos, which are empty.
            QCOMPARE(hooks.shown(), (QStringList{"Hinweis: Bitte Pflichtfelder zuordnen: Vorname, "
                                                 "Nachname, Klasse, Geschlecht"}));
            QVERIFY(dialog.isVisible());
        } else {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            // The dialog has been accepted here, so the checks at the end, which are about refused
            // clicks, do not apply.
            return;
        }
    } else {
        // A first file that cannot be read is never taken over as if it were loaded.
        QCOMPARE(hooks.shown(),
                 QStringList{QStringLiteral("Hinweis: Der Import wird nicht übernommen, weil die "
                                            "erste Datei nicht gelesen werden kann:\n") +
                             dialog.read_error});
        QVERIFY(dialog.read_error.contains(cause));
        QVERIFY(dialog.isVisible());
    }
    // A refused click leaves result_mapping as it was passed in; the empty combos are not written
    // over it.
    QCOMPARE(dialog.result_mapping, passed);
    QTest::mouseClick(find_button(&dialog, "Abbrechen"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestImportAssistantDialog::structure_by_the_results_test_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("structure");

    const int results = int(ImportMode::evaluation);
    const int students = int(ImportMode::students);
    const QString export_line = QStringLiteral("• Erkannte Struktur: Auswertungs-/App-CSV");
    const QString list_line = QStringLiteral("• Erkannte Struktur: Schülerliste / QR-Quelle");
    QTest::newRow("results export, results mode")
        << results << "Vorname;Nachname;Klasse;Geschlecht;Disziplin;Ergebnis" << export_line;
    // Endwert is enough by itself, with neither Disziplin nor any student field.
    QTest::newRow("Endwert alone, results mode") << results << "Name;Endwert" << export_line;
    // Other spellings count here too, "class" and "Gender" among them. In this mode a student list
    // gets its own line, which points to the place where it belongs, instead of kNoResults.
    QTest::newRow("student list, results mode")
        << results << "First Name;Nachname;class;Gender;Geburtsdatum"
        << "• Erkannte Struktur: Schülerliste, keine Auswertungs-/App-CSV – Schülerlisten gehören "
           "in die QR-Vorbereitung";
    QTest::newRow("unknown, results mode") << results << "x;y" << kNoResults;
    QTest::newRow("student list, students mode")
        << students << "Vorname;Nachname;Klasse;Geschlecht" << list_line;
    // The modes differ on an unknown header: evaluation mode says that no results were recognised,
    // students mode still calls it a student list.
    QTest::newRow("unknown, students mode") << students << "x;y" << list_line;
    // The header has the four required student fields as well, so signs of results outweigh them.
    QTest::newRow("results export, students mode")
        << students << "Vorname;Nachname;Klasse;Geschlecht;Disziplin;Versuch"
        << "• Erkannte Struktur: Auswertungs-/App-CSV, keine Schülerliste – Ergebnisdateien "
           "gehören in die Auswertung";
}

// The structure line says what the drop classification would make of the file.
void TestImportAssistantDialog::structure_by_the_results_test() {
    QFETCH(int, mode);
    QFETCH(QString, header);
    QFETCH(QString, structure);
    const QString path = write_file(dir_.path(), "datei.csv", csv(header, 2));
    RecordingHooks hooks;
    ImportAssistantDialog dialog(hooks, ImportMode(mode), {path});
    // Compares the first line alone, which keeps this test independent of the column and mapping
    // lines below it.
    QCOMPARE(overview_lines(dialog).value(0), structure);
}

// Picked files that are no CSV files are named as left out and never previewed.
void TestImportAssistantDialog::non_csv_files_are_named_as_ignored() {
    // The content is a proper CSV, so the file can only be left out because of its name. The
    // ".CSV" file below shows that the case of the ending does not matter.
    const QString notes = write_file(dir_.path(), "notizen.txt", csv("A;B", 3));
    const QString picture = write_file(dir_.path(), "bild.png", "\x89PNG");
    const QString results = write_file(dir_.path(), "ergebnisse.CSV", csv("Name;Endwert", 4));
    RecordingHooks hooks;

    ImportAssistantDialog dialog(hooks, ImportMode::evaluation, {notes, results, picture});
    QCOMPARE(dialog.files, QStringList{results});
    // Left-out files keep the order in which they were picked, even with an accepted one between
    // them.
    QCOMPARE(dialog.ignored, (QStringList{notes, picture}));
    QCOMPARE(dialog.summary_label->text(),
             QStringLiteral("1 Datei(en) ausgewählt • erste Datei: ergebnisse.CSV • 4 Zeilen × 2 "
                            "Spalten\nWird nicht übernommen (keine CSV-Datei): notizen.txt, "
                            "bild.png"));
    QCOMPARE(preview_headers(dialog), (QStringList{"Name", "Endwert"}));

    // With nothing but left-out files the dialog behaves as if no file had been picked, yet the
    // summary still names what was left out.
    ImportAssistantDialog only_text(hooks, ImportMode::students, {notes});
    QCOMPARE(only_text.summary_label->text(),
             QStringLiteral("Keine lesbaren Dateien ausgewählt.\nWird nicht übernommen (keine "
                            "CSV-Datei): notizen.txt"));
    QCOMPARE(only_text.preview_table->model()->rowCount(), 0);
    QCOMPARE(only_text.cb_map_vorname->count(), 0);
}

// Creates the application object that widgets need before any test runs. The class with Q_OBJECT
// is declared in a source file, so its moc output has to be included at the end.
QTEST_MAIN(TestImportAssistantDialog)
#include "tst_import_assistant_dialog.moc"
