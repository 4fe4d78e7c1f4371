/*
 * Checks which of the four required labels, Sprint, Sprung, Wurf and Ausdauer, are reported as
 * missing from a table, and the German refusal text made from such a list. Each data row gives one
 * column with its values; with() turns them into a one-column table, and the list that comes back
 * must match in content and order.
 */
#include "fxl_modern/services/required_categories.h"

#include <QTest>

using namespace fxl;
using core::Cell;
using core::DataTable;

namespace {

DataTable with(const QString& column, const QStringList& values) {
    std::vector<Cell> cells;
    // A null QString stands for a cell without a value; an empty but non-null string would stay a
    // text.
    for (const auto& v : values) {
        cells.push_back(v.isNull() ? Cell{} : Cell{v});
    }
    DataTable t;
    t.add_column(column, std::move(cells));
    return t;
}

} // namespace

class TestRequiredCategories : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void missing_labels_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("missing");
        QTest::newRow("discipline synonyms in any case")
            << "Disziplin" << QStringList{" Sprint ", "WEITSPRUNG", "ballwurf", "Dauerlauf "}
            << QStringList{};
        QTest::newRow("category column counts too")
            << "Kategorie" << QStringList{"lauf", "springen", "Werfen", "lauf_ausdauer"}
            << QStringList{};
        // "Sprint 50 m" and "Ballwurf 200 g" do not count, though they begin with accepted words;
        // only "Weitsprung" matches, so three labels remain.
        QTest::newRow("whole values only")
            << "Disziplin" << QStringList{"Sprint 50 m", "Weitsprung", QString(), "Ballwurf 200 g"}
            << QStringList{"Sprint", "Wurf", "Ausdauer"};
        QTest::newRow("throw and endurance missing")
            << "Kategorie" << QStringList{"sprint", "sprung"} << QStringList{"Wurf", "Ausdauer"};
        QTest::newRow("other column ignored")
            << "Bemerkung" << QStringList{"sprint", "sprung", "wurf", "ausdauer"}
            << QStringList{"Sprint", "Sprung", "Wurf", "Ausdauer"};
    }
    void missing_labels() {
        QFETCH(QString, column);
        QFETCH(QStringList, values);
        QFETCH(QStringList, missing);
        QCOMPARE(services::missing_required_category_labels(with(column, values)), missing);
    }

    void refusal_text() {
        QCOMPARE(services::missing_categories_message({"Wurf", "Ausdauer"}),
                 QString("Für eine Auswertung werden Sprint, Sprung, Wurf und Ausdauer "
                         "benötigt.\n\nEs fehlen noch: Wurf, Ausdauer"));
        // A table without columns lacks all four labels instead of causing an error.
        QCOMPARE(services::missing_required_category_labels(DataTable{}).size(), 4);
    }
};

QTEST_GUILESS_MAIN(TestRequiredCategories)
#include "tst_required_categories.moc"
