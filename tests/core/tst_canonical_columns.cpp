/*
 * Checks normalize_columns by giving it tables built from raw headers and comparing the column
 * names that come back, in order. The rows of headers_data feed headers(), one run per row; the
 * other slots pin the size of the map, a second pass over a renamed table and a table without
 * rows. The tables come from one helper that puts the same text into each cell, as the cases turn
 * on the names.
 */
#include "fxl_modern/core/canonical_columns.h"

#include <QTest>

using namespace fxl::core;

class TestCanonicalColumns : public QObject {
    Q_OBJECT

    static DataTable with_headers(const QStringList& headers, int rows = 1) {
        DataTable t;
        for (const auto& h : headers) {
            // With rows = 0 the vector is empty: the column then has a name but no cells.
            t.add_column(h, std::vector<Cell>(rows, Cell{QStringLiteral("x")}));
        }
        return t;
    }

private Q_SLOTS:
    void headers_data() {
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("duplicates numbered") << QStringList{" Vorname ", "FIRST NAME", "Vorname"}
                                             << QStringList{"Vorname", "Vorname_2", "Vorname_3"};
        QTest::newRow("synonyms") << QStringList{"Geburtsdatum", "Last Name", "class", "Gender"}
                                  << QStringList{"Geburtstag", "Nachname", "Klasse", "Geschlecht"};
        // The lower-case spelling comes back unchanged and without a number, so it counts neither
        // as Geburtstag_ISO nor as a repeat of it.
        QTest::newRow("iso birthday keys")
            << QStringList{"Geburtsdatum_ISO", "Geburtstag_ISO", "geburtstag_iso"}
            << QStringList{"Geburtstag_ISO", "Geburtstag_ISO_2", "geburtstag_iso"};
        QTest::newRow("unknown keep trimmed header")
            << QStringList{"  Schrittweite ", "Lieblings Farbe"}
            << QStringList{"Schrittweite", "Lieblings Farbe"};
        QTest::newRow("white space runs") << QStringList{"Session\t StartedAt", "ENDWERT  ANZEIGE"}
                                          << QStringList{"Session_StartedAt", "Endwert_Anzeige"};
        // byte 0xA0 of Windows-1252 files: trimmed at the ends, so also a blank inside
        QTest::newRow("no-break spaces")
            << QStringList{QString::fromUtf8("First\u00A0Name"),
                           QString::fromUtf8("\u00A0Last\u00A0 Name\u2003")}
            << QStringList{"Vorname", "Nachname"};
        // The number counts earlier columns of the same name and is no search for a free one: the
        // second Vorname becomes Vorname_2, the third header is a first Vorname_2 and stays, so a
        // result can hold one name twice.
        QTest::newRow("generated name not compared with existing")
            << QStringList{"Vorname", "Vorname", "Vorname_2"}
            << QStringList{"Vorname", "Vorname_2", "Vorname_2"};
    }
    void headers() {
        QFETCH(QStringList, headers);
        QFETCH(QStringList, expected);
        QCOMPARE(normalize_columns(with_headers(headers)).column_names(), expected);
    }

    // Adding or removing an entry of the map means changing this number too.
    void map_has_all_rows() { QCOMPARE(_CANON_MAP().size(), 33); }

    void normalising_twice_changes_nothing_and_keeps_cells() {
        const DataTable once =
            normalize_columns(with_headers({"vorname", "Disziplin ID", "Extra"}));
        // The second pass meets names such as Disziplin_ID that the first one produced, and must
        // neither rename nor number them.
        const DataTable twice = normalize_columns(once);
        QCOMPARE(twice.column_names(), (QStringList{"Vorname", "Disziplin_ID", "Extra"}));
        QCOMPARE(twice.column_names(), once.column_names());
        QCOMPARE(twice.cell_text(0, 2), QString("x"));
    }

    void header_only_table_is_renamed_too() {
        QCOMPARE(normalize_columns(with_headers({"First Name"}, 0)).column_names(),
                 QStringList{"Vorname"});
    }
};

QTEST_GUILESS_MAIN(TestCanonicalColumns)
#include "tst_canonical_columns.moc"
