/*
 * Checks the table model that puts a DataTable before Qt's views: cell texts, alignment, headers
 * and replacement of the whole table. The model is read-only, and set_table exchanges everything
 * in one model reset. Display depends on two things, the cell's own content and the column's
 * whole-number flag given to add_column; a missing cell shows nothing whatever its column.
 */
#include "fxl_modern/app/widgets/data_table_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using fxl::app::DataTableModel;
using fxl::core::Cell;
using fxl::core::DataTable;

namespace {

// Columns: Name (text), Alter (whole numbers), Weite (real numbers).
DataTable sample() {
    // Rows are deliberately uneven: the second has no Weite, the third has only Weite. The flag
    // after "Alter" makes that column print whole numbers.
    DataTable t;
    t.add_column("Name", {Cell(QString("Anna")), Cell(QString("Ben")), Cell()});
    t.add_column("Alter", {Cell(13.0), Cell(-4.0), Cell()}, true);
    t.add_column("Weite", {Cell(13.0), Cell(), Cell(2.5e-5)});
    return t;
}

// Cast to int because the role's value is compared through toInt().
const int kRight = static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);

} // namespace

class TestDataTableModel : public QObject {
    Q_OBJECT

private slots:
    void passes_model_tester();
    void cell_texts_data();
    void cell_texts();
    void alignment();
    void headers();
    void set_table_resets();
};

void TestDataTableModel::passes_model_tester() {
    DataTableModel model(sample());
    // The tester stays attached to the model, so the two table changes below are checked as well;
    // in QtTest mode a broken model rule is reported as a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.set_table(DataTable());
    model.set_table(sample());
    // A table is flat: a cell used as parent has neither rows nor columns.
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    QCOMPARE(model.columnCount(model.index(0, 0)), 0);
}

void TestDataTableModel::cell_texts_data() {
    QTest::addColumn<bool>("whole");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole 13") << true << 13.0 << "13";
    QTest::newRow("whole negative") << true << -4.0 << "-4";
    // The same 13.0 reads "13" in a whole-number column and "13.0" in a real one, so the flag
    // decides and not the value.
    QTest::newRow("real 13") << false << 13.0 << "13.0";
    QTest::newRow("real 12.5") << false << 12.5 << "12.5";
    QTest::newRow("real 0.1") << false << 0.1 << "0.1";
    QTest::newRow("real negative") << false << -7.25 << "-7.25";
    QTest::newRow("large without grouping") << false << 1234567.0 << "1234567.0";
    // The largest double below 1e16, where neighbours lie 2 apart. It is still written out in
    // full; from 1e16 on the exponent form takes over.
    QTest::newRow("just below 1e16") << false << 9999999999999998.0 << "9999999999999998.0";
    QTest::newRow("1e16") << false << 1e16 << "1e+16";
    QTest::newRow("0.0001") << false << 1e-4 << "0.0001";
    // The lower switch: 0.0001 is still plain, 2.5e-5 gets an exponent of at least two digits.
    QTest::newRow("below 1e-4") << false << 2.5e-5 << "2.5e-05";
}

void TestDataTableModel::cell_texts() {
    QFETCH(bool, whole);
    QFETCH(double, value);
    QFETCH(QString, text);
    DataTable t;
    t.add_column("x", {Cell(value)}, whole);
    DataTableModel model(t);
    QCOMPARE(model.data(model.index(0, 0)).toString(), text);
    // The edit role gives the same formatted text, not the raw number.
    QCOMPARE(model.data(model.index(0, 0), Qt::EditRole).toString(), text);
}

void TestDataTableModel::alignment() {
    DataTableModel model(sample());
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("Anna"));
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("13"));
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("13.0"));
    // Missing cells show empty text, whatever their column.
    QCOMPARE(model.data(model.index(2, 0)).toString(), QString());
    QCOMPARE(model.data(model.index(1, 2)).toString(), QString());
    QCOMPARE(model.data(model.index(2, 1)).toString(), QString());

    // Alignment follows the cell, not the column: text has none, numbers stand right, and the
    // missing cell in Weite has none although its neighbours are numbers.
    QVERIFY(!model.data(model.index(0, 0), Qt::TextAlignmentRole).isValid());
    QCOMPARE(model.data(model.index(0, 1), Qt::TextAlignmentRole).toInt(), kRight);
    QCOMPARE(model.data(model.index(0, 2), Qt::TextAlignmentRole).toInt(), kRight);
    QVERIFY(!model.data(model.index(1, 2), Qt::TextAlignmentRole).isValid());

    for (int role : {int(Qt::ForegroundRole), int(Qt::ToolTipRole), int(Qt::FontRole)}) {
        QVERIFY(!model.data(model.index(0, 1), role).isValid());
    }
    QVERIFY(!model.data(QModelIndex()).isValid());
    const Qt::ItemFlags flags = model.flags(model.index(0, 0));
    QVERIFY(flags.testFlag(Qt::ItemIsSelectable) && flags.testFlag(Qt::ItemIsEnabled));
    QVERIFY(!flags.testFlag(Qt::ItemIsEditable));
    QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("neu")));
}

void TestDataTableModel::headers() {
    DataTableModel model(sample());
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Weite"));
    // Row headers count from 1, so row index 2 is headed "3".
    QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    QCOMPARE(model.headerData(2, Qt::Vertical).toString(), QStringLiteral("3"));
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
}

void TestDataTableModel::set_table_resets() {
    DataTableModel model(sample());
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Without an argument the table becomes empty; that too is one reset.
    model.set_table();
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
    DataTable one;
    one.add_column("a", {Cell(QString("x"))});
    model.set_table(one);
    QCOMPARE(resets.count(), 2);
    QCOMPARE(model.rowCount(), 1);
}

// No widget is created, so the test runs without a display.
QTEST_GUILESS_MAIN(TestDataTableModel)
#include "tst_data_table_model.moc"
