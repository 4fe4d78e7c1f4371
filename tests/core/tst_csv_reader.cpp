#include "fxl_modern/core/csv_reader.h"
#include "fxl_modern/core/errors.h"
#include "support/test_files.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

using namespace fxl::core;

namespace {

// A row of a table as the texts of its cells; missing cells show as "<none>".
QStringList row_texts(const DataTable& t, int row) {
    QStringList out;
    for (int c = 0; c < t.column_count(); ++c) {
        out.push_back(is_missing(t.at(row, c)) ? QStringLiteral("<none>") : t.cell_text(row, c));
    }
    return out;
}

} // namespace

class TestCsvReader : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QString file(const char* name, const QByteArray& bytes) {
        return fxl::test::write_file(dir_.path(), QString::fromUtf8(name), bytes);
    }

private Q_SLOTS:
    void readings_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("header");
        QTest::addColumn<QStringList>("first_row");
        QTest::addColumn<int>("rows");

        // "Müller;Jörg;5ä;Weiß" in Windows-1252
        QTest::newRow("windows-1252 semicolon")
            << QByteArray("Nachname;Vorname;Klasse;Stra\xDF"
                          "e\r\nM\xFCller;J\xF6rg;5\xE4;Wei\xDF\r\n\xC4rger;\xD6zil;6b;\x80\r\n")
            << QStringList{"Nachname", "Vorname", "Klasse", "Straße"}
            << QStringList{"Müller", "Jörg", "5ä", "Weiß"} << 2;
        QTest::newRow("utf-8 with byte-order mark")
            << QByteArray("\xEF\xBB\xBFVorname;Nachname\nZo\xC3\xAB;M\xC3\xBCller\n")
            << QStringList{"Vorname", "Nachname"} << QStringList{"Zoë", "Müller"} << 1;
        QTest::newRow("comma file reads with comma")
            << QByteArray("Vorname,Nachname,Klasse\nAnna,Muster,5a\n")
            << QStringList{"Vorname", "Nachname", "Klasse"} << QStringList{"Anna", "Muster", "5a"}
            << 1;
        QTest::newRow("genuine single column stays semicolon")
            << QByteArray("Name\nAnna Muster\n") << QStringList{"Name"}
            << QStringList{"Anna Muster"} << 1;
        QTest::newRow("quoted separators, quotes and line breaks")
            << QByteArray("A;B;C\n\"x;y\";\"er sagte \"\"hallo\"\"\";\"zwei\nZeilen\"\n")
            << QStringList{"A", "B", "C"}
            << QStringList{"x;y", "er sagte \"hallo\"", "zwei\nZeilen"} << 1;
        QTest::newRow("empty lines and separator-only rows skipped")
            << QByteArray("A;B\n\n1;2\n;\n  ;  \n\r\n3;\n") << QStringList{"A", "B"}
            << QStringList{"1", "2"} << 2;
        QTest::newRow("short rows padded, blanks are missing")
            << QByteArray("A;B;C\n1\n") << QStringList{"A", "B", "C"}
            << QStringList{"1", "<none>", "<none>"} << 1;
        QTest::newRow("header only") << QByteArray("Vorname;Nachname\n")
                                     << QStringList{"Vorname", "Nachname"} << QStringList{} << 0;
        QTest::newRow("old Mac line ends")
            << QByteArray("A;B\r1;2\r3;4") << QStringList{"A", "B"} << QStringList{"1", "2"} << 2;
        QTest::newRow("separator-only lines before the header skipped")
            << QByteArray(";;;\n ; ;\nVorname;Nachname;Klasse\nAnna;Muster;5a\n")
            << QStringList{"Vorname", "Nachname", "Klasse"} << QStringList{"Anna", "Muster", "5a"}
            << 1;
        // no UTF-8 reading works (0xF6, 0xFC), the Windows-1252 one must not show the mark
        QTest::newRow("byte-order mark before windows-1252 text")
            << QByteArray("\xEF\xBB\xBFVorname;Nachname\nJ\xF6rg;M\xFCller\n")
            << QStringList{"Vorname", "Nachname"} << QStringList{"Jörg", "Müller"} << 1;
        QTest::newRow("too many fields with semicolon falls back to comma")
            << QByteArray("A,B\n1;2;3,4\n") << QStringList{"A", "B"} << QStringList{"1;2;3", "4"}
            << 1;
        // Bytes that look like UTF-8 but are not (a surrogate, an overlong form, a sequence cut
        // at the end) make the whole file Windows-1252, as a decoder would judge them.
        QTest::newRow("encoded surrogate is no utf-8")
            << QByteArray("A;B\nZo\xC3\xAB;\xED\xA0\x80\n") << QStringList{"A", "B"}
            << QStringList{"ZoÃ«", "í\u00A0€"} << 1;
        QTest::newRow("overlong form is no utf-8")
            << QByteArray("A;B\n\xC0\xAF;x\n") << QStringList{"A", "B"} << QStringList{"À¯", "x"}
            << 1;
        QTest::newRow("sequence cut at the end is no utf-8")
            << QByteArray("A;B\nx;\xE2\x82") << QStringList{"A", "B"} << QStringList{"x", "â‚"}
            << 1;
        // Blank is judged on the decoded text: a no-break space is blank in both encodings,
        // Windows-1252 0x85 is an ellipsis; a mark inside the file is a character.
        QTest::newRow("utf-8 no-break space is blank")
            << QByteArray("A;B\n\xC2\xA0;1\n") << QStringList{"A", "B"}
            << QStringList{"<none>", "1"} << 1;
        QTest::newRow("windows-1252 no-break space blank, ellipsis not")
            << QByteArray("A;B;C\n\xA0;\x85;\xFC\n") << QStringList{"A", "B", "C"}
            << QStringList{"<none>", "…", "ü"} << 1;
        QTest::newRow("mark inside the file stays")
            << QByteArray("A;B\nx;\xEF\xBB\xBFy\n") << QStringList{"A", "B"}
            << QStringList{"x", QChar(0xFEFF) + QStringLiteral("y")} << 1;
    }
    void readings() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, header);
        QFETCH(QStringList, first_row);
        QFETCH(int, rows);
        const DataTable t = read_csv_smart(file("reading.csv", bytes));
        QCOMPARE(t.column_names(), header);
        QCOMPARE(t.row_count(), rows);
        if (rows > 0) {
            QCOMPARE(row_texts(t, 0), first_row);
        }
    }

    // The head of a file is read as the whole file is: the same header whatever the cut,
    // down to the header line alone.
    void head_reads_like_the_whole_file_data() { readings_data(); }
    void head_reads_like_the_whole_file() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, header);
        const QString path = file("head.csv", bytes);
        for (const qsizetype at_least : {1, 8, 30, 1 << 20}) {
            QVERIFY2(read_csv_head(path, at_least).column_names() == header,
                     qPrintable(QStringLiteral("cut after %1 bytes").arg(at_least)));
        }
        QCOMPARE(read_csv_head(path).row_count(), read_csv_smart(path).row_count());
    }

    void head_of_the_examples_has_their_columns() {
        QDirIterator files(QStringLiteral(FXL_SOURCE_ROOT "/examples"), {QStringLiteral("*.csv")},
                           QDir::Files, QDirIterator::Subdirectories);
        int seen = 0;
        while (files.hasNext()) {
            const QString path = files.next();
            ++seen;
            const QStringList columns = read_csv_smart(path).column_names();
            for (const qsizetype at_least : {1, 100, 4096}) {
                QVERIFY2(read_csv_head(path, at_least).column_names() == columns,
                         qPrintable(QStringLiteral("%1, cut after %2 bytes")
                                        .arg(QFileInfo(path).fileName())
                                        .arg(at_least)));
            }
        }
        QVERIFY(seen > 0);
    }

    // The head ends at a line end outside quotes, soon after the bytes asked for; where it
    // cannot be read, the whole file is.
    void head_cut_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("at_least");
        QTest::addColumn<int>("head_rows");

        const QByteArray header("Vorname;Nachname;Klasse;Disziplin;Endwert\n");
        QByteArray rows;
        for (int i = 0; i < 2000; ++i) {
            rows += "Anna;M\xC3\xBCller;5a;Sprint;" + QByteArray::number(1000 + i) + "\n";
        }
        const int row_bytes = static_cast<int>(rows.size() / 2000);
        const int header_bytes = static_cast<int>(header.size());
        QTest::newRow("long file") << header + rows << header_bytes + 10 * row_bytes << 10;
        // a line break inside quotes, where the head would otherwise end
        QTest::newRow("quoted line break at the cut")
            << header + "\"Anna\nMarie\";M\xC3\xBCller;5a;Sprint;7\n" + rows << header_bytes + 3
            << 1;
        // the head reaches the header, however many blank lines come first
        QTest::newRow("blank lines before the header")
            << QByteArray(300, '\n') + header + rows.left(10 * row_bytes) << 50 << 0;
        QTest::newRow("separator lines before the header")
            << QByteArray(";;;;\n").repeated(30) + header + rows.left(10 * row_bytes) << 10 << 0;
        // a quote inside an unquoted field: no line end reads as outside quotes any more
        QTest::newRow("stray quote")
            << header + "Anna;O\"Neil;5a;Sprint;7\n" + rows << header_bytes + 8 << 2001;
    }
    void head_cut() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, at_least);
        QFETCH(int, head_rows);
        const QString path = file("cut.csv", bytes);
        const DataTable head = read_csv_head(path, at_least);
        QCOMPARE(head.column_names(), read_csv_smart(path).column_names());
        QCOMPARE(head.row_count(), head_rows);
    }

    void repeated_texts_of_a_column_share_one_stored_text() {
        const DataTable t = read_csv_smart(
            file("shared.csv", "Klasse;Name\n5a;Anna\n5b;Ben\n5a;Clara\n\"5a\";Dora\n"));
        QCOMPARE(t.at(0, 0).text_id(), t.at(2, 0).text_id());
        QCOMPARE(t.at(0, 0).text_id(), t.at(3, 0).text_id()); // quoted, same text
        QVERIFY(t.at(0, 0).text_id() != t.at(1, 0).text_id());
        QCOMPARE(t.cell_text(3, 0), QString("5a"));
        QCOMPARE(t.cell_text(3, 1), QString("Dora"));
    }

    void cells_stay_as_written() {
        const DataTable t = read_csv_smart(file("raw.csv", "A;B\n 12,5 ;NA\n"));
        QCOMPARE(t.cell_text(0, 0), QString(" 12,5 "));
        QVERIFY(is_text(t.at(0, 0)));
        QCOMPARE(t.cell_text(0, 1), QString("NA"));
    }

    void unreadable_files_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message_part");
        QTest::newRow("empty") << QByteArray() << "ist leer";
        QTest::newRow("only byte-order mark") << QByteArray("\xEF\xBB\xBF") << "ist leer";
        QTest::newRow("byte-order mark and empty lines")
            << QByteArray("\xEF\xBB\xBF\r\n\r\n") << "keine Kopfzeile";
        // a reading that kept the mark as a character would read "\uFEFF\"Vorname" as header
        QTest::newRow("byte-order mark before an unbalanced quote")
            << QByteArray("\xEF\xBB\xBF\"Vorname;Nachname\nAnna;Muster\n") << "Anführungszeichen";
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)
                                << "keine CSV-Datei";
        QTest::newRow("unbalanced quote")
            << QByteArray("A;B\n\"offen;1\n2;3\n") << "Anführungszeichen";
        // read with "," this would be one column holding whole lines, and a student list
        // mapped onto it would print every line as first name, last name and class
        QTest::newRow("semicolon file with a row too long")
            << QByteArray("Vorname;Nachname;Klasse\nAnna;Muster;5a\nBen;Kurz;5b;\n")
            << "Zeile 3 hat 4 Felder, die Kopfzeile aber nur 3.";
        QTest::newRow("windows-1252 file with a row too long")
            << QByteArray("Vorname;Nachname\nJ\xF6rg;M\xFCller;x\n")
            << "Zeile 2 hat 3 Felder, die Kopfzeile aber nur 2.";
        QTest::newRow("windows-1252 file with an unbalanced quote")
            << QByteArray("Vorname;Nachname\nJ\xF6rg;\"M\xFCller\n") << "Anführungszeichen";
        QTest::newRow("neither utf-8 nor windows-1252")
            << QByteArray("A;B\n\x81\xC3;x\n") << "Zeichenkodierung";
    }
    void unreadable_files() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message_part);
        const QString path = file("bad.csv", bytes);
        // the head of a small file is the whole file: it fails alike
        for (const auto& read :
             {read_csv_smart, +[](const QString& p) { return read_csv_head(p); }}) {
            try {
                read(path);
                QFAIL("expected a failure");
            } catch (const FileError& e) {
                QVERIFY2(e.message().contains(message_part), qPrintable(e.message()));
                QVERIFY2(e.message().contains(QStringLiteral("bad.csv")), qPrintable(e.message()));
            }
        }
    }

    void missing_file_names_it() {
        for (const auto& read :
             {read_csv_smart, +[](const QString& p) { return read_csv_head(p); }}) {
            try {
                read(dir_.filePath("nirgends.csv"));
                QFAIL("expected a failure");
            } catch (const FileError& e) {
                QVERIFY(e.message().contains(QStringLiteral("nirgends.csv")));
            }
        }
    }

    // Large files are read (in pieces of 1 MB) and parsed in stretches on several threads, cut
    // at line ends; the table must be the one a reading in one go gives, also where quoted
    // fields hold line breaks (a cut may fall inside one) and line ends are CR LF.
    void large_files_read_as_one_data() {
        QTest::addColumn<QByteArray>("line_end");
        QTest::addColumn<int>("quoted_breaks_every"); // rows; 0 for none
        QTest::newRow("plain rows") << QByteArray("\n") << 0;
        QTest::newRow("CR LF") << QByteArray("\r\n") << 0;
        QTest::newRow("a few quoted line breaks") << QByteArray("\n") << 997;
        QTest::newRow("quoted line breaks in every row") << QByteArray("\r\n") << 1;
    }
    void large_files_read_as_one() {
        QFETCH(QByteArray, line_end);
        QFETCH(int, quoted_breaks_every);
        const char* const names[] = {"Anna", "Ben", "Jörg", "Zoë", "Emil"};
        QByteArray bytes = "Vorname;Nachname;Klasse;Bemerkung;Endwert" + line_end;
        std::vector<QStringList> expected;
        for (int i = 0; i < 90000; ++i) {
            const QString first = QString::fromUtf8(names[i % 5]);
            const QString klasse = QString("%1%2").arg(5 + i % 6).arg(QChar(u'a' + i % 3));
            QString remark = i % 11 == 0 ? QString() : QString("Lauf %1").arg(i % 13);
            QByteArray remark_field = remark.toUtf8();
            if (quoted_breaks_every > 0 && i % quoted_breaks_every == 0) {
                remark = QString("zwei;\nZeilen \"%1\"\n").arg(i);
                remark_field = "\"zwei;\nZeilen \"\"" + QByteArray::number(i) + "\"\"\n\"";
            }
            bytes += first.toUtf8() + ";M\xC3\xBCller;" + klasse.toUtf8() + ";" + remark_field +
                     ";" + QByteArray::number(i) + line_end;
            expected.push_back({first, "Müller", klasse, remark.isEmpty() ? "<none>" : remark,
                                QString::number(i)});
            if (i % 5000 == 0) {
                bytes += line_end + ";;;;" + line_end; // skipped: blank and empty rows
            }
        }
        const DataTable t = read_csv_smart(file("gross.csv", bytes));
        QCOMPARE(t.column_names(),
                 QStringList({"Vorname", "Nachname", "Klasse", "Bemerkung", "Endwert"}));
        QCOMPARE(t.row_count(), static_cast<int>(expected.size()));
        for (int r = 0; r < t.row_count(); ++r) {
            if (row_texts(t, r) != expected[static_cast<size_t>(r)]) {
                QFAIL(qPrintable(QString("row %1: %2").arg(r).arg(row_texts(t, r).join(u'|'))));
            }
        }
        // a repeated text is one stored text throughout, as in a reading in one go
        QCOMPARE(t.at(t.row_count() - 1, 1).text_id(), t.at(0, 1).text_id());
    }

    void large_file_errors_name_their_line_data() {
        QTest::addColumn<bool>("quoted_breaks");
        QTest::addColumn<QByteArray>("last_lines");
        QTest::addColumn<QString>("message");
        // 60,001 lines before the last ones: the header and 60,000 rows, each one line, or
        // with quoted line breaks two lines
        QTest::newRow("too many fields") << false << QByteArray("a;b;c;d;e;f\nx;y;z;1;2\n")
                                         << "Zeile 60002 hat 6 Felder, die Kopfzeile aber nur 5.";
        QTest::newRow("too many fields after quoted line breaks")
            << true << QByteArray("a;b;c;d;e;f\n")
            << "Zeile 120002 hat 6 Felder, die Kopfzeile aber nur 5.";
        QTest::newRow("a quote not closed")
            << true << QByteArray("x;y;z;\"offen\n;2\n")
            << "Ein Anführungszeichen ab Zeile 120002 wird nicht geschlossen.";
    }
    void large_file_errors_name_their_line() {
        QFETCH(bool, quoted_breaks);
        QFETCH(QByteArray, last_lines);
        QFETCH(QString, message);
        QByteArray bytes = "Vorname;Nachname;Klasse;Bemerkung;Endwert\n";
        for (int i = 0; i < 60000; ++i) {
            bytes += "Anna;M\xC3\xBCller;5a;" +
                     QByteArray(quoted_breaks ? "\"zwei\nZeilen\"" : "eine Zeile") + ";" +
                     QByteArray::number(i) + "\n";
        }
        bytes += last_lines;
        const QString text =
            fxl::test::error_message([&] { read_csv_smart(file("fehler.csv", bytes)); });
        QVERIFY2(text.contains(message), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestCsvReader)
#include "tst_csv_reader.moc"
