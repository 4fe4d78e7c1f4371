// A damaged old .xls workbook chosen as certificate source: the .xls library crashes on it,
// but in its child process, so the window shows why and keeps everything it held.
#include "app/dialog_driver.h"
#include "app/recording_window.h"

#include "fxl_modern/app/widgets/data_table_model.h"
#include "support/xls_writer.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

using fxl::app::Page;
using fxl::app::page_index;
using fxl::test::XlsCell;

namespace {

// Hands over the certificate page, looked up by its index, instead of the whole window, so buttons
// of the same text on other pages are left out.
void click(fxl::app::MainWindow* window, const QString& text) {
    click_button(window->stack->widget(page_index(Page::Certificate)), text);
}

// Writes one sheet with a header and two data rows; the name and the row count come back later in
// the page's "auswertung_2025.xls • 2 Zeilen". A failed write gives an empty path, which the
// caller checks.
QString write_source(const QString& dir) {
    const QString path = QDir(dir).filePath("auswertung_2025.xls");
    const bool written = fxl::test::write_xls(
        path,
        {{"Gesamt",
          {{XlsCell(QString("Klasse")), XlsCell(QString("Urkunde")), XlsCell(QString("Vorname")),
            XlsCell(QString("Nachname")), XlsCell(QString("Geschlecht")),
            XlsCell(QString("Gesamtpunkte"))},
           {XlsCell(QString("5a")), XlsCell(QString("Ehrenurkunde")), XlsCell(QString("Zoë")),
            XlsCell(QString("Schäfer")), XlsCell(QString("w")), XlsCell(5.0)},
           {XlsCell(QString("5b")), XlsCell(QString("Siegerurkunde")), XlsCell(QString("Jörg")),
            XlsCell(QString("Müller")), XlsCell(QString("m")), XlsCell(9.0)}}}});
    return written ? path : QString();
}

} // namespace

class TestXlsImport : public QObject {
    Q_OBJECT

private slots:
    // The sound workbook goes first, so that the failing import has a source, a path and a preview
    // it could lose.
    void damaged_xls_leaves_the_window_and_its_source() {
        QTemporaryDir dir;
        const QString sound = write_source(dir.path());
        QVERIFY(!sound.isEmpty());
        RecordingWindow window;
        window.show();
        window.stack->setCurrentIndex(page_index(Page::Certificate));

        // Set before the click, because the recorded chooser answers at once with whatever this
        // holds.
        window.open_files_answer = {sound};
        click(&window, QStringLiteral("Auswertung importieren…"));
        wait_until_idle(window);
        // value(0) gives an empty Box on an empty list, where [0] would be out of range while the
        // message is built.
        QVERIFY2(window.boxes.isEmpty(), qPrintable(window.boxes.value(0).text));
        QCOMPARE(window.certificate.cert_source_info->text(),
                 QStringLiteral("auswertung_2025.xls • 2 Zeilen"));
        QCOMPARE(window.certificate.cert_preview_model->rowCount(), 2);

        const QString damaged = QStringLiteral(FXL_TEST_FIXTURES "/xls/absturz_beim_oeffnen.xls");
        window.open_files_answer = {damaged};
        click(&window, QStringLiteral("Auswertung importieren…"));
        wait_until_idle(window);
        // The first import left no box, so this one belongs to the damaged file alone; the size is
        // checked before boxes[0] is read.
        QCOMPARE(window.boxes.size(), 1);
        QCOMPARE(window.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(window.boxes[0].title, QStringLiteral("Fehler"));
        QCOMPARE(window.boxes[0].text,
                 QStringLiteral("Die Datei „%1“ ist beschädigt und kann nicht gelesen werden.")
                     .arg(QDir::toNativeSeparators(damaged)));
        // the source of before is still there, as the person left it
        QCOMPARE(window.certificate.cert_source_info->text(),
                 QStringLiteral("auswertung_2025.xls • 2 Zeilen"));
        // Full path, since the info text above shows only the file name and would not notice
        // another folder.
        QCOMPARE(window.certificate.cert_source_path->text(), sound);
        QCOMPARE(window.certificate.cert_preview_model->rowCount(), 2);
        QVERIFY(window.isVisible());
    }
};

QTEST_MAIN(TestXlsImport)
#include "tst_xls_import.moc"
