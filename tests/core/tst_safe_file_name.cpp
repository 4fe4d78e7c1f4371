/*
 * Checks how free text becomes one part of a file name, and how names already handed out are kept
 * apart. safe_file_name_part is tested as text in, text out by the rows of safe_part_data().
 * UniqueFileNames remembers what it gave out, so its test is one sequence of take() calls whose
 * order matters.
 */
#include "fxl_modern/core/safe_file_name.h"

#include <QTest>

using fxl::core::safe_file_name_part;
using fxl::core::UniqueFileNames;

class TestSafeFileName : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void safe_part_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("safe");
        QTest::newRow("ordinary class") << "5a"
                                        << "5a";
        QTest::newRow("umlauts and blanks inside stay") << "Kl. 7 ü"
                                                        << "Kl. 7 ü";
        // The slash becomes a hyphen and the leading dots are stripped, which leaves "-x".
        QTest::newRow("climbing out of the folder") << "../x"
                                                    << "-x";
        QTest::newRow("slash") << "5a/b"
                               << "5a-b";
        // Dots go only at the ends: the text turns into "..-..-Windows" and then "-..-Windows".
        QTest::newRow("backslash") << "..\\..\\Windows"
                                   << "-..-Windows";
        QTest::newRow("every forbidden character") << "a\\b/c:d*e?f\"g<h>i|j"
                                                   << "a-b-c-d-e-f-g-h-i-j";
        QTest::newRow("control characters") << QString("a\tb\nc") + QChar(0x7F) << "a-b-c-";
        QTest::newRow("dots and blanks at the ends") << " . 5a. . "
                                                     << "5a";
        // Stripping leaves nothing here, and a single hyphen takes its place so that the part is
        // not empty.
        QTest::newRow("only dots") << ".."
                                   << "-";
        QTest::newRow("empty") << ""
                               << "-";
        QTest::newRow("drive letter") << "C:"
                                      << "C-";
        QTest::newRow("very long text is cut")
            << QString(200, QLatin1Char('x')) << QString(80, QLatin1Char('x'));
    }
    void safe_part() {
        QFETCH(QString, text);
        QFETCH(QString, safe);
        QCOMPARE(safe_file_name_part(text), safe);
    }

    void names_stay_apart_regardless_of_case() {
        UniqueFileNames names;
        QCOMPARE(names.take("5a-b"), QString("5a-b"));
        QCOMPARE(names.take("5a-b"), QString("5a-b_2"));
        QCOMPARE(names.take("5A"), QString("5A"));
        // Collides with "5A" taken just before, and gets the suffix in its own spelling.
        QCOMPARE(names.take("5a"), QString("5a_2"));
        // Names with an added suffix are reserved too: this one meets the "5a-b_2" handed out
        // above.
        QCOMPARE(names.take("5a-B_2"), QString("5a-B_2_2"));
        QCOMPARE(names.take("5a-b"), QString("5a-b_3"));
    }
};

QTEST_GUILESS_MAIN(TestSafeFileName)
#include "tst_safe_file_name.moc"
