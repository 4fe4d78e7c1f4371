#include "fxl_modern/core/errors.h"
#include "fxl_modern/services/compact_results_pdf.h"
#include "fxl_modern/services/pdf_canvas.h"
#include "support/pdf_reading.h"
#include "support/summary_builder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace fxl::services;
using fxl::core::Cell;
using fxl::core::DataTable;
using fxl::test::make_summary;
using fxl::test::PdfPageText;
using fxl::test::read_pdf_text;
using fxl::test::SummaryRow;

namespace {

// Builds n rows of one group whose names carry a two-digit index, so that a test can find a given
// row on a page. With n = 45 the names run from Name00 to Name44, the ranks from 1 to 45 and the
// points from 10 to 54.
std::vector<SummaryRow> rows_of(const QString& group, const QString& sex, int n) {
    std::vector<SummaryRow> rows;
    for (int i = 0; i < n; ++i) {
        rows.push_back(SummaryRow{group, group, sex,
                                  QStringLiteral("Name%1").arg(i, 2, 10, QChar('0')), "Kim",
                                  double(10 + i), double(i + 1)});
    }
    return rows;
}

// Collects the section titles in page order. A continued section adds a second title, so the
// length of the list also tells whether a section was split.
QStringList section_lines(const std::vector<PdfPageText>& pages) {
    QStringList out;
    for (const auto& p : pages) {
        for (const auto& line : p.lines()) {
            if (line.startsWith("Wertungsklasse:")) {
                out << line;
            }
        }
    }
    return out;
}

} // namespace

// Qt Test runs the private slots as tests, and value_forms_data supplies the rows for value_forms.
// dir_ lives as long as the test object, so the tests share one folder and keep their PDFs apart
// by file name.
class TestCompactResultsPdf : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    std::vector<PdfPageText> render(const DataTable& summary, const QString& name) {
        const QString path = dir_.filePath(name);
        const QString written = _export_compact_results_pdf(summary, path);
        // QCOMPARE cannot stand here: on failure it returns without a value, which a function with
        // a return type does not allow. qFatal ends the whole run instead.
        if (written != path) {
            qFatal("the path written must be the path asked for");
        }
        return read_pdf_text(path);
    }

private Q_SLOTS:
    void value_forms_data() {
        QTest::addColumn<Cell>("cell");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QString>("rank");
        QTest::addColumn<QString>("points");
        QTest::newRow("whole") << Cell(17.0) << true << "17"
                               << "17";
        // A whole value loses its decimals even when the column is not marked as whole.
        QTest::newRow("whole in real column") << Cell(17.0) << false << "17"
                                              << "17";
        QTest::newRow("half") << Cell(12.5) << false << "12.5"
                              << "12,5";
        // 12.25 lies exactly between 12.2 and 12.3, and the even digit is expected. The rank keeps
        // both decimals and a point, while the points are rounded and take a comma.
        QTest::newRow("rounded to one decimal") << Cell(12.25) << false << "12.25"
                                                << "12,2";
        QTest::newRow("missing") << Cell() << true << ""
                                 << "";
        QTest::newRow("text trimmed") << Cell(QString(" abc ")) << false << "abc"
                                      << "abc";
        // Negative zero compares equal to zero but can print with its sign, which must not reach
        // the list.
        QTest::newRow("negative zero") << Cell(-0.0) << true << "0"
                                       << "0";
    }
    void value_forms() {
        QFETCH(Cell, cell);
        QFETCH(bool, whole);
        QFETCH(QString, rank);
        QFETCH(QString, points);
        QCOMPARE(compact_rank_text(cell, whole), rank);
        QCOMPARE(compact_points_text(cell, whole), points);
    }

    void sections_in_natural_order_with_counts() {
        std::vector<SummaryRow> rows;
        // Plain text order would put 10a before 5a, so the leading number has to be compared as a
        // number. The two 5a girls stand apart in the input and must still share one section with
        // the count 2.
        for (const auto& [group, sex] : std::vector<std::pair<QString, QString>>{
                 {"10a", "m"}, {"5a", "w"}, {"6b", "m"}, {"5a", "m"}, {"5a", "w"}}) {
            rows.push_back(SummaryRow{group, group, sex, "Muster", "Kim", 3, 1});
        }
        const auto pages = render(make_summary(rows), "order.pdf");
        QCOMPARE(pages.size(), size_t(1));
        QCOMPARE(
            section_lines(pages),
            QStringList({"Wertungsklasse: 5a / Jungen (1)", "Wertungsklasse: 5a / Mädchen (2)",
                         "Wertungsklasse: 6b / Jungen (1)", "Wertungsklasse: 10a / Jungen (1)"}));
        const QStringList lines = pages[0].lines();
        QCOMPARE(lines[0], QString("Kompakte Ergebnisliste Seite 1"));
        QCOMPARE(lines[2], QString("Platz Klasse Name Geschlecht Gesamtpunktzahl Urkunde"));
        // The rank 1 stands in the rows too. The right edge at 200 mm, to within half a point,
        // shows that the word found is the page number.
        const auto* page_no = pages[0].find("1");
        QVERIFY(page_no && qAbs(page_no->box.right() - mm(200)) < 0.5);
    }

    void row_contents_and_order() {
        DataTable summary = make_summary({
            SummaryRow{"5a", "5a", "w", "Zett", "Anna", 12, 2},
            SummaryRow{"5a", "5a", "w", "Łukasz", "Müller", 17, 1},
            SummaryRow{"5a", "5a", "w", "Abc", "", 20, 3},
            SummaryRow{"5a", "5a", "w", "Arm", "Bea", 20, 2},
        });
        const int platz = summary.column_index("Platz");
        const int punkte = summary.column_index("Gesamtpunkte");
        // Rows are addressed by their input position: Abc gets a rank that is no number, Zett goes
        // from 12 to 12.5 points and Arm loses the points.
        summary.set(2, platz, Cell(QString("abc")));
        summary.set(0, punkte, Cell(12.5));
        summary.set(3, punkte, Cell());
        const auto pages = render(summary, "rows.pdf");
        // Drops the page title, the section title and the column header.
        QStringList rows = pages[0].lines().mid(3);
        // Numeric ranks come first, so abc goes last, and the two students ranked 2 stand in name
        // order. Ł comes out as a question mark while ü survives, a missing first name leaves no
        // comma, and missing points leave nothing in the line.
        QCOMPARE(rows, QStringList({"1 5a ?ukasz, Müller w 17 Teilnahmeurkunde",
                                    "2 5a Arm, Bea w Teilnahmeurkunde",
                                    "2 5a Zett, Anna w 12,5 Teilnahmeurkunde",
                                    "abc 5a Abc w 20 Teilnahmeurkunde"}));
    }

    void long_texts_shrink_then_cut() {
        const QString long_name = QString("Maximilian-Alexander ").repeated(4).trimmed();
        const DataTable summary =
            make_summary({SummaryRow{"5a", "5a", "m", long_name, "Kim", 3, 1}});
        const auto pages = render(summary, "long.pdf");
        const QStringList lines = pages[0].lines();
        const QString& row = lines[3];
        QVERIFY2(row.contains("..."), qPrintable(row));
        // the cut name stays within the name column (x 40 mm .. 106 mm, text from 41 mm)
        double right = 0;
        // If no cut word is found, right stays 0 and the range check fails as well. The lower
        // bound of 90 mm catches a cut that drops far more text than the column requires.
        for (const auto& w : pages[0].words) {
            if (w.text.endsWith("...")) {
                right = w.box.right();
            }
        }
        QVERIFY(right > mm(90) && right <= mm(41 + 64) + 0.5);
        PdfCanvas canvas;
        // Works out the same fit directly: size 8 shrinks to the minimum of 6, and what is still
        // wider than 64 mm is cut. These numbers must agree with those the export uses for the
        // name column, or the text comparison fails.
        const auto fitted =
            canvas.fit_text(long_name + ", Kim", PdfCanvas::Font::Helvetica, 8, mm(64), 6, true);
        QCOMPARE(fitted.size, 6.0);
        QVERIFY(row.contains(fitted.text));
    }

    void page_break_continues_section_and_striping() {
        const QString path = dir_.filePath("break.pdf");
        // Calls the export directly because the page images below need the path as well as the
        // text.
        _export_compact_results_pdf(make_summary(rows_of("5a", "m", 45)), path);
        const auto pages = read_pdf_text(path);
        QCOMPARE(pages.size(), size_t(2));
        QCOMPARE(section_lines(pages), QStringList({"Wertungsklasse: 5a / Jungen (45)",
                                                    "Wertungsklasse: 5a / Jungen - Fortsetzung"}));
        QCOMPARE(pages[1].lines()[0], QString("Kompakte Ergebnisliste Seite 2"));
        QCOMPARE(pages[1].lines()[2],
                 QString("Platz Klasse Name Geschlecht Gesamtpunktzahl Urkunde"));
        // 41 rows fit on page 1; row 41 (from 0) opens page 2 and is an odd row: striped
        QVERIFY(pages[0].find("Name40,") && !pages[0].find("Name41,"));
        // At 72 dpi one pixel is one point, so word boxes from the text can be used as pixel
        // positions without scaling.
        const QImage page1 = fxl::test::render_pdf_page(path, 0, 72);
        const QImage page2 = fxl::test::render_pdf_page(path, 1, 72);
        auto background = [](const QImage& img, const fxl::test::PdfWord* w) {
            return img.pixelColor(int(mm(198)), int(w->box.center().y()));
        };
        const QColor stripe(0xF7, 0xF8, 0xFA);
        QCOMPARE(background(page1, pages[0].find("Name00,")), QColor(Qt::white));
        QCOMPARE(background(page1, pages[0].find("Name01,")), stripe);
        QCOMPARE(background(page1, pages[0].find("Name40,")), QColor(Qt::white));
        // Stripes follow the row's index in its section, not on its page. If the count began again
        // on page 2, Name41 would be row 0 there and white.
        QCOMPARE(background(page2, pages[1].find("Name41,")), stripe);
        QCOMPARE(background(page2, pages[1].find("Name42,")), QColor(Qt::white));
        // the section bar is dark blue, its title white
        const auto* title = pages[0].find("Wertungsklasse:");
        QCOMPARE(page1.pixelColor(int(mm(199)), int(title->box.center().y())),
                 QColor(0x24, 0x34, 0x47));
    }

    void section_that_does_not_fit_starts_a_new_page() {
        // A page holds 41 rows of a single section, so 38 rows leave some space, but not enough
        // for the title, header and two rows of B.
        auto rows = rows_of("A", "m", 38);
        const auto second = rows_of("B", "m", 2);
        rows.insert(rows.end(), second.begin(), second.end());
        const auto pages = render(make_summary(rows), "fit.pdf");
        QCOMPARE(pages.size(), size_t(2));
        QCOMPARE(pages[1].lines()[1], QString("Wertungsklasse: B / Jungen (2)"));
        // Two titles in all mean that neither section was split, since a continuation would add a
        // third.
        QCOMPARE(section_lines(pages).size(), 2);
    }

    void without_rows_or_group_columns() {
        // A table without rows still gives a page, with the page title and no section.
        const auto empty = render(DataTable(), "empty.pdf");
        QCOMPARE(empty.size(), size_t(1));
        QCOMPARE(empty[0].lines(), QStringList{"Kompakte Ergebnisliste Seite 1"});

        DataTable bare;
        bare.add_column("Nachname", {Cell(QString("Muster"))});
        // With nothing to group by, all rows fall into one section called Alle.
        const auto all = render(bare, "bare.pdf");
        QCOMPARE(section_lines(all), QStringList{"Wertungsklasse: Alle (1)"});
        QCOMPARE(all[0].lines()[3], QString("Muster"));

        // An empty group is not the same as no grouping: here the section is called Ohne
        // Wertungsklasse instead of Alle.
        DataTable by_group = make_summary({SummaryRow{"", "5a", "m", "Muster", "Kim", 3, 1}});
        by_group.remove_column(by_group.column_index("Wertungsklasse"));
        QCOMPARE(section_lines(render(by_group, "group.pdf")),
                 QStringList{"Wertungsklasse: Ohne Wertungsklasse (1)"});
    }

    void folder_is_created_and_errors_pass_on() {
        const QString nested = dir_.filePath("neu/unter/liste.pdf");
        QCOMPARE(_export_compact_results_pdf(DataTable(), nested), nested);
        QVERIFY(QFile::exists(nested));
        // The PDF written just before is a regular file, so no folder can take its place and the
        // export must raise FileError. This check depends on the first export having succeeded.
        QVERIFY_THROWS_EXCEPTION(fxl::core::FileError,
                                 _export_compact_results_pdf(DataTable(), nested + "/x.pdf"));
    }
};

// Starts a QCoreApplication without a GUI, so the export has to work without a window system. The
// moc include after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestCompactResultsPdf)
#include "tst_compact_results_pdf.moc"
