/*
 * Opens each dialog over a main window that has read the example files, grabs it as an image and
 * compares pixel colours and row sizes with the look of the window's pages. family() runs once per
 * dialog: it loads the window, waits for the reads to finish, then lets the row's maker build the
 * dialog from the loaded data. A second test measures the rule column of the discipline profile.
 * Both depend on main(), which sets up a screen of known size before the application starts.
 */
#include "app/recording_window.h"

#include "fxl_modern/app/dialogs/data_findings_dialog.h"
#include "fxl_modern/app/dialogs/data_preview_dialog.h"
#include "fxl_modern/app/dialogs/discipline_profile_dialog.h"
#include "fxl_modern/app/dialogs/group_config_dialog.h"
#include "fxl_modern/app/dialogs/import_assistant_dialog.h"
#include "fxl_modern/app/widgets/combo_popup_delegate.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

// The dialogs opened over the window look like its pages: their background, the lists with
// room around each row, the tables with their header reaching the frame, the combo lists
// painted as in the window; and the discipline profile shows its rules whole.

using namespace fxl::app;

namespace {

// The macro is a string literal set by the build and joined to the path at compile time, so the
// files are found from whatever folder the test is started in.
const QString kExamples = QStringLiteral(FXL_SOURCE_ROOT "/examples");

using MakeDialog = std::function<QDialog*(RecordingWindow&, const fxl::core::DataTable&)>;

} // namespace

// Lets QtTest store the function type in a data column. It has to stand at global scope, hence
// after the namespace has been closed.
Q_DECLARE_METATYPE(MakeDialog)

class TestDialogLook : public QObject {
    Q_OBJECT

private slots:
    void family_data();
    void family();
    void every_rule_readable();
};

// The rows hold functions instead of dialogs, because the window and the data a dialog needs are
// only created in family().
void TestDialogLook::family_data() {
    QTest::addColumn<MakeDialog>("make");
    QTest::newRow("Datenvorschau")
        << MakeDialog([](RecordingWindow& w, const fxl::core::DataTable& raw) -> QDialog* {
               return new DataPreviewDialog(QStringLiteral("Rohdaten-Vorschau"), raw, &w,
                                            QStringLiteral("Klasse"));
           });
    QTest::newRow("Hinweise zur Datenlage")
        << MakeDialog([](RecordingWindow& w, const fxl::core::DataTable&) -> QDialog* {
               // Two findings made by hand give the dialog rows to draw, whatever the example
               // files contain.
               fxl::services::DataFindings findings;
               for (const char* name : {"Maier", "Roth"}) {
                   fxl::services::Finding finding;
                   finding.kind = fxl::services::FindingKind::SkippedRows;
                   finding.nachname = QString::fromLatin1(name);
                   finding.vorname = QStringLiteral("Kim");
                   finding.klasse = QStringLiteral("5a");
                   finding.datei = QStringLiteral("ergebnisse.csv");
                   finding.angabe = QStringLiteral("Zeile ohne Ergebnis");
                   findings.findings.push_back(finding);
               }
               return new DataFindingsDialog(w, findings, QStringLiteral("/tmp/hinweise.csv"), &w);
           });
    QTest::newRow("Import-Assistent")
        << MakeDialog([](RecordingWindow& w, const fxl::core::DataTable&) -> QDialog* {
               // Files and column mapping come from the window's own page, so the student list
               // must have been added before this runs.
               return new ImportAssistantDialog(w, ImportMode::students, w.qr.student_files,
                                                w.qr._current_student_mapping(), &w);
           });
    QTest::newRow("Gruppen") << MakeDialog(
        [](RecordingWindow& w, const fxl::core::DataTable&) -> QDialog* {
            // Three classes put rows into the lists that family() measures; no reference date is
            // passed, as the groups are classes here and not ages.
            return new GroupConfigDialog(
                w, QStringLiteral("Klasse"),
                {QStringLiteral("5a"), QStringLiteral("5b"), QStringLiteral("6a")}, {},
                std::nullopt, &w);
        });
    QTest::newRow("Disziplin-Profil")
        << MakeDialog([](RecordingWindow& w, const fxl::core::DataTable& raw) -> QDialog* {
               return new DisciplineProfileDialog(w, &w, w.evaluation.profile, raw);
           });
}

void TestDialogLook::family() {
    QFETCH(MakeDialog, make);
    RecordingWindow window;
    window.evaluation._add_eval_paths(
        {kExamples + QStringLiteral("/ergebnisse_sportfest_2026.csv")});
    window.qr._add_student_paths(
        {kExamples + QStringLiteral("/schuelerlisten/schuelerliste_klassen_5_6.csv")});
    // Both files are read in the background; without the wait the dialogs could be built from data
    // that is not there yet.
    wait_until_idle(window);
    window.show();
    // Declared after the window and so destroyed before it. The window is also the dialog's parent
    // and would otherwise delete it first, leaving this pointer to delete it a second time.
    const std::unique_ptr<QDialog> dialog(
        make(window, window.evaluation.cached_raw_df.value_or(fxl::core::DataTable())));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    const QImage image = dialog->grab().toImage();
    // Two pixels in from the left edge at half height lies in the dialog's margin, where its own
    // background shows.
    QCOMPARE(image.pixelColor(2, image.height() / 2).name(), QStringLiteral("#f4f7fb"));

    for (QComboBox* combo : dialog->findChildren<QComboBox*>()) {
        // The type of the delegate is enough to tell how the list is painted, so the popup need
        // not be opened.
        QVERIFY(qobject_cast<ComboPopupItemDelegate*>(combo->view()->itemDelegate()) != nullptr);
    }
    for (QListWidget* list : dialog->findChildren<QListWidget*>()) {
        // An empty list has no row to measure, and a hidden one may not have been laid out.
        if (list->count() == 0 || !list->isVisible()) {
            continue;
        }
        const QRect row = list->visualItemRect(list->item(0));
        // At least 8 pixels more than the text needs: with a font 16 pixels high, a row must be 24
        // or higher.
        QVERIFY2(row.height() >= list->fontMetrics().height() + 8,
                 qPrintable(QString::number(row.height())));
    }
    for (QTableView* table : dialog->findChildren<QTableView*>()) {
        if (!table->isVisible() || table->horizontalHeader()->isHidden()) {
            continue;
        }
        // Just inside the frame, above the header's text and beside it: the header's colour,
        // no white band.
        const QImage shot = table->grab().toImage();
        // For a first column 100 pixels wide under a header 30 high, the points are (50, 2), above
        // the text, and (3, 15), to the left of it. Neither may touch a letter, or its colour
        // would be compared.
        const int x = table->horizontalHeader()->sectionSize(0) / 2;
        const int y = table->horizontalHeader()->height() / 2;
        for (const QPoint at : {QPoint(x, 2), QPoint(3, y)}) {
            QCOMPARE(shot.pixelColor(at).name(), QStringLiteral("#eff6ff"));
        }
    }
}

// On the screen of the test (Full HD) every rule of the example data is shown whole.
void TestDialogLook::every_rule_readable() {
    RecordingWindow window;
    window.evaluation._add_eval_paths(
        {kExamples + QStringLiteral("/ergebnisse_sportfest_2026.csv")});
    wait_until_idle(window);
    window.show();
    const fxl::core::DataTable raw =
        window.evaluation.cached_raw_df.value_or(fxl::core::DataTable());
    DisciplineProfileDialog dialog(window, &window, window.evaluation.profile, raw);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTableWidget* table = dialog.table;
    // Keeps the loop below from passing on an empty or nearly empty table.
    QVERIFY(table->rowCount() >= 4);
    const int rule = table->columnCount() - 1;
    QCOMPARE(table->horizontalHeaderItem(rule)->text(), QStringLiteral("Regel"));
    for (int row = 0; row < table->rowCount(); ++row) {
        const QString text = table->item(row, rule)->text();
        const QRect cell = table->visualItemRect(table->item(row, rule));
        // The whole cell must lie inside the visible area, so no rule needs scrolling in either
        // direction.
        QVERIFY2(table->viewport()->rect().contains(cell), qPrintable(text));
        // The 6 extra pixels leave room around the text: a rule 120 pixels long needs a cell of at
        // least 126, or it could be drawn shortened.
        QVERIFY2(cell.width() >= table->fontMetrics().horizontalAdvance(text) + 6,
                 qPrintable(QStringLiteral("%1: %2 px").arg(text).arg(cell.width())));
    }
}

// A screen of Full HD, where every dialog has the size it asks for.
int main(int argc, char** argv) {
    // Lives until the end of main(), so the screen description is still there when the platform
    // plugin reads it.
    QTemporaryDir config_dir;
    const QString config = config_dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(R"({"screens": [{"name": "gross", "x": 0, "y": 0, "width": 1920,
                       "height": 1080}]})") < 0) {
        return 1;
    }
    // Closing writes the buffered text to disk; before that the plugin could find an empty file.
    file.close();
    // Has to be set before the QApplication is constructed, which is when Qt loads its platform
    // plugin. QTEST_MAIN leaves no room for this step, hence the main() written out here.
    qputenv("QT_QPA_PLATFORM", QStringLiteral("offscreen:configfile=%1").arg(config).toUtf8());
    QApplication app(argc, argv);
    TestDialogLook test;
    // Returns the number of failed tests, so the exit code is 0 only when all have passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dialog_look.moc"
