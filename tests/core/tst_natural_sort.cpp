/*
 * Checks the ordering used for labels that mix text and numbers: digit runs compare by value, text
 * pieces by character code with case ignored. One test compares pairs in both directions, the
 * other uses the comparison as the predicate of a stable sort.
 */
#include "fxl_modern/core/natural_sort.h"

#include <QTest>
#include <algorithm>

using fxl::core::natural_compare;

class TestNaturalSort : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pairs_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("numbers by value") << "Gruppe 2"
                                          << "Gruppe 10" << -1;
        QTest::newRow("shorter key first") << "5"
                                           << "5+6" << -1;
        QTest::newRow("letter after number") << "5a"
                                             << "5b" << -1;
        // Plain text order would put 10a first, since 1 comes before 5.
        QTest::newRow("5b before 10a") << "5b"
                                       << "10a" << -1;
        QTest::newRow("digit before letter") << "99"
                                             << "Alle" << -1;
        // Zero means equal rank, not equal text, so a sort needs to be stable to keep such entries
        // in input order.
        QTest::newRow("case ignored") << "5A"
                                      << "5a" << 0;
        QTest::newRow("leading zeros by value") << "05"
                                                << "5" << 0;
        // The two runs differ in the last digit alone, which a conversion to double would lose.
        QTest::newRow("longer than 64 bits") << "x99999999999999999999998"
                                             << "x99999999999999999999999" << -1;
        QTest::newRow("text pieces by character code") << "5a / Jungen"
                                                       << "5a / Mädchen" << -1;
        QTest::newRow("empty first") << ""
                                     << "0" << -1;
        QTest::newRow("other script digits") << QString::fromUtf8("\u0663") << "10" << -1;
    }
    void pairs() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(natural_compare(a, b), order);
        // A sort relies on this symmetry: swapping the arguments must flip the sign.
        QCOMPARE(natural_compare(b, a), -order);
    }

    void sorting_a_list() {
        QStringList labels = {"10a / Jungen",
                              "6b / Jungen",
                              "5a / Mädchen",
                              "5a / Jungen",
                              "Ohne Gruppe",
                              "5+6",
                              "5"};
        std::stable_sort(labels.begin(), labels.end(), [](const QString& a, const QString& b) {
            return natural_compare(a, b) < 0;
        });
        // 5+6 stands before 5a because the plus sign has a lower code than letters.
        QCOMPARE(labels, QStringList({"5", "5+6", "5a / Jungen", "5a / Mädchen", "6b / Jungen",
                                      "10a / Jungen", "Ohne Gruppe"}));
    }
};

QTEST_GUILESS_MAIN(TestNaturalSort)
#include "tst_natural_sort.moc"
