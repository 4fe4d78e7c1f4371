/*
 * Tests how texts from tables become numbers and dates, and how both are written back. Single
 * texts are parsed first, then whole columns, where one cell can decide whether the column counts
 * as whole or real. Dates are checked against fixed examples and against regular expressions on
 * random texts. Rounding, the text of points and ISO dates close the set. The parsers return an
 * empty optional for unreadable text, whereas column conversion leaves a missing cell and reports
 * the row and its text.
 */
#include "fxl_modern/core/number_syntax.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace fxl::core;

class TestNumberSyntax : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void numbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("is_number");
        QTest::addColumn<double>("value");
        // Tells how the number is written, not what it is worth: "13." and "1e3" have integral
        // values but do not count as whole.
        QTest::addColumn<bool>("whole");
        QTest::newRow("whole") << "12" << true << 12.0 << true;
        QTest::newRow("negative") << "-3" << true << -3.0 << true;
        QTest::newRow("plus sign") << "+7" << true << 7.0 << true;
        QTest::newRow("point") << "12.5" << true << 12.5 << false;
        QTest::newRow("point without fraction") << "13." << true << 13.0 << false;
        QTest::newRow("leading point") << ".5" << true << 0.5 << false;
        QTest::newRow("exponent") << "1e3" << true << 1000.0 << false;
        QTest::newRow("signed exponent") << "2.5E-2" << true << 0.025 << false;
        QTest::newRow("blanks around") << "  8.1 " << true << 8.1 << false;
        // The comma is refused here and accepted by parse_result_number, so the choice of parser
        // matters for result columns.
        QTest::newRow("decimal comma") << "12,5" << false << 0.0 << false;
        QTest::newRow("empty") << "" << false << 0.0 << false;
        QTest::newRow("blank") << "   " << false << 0.0 << false;
        QTest::newRow("text") << "abc" << false << 0.0 << false;
        QTest::newRow("unit attached") << "12m" << false << 0.0 << false;
        QTest::newRow("nan") << "nan" << false << 0.0 << false;
        QTest::newRow("inf") << "inf" << false << 0.0 << false;
        QTest::newRow("exponent without digits") << "1e" << false << 0.0 << false;
        QTest::newRow("sign only") << "-" << false << 0.0 << false;
        QTest::newRow("two points") << "1.2.3" << false << 0.0 << false;
        QTest::newRow("thousands separator") << "1 000" << false << 0.0 << false;
    }
    void numbers() {
        QFETCH(QString, text);
        QFETCH(bool, is_number);
        QFETCH(double, value);
        QFETCH(bool, whole);
        const auto parsed = parse_number(text);
        QCOMPARE(parsed.has_value(), is_number);
        // For rejected texts the value and whole columns are fillers and are not compared.
        if (is_number) {
            QCOMPARE(*parsed, value);
            QCOMPARE(is_written_whole(text), whole);
        }
    }

    void result_numbers_take_a_decimal_comma_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("is_number");
        QTest::addColumn<double>("value");
        QTest::newRow("point") << "27.38" << true << 27.38;
        QTest::newRow("comma") << " 27,38 " << true << 27.38;
        QTest::newRow("negative comma") << "-0,5" << true << -0.5;
        QTest::newRow("comma and exponent") << "2,5e1" << true << 25.0;
        QTest::newRow("whole") << "12" << true << 12.0;
        QTest::newRow("two commas") << "1,2,3" << false << 0.0;
        // A point and a comma together are refused rather than read as a thousands separator, so
        // 1012.5 has to be written without one.
        QTest::newRow("thousands point and comma") << "1.012,5" << false << 0.0;
        QTest::newRow("comma alone") << "," << false << 0.0;
        QTest::newRow("unit attached") << "27,38 m" << false << 0.0;
    }
    void result_numbers_take_a_decimal_comma() {
        QFETCH(QString, text);
        QFETCH(bool, is_number);
        QFETCH(double, value);
        const auto parsed = parse_result_number(text);
        QCOMPARE(parsed.has_value(), is_number);
        if (is_number) {
            QCOMPARE(*parsed, value);
        }
    }

    // A long column is converted in stretches on all cores: one real number in the last
    // stretch makes the whole column real, and each stretch reads the texts it shares with
    // the others.
    void long_column_conversion_decides_over_all_rows() {
        const int rows = 300000;
        // The cells below are copies of this one, and copies of a QString share one buffer, so
        // stretches converted at the same time touch the same text.
        const Cell twelve(QString("12"));
        for (const bool real_at_the_end : {false, true}) {
            std::vector<Cell> cells(static_cast<size_t>(rows), twelve);
            cells[1000] = QString("x");
            // This cell is a number already, so it must not appear among the unread ones.
            cells[200000] = Cell(7.0);
            cells[250001] = QString(" y ");
            if (real_at_the_end) {
                // Placed in the last row, so a decision taken from the first stretches alone would
                // miss it.
                cells[rows - 1] = QString("2,5");
            }
            DataTable t;
            t.add_column("Endwert", std::move(cells));
            const DataTable as_read = t; // shares the column, and keeps its texts
            const auto unread = convert_column_to_numbers(t, 0, NumberReading::PointOrComma);
            // Two cells cannot be read. They are reported in row order, although stretches run
            // side by side, and with their text as it was, blanks included.
            QCOMPARE(unread.size(), size_t(2));
            QCOMPARE(unread[0].row, 1000);
            QCOMPARE(unread[0].text, QString("x"));
            QCOMPARE(unread[1].row, 250001);
            QCOMPARE(unread[1].text, QString(" y "));
            // The copy taken before the conversion must still hold the texts, so converting a
            // shared column may not write into the shared data.
            QCOMPARE(text_of(as_read.at(250000, 0)), QString("12"));
            QCOMPARE(text_of(as_read.at(1000, 0)), QString("x"));
            QCOMPARE(t.is_whole_column(0), false); // "x" is missing
            QVERIFY(is_missing(t.at(1000, 0)));
            QCOMPARE(number_of(t.at(250000, 0)), 12.0);
            QCOMPARE(number_of(t.at(rows - 1, 0)), real_at_the_end ? 2.5 : 12.0);

            // A second column without unreadable cells, because the missing "x" already makes the
            // first one real in both passes.
            std::vector<Cell> whole(static_cast<size_t>(rows), twelve);
            if (real_at_the_end) {
                // Worth the same as 12, but written with a point, which is enough to make the
                // 300000 rows real.
                whole[rows - 1] = QString("12.0");
            }
            DataTable w;
            w.add_column("Versuch", std::move(whole));
            // the texts of a column no other table shares are let go of, the others' kept
            QVERIFY(convert_column_to_numbers(w, 0).empty());
            QCOMPARE(w.is_whole_column(0), !real_at_the_end);
            // This cell still shares its text with those the conversion released, so it must
            // remain readable.
            QCOMPARE(text_of(twelve), QString("12"));
        }
    }

    void column_conversion_decides_whole_or_real() {
        DataTable t;
        t.add_column("whole", {QString("13"), QString(" 2 ")});
        t.add_column("point", {QString("13"), QString("2.0")});
        // A missing cell alone keeps a column from being whole, even if the other values are.
        t.add_column("missing", {QString("13"), Cell{}});
        // With the default reading "12,5" is unreadable and becomes missing, which makes this
        // column real as well.
        t.add_column("garbage", {QString("13"), QString("12,5")});
        for (int c = 0; c < 4; ++c) {
            convert_column_to_numbers(t, c);
        }
        QVERIFY(t.is_whole_column(0));
        QCOMPARE(t.cell_text(0, 0), QString("13"));
        QVERIFY(!t.is_whole_column(1));
        // Cells are addressed by row, then column. The 13 now prints as 13.0 because the "2.0"
        // below it made the column real.
        QCOMPARE(t.cell_text(0, 1), QString("13.0"));
        QVERIFY(!t.is_whole_column(2));
        QVERIFY(is_missing(t.at(1, 3)));
        QCOMPARE(t.cell_text(0, 3), QString("13.0"));

        DataTable comma;
        comma.add_column("whole", {QString("13"), QString("2")});
        comma.add_column("comma", {QString("13"), QString("12,5")});
        for (int c = 0; c < 2; ++c) {
            convert_column_to_numbers(comma, c, NumberReading::PointOrComma);
        }
        QVERIFY(comma.is_whole_column(0));
        QVERIFY(!comma.is_whole_column(1));
        // The comma is accepted on reading only; the cell text is written with a point.
        QCOMPARE(comma.cell_text(1, 1), QString("12.5"));
    }

    void dates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("day first") << "03.04.2012" << QDate(2012, 4, 3);
        QTest::newRow("single digits") << "3.4.2012" << QDate(2012, 4, 3);
        // Slashes are read day first too: 12 March, not 3 December.
        QTest::newRow("slashes") << "12/03/2012" << QDate(2012, 3, 12);
        QTest::newRow("hyphens") << "12-03-2012" << QDate(2012, 3, 12);
        QTest::newRow("iso") << "2012-04-03" << QDate(2012, 4, 3);
        QTest::newRow("iso with time") << "2012-04-03T10:15:00" << QDate(2012, 4, 3);
        QTest::newRow("iso with blank time") << "2012-04-03 10:15" << QDate(2012, 4, 3);
        QTest::newRow("blanks") << "  12.03.2012 " << QDate(2012, 3, 12);
        QTest::newRow("leap day") << "29.02.2012" << QDate(2012, 2, 29);
        // Fits the pattern but names no real day; it is refused, not moved on into March.
        QTest::newRow("impossible") << "31.02.2012" << QDate();
        QTest::newRow("no leap day") << "29.02.2013" << QDate();
        QTest::newRow("two-digit year") << "12.03.12" << QDate();
        // The second separator must repeat the first.
        QTest::newRow("mixed separators") << "12.03-2012" << QDate();
        QTest::newRow("text") << "unbekannt" << QDate();
        QTest::newRow("empty") << "" << QDate();
        QTest::newRow("month 13") << "01.13.2012" << QDate();
        QTest::newRow("time with seconds and fraction")
            << "3.4.2012 8:05:09.125" << QDate(2012, 4, 3);
        // The zone is checked for its form but does not shift the day.
        QTest::newRow("iso with zone") << "2012-04-03T10:15:00+02:00" << QDate(2012, 4, 3);
        QTest::newRow("iso with zone without colon")
            << "2012-04-03T10:15-0130" << QDate(2012, 4, 3);
        QTest::newRow("iso in UTC") << "2012-04-03T10:15Z" << QDate(2012, 4, 3);
        // A zone is allowed after a time, and in the ISO form alone, as the next row shows.
        QTest::newRow("zone without time") << "2012-04-03Z" << QDate();
        QTest::newRow("zone after a day-first date") << "03.04.2012T10:15Z" << QDate();
        QTest::newRow("three-digit day") << "2012-04-031" << QDate();
        QTest::newRow("five-digit year") << "1.2.20123" << QDate();
        QTest::newRow("hour of three digits") << "1.2.2012 100:15" << QDate();
        QTest::newRow("minute of one digit") << "1.2.2012 10:5" << QDate();
        QTest::newRow("point without fraction") << "1.2.2012 10:15:00." << QDate();
        QTest::newRow("year 0") << "01.01.0000" << QDate();
        QTest::newRow("other digits") << QString::fromUtf8("١.٢.٢٠١٢ ") + "1.2.2012" << QDate();
        // The pattern would fit, but 20 characters plus 21 digits make 41, one over the limit.
        QTest::newRow("longer than 40") << "01.02.2012 10:15:00." + QString(21, '1') << QDate();
    }
    void dates() {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        const auto parsed = parse_day_first_date(text);
        // A default QDate is invalid and stands for "no date" in the table.
        QCOMPARE(parsed.has_value(), date.isValid());
        if (date.isValid()) {
            QCOMPARE(*parsed, date);
        }
    }

    // The dates read are those of the two patterns, written as regular expressions here, on
    // texts put together from the pieces dates are made of.
    void dates_read_as_their_patterns_describe() {
        // The \2 demands the same separator twice. Without the Unicode option \d matches ASCII
        // digits alone, as the parser must.
        const QRegularExpression day_first(QStringLiteral(
            R"(^(\d{1,2})([./-])(\d{1,2})\2(\d{4})(?:[ T]\d{1,2}:\d{2}(?::\d{2}(?:\.\d+)?)?)?$)"));
        // The zone group sits inside the optional time group, so a zone without a time does not
        // match.
        const QRegularExpression iso(QStringLiteral(
            R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T]\d{1,2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:?\d{2})?)?$)"));
        const auto by_pattern = [&](const QString& text) -> std::optional<QDate> {
            const QString s = text.trimmed();
            // Counted after trimming: 8 is the length of the shortest date, 1.2.2012.
            if (s.size() < 8 || s.size() > 40) {
                return std::nullopt;
            }
            // The order of the two attempts does not matter: one pattern needs four digits at the
            // start, the other a separator after at most two.
            auto m = iso.match(s);
            QDate date;
            if (m.hasMatch()) {
                date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
            } else if (m = day_first.match(s); m.hasMatch()) {
                date = QDate(m.captured(4).toInt(), m.captured(3).toInt(), m.captured(1).toInt());
            }
            // The patterns let 31.02.2012 through; QDate's own validity check rejects it here.
            return date.isValid() && date.year() >= 1 ? std::optional<QDate>(date) : std::nullopt;
        };
        const QStringList pieces{"1", "12", "2012", "0", "31", "123", "20120", ".",  "/",  "-", ":",
                                 " ", "T",  "Z",    "+", ".5", "00",  "29",    "02", "  ", "x"};
        // A fixed seed gives the same texts on each run, so a failure can be repeated.
        QRandomGenerator random(3);
        int dates = 0;
        for (int i = 0; i < 200000; ++i) {
            QString text;
            // most texts start like a date, so that the later parts are reached
            if (random.bounded(4) != 0) {
                text = random.bounded(2) ? "2012-02-" : "29.02.";
                if (text.startsWith('2') && random.bounded(2)) {
                    text = "29.02.2012";
                }
            }
            // Between none and seven pieces are appended, so prefixes also occur unchanged.
            const int count = static_cast<int>(random.bounded(8));
            for (int k = 0; k < count; ++k) {
                text += pieces[static_cast<qsizetype>(random.bounded(pieces.size()))];
            }
            const auto expected = by_pattern(text);
            dates += expected.has_value() ? 1 : 0;
            // Comparing the optionals catches a different date as well as a text that one side
            // reads and the other refuses.
            if (parse_day_first_date(text) != expected) {
                QFAIL(qPrintable("\"" + text + "\" read differently"));
            }
        }
        // Agreement on refused texts alone would prove little, so enough of the random texts must
        // have been real dates.
        QVERIFY(dates > 1000);
    }

    void rounding_ties_to_even_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rounded");
        // 1.25 and 1.75 are exact in binary and so true ties, which go to the even digit: 1.2 and
        // 1.8.
        QTest::newRow("1.25") << 1.25 << 1.2;
        QTest::newRow("1.75") << 1.75 << 1.8;
        QTest::newRow("1.27") << 1.27 << 1.3;
        QTest::newRow("-1.25") << -1.25 << -1.2;
        QTest::newRow("30") << 30.0 << 30.0;
        QTest::newRow("0.05 lies above the tie") << 0.05 << 0.1;
        // The stored double is slightly less than 1.15, so the result is 1.1. Multiplying by ten
        // first would give exactly 11.5, a tie that goes to 12 and so to 1.2.
        QTest::newRow("1.15 lies below the tie") << 1.15 << 1.1;
        QTest::newRow("2.675") << 2.675 << 2.7;
    }
    void rounding_ties_to_even() {
        QFETCH(double, value);
        QFETCH(double, rounded);
        // The second argument is the number of decimals. QCOMPARE on doubles allows a tiny
        // relative difference, far below the 0.1 steps tested.
        QCOMPARE(round_half_even(value, 1), rounded);
    }

    void points_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // One decimal at most, with a decimal comma, and no decimal for whole values.
        QTest::newRow("whole") << 87.0 << "87";
        QTest::newRow("half") << 12.5 << "12,5";
        QTest::newRow("tie to even") << 12.25 << "12,2";
        // Negative zero must lose its sign, or a score of nothing would read "-0".
        QTest::newRow("negative zero") << -0.0 << "0";
        // A tie again, exact in binary: -3.7 and -3.8 are equally near, and 8 is the even digit.
        QTest::newRow("negative") << -3.75 << "-3,8";
    }
    void points() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(points_text(value), text);
    }

    void missing_cell_is_no_date_and_no_number() {
        QVERIFY(!cell_as_date(Cell{}).has_value());
        QVERIFY(!cell_as_number(Cell{}).has_value());
        QCOMPARE(iso_date_text(QDate(2012, 3, 2)), QString("2012-03-02"));
    }

    // Written by hand for years of four digits, by Qt's date format for the rest: the same.
    void iso_dates_as_the_date_format_writes_them() {
        // Covers both sides of the four-digit range, a negative year, and two invalid dates, since
        // QDate has no year 0.
        for (const QDate& date : {QDate(2012, 12, 31), QDate(1, 1, 1), QDate(5, 6, 7),
                                  QDate(999, 10, 9), QDate(9999, 12, 31), QDate(10000, 1, 1),
                                  QDate(-44, 3, 15), QDate(0, 1, 1), QDate()}) {
            // The expected text comes from Qt itself, so for an invalid date both must give an
            // empty text.
            QCOMPARE(iso_date_text(date), date.toString(QStringLiteral("yyyy-MM-dd")));
        }
    }
};

QTEST_GUILESS_MAIN(TestNumberSyntax)
#include "tst_number_syntax.moc"
