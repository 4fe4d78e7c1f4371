/*
 * Checks the CSV writer from a single field up to the file on disk, comparing exact bytes.
 * sample() is the common table: csv_bytes() turns it into the expected content, and write_csv()
 * must leave just that in the file. The remaining tests make writing fail through a denial hook,
 * an impossible folder or an exception halfway, and check both the kind of error and that the
 * previous file is untouched. The hook stays set between calls, so a test that sets it also holds
 * a HookGuard.
 */
#include "fxl_modern/core/data_table.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/services/csv_writer.h"
#include "fxl_modern/services/save_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace fxl::services;
using fxl::core::Cell;
using fxl::core::DataTable;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file fails the comparisons
// here, which all expect some content.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes with QFile alone, past the writer under test and its denial hook. A failed QVERIFY leaves
// this helper but not the test that called it. The file is closed when f goes out of scope, before
// the test goes on.
void write_plain(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

DataTable sample() {
    DataTable t;
    t.add_column("Nachname", {Cell(QString("Müller")), Cell(QString("A;B")), Cell()});
    // The last argument marks a column as whole or not: 17.0 is written as 17 here, while 13.0 in
    // the column Wert keeps its decimal. Empty cells become empty fields in either case.
    t.add_column("Gesamtpunkte", {Cell(17.0), Cell(3.0), Cell()}, true);
    t.add_column("Wert", {Cell(12.5), Cell(13.0), Cell(0.1)}, false);
    t.add_column("Notiz", {Cell(QString("sagt \"hallo\"")), Cell(QString("zwei\nZeilen")),
                           Cell(QString("ok"))});
    return t;
}

// Ends each test with no hook left behind.
struct HookGuard {
    // As a destructor this also runs when QFAIL or QVERIFY leaves the test early. A hook left in
    // place would deny writes in later tests and refer to local variables that no longer exist.
    ~HookGuard() { set_write_denial_hook({}); }
};

} // namespace

class TestCsvWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void field_quoting_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "Anna"
                               << "Anna";
        QTest::newRow("empty") << ""
                               << "";
        // The separator is a semicolon, so a comma needs no quotes.
        QTest::newRow("comma stays bare") << "a,b"
                                          << "a,b";
        QTest::newRow("blank stays bare") << " a "
                                          << " a ";
        QTest::newRow("semicolon") << "a;b"
                                   << "\"a;b\"";
        // A quote inside a field is doubled and the whole field is quoted: 5"a becomes "5""a".
        QTest::newRow("quote doubled") << "5\"a"
                                       << "\"5\"\"a\"";
        QTest::newRow("line feed") << "a\nb"
                                   << "\"a\nb\"";
        QTest::newRow("carriage return") << "a\rb"
                                         << "\"a\rb\"";
    }
    void field_quoting() {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QCOMPARE(csv_field(text), field);
    }

    void whole_file_bytes() {
        // The bytes start with the UTF-8 byte order mark, and ü takes the two bytes C3 BC. The
        // last row shows the empty cells as two bare semicolons before 0.1.
        const QByteArray expected = "\xEF\xBB\xBF"
                                    "Nachname;Gesamtpunkte;Wert;Notiz\n"
                                    "M\xC3\xBCller;17;12.5;\"sagt \"\"hallo\"\"\"\n"
                                    "\"A;B\";3;13.0;\"zwei\nZeilen\"\n"
                                    ";;0.1;ok\n";
        QCOMPARE(csv_bytes(sample(), "\n"), expected);
        QByteArray crlf = expected;
        // Turns all line feeds into CRLF first and then restores the one inside the quoted field,
        // since the line end asked for applies to the ends of records.
        crlf.replace("\n", "\r\n");
        crlf.replace("zwei\r\nZeilen", "zwei\nZeilen"); // a line break inside a field stays
        QCOMPARE(csv_bytes(sample(), "\r\n"), crlf);
    }

    void header_only_and_empty_tables() {
        DataTable header_only;
        header_only.add_column("a;b");
        header_only.add_column("c");
        // Column names follow the same quoting rule as cells.
        QCOMPARE(csv_bytes(header_only, "\n"), QByteArray("\xEF\xBB\xBF\"a;b\";c\n"));
        // A table without columns still gives the byte order mark and one line end.
        QCOMPARE(csv_bytes(DataTable(), "\n"), QByteArray("\xEF\xBB\xBF\n"));
    }

    void file_replaces_previous_one() {
        QTemporaryDir dir;
        const QString path = dir.filePath("out.csv");
        write_plain(path, "old");
        write_csv(sample(), path);
        // The file is read without text translation, so the line ends are compared as they are on
        // disk.
        QCOMPARE(read_all(path), csv_bytes(sample()));
        QVERIFY(read_all(path).contains(csv_line_end()));
#ifdef Q_OS_WIN
        QCOMPARE(csv_line_end(), QByteArray("\r\n"));
#else
        QCOMPARE(csv_line_end(), QByteArray("\n"));
#endif
    }

    void denied_attempt_is_a_permission_error() {
        HookGuard guard;
        QTemporaryDir dir;
        const QString regular = dir.filePath("payload.csv");
        const QString other = dir.filePath("payload_2.csv");
        write_plain(regular, "held open");
        int attempts = 0;
        // The hook also counts the calls, so the test can tell how often the writer tried.
        set_write_denial_hook([&](const QString& path) {
            ++attempts;
            return path == regular; // the regular name is held by another program
        });
        try {
            write_csv(sample(), regular);
            QFAIL("the denied attempt must fail");
        } catch (const fxl::core::PermissionError& e) {
            // The message shows the path in the platform's own form, with backslashes on Windows,
            // so the expected path is converted too.
            QVERIFY(e.message().contains(QDir::toNativeSeparators(regular)));
            QVERIFY(e.message().contains("Berechtigung"));
        }
        QCOMPARE(read_all(regular), QByteArray("held open"));
        write_csv(sample(), other); // a retry under another name goes through
        // One attempt for each write_csv call: the writer does not retry by itself after a denial.
        QCOMPARE(attempts, 2);
        QCOMPARE(read_all(other), csv_bytes(sample()));
    }

    void other_failures_are_file_errors_not_denials() {
        QTemporaryDir dir;
        write_plain(dir.filePath("plain_file"), "x");
        // a folder below a regular file can never be created
        const QString impossible = dir.filePath("plain_file/sub/out.csv");
        // Handlers are tried in order, so PermissionError has to be caught before FileError.
        // Otherwise a denial could pass as a general file error if the one is derived from the
        // other.
        try {
            write_csv(sample(), impossible);
            QFAIL("writing below a regular file must fail");
        } catch (const fxl::core::PermissionError&) {
            QFAIL("this is no permission denial");
        } catch (const fxl::core::FileError& e) {
            QVERIFY(e.message().startsWith("Die Datei „"));
        }
        // a folder standing where the file should go
        QVERIFY(QDir(dir.path()).mkdir("taken.csv"));
        QVERIFY_THROWS_EXCEPTION(fxl::core::FileError,
                                 write_csv(sample(), dir.filePath("taken.csv")));
    }

    void interrupted_write_keeps_previous_file() {
        QTemporaryDir dir;
        const QString path = dir.filePath("result.csv");
        write_plain(path, "previous good file");
        // The callback fails after part of the data is written. Its exception must reach the
        // caller, and the half-written text must not replace the file under the final name. The
        // listing below includes hidden files, so that a temporary file with a hidden name would
        // show up too.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 write_file_atomically(path, [](QIODevice& device) {
                                     device.write("half a fi");
                                     throw std::runtime_error("interrupted");
                                 }));
        QCOMPARE(read_all(path), QByteArray("previous good file"));
        // no temporary file is left behind
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"result.csv"});
    }

    void parent_folder_is_created_on_request() {
        QTemporaryDir dir;
        const QString path = dir.filePath("a/b/c.csv");
        // Both missing levels, a and b, are created in one call before the file is written.
        ensure_parent_folder(path);
        write_csv(sample(), path);
        QVERIFY(QFile::exists(path));
        // A regular file in the middle of the path cannot become a folder, so the request must
        // fail.
        write_plain(dir.filePath("file"), "x");
        QVERIFY_THROWS_EXCEPTION(fxl::core::FileError,
                                 ensure_parent_folder(dir.filePath("file/sub/x.csv")));
    }
};

// Needs no GUI: the tests work on bytes and files alone.
QTEST_GUILESS_MAIN(TestCsvWriter)
#include "tst_csv_writer.moc"
