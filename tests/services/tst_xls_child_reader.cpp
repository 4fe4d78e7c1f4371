#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/xlsx_reader.h"
#include "fxl_modern/services/certificate_source.h"
#include "fxl_modern/services/xls_child_reader.h"
#include "support/table_compare.h"
#include "support/test_files.h"
#include "support/xls_writer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace fxl;
using core::DataTable;
using test::XlsCell;

namespace {

QString damaged_message(const QString& path) {
    return QStringLiteral("Die Datei „%1“ ist beschädigt und kann nicht gelesen werden.")
        .arg(QDir::toNativeSeparators(path));
}

// A saved evaluation in the old format: an overview sheet first, then "Gesamt".
QString write_evaluation(const QString& dir, const QString& name, bool small) {
    const QString path = QDir(dir).filePath(name);
    // The rows hold what is easily lost on the way through another process: a line break inside a
    // name, a letter outside Latin-1, a backslash, an empty cell, and both a whole and a
    // fractional number.
    std::vector<std::vector<XlsCell>> rows{
        {XlsCell(QString("Klasse")), XlsCell(QString("Urkunde")), XlsCell(QString("Vorname")),
         XlsCell(QString("Nachname")), XlsCell(QString("Geschlecht")),
         XlsCell(QString("Gesamtpunkte"))},
        {XlsCell(QString("5a")), XlsCell(QString("Ehrenurkunde")), XlsCell(QString("Jörg")),
         XlsCell(QString("Müller\nLüdenscheidt")), XlsCell(QString("m")), XlsCell(4.0)},
        {XlsCell(QString("5a")), XlsCell(QString("Siegerurkunde")), XlsCell(QString("Zoë")),
         XlsCell(QString("Łukasz \\ Öz")), XlsCell(), XlsCell(7.5)}};
    // With small set, the workbook lies in the mini stream of the compound file, which that format
    // keeps for streams under 4096 bytes; otherwise it lies in regular sectors.
    if (!test::write_xls(path, {{"Übersicht", {{XlsCell(QString("Nur"))}}}, {"Gesamt", rows}},
                         small)) {
        // QVERIFY cannot be used in a function that returns a value, so a fixture that cannot be
        // written ends the whole run.
        qFatal("cannot write the .xls fixture");
    }
    return path;
}

} // namespace

class TestXlsChildReader : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Read when the test object is built, before a test changes the variable, so cleanup() has the
    // starting value to go back to.
    const QByteArray bin_dir_ = qgetenv("FXL_BIN_DIR");

    // A folder whose fxl-cli is the stand-in child, named for the lookup to find it.
    void use_fake_child(QTemporaryDir& folder) {
        // The copy lives in the caller's temporary folder, which must stay in scope until the last
        // child has been started, since its destructor deletes the folder.
        const QString fake = folder.filePath(QStringLiteral("fxl-cli")
#ifdef Q_OS_WIN
                                                 ".exe"
#endif
        );
        QVERIFY(QFile::copy(QStringLiteral(FXL_FAKE_XLS_CHILD), fake));
        qputenv("FXL_BIN_DIR", QFile::encodeName(folder.path()));
    }

private Q_SLOTS:
    void cleanup() {
        // Qt Test calls this after each data row, failed ones included, so the variable does not
        // keep pointing to a folder that is already deleted.
        qputenv("FXL_BIN_DIR", bin_dir_);
    }

    void child_reads_as_the_library_does_data() {
        QTest::addColumn<bool>("small");
        QTest::newRow("regular stream") << false;
        QTest::newRow("mini stream") << true;
    }
    void child_reads_as_the_library_does() {
        QFETCH(bool, small);
        const QString path =
            write_evaluation(dir_.path(), small ? "klein.xls" : "gross.xls", small);
        // The reader in this process supplies the expected table, so the test asks for agreement
        // between the two ways and not for a fixed content.
        const DataTable in_process = core::read_result_workbook(path);
        QCOMPARE(in_process.row_count(), 2); // the "Gesamt" sheet, not the overview
        const QString difference =
            test::table_difference(services::read_xls_in_child(path), in_process);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // and the certificate source takes this road for .xls
        const DataTable source =
            services::prepare_certificate_source(services::_read_certificate_source(path));
        // The line break in the surname has to survive both the child's answer and the preparation
        // of the source.
        QCOMPARE(source.cell_text(0, source.column_index("Nachname")),
                 QStringLiteral("Müller\nLüdenscheidt"));
        QCOMPARE(source.cell_text(1, source.column_index("Geschlecht")), QString());
    }

    // The child's refusals arrive as the reader's own: same kind, same sentence.
    void refusals_arrive_unchanged_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text file named .xls") << "liste.xls" << QByteArray("Vorname;Nachname\n");
        QTest::newRow("empty file") << "leer.xls" << QByteArray();
        QTest::newRow("missing file") << "fehlt.xls" << QByteArray();
    }
    void refusals_arrive_unchanged() {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        // Only the "fehlt" row skips writing, so its path leads to no file; its content column is
        // not used.
        const QString path = name.startsWith("fehlt")
                                 ? dir_.filePath(name)
                                 : test::write_file(dir_.path(), name, content);
        QString want_kind;
        QString got_kind;
        const QString want =
            test::error_message([&] { core::read_result_workbook(path); }, &want_kind);
        const QString got =
            test::error_message([&] { services::read_xls_in_child(path); }, &got_kind);
        // Makes sure that the reference call was refused at all; otherwise two successful reads
        // could pass as two equal refusals.
        QVERIFY2(want_kind.endsWith("Error"), qPrintable(want));
        QCOMPARE(got_kind, want_kind);
        QCOMPARE(got, want);
    }

    // A file on which the library itself reads out of bounds and crashes: read in this
    // process, it would take the caller down with it.
    void library_crash_becomes_a_message() {
        const QString path = QStringLiteral(FXL_TEST_FIXTURES "/xls/absturz_beim_oeffnen.xls");
        QString kind;
        QCOMPARE(test::error_message([&] { services::_read_certificate_source(path); }, &kind),
                 damaged_message(path));
        QCOMPARE(kind, QStringLiteral("FormatError"));
        // and the caller reads the next file as if nothing had happened
        const QString sound = write_evaluation(dir_.path(), "danach.xls", false);
        // The two data rows of write_evaluation() must arrive, which shows that the crash left
        // nothing behind that disturbs a later read.
        QCOMPARE(services::_read_certificate_source(sound).row_count(), 2);
    }

    // Every way a child can fail ends in a German sentence naming the file, within the limit.
    void misbehaving_children_data() {
        // The mode becomes the base name of the file passed to the child. The name is all that
        // differs between the rows, as the content is the same for each.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("expected"); // %1: the file
        const QString damaged = "Die Datei „%1“ ist beschädigt und kann nicht gelesen werden.";
        QTest::newRow("abort after half an answer") << "absturz" << damaged;
        QTest::newRow("segmentation fault") << "speicherfehler" << damaged;
        QTest::newRow("failure status, no answer") << "stumm_mit_status" << damaged;
        QTest::newRow("garbage with success") << "muell" << damaged;
        // Exit status and answer have to agree. A table with a refusal status and a refusal with a
        // success status both count as damage, so neither half is believed alone.
        QTest::newRow("table with refusal status") << "tabelle_mit_fehlerstatus" << damaged;
        QTest::newRow("refusal with success status") << "ablehnung_ohne_status" << damaged;
        QTest::newRow("refusal without message") << "leere_ablehnung" << damaged;
        QTest::newRow("hangs") << "haengt"
                               << "Die Datei „%1“ ist vermutlich beschädigt: Das Lesen dauerte "
                                  "zu lange und wurde abgebrochen.";
        // A proper refusal is passed on word for word, so this expected text has no place marker
        // for the file.
        QTest::newRow("own refusal") << "abgelehnt"
                                     << "Eine eigene Ablehnung.";
    }
    void misbehaving_children() {
        QFETCH(QString, mode);
        QFETCH(QString, expected);
        QTemporaryDir bin;
        use_fake_child(bin);
        const QString path = test::write_file(dir_.path(), mode + ".xls", "egal");
        QString kind;
        // The limit of 1500 ms keeps the hanging child from holding up the run; the other modes
        // have to finish within it as well.
        const QString message = test::error_message(
            [&] { services::read_xls_in_child(path, std::chrono::milliseconds(1500)); }, &kind);
        // Calling arg() on a text without a place marker makes Qt print a warning, so only texts
        // with one are filled in.
        QCOMPARE(message,
                 expected.contains("%1") ? expected.arg(QDir::toNativeSeparators(path)) : expected);
        QCOMPARE(kind, QStringLiteral("FormatError"));
    }

    void sound_answer_of_a_stand_in_is_taken() {
        QTemporaryDir bin;
        use_fake_child(bin);
        const DataTable table =
            services::read_xls_in_child(test::write_file(dir_.path(), "tabelle.xls", "egal"));
        QCOMPARE(table.column_names(), QStringList({"Nachname", "Gesamtpunkte"}));
        // That a column holds whole numbers is a property of its own, and it too has to come
        // across with the answer.
        QVERIFY(table.is_whole_column(1));
    }

    void missing_helper_is_explained() {
        QTemporaryDir empty;
        qputenv("FXL_BIN_DIR", QFile::encodeName(empty.path()));
        // The workbook itself is sound, so the error can come only from the empty helper folder.
        const QString path = write_evaluation(dir_.path(), "ohne_helfer.xls", true);
        QString kind;
        const QString message =
            test::error_message([&] { services::read_xls_in_child(path); }, &kind);
        // FileError and not FormatError: the user must not be told that a sound file is damaged.
        QCOMPARE(kind, QStringLiteral("FileError"));
        // Only the beginning is compared, because the helper's file name ends differently on
        // Windows.
        QVERIFY2(message.startsWith(QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: Das "
                                                   "Hilfsprogramm „fxl-cli")
                                        .arg(QDir::toNativeSeparators(path))),
                 qPrintable(message));
    }
};

QTEST_GUILESS_MAIN(TestXlsChildReader)
#include "tst_xls_child_reader.moc"
