/*
 * Checks in which order certificates are printed. The tests run certificate_row_order over one
 * small summary table and compare the row indexes it returns, turned into names, with lists
 * written out by hand. The table is built anew for each call, so a test may overwrite cells
 * without disturbing the others. The last test goes through the whole export and makes sure that
 * the printed pages and the plan from plan_certificate_documents follow the same order.
 */
#include "fxl_modern/core/certificate_kind.h"
#include "fxl_modern/services/certificate_export.h"
#include "fxl_modern/services/certificate_order.h"
#include "support/pdf_reading.h"
#include "support/summary_builder.h"

#include <QTemporaryDir>
#include <QTest>

using namespace fxl::services;
using fxl::core::DataTable;

namespace {

// Four classes in the evaluation's order: all first places of all groups first. Class 10a
// sorts after 5a only by the number's value, Özdemir between Otto and Zander only for a German
// reader, and the two Ottos by their first names.
DataTable school() {
    // Each row gives last name before first name, and its second number is the place. Tests
    // address rows by index (3 is Tom Maier, 7 is Ben Becker), so a row added in the middle breaks
    // them.
    return fxl::test::make_summary({
        {"5b", "5b", "w", "Zander", "Mia", 5, 1, "Ehrenurkunde"},
        {"10a", "10a", "m", "Abel", "Jan", 4, 1, "Ehrenurkunde"},
        {"5a", "5a", "w", "Özdemir", "Elif", 6, 1, "Ehrenurkunde"},
        {"5a", "5a", "m", "Maier", "Tom", 7, 1, "Siegerurkunde"},
        {"5b", "5b", "w", "anders", "Mara", 9, 2, "Siegerurkunde"},
        {"10a", "10a", "m", "Zuse", "Konrad", 12, 2, "Teilnahmeurkunde"},
        {"5a", "5a", "w", "Otto", "Lea", 10, 2, "Siegerurkunde"},
        {"5a", "5a", "m", "Becker", "Ben", 11, 2, "Teilnahmeurkunde"},
        {"6a", "6a", "w", "Klein", "Lena", 3, 1, "Ehrenurkunde"},
        {"5a", "5a", "w", "Otto", "Anna", 14, 3, "Teilnahmeurkunde"},
        {"5a", "5a", "w", "Oberle", "Ida", 15, 4, "Teilnahmeurkunde"},
    });
}

// The entries of rows are indexes into table, not positions in the output; the result keeps their
// sequence, so comparing names compares the order.
QStringList names_in(const DataTable& table, const std::vector<int>& rows) {
    QStringList names;
    for (const int row : rows) {
        names << table.cell_text(row, table.column_index("Vorname")) + ' ' +
                     table.cell_text(row, table.column_index("Nachname"));
    }
    return names;
}

} // namespace

// QTest keeps data columns as QVariant, so the enum must be known to the meta-type system before
// addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(CertificateOrder)

class TestCertificateOrder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void orders_data() {
        QTest::addColumn<CertificateOrder>("order");
        QTest::addColumn<QStringList>("names");
        // This list is the table's own row order, 0 to 10. Lena Klein has place 1 but stands
        // ninth, so a plain sort by place number would fail here.
        QTest::newRow("place, as the evaluation")
            << CertificateOrder::Place
            << QStringList{"Mia Zander",  "Jan Abel",    "Elif Özdemir", "Tom Maier",
                           "Mara anders", "Konrad Zuse", "Lea Otto",     "Ben Becker",
                           "Lena Klein",  "Anna Otto",   "Ida Oberle"};
        // within a class and place the evaluation's order stays: girls before boys here
        QTest::newRow("class, then place")
            << CertificateOrder::ClassThenPlace
            << QStringList{"Elif Özdemir", "Tom Maier",  "Lea Otto",   "Ben Becker",
                           "Anna Otto",    "Ida Oberle", "Mia Zander", "Mara anders",
                           "Lena Klein",   "Jan Abel",   "Konrad Zuse"};
        // Mara anders must come before Mia Zander although her name is in lower case; by character
        // codes "Z" would sort before "a".
        QTest::newRow("class, then name")
            << CertificateOrder::ClassThenName
            << QStringList{"Ben Becker", "Tom Maier",    "Ida Oberle",  "Anna Otto",
                           "Lea Otto",   "Elif Özdemir", "Mara anders", "Mia Zander",
                           "Lena Klein", "Jan Abel",     "Konrad Zuse"};
    }
    void orders() {
        QFETCH(CertificateOrder, order);
        QFETCH(QStringList, names);
        const DataTable table = school();
        QCOMPARE(names_in(table, certificate_row_order(table, order)), names);
    }

    void places_that_are_no_number_come_last_in_their_class() {
        // a source read back from a file holds its empty cells as empty texts
        DataTable table = school();
        const int place = table.column_index("Platz");
        // A reference into the table, so the two assignments below change the table itself.
        auto& cells = table.mutable_column(place).cells;
        // Tom held place 1. With an empty text he must drop behind Ida Oberle, who has place 4,
        // but stay within class 5a.
        cells[3] = fxl::core::Cell(QString());    // Tom Maier
        // The text "2" has to count as the number 2: Ben then ties with Lea Otto, stays behind her
        // because his row comes later, and stands before Anna Otto with place 3.
        cells[7] = fxl::core::Cell(QString("2")); // Ben Becker, as a text
        // Class 5a sorts first and has six students, so the first six names are the whole class.
        QCOMPARE(names_in(table, certificate_row_order(table, CertificateOrder::ClassThenPlace))
                     .mid(0, 6),
                 (QStringList{"Elif Özdemir", "Lea Otto", "Ben Becker", "Anna Otto", "Ida Oberle",
                              "Tom Maier"}));
    }

    // Keys are accepted with blanks around them and in any case, but only as whole words:
    // "nachname" contains "name" and still gives no order.
    void keys_of_the_command_line() {
        QCOMPARE(read_certificate_order_key(" Klasse "), CertificateOrder::ClassThenPlace);
        QCOMPARE(read_certificate_order_key("name"), CertificateOrder::ClassThenName);
        QCOMPARE(read_certificate_order_key("PLATZ"), CertificateOrder::Place);
        QVERIFY(!read_certificate_order_key("nachname"));
        QVERIFY(!read_certificate_order_key(""));
        // Goes through the list of orders itself, so an order added there is checked for a key
        // that reads back to it.
        for (const CertificateOrder order : kCertificateOrders) {
            QCOMPARE(read_certificate_order_key(certificate_order_key(order)), order);
        }
    }

    void each_pdf_prints_its_kind_in_the_order() {
        QTemporaryDir dir;
        CertificateOptions options;
        options.summary_df = school();
        options.out_pdf = dir.filePath("Druck.pdf");
        options.order = CertificateOrder::ClassThenName;
        const CertificateExportResult result = run_certificate_export(options);
        // A failed QCOMPARE leaves the test function, so index 2 below cannot run past the end of
        // the list.
        QCOMPARE(result.created_pdfs.size(), 3);
        const QString teilnahme = result.created_pdfs[2];
        QStringList printed;
        for (const auto& page : fxl::test::read_pdf_text(teilnahme)) {
            QStringList words = page.texts();
            words.removeOne("X");
            // With the "X" gone, the points are the first text; dropping them leaves first and
            // last name, so "11", "Ben", "Becker" becomes "Ben Becker".
            printed << words.mid(1).join(' '); // the points stand first
        }
        // Only the four students with a Teilnahmeurkunde appear. Konrad Zuse comes last because
        // 10a follows 5a by value.
        QCOMPARE(printed, (QStringList{"Ben Becker", "Ida Oberle", "Anna Otto", "Konrad Zuse"}));
        // the plan the preview and the printing use holds the same order
        const std::vector<CertificateDocument> plan = plan_certificate_documents(options);
        QCOMPARE(plan.size(), size_t(3));
        QCOMPARE(plan[2].kind, fxl::core::CertificateKind::Teilnahme);
        QCOMPARE(names_in(options.summary_df, plan[2].rows), printed);
    }
};

// The tests need no window, so a main function without a GUI application is enough. The moc
// include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCertificateOrder)
#include "tst_certificate_order.moc"
