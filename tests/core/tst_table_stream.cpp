/*
 * Checks the byte format that carries a table or an error through a pipe from a child process. The
 * round trips encode a value and compare it with what decode_stream returns, a variant holding
 * either a DataTable or a StreamedError. The refusal tests feed it hand-made, altered or cut
 * streams and expect a FormatError. valid_stream() serves as the base for the altered and cut
 * ones, built from a table that is hard to carry.
 */
#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/table_stream.h"
#include "support/table_compare.h"

#include <QTest>
#include <limits>

using namespace fxl::core;

namespace {

// Seven rows that are awkward for a line-based format: line ends and backslashes in texts, a null
// string next to a missing cell, a lone "-" and "END" that look like the format's own lines, and a
// last column with neither name nor values.
DataTable tricky_table() {
    const double inf = std::numeric_limits<double>::infinity();
    DataTable t;
    t.add_column(QStringLiteral("Name\nmit Umbruch"),
                 {QStringLiteral("Zeile 1\nZeile 2\r\nZeile 3"), QStringLiteral("a\\nb \\ c\\"),
                  QString(), Cell(), QStringLiteral("Łukasz Müller-Öz 🏃"), QStringLiteral("-"),
                  QStringLiteral("END")});
    // Plain == could not check this column, since it takes -0.0 for 0.0 and finds NaN unequal to
    // itself.
    t.add_column(QStringLiteral("Werte"),
                 {0.1, -0.0, 1e308, 5e-324, inf, -inf, std::numeric_limits<double>::quiet_NaN()});
    // The name is used a second time, so code that finds columns by name would mix the two up.
    t.add_column(QStringLiteral("Werte"), {12.0, 3.0, Cell(), -7.0, 0.0, 1e15, 2.0}, true);
    t.add_column(QString(), {Cell(), Cell(), Cell(), Cell(), Cell(), Cell(), Cell()});
    return t;
}

// There is no cell to send here, yet both headers have to arrive.
DataTable columns_without_rows() {
    DataTable t;
    t.add_column(QStringLiteral("Klasse"));
    t.add_column(QStringLiteral("Punkte"), {}, true);
    return t;
}

QByteArray valid_stream() {
    return encode_table_stream(tricky_table());
}

} // namespace

Q_DECLARE_METATYPE(DataTable)

class TestTableStream : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tables_arrive_unchanged_data() {
        QTest::addColumn<DataTable>("table");
        QTest::newRow("line ends, escapes, umlauts, special numbers") << tricky_table();
        QTest::newRow("columns without rows") << columns_without_rows();
        QTest::newRow("no columns") << DataTable();
    }
    void tables_arrive_unchanged() {
        QFETCH(DataTable, table);
        const auto decoded = decode_stream(encode_table_stream(table));
        // A failed QVERIFY leaves the test, so std::get below runs only when a table is inside.
        QVERIFY(std::holds_alternative<DataTable>(decoded));
        const QString difference = fxl::test::table_difference(std::get<DataTable>(decoded), table);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void errors_arrive_unchanged() {
        // The backslashes and the line break have to be escaped in a format that gives both a
        // meaning of its own.
        const QString message = QStringLiteral("Die Datei „C:\\Daten\\alt.xls“ ist\nkaputt.");
        const auto decoded = decode_stream(encode_error_stream("FileError", message));
        QVERIFY(std::holds_alternative<StreamedError>(decoded));
        QCOMPARE(std::get<StreamedError>(decoded).kind, QStringLiteral("FileError"));
        QCOMPARE(std::get<StreamedError>(decoded).message, message);
    }

    // Whatever arrives through the pipe, only a complete, exact stream is taken.
    void damaged_streams_are_refused_data() {
        QTest::addColumn<QByteArray>("bytes");
        // After this line come the counts, columns before rows, then for each column a tagged name
        // and one line per cell, then END. So "1 2", "Ra", "-", "END" promises two cells and holds
        // one.
        const QByteArray head = "FXL-TABLE 1\n";
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("foreign text") << QByteArray("Vorname;Nachname\n");
        QTest::newRow("no line end") << QByteArray("FXL-TABLE 1");
        QTest::newRow("counts missing") << head + "END\n";
        QTest::newRow("negative count") << head + "-1 0\nEND\n";
        // Without the plus sign this would be a complete table of one column and no rows, so the
        // sign alone is the reason to refuse it.
        QTest::newRow("count with sign") << head + "+1 0\nRa\nEND\n";
        QTest::newRow("rows without columns") << head + "0 3\nEND\n";
        // The counts promise 10,000,000,000 cells in a few bytes, so they must be held against the
        // length of the stream before room is made for them.
        QTest::newRow("counts beyond the bytes") << head + "100000 100000\nRa\n-\nEND\n";
        // Each count is too large for 32 bits, and their product, about 10^20, is too large for
        // 64.
        QTest::newRow("counts overflowing") << head + "9999999999 9999999999\nEND\n";
        QTest::newRow("unknown column tag") << head + "1 1\nXa\n-\nEND\n";
        QTest::newRow("unknown cell tag") << head + "1 1\nRa\nQ1\nEND\n";
        QTest::newRow("number without digits") << head + "1 1\nRa\nN\nEND\n";
        QTest::newRow("number with junk") << head + "1 1\nRa\nN1.5x\nEND\n";
        QTest::newRow("number with comma") << head + "1 1\nRa\nN1,5\nEND\n";
        QTest::newRow("unknown escape") << head + "1 1\nRa\nTa\\qb\nEND\n";
        QTest::newRow("escape at the end") << head + "1 1\nRa\nTab\\\nEND\n";
        QTest::newRow("one cell too few") << head + "1 2\nRa\n-\nEND\n";
        QTest::newRow("one cell too many") << head + "1 1\nRa\n-\n-\nEND\n";
        QTest::newRow("bytes after the end") << valid_stream() + "x";
        QTest::newRow("error without message") << QByteArray("FXL-ERROR 1\nFileError\nEND\n");
        // This is what a stream opened in text mode on Windows does to line ends.
        QTest::newRow("carriage returns added") << QByteArray(valid_stream()).replace("\n", "\r\n");
    }
    void damaged_streams_are_refused() {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(FormatError, decode_stream(bytes));
    }

    // A child that dies while writing leaves a prefix: none of them passes for a table.
    void every_cut_short_stream_is_refused() {
        const QByteArray whole = valid_stream();
        // Stops one byte short of the whole, so only true prefixes are tried, starting with the
        // empty one.
        for (qsizetype n = 0; n < whole.size(); ++n) {
            try {
                decode_stream(QByteArrayView(whole).first(n));
                // Reached only if decode_stream did not throw; n then tells where the accepted
                // prefix ends.
                QFAIL(qPrintable(QStringLiteral("a prefix of %1 bytes was taken").arg(n)));
            } catch (const FormatError& e) {
                QVERIFY(!e.message().isEmpty());
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestTableStream)
#include "tst_table_stream.moc"
