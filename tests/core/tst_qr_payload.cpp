/*
 * Pins down the text make_qr_payload builds from five cells and a separator: the fields in fixed
 * order, joined by the separator, each with inner separators turned into blanks and its ends
 * trimmed. A row of cleaning_data() supplies the cells, the separator and the exact text that
 * cleaning() compares. The last test leaves out birthday and separator to fix their defaults.
 */
#include "fxl_modern/core/qr_payload.h"

#include <QTest>

using fxl::core::Cell;
using fxl::core::make_qr_payload;

// Qt's test columns pass values through QVariant, so QFETCH can return a Cell only once the type
// is declared here.
Q_DECLARE_METATYPE(Cell)

class TestQrPayload : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleaning_data() {
        QTest::addColumn<Cell>("vorname");
        QTest::addColumn<Cell>("nachname");
        QTest::addColumn<Cell>("klasse");
        QTest::addColumn<Cell>("geschlecht");
        QTest::addColumn<Cell>("geburtstag");
        QTest::addColumn<QString>("sep");
        QTest::addColumn<QString>("payload");

        // A default Cell is a missing value; other rows use empty text instead, and both must end
        // up as an empty field.
        const Cell none;
        QTest::newRow("all five fields") << Cell("Anna") << Cell("Muster") << Cell("5a")
                                         << Cell("w") << Cell("03.04.2012") << "|"
                                         << "Anna|Muster|5a|w|03.04.2012";
        // The empty last field still has its separator before it, so the payload holds four
        // separators with or without a birthday.
        QTest::newRow("no birthday ends with the separator")
            << Cell("Anna") << Cell("Muster") << Cell("5a") << Cell("w") << Cell(QString()) << "|"
            << "Anna|Muster|5a|w|";
        QTest::newRow("missing values are empty fields")
            << Cell("Anna") << none << Cell("5a") << none << none << "|"
            << "Anna||5a||";
        QTest::newRow("separator inside a field becomes a blank")
            << Cell("Anna|Lena") << Cell("Muster") << Cell("5a") << Cell("w") << Cell("") << "|"
            << "Anna Lena|Muster|5a|w|";
        // Replacing has to come before trimming: "|Anna|" becomes " Anna " and then "Anna". In the
        // other order the blanks would stay.
        QTest::newRow("blank from a separator at the end is trimmed")
            << Cell("|Anna|") << Cell("  Muster ") << Cell("5a\t") << Cell("w") << Cell("") << "|"
            << "Anna|Muster|5a|w|";
        QTest::newRow("umlauts stay")
            << Cell("Jürgen") << Cell("Groß") << Cell("7ö") << Cell("m") << Cell("") << "|"
            << "Jürgen|Groß|7ö|m|";
        QTest::newRow("other separator, bar stays")
            << Cell("A|B") << Cell("C;D") << Cell("5a") << Cell("w") << Cell("") << ";"
            << "A|B;C D;5a;w;";
        // The separator is matched as a whole, so "a--b" gets one blank, not one for each hyphen.
        QTest::newRow("multi-character separator")
            << Cell("a--b") << Cell("c") << Cell("5a") << Cell("w") << Cell("") << "--"
            << "a b--c--5a--w--";
        // A whole number loses its decimals, 5.0 giving "5", while 2012.5 keeps its fraction.
        QTest::newRow("numbers in their text form")
            << Cell("Anna") << Cell("Muster") << Cell(5.0) << Cell("w") << Cell(2012.5) << "|"
            << "Anna|Muster|5|w|2012.5";
        QTest::newRow("empty separator joins without replacing")
            << Cell("Anna") << Cell("Muster") << Cell("5a") << Cell("w") << Cell("") << ""
            << "AnnaMuster5aw";
    }
    void cleaning() {
        QFETCH(Cell, vorname);
        QFETCH(Cell, nachname);
        QFETCH(Cell, klasse);
        QFETCH(Cell, geschlecht);
        QFETCH(Cell, geburtstag);
        QFETCH(QString, sep);
        QFETCH(QString, payload);
        QCOMPARE(make_qr_payload(vorname, nachname, klasse, geschlecht, geburtstag, sep), payload);
    }

    void defaults_are_bar_and_empty_birthday() {
        QCOMPARE(make_qr_payload(QStringLiteral("Anna"), QStringLiteral("Muster"),
                                 QStringLiteral("5a"), QStringLiteral("w")),
                 QStringLiteral("Anna|Muster|5a|w|"));
    }
};

QTEST_GUILESS_MAIN(TestQrPayload)
#include "tst_qr_payload.moc"
