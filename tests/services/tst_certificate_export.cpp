/*
 * Checks the certificate export from outside: small tables are built in memory, exported as PDFs
 * into a temporary folder, and the files are read back and measured. The helpers at the top turn
 * the word boxes of a page back into baseline, centre and font size in the form's own coordinates,
 * so one set of expected millimetre positions serves upright A5 pages and turned A4 pages alike.
 * The later tests cover file naming, progress texts, refused paths and failed writes through the
 * export result and the folder contents. Test functions are independent except for the write
 * denial hook, which stays set until it is cleared, so a test that sets it must also clear it.
 */
#include "fxl_modern/core/default_paths.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/services/certificate_export.h"
#include "fxl_modern/services/save_file.h"
#include "support/pdf_reading.h"
#include "support/test_files.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace fxl::services;
using fxl::core::Cell;
using fxl::core::DataTable;
using fxl::test::PdfPageText;
using fxl::test::read_pdf_text;
using Font = PdfCanvas::Font;

namespace {

// Helvetica's ascent and descent in em: poppler's word boxes span exactly these around the
// baseline, so the box gives the baseline and the font size back.
constexpr double kAscent = 0.718;
// Ascent and descent add up to 0.925 em, so a word box 12.025 points high means 13 pt type.
constexpr double kDescent = 0.207;
// About 0.035 mm, far below the smallest offset used in these tests, so an offset that was not
// applied cannot pass as noise.
constexpr double kTolerance = 0.1; // points

Cell text(const QString& s) {
    return Cell(s);
}

// One row per entry: Vorname is the entry's id, Nachname "Test", Urkunde the entry.
DataTable table_of_kinds(const QStringList& urkunden) {
    // Points start at 10 and rise by one, so the third row is R3 with 12 points. Ids are single
    // words, which lets a test look one up in the word list of a page to learn which row the page
    // was made from.
    DataTable t;
    std::vector<Cell> first, last, kind, points;
    for (int i = 0; i < urkunden.size(); ++i) {
        first.push_back(text(QStringLiteral("R%1").arg(i + 1)));
        last.push_back(text(QStringLiteral("Test")));
        kind.push_back(text(urkunden[i]));
        points.push_back(Cell(static_cast<double>(10 + i)));
    }
    t.add_column("Vorname", first);
    t.add_column("Nachname", last);
    t.add_column("Gesamtpunkte", points, true);
    t.add_column("Urkunde", kind);
    return t;
}

// The defaults give a row whose whole number of points prints as "87". The group "5a" is in the
// table but belongs to no field on the form, so tests that compare the complete word list also
// show that it is not printed.
DataTable one_student(const QString& urkunde, const QString& first = "Anna",
                      const QString& last = "Meyer", const Cell& points = Cell(87.0)) {
    DataTable t;
    t.add_column("Wertungsgruppe", {text("5a")});
    t.add_column("Vorname", {text(first)});
    t.add_column("Nachname", {text(last)});
    t.add_column("Gesamtpunkte", {points}, true);
    t.add_column("Urkunde", {text(urkunde)});
    return t;
}

// A text as placed on the page, in the content system of its kind (points): `x` the centre
// (or the start) along the text line, `y` the baseline.
struct Placed {
    double x = 0;
    double y = 0;
    double size = 0;
    QRectF box;      // page box (from the top), all words together
    QRectF first;    // page box of the first word
    double left = 0; // start of the text along its line
};

// Finds the words of `wanted` (one after the other) and measures them. `turned`: the text runs
// down the A4 sheet, content x = distance from the top edge, content y = from the left edge.
std::optional<Placed> find_text(const PdfPageText& page, const QString& wanted, bool turned) {
    // Words come back from the page one by one, so the wanted text is split the same way. It must
    // hold at least one word: with none, the comparison loop has nothing to reject and position 0
    // would count as a match.
    const QStringList parts = wanted.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The length is added on the left instead of subtracted on the right because the word count is
    // unsigned. With one word on the page and two wanted, 0 + 2 <= 1 ends the loop, where 1 - 2
    // would wrap to a huge limit.
    for (size_t i = 0; i + parts.size() <= page.words.size(); ++i) {
        bool all = true;
        QRectF box;
        for (qsizetype k = 0; k < parts.size(); ++k) {
            const auto& w = page.words[i + static_cast<size_t>(k)];
            all = all && w.text == parts[k];
            box = k == 0 ? w.box : box.united(w.box);
        }
        // The first full match wins, so a text that stands on the page twice is measured at its
        // earlier place in reading order.
        if (!all) {
            continue;
        }
        Placed p;
        p.box = box;
        p.first = page.words[i].box;
        // Turned letters have their feet towards the left edge, so the box width holds ascent plus
        // descent and the baseline lies a descent to the right of the box's left side. At 15 pt
        // the box is 13.875 points wide and the baseline 3.105 points in.
        if (turned) {
            p.size = box.width() / (kAscent + kDescent);
            p.x = box.center().y();
            p.left = box.top();
            p.y = box.left() + kDescent * p.size;
        } else {
            p.size = box.height() / (kAscent + kDescent);
            p.x = box.center().x();
            p.left = box.left();
            // Boxes count from the top of the page, content from the bottom, so y is flipped here.
            // For 14 pt type on A5 a box bottom at 309.04 is raised by the descent of 2.90 to
            // 306.14, and 595.28 - 306.14 gives 289.14 points, which is 102 mm.
            p.y = page.size.height() - (box.bottom() - kDescent * p.size);
        }
        return p;
    }
    return std::nullopt;
}

// Page sizes come back in single precision.
bool same_size(const QSizeF& a, const QSizeF& b) {
    // Comparing the sizes with == would be too strict, since Qt's fuzzy comparison of doubles
    // allows about one part in 10^12 and single precision is much coarser. A hundredth of a point
    // still tells A4 from A5 with ease.
    return qAbs(a.width() - b.width()) < 0.01 && qAbs(a.height() - b.height()) < 0.01;
}

// Any dark pixel within 2 px of a content point (points) on a rendered page.
bool ink_near(const QImage& img, double dpi, double page_height, QPointF content, bool turned) {
    // On a turned page the two coordinates just swap, with no flip: content (212, 136) mm lies 136
    // mm from the left edge and 212 mm from the top. On an upright page only y is flipped, which
    // is why the page height is needed there.
    const QPointF page_from_top = turned ? QPointF(content.y(), content.x())
                                         : QPointF(content.x(), page_height - content.y());
    // There are 72 points to the inch, so at 200 dpi a point is about 2.8 pixels and the search
    // window of 2 pixels reaches roughly 0.25 mm to each side.
    const int cx = qRound(page_from_top.x() * dpi / 72.0);
    const int cy = qRound(page_from_top.y() * dpi / 72.0);
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const int x = cx + dx;
            const int y = cy + dy;
            // The bounds check comes first because the window may hang over the edge of the image.
            // The limit of 235 also accepts light grey, such as a thin line softened by
            // anti-aliasing, while white paper at 255 does not count.
            if (img.valid(x, y) && qGray(img.pixel(x, y)) < 235) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// Lets Cell and DataTable be column types of the data-driven tests, as format_points_data and
// data_errors_data need. The declarations have to stand outside any namespace.
Q_DECLARE_METATYPE(Cell)
Q_DECLARE_METATYPE(DataTable)

class TestCertificateExport : public QObject {
    Q_OBJECT

    CertificateOptions options_for(const DataTable& table, const QString& out,
                                   const QString& kind = "Alle") {
        // With the default "Alle" the export adds the kind to the file name, so "a5.pdf" with one
        // Siegerurkunde becomes "a5_siegerurkunde.pdf". Tests therefore read the path from the
        // result and not the one passed in. Offsets, organiser and test page keep the defaults of
        // CertificateOptions until a test sets them.
        CertificateOptions o;
        o.summary_df = table;
        o.out_pdf = out;
        o.certificate_kind = kind;
        return o;
    }

private Q_SLOTS:
    void a5_fields_centred_on_positions_plus_offsets_data() {
        QTest::addColumn<QString>("urkunde");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::newRow("sieger") << "Siegerurkunde" << 0.0 << 0.0;
        QTest::newRow("teilnahme") << "Teilnahmeurkunde" << 0.0 << 0.0;
        QTest::newRow("sieger +2 / -1.5 mm") << "Siegerurkunde" << 2.0 << -1.5;
        // A large shift in both directions shows that offsets are added as they are and not
        // clamped: the name centre goes from (79, 83) to (49, 113) mm.
        QTest::newRow("teilnahme -30 / +30 mm") << "Teilnahmeurkunde" << -30.0 << 30.0;
    }
    void a5_fields_centred_on_positions_plus_offsets() {
        QFETCH(QString, urkunde);
        QFETCH(double, dx);
        QFETCH(double, dy);
        QTemporaryDir dir;
        CertificateOptions o = options_for(one_student(urkunde), dir.filePath("a5.pdf"));
        o.organizer = "  Talvoren-Grundschule Nord  ";
        o.offset_x_mm = dx;
        o.offset_y_mm = dy;
        const CertificateExportResult r = run_certificate_export(o);
        const auto pages = read_pdf_text(r.out_pdf);
        QCOMPARE(pages.size(), size_t(1));
        QVERIFY(same_size(pages[0].size, QSizeF(mm(148), mm(210))));

        struct Field {
            QString text;
            QPointF at;
            double size;
            Font font;
        };
        // Positions are in millimetres from the lower left corner, x being the centre of the text;
        // sizes are in points. The "X" stands at the point that the test page labels "Sportart".
        const std::vector<Field> fields{
            {"X", {70, 134}, 16, Font::HelveticaBold},
            {"87", {78, 102}, 14, Font::HelveticaBold},
            {"Anna Meyer", {79, 83}, 13, Font::HelveticaBold},
            {"Talvoren-Grundschule Nord", {86.38, 26}, 12, Font::Helvetica},
        };
        // Used for its font metrics alone; nothing is drawn on it.
        PdfCanvas metrics;
        for (const Field& f : fields) {
            const auto p = find_text(pages[0], f.text, false);
            QVERIFY2(p, qPrintable(f.text));
            // An offset of +2 mm moves the centre of the name from 79 to 81 mm, which is 229.6
            // points on the page.
            QVERIFY2(qAbs(p->x - mm(f.at.x() + dx)) < kTolerance, qPrintable(f.text));
            QVERIFY2(qAbs(p->y - mm(f.at.y() + dy)) < kTolerance, qPrintable(f.text));
            // The limit is a tenth of the 0.5 pt step in which long texts shrink, so a text shrunk
            // without need would be caught.
            QVERIFY2(qAbs(p->size - f.size) < 0.05, qPrintable(f.text));
            // the width of the first word tells the font
            const QString first = f.text.section(' ', 0, 0);
            // Only one word is measured because the joined box of several words would also depend
            // on the gaps between them. Bold and regular letters differ in width, so a field set
            // in the wrong font fails here although its height is right.
            QVERIFY2(qAbs(p->first.width() - metrics.text_width(first, f.font, f.size)) < 0.05,
                     qPrintable(f.text));
        }
        // One word each for "X" and "87", two for the name and two for the organiser make six, so
        // nothing else is printed on the form.
        QCOMPARE(pages[0].words.size(), size_t(6));
    }

    void a4_text_runs_down_the_sheet_data() {
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::newRow("no offset") << 0.0 << 0.0;
        QTest::newRow("+2 / -1.5 mm") << 2.0 << -1.5;
    }
    void a4_text_runs_down_the_sheet() {
        QFETCH(double, dx);
        QFETCH(double, dy);
        QTemporaryDir dir;
        CertificateOptions o = options_for(one_student("Ehrenurkunde"), dir.filePath("a4.pdf"));
        // Set so that the word list at the end of the test can show that the organiser is left out
        // on A4.
        o.organizer = "Nie auf dem A4-Vordruck";
        o.offset_x_mm = dx;
        o.offset_y_mm = dy;
        const auto pages = read_pdf_text(run_certificate_export(o).out_pdf);
        QCOMPARE(pages.size(), size_t(1));
        // The sheet stays upright and only its content is turned. That is why content x can exceed
        // the sheet's width of 210 mm, as the field at 212 mm does.
        QVERIFY(same_size(pages[0].size, QSizeF(mm(210), mm(297))));

        struct Field {
            QString text;
            QPointF at;
            double size;
        };
        const std::vector<Field> fields{
            {"X", {212, 136}, 14},
            {"87", {228, 101}, 14},
            {"Anna Meyer", {232, 82}, 15},
        };
        // The same measurements as on A5, read with the axes exchanged: the centre along the text
        // is compared with the distance from the top edge, the baseline with the distance from the
        // left edge.
        for (const Field& f : fields) {
            const auto p = find_text(pages[0], f.text, true);
            QVERIFY2(p, qPrintable(f.text));
            // page y from the top = content x; page x = content y
            QVERIFY2(qAbs(p->box.center().y() - mm(f.at.x() + dx)) < kTolerance,
                     qPrintable(f.text));
            QVERIFY2(qAbs(p->y - mm(f.at.y() + dy)) < kTolerance, qPrintable(f.text));
            QVERIFY2(qAbs(p->size - f.size) < 0.05, qPrintable(f.text));
            // turned text: taller than wide
            QVERIFY2(p->first.height() > p->first.width() || f.text.size() == 1,
                     qPrintable(f.text));
        }
        // The loop above has already found "Anna Meyer", so both lookups hold a value and can be
        // dereferenced without a check.
        const auto anna = find_text(pages[0], "Anna", true);
        const auto meyer = find_text(pages[0], "Meyer", true);
        QVERIFY(anna->box.bottom() < meyer->box.top()); // reads from the top down
        // The complete list in reading order: a printed organiser or group, or a field drawn
        // twice, would make it longer.
        QCOMPARE(pages[0].texts(), QStringList({"X", "87", "Anna", "Meyer"}));
    }

    void a4_x_offset_moves_text_down_the_sheet() {
        QTemporaryDir dir;
        CertificateOptions o = options_for(one_student("Ehrenurkunde"), dir.filePath("0.pdf"));
        // Taking the first page out of a temporary list is fine here, because find_text returns
        // its measurements by value and nothing points into the list after the statement ends.
        const auto before =
            find_text(read_pdf_text(run_certificate_export(o).out_pdf)[0], "Anna Meyer", true);
        // The same options run again with a new path and the x offset as the sole changes, so any
        // difference between the two pages comes from the offset.
        o.out_pdf = dir.filePath("1.pdf");
        o.offset_x_mm = 5;
        const auto after =
            find_text(read_pdf_text(run_certificate_export(o).out_pdf)[0], "Anna Meyer", true);
        QVERIFY(before && after);
        // The 5 mm have to show up as 14.17 points down the sheet. An offset applied in page axes
        // instead of content axes would move the left side of the box, which the next check rules
        // out.
        QVERIFY(qAbs(after->box.top() - before->box.top() - mm(5)) < kTolerance);
        QVERIFY(qAbs(after->box.left() - before->box.left()) < kTolerance);
    }

    void long_texts_shrink_to_fit_never_below_7_pt_data() {
        // Each row fills either the name or the organiser, and the empty one tells the test which
        // field to measure. The start value is the size that a short text gets in that field: 13
        // pt for a name on A5, 15 pt on A4 and 12 pt for the organiser.
        QTest::addColumn<QString>("urkunde");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("organizer");
        QTest::addColumn<double>("start");
        const QString medium = "Maximiliane-Alexandra Schmidt-Wolkenstein";
        const QString huge = "Maximiliane Alexandra Theodora Friederike Konstanze von "
                             "Schmidt-Wolkenstein-Hohenberg";
        QTest::newRow("A5 name") << "Siegerurkunde" << medium << "" << 13.0;
        QTest::newRow("A5 name at the floor") << "Teilnahmeurkunde" << huge << "" << 13.0;
        QTest::newRow("A4 name") << "Ehrenurkunde" << medium << "" << 15.0;
        QTest::newRow("A4 name at the floor") << "Ehrenurkunde" << huge << "" << 15.0;
        QTest::newRow("A5 organizer") << "Siegerurkunde"
                                      << ""
                                      << "Städtisches Gymnasium am Talvorener Stadtpark" << 12.0;
        QTest::newRow("A5 organizer at the floor") << "Siegerurkunde"
                                                   << "" << huge << 12.0;
    }
    void long_texts_shrink_to_fit_never_below_7_pt() {
        QFETCH(QString, urkunde);
        QFETCH(QString, name);
        QFETCH(QString, organizer);
        QFETCH(double, start);
        const bool turned = urkunde == "Ehrenurkunde";
        // The cut is made at the first blank and the export joins the parts with a blank, so the
        // printed name equals the one in the row. The medium name splits into
        // "Maximiliane-Alexandra" and "Schmidt-Wolkenstein"; an empty name gives two empty parts.
        const QString first = name.section(' ', 0, 0);
        const QString last = name.section(' ', 1);
        QTemporaryDir dir;
        CertificateOptions o =
            options_for(one_student(urkunde, first, last), dir.filePath("long.pdf"));
        o.organizer = organizer;
        const auto pages = read_pdf_text(run_certificate_export(o).out_pdf);
        const QString wanted = name.isEmpty() ? organizer : name;
        const Font font = name.isEmpty() ? Font::Helvetica : Font::HelveticaBold;
        const auto p = find_text(pages[0], wanted, turned);
        QVERIFY(p); // drawn whole, never cut

        const double size = p->size;
        // 243.8 points, the same limit for names and organiser and for both paper sizes.
        const double max_width = mm(86);
        PdfCanvas metrics;
        // Strictly smaller, so a row whose text fitted without shrinking would fail instead of
        // testing nothing.
        QVERIFY2(size < start, qPrintable(QString::number(size)));
        QVERIFY(size >= 7.0 - 0.01);
        // Doubling turns half-point steps into whole numbers: 9.5 becomes 19 and passes, while 9.3
        // becomes 18.6 and is 0.4 away from the nearest whole number.
        QVERIFY(qAbs(size * 2 - qRound(size * 2)) < 0.02); // 0.5 pt steps
        // The size read from a box carries a little rounding noise. The width checks use the clean
        // step, because noise could tip a text that just fits over the limit.
        const double snapped = qRound(size * 2) / 2.0;
        if (snapped > 7.0) {
            // the largest size in the steps that fits
            QVERIFY(metrics.text_width(wanted, font, snapped) <= max_width);
            // If 10.5 pt was chosen, the text must fit at 10.5 and be too wide at 11. Since the
            // size lies below the start value, the next step up is at most the start size itself,
            // so this also shows that shrinking was needed.
            QVERIFY(metrics.text_width(wanted, font, snapped + 0.5) > max_width);
        } else {
            // still too wide at the floor: overflows its width, centred as before
            QVERIFY(metrics.text_width(wanted, font, 7.0) > max_width);
        }
        const double length = turned ? p->box.height() : p->box.width();
        // The drawn length has to match the metrics at that size, which rules out text that was
        // squeezed or cut to fit. On a turned page the length is the height of the box.
        QVERIFY(qAbs(length - metrics.text_width(wanted, font, snapped)) < 0.1);
    }

    void format_points_data() {
        QTest::addColumn<Cell>("value");
        QTest::addColumn<QString>("printed");
        QTest::newRow("whole real") << Cell(87.0) << "87";
        QTest::newRow("half") << Cell(12.5) << "12,5";
        QTest::newRow("rounded to one decimal") << Cell(12.34) << "12,3";
        // 12.25 and 12.75 can be stored exactly in binary, so they are true ties and go to the
        // even digit: 12,2 and 12,8. The 0.05 further down is stored slightly above its written
        // value, so it is no tie and rounds up to 0,1.
        QTest::newRow("exact tie to the even digit") << Cell(12.25) << "12,2";
        QTest::newRow("exact tie up to the even digit") << Cell(12.75) << "12,8";
        QTest::newRow("just above a tie") << Cell(0.05) << "0,1";
        QTest::newRow("zero") << Cell(0.0) << "0";
        QTest::newRow("negative") << Cell(-3.0) << "-3";
        // Text that reads as a number with a decimal point is formatted like a number: blanks and
        // ".0" go, the point becomes a comma. "12,5" does not count as a number and is passed on
        // as text, which gives the same print.
        QTest::newRow("text whole") << text(" 87.0 ") << "87";
        QTest::newRow("text with point") << text("12.5") << "12,5";
        QTest::newRow("text digits") << text("41") << "41";
        QTest::newRow("decimal comma stays text") << text("12,5") << "12,5";
        QTest::newRow("other text trimmed") << text("  n. a. ") << "n. a.";
        QTest::newRow("empty text") << text("") << "";
        // A cell without a value prints as nothing, the same as empty text and unlike the number
        // zero, which prints "0".
        QTest::newRow("missing") << Cell() << "";
    }
    void format_points() {
        QFETCH(Cell, value);
        QFETCH(QString, printed);
        QCOMPARE(_format_points(value), printed);
    }

    void points_column_on_the_page_data() {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QList<Cell>>("values");
        QTest::addColumn<QString>("printed");
        QTest::newRow("Gesamtpunkte")
            << QStringList{"Gesamtpunkte"} << QList<Cell>{Cell(87.0)} << "87";
        // A missing value in the column leaves the field blank; it does not turn into "0".
        QTest::newRow("missing Gesamtpunkte draws nothing")
            << QStringList{"Gesamtpunkte"} << QList<Cell>{Cell()} << "";
        QTest::newRow("Punkte without Gesamtpunkte")
            << QStringList{"Punkte"} << QList<Cell>{Cell(12.5)} << "12,5";
        // Punkte comes first in the table and holds 3, yet 41 is printed: the choice goes by
        // column name and not by column order.
        QTest::newRow("Gesamtpunkte before Punkte")
            << QStringList{"Punkte", "Gesamtpunkte"} << QList<Cell>{Cell(3.0), text("41")} << "41";
        QTest::newRow("neither") << QStringList{} << QList<Cell>{} << "";
    }
    void points_column_on_the_page() {
        QFETCH(QStringList, columns);
        QFETCH(QList<Cell>, values);
        QFETCH(QString, printed);
        DataTable t;
        t.add_column("Vorname", {text("Anna")});
        t.add_column("Nachname", {text("Meyer")});
        // Names and values belong together by index, so both lists of a data row must have the
        // same length. For the row "neither" the loop adds nothing and the table has no points
        // column at all.
        for (qsizetype i = 0; i < columns.size(); ++i) {
            t.add_column(columns[i], {values[i]});
        }
        t.add_column("Urkunde", {text("Siegerurkunde")});
        QTemporaryDir dir;
        const auto pages =
            read_pdf_text(run_certificate_export(options_for(t, dir.filePath("p.pdf"))).out_pdf);
        // the other fields are drawn either way; the empty organiser draws nothing
        QStringList expected{"X"};
        if (!printed.isEmpty()) {
            expected << printed;
        }
        expected << "Anna"
                 << "Meyer";
        QCOMPARE(pages[0].texts(), expected);
        // The guard is needed because find_text cannot search for an empty text; the word list
        // above already covers the case where nothing is printed.
        if (!printed.isEmpty()) {
            const auto p = find_text(pages[0], printed, false);
            QVERIFY(qAbs(p->x - mm(78)) < kTolerance && qAbs(p->y - mm(102)) < kTolerance);
        }
    }

    void missing_name_columns_count_as_empty() {
        DataTable t;
        // The blanks are uneven on purpose, two before and one after. Centring the untrimmed text
        // would push the word off centre by at least half a blank, about 1.8 points at 13 pt, well
        // beyond the tolerance. There is no Vorname column, so the blank between the two names has
        // to go as well.
        t.add_column("Nachname", {text("  Meyer ")});
        t.add_column("Urkunde", {text("Teilnahmeurkunde")});
        QTemporaryDir dir;
        const auto pages =
            read_pdf_text(run_certificate_export(options_for(t, dir.filePath("n.pdf"))).out_pdf);
        const auto p = find_text(pages[0], "Meyer", false);
        QVERIFY(p);
        QVERIFY(qAbs(p->x - mm(79)) < kTolerance); // trimmed before centring
    }

    void kinds_and_file_names_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QStringList>("urkunden");
        // per written file: "name|paper|ids of its pages in order"
        QTest::addColumn<QStringList>("expected");
        // The rows become R1 to R4 in this order. The two Siegerurkunden are not next to each
        // other, so "R2 R4" shows that rows are gathered by kind and keep their table order within
        // it.
        const QStringList mixed{"Ehrenurkunde", "Siegerurkunde", "Teilnahmeurkunde",
                                "Siegerurkunde"};
        // The ending "_alle_urkunden" of the base name is replaced by the kind, not extended:
        // "fxl_urkundendruck_alle_urkunden.pdf" leads to "fxl_urkundendruck_ehrenurkunde.pdf".
        QTest::newRow("all kinds, page default name")
            << "Alle"
            << "fxl_urkundendruck_alle_urkunden.pdf" << mixed
            << QStringList{"fxl_urkundendruck_ehrenurkunde.pdf|A4|R1",
                           "fxl_urkundendruck_siegerurkunde.pdf|A5|R2 R4",
                           "fxl_urkundendruck_teilnahmeurkunde.pdf|A5|R3"};
        QTest::newRow("empty request, plain base name")
            << ""
            << "Druck.pdf" << mixed
            << QStringList{"Druck_ehrenurkunde.pdf|A4|R1", "Druck_siegerurkunde.pdf|A5|R2 R4",
                           "Druck_teilnahmeurkunde.pdf|A5|R3"};
        // Only the last suffix is split off, so "Druck.v2.pdf" keeps its ".v2" in front of the
        // added kind.
        QTest::newRow("Alle Urkunden, dotted base name")
            << "Alle Urkunden"
            << "Druck.v2.pdf" << mixed
            << QStringList{"Druck.v2_ehrenurkunde.pdf|A4|R1", "Druck.v2_siegerurkunde.pdf|A5|R2 R4",
                           "Druck.v2_teilnahmeurkunde.pdf|A5|R3"};
        QTest::newRow("no known word means all") << "Sonstiges"
                                                 << "Druck.pdf" << QStringList{"Ehrenurkunde"}
                                                 << QStringList{"Druck_ehrenurkunde.pdf|A4|R1"};
        // A request for one kind writes to the given path as it is, even when that name ends in
        // "_alle_urkunden".
        QTest::newRow("one kind keeps the base path unchanged")
            << "Ehrenurkunde"
            << "fxl_urkundendruck_alle_urkunden.pdf" << mixed
            << QStringList{"fxl_urkundendruck_alle_urkunden.pdf|A4|R1"};
        QTest::newRow("ehren") << "ehren"
                               << "Druck.pdf" << mixed << QStringList{"Druck.pdf|A4|R1"};
        QTest::newRow("Siegerurkunde") << "Siegerurkunde"
                                       << "Druck.pdf" << mixed << QStringList{"Druck.pdf|A5|R2 R4"};
        QTest::newRow("teil, upper case and blanks")
            << "  TEILNAHME "
            << "Druck.pdf" << mixed << QStringList{"Druck.pdf|A5|R3"};
        // A kind without rows gets no file, not an empty one. The name still carries the kind,
        // because the request decides about that and not the number of kinds found.
        QTest::newRow("all kinds, only Sieger rows")
            << "Alle"
            << "fxl_urkundendruck_alle_urkunden.pdf"
            << QStringList{"Siegerurkunde", "Siegerurkunde"}
            << QStringList{"fxl_urkundendruck_siegerurkunde.pdf|A5|R1 R2"};
        // Case and surrounding blanks do not matter and a part of the word is enough, so R6 with
        // "Ehren" joins R1. R2 is empty, R3 names another award and R7 says just "Urkunde"; these
        // three rows appear in no file.
        QTest::newRow("row kinds by substring; others never printed")
            << "Alle"
            << "Druck.pdf" << QStringList{"EHRENURKUNDE ", "",      "Sonderpreis", " siegerurkunde",
                                          "Teilnahme",     "Ehren", "Urkunde"}
            << QStringList{"Druck_ehrenurkunde.pdf|A4|R1 R6", "Druck_siegerurkunde.pdf|A5|R4",
                           "Druck_teilnahmeurkunde.pdf|A5|R5"};
    }
    void kinds_and_file_names() {
        QFETCH(QString, request);
        QFETCH(QString, base);
        QFETCH(QStringList, urkunden);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        CertificateOptions o = options_for(table_of_kinds(urkunden), dir.filePath(base), request);
        // Set explicitly because the result has to hand the same value back, which is checked
        // below.
        o.filtered_only = false;
        const CertificateExportResult r = run_certificate_export(o);

        QStringList files;
        int pages_total = 0;
        for (const QString& entry : expected) {
            // "Druck_siegerurkunde.pdf|A5|R2 R4" gives the file name, the paper and two ids, so
            // two A5 pages are expected, first R2 and then R4.
            const QStringList parts = entry.split('|');
            const QString path = dir.filePath(parts[0]);
            files << path;
            const QStringList ids = parts[2].split(' ');
            const auto pages = read_pdf_text(path);
            QCOMPARE(pages.size(), size_t(ids.size()));
            const QSizeF paper =
                parts[1] == "A4" ? QSizeF(mm(210), mm(297)) : QSizeF(mm(148), mm(210));
            for (qsizetype i = 0; i < ids.size(); ++i) {
                QVERIFY(same_size(pages[static_cast<size_t>(i)].size, paper));
                QVERIFY2(pages[static_cast<size_t>(i)].texts().contains(ids[i]), qPrintable(entry));
            }
            pages_total += static_cast<int>(ids.size());
        }
        // The order of the files counts too: Ehrenurkunden, then Siegerurkunden, then
        // Teilnahmeurkunden, whatever the order of the rows. The main output path is the first
        // file of that list.
        QCOMPARE(r.created_pdfs, files);
        QCOMPARE(r.out_pdf, files.first());
        QCOMPARE(r.count, pages_total);
        QCOMPARE(r.filtered_only, false);
        // The request comes back exactly as it was given, for example "  TEILNAHME " with its
        // blanks and capitals.
        QCOMPARE(r.certificate_kind, request);
        // nothing else was written
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), files.size());
    }

    void test_page_begins_every_pdf_and_is_not_counted_data() {
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::newRow("no offset") << 0.0 << 0.0;
        QTest::newRow("+2 / -1.5 mm") << 2.0 << -1.5;
    }
    void test_page_begins_every_pdf_and_is_not_counted() {
        QFETCH(double, dx);
        QFETCH(double, dy);
        QTemporaryDir dir;
        CertificateOptions o = options_for(
            table_of_kinds({"Siegerurkunde", "Ehrenurkunde", "Teilnahmeurkunde", "Siegerurkunde"}),
            dir.filePath("Druck.pdf"));
        o.include_test_page = true;
        o.offset_x_mm = dx;
        o.offset_y_mm = dy;
        o.organizer = "Schule";
        const CertificateExportResult r = run_certificate_export(o);
        // The three files hold seven pages in all, four certificates and a test page in each file,
        // but the count covers the certificates alone.
        QCOMPARE(r.count, 4);
        QCOMPARE(r.created_pdfs.size(), 3);

        struct Expected {
            QString label;
            QString paper;
            bool turned;
            int certificates;
            std::vector<std::pair<QString, QPointF>> keys;
        };
        // Listed in the order in which the files are written, because the loop below pairs entries
        // and paths by index. The table itself starts with a Siegerurkunde. The A4 entry has no
        // "Veranstalter", as that form prints no organiser.
        const std::vector<Expected> files{
            {"Ehrenurkunden",
             "A4 hochkant, Inhalt gedreht",
             true,
             1,
             {{"Sportart", {212, 136}}, {"Punkte", {228, 101}}, {"Name", {232, 82}}}},
            {"Siegerurkunden",
             "A5 hochkant",
             false,
             2,
             {{"Sportart", {70, 134}},
              {"Punkte", {78, 102}},
              {"Name", {79, 83}},
              {"Veranstalter", {86.38, 26}}}},
            {"Teilnahmeurkunden",
             "A5 hochkant",
             false,
             1,
             {{"Sportart", {70, 134}},
              {"Punkte", {78, 102}},
              {"Name", {79, 83}},
              {"Veranstalter", {86.38, 26}}}},
        };
        for (size_t f = 0; f < files.size(); ++f) {
            const Expected& e = files[f];
            const QString path = r.created_pdfs[static_cast<qsizetype>(f)];
            const auto pages = read_pdf_text(path);
            QCOMPARE(pages.size(), size_t(e.certificates + 1));
            const PdfPageText& test = pages[0];
            const QStringList lines = test.lines();
            // value() gives an empty string when the page has too few lines, so a missing heading
            // fails the comparison instead of reading past the end.
            QCOMPARE(lines.value(0), QString("Kalibrier-Testseite: %1 (%2)").arg(e.label, e.paper));
            const QString hint("Auf Normalpapier drucken, auf den Vordruck legen und die "
                               "X/Y-Korrektur anpassen.");
            QCOMPARE(lines.value(1), hint);
            // the heading stays in the page's own system, offsets do not move it
            const auto title = find_text(test, "Kalibrier-Testseite:", false);
            // The heading is looked up as upright text on A4 too, since it is not turned with the
            // fields. It starts 12 mm from the left edge with its baseline 15 mm below the top
            // edge, in the rows with and without an offset.
            QVERIFY(qAbs(title->left - mm(12)) < kTolerance);
            QVERIFY(qAbs(title->y - (test.size.height() - mm(15))) < kTolerance);
            QVERIFY(qAbs(title->size - 12) < 0.05);

            // The crosses are lines and do not appear in the text of the page, so the page is also
            // rendered as an image. The 200 dpi here must match the value passed to ink_near, or
            // the points would be looked up in the wrong place.
            const QImage img = fxl::test::render_pdf_page(path, 0, 200);
            QVERIFY(!img.isNull());
            QStringList keys_seen;
            for (const auto& [key, at] : e.keys) {
                keys_seen << key;
                const auto p = find_text(test, key, e.turned);
                QVERIFY2(p, qPrintable(key));
                // the key starts 3 mm along and 2 mm above the cross, offsets included
                QVERIFY2(qAbs(p->left - mm(at.x() + dx + 3)) < kTolerance, qPrintable(key));
                // For the A5 name without offset the label starts at 82 mm with its baseline at 85
                // mm; with +2 / -1.5 mm these become 84 and 83.5 mm.
                QVERIFY2(qAbs(p->y - mm(at.y() + dy + 2)) < kTolerance, qPrintable(key));
                QVERIFY2(qAbs(p->size - 7) < 0.05, qPrintable(key));
                // the cross: 12 mm wide, 6 mm high, centred on the field point
                const QPointF c(mm(at.x() + dx), mm(at.y() + dy));
                const double h = test.size.height();
                // The arms reach 6 mm sideways and 3 mm up and down from the centre. These four
                // points lie 1 mm and 0.5 mm inside the ends, so ink has to be found even with the
                // search window of about 0.25 mm. Multiplying by mm(1) turns the distances into
                // points.
                for (const QPointF& d :
                     {QPointF(-5, 0), QPointF(5, 0), QPointF(0, -2.5), QPointF(0, 2.5)}) {
                    QVERIFY2(ink_near(img, 200, h, c + d * mm(1), e.turned), qPrintable(key));
                }
                // These points lie 1.5 mm beyond the ends of the arms and have to be blank.
                // Together with the check before, this pins the size of the cross from both sides.
                for (const QPointF& d : {QPointF(-7.5, 0), QPointF(7.5, 0), QPointF(0, -4.5)}) {
                    QVERIFY2(!ink_near(img, 200, h, c + d * mm(1), e.turned), qPrintable(key));
                }
            }
            // only the labels of the fields the form has
            const QStringList labels{"Sportart", "Punkte", "Name", "Veranstalter"};
            // Collects the labels in the order of the page and compares them with the expected
            // keys, so an extra "Veranstalter" on the A4 page or a label printed twice is noticed
            // as well.
            QStringList keys_drawn;
            for (const QString& w : test.texts()) {
                if (labels.contains(w)) {
                    keys_drawn << w;
                }
            }
            QCOMPARE(keys_drawn, keys_seen);
            // every word printed on the page is one of the German texts above
            const QStringList german = lines.value(0).split(' ') + hint.split(' ') + labels;
            // Catches stray words, such as a label in another language, that the checks for
            // expected texts would not notice.
            for (const QString& w : test.texts()) {
                QVERIFY2(german.contains(w), qPrintable(w));
            }
            // the certificates follow the test page
            QVERIFY(pages[1].texts().contains("X"));
        }
    }

    // A page drawn alone (what the preview shows) is the page the document holds: the same
    // words at the same places, the test page as well as the certificates, both page sizes.
    void a_page_drawn_alone_is_the_documents_page() {
        // The output path stays empty because the plan and the two render functions are used
        // without writing a file; they hand back PDF data that is read directly.
        CertificateOptions o = options_for(
            table_of_kinds({"Siegerurkunde", "Ehrenurkunde", "Siegerurkunde", "Ehrenurkunde"}),
            QString());
        o.include_test_page = true;
        o.offset_x_mm = 1.5;
        o.offset_y_mm = -2;
        o.organizer = "Schule am See";
        const std::vector<CertificateDocument> plan = plan_certificate_documents(o);
        QCOMPARE(plan.size(), size_t(2));
        for (const CertificateDocument& document : plan) {
            // One test page and two certificates, as both kinds have two rows. Page 0 is the test
            // page here.
            QCOMPARE(document.page_count(), 3);
            const auto whole =
                fxl::test::read_pdf_text_from_data(render_certificate_document(o, document));
            QCOMPARE(int(whole.size()), document.page_count());
            for (int page = 0; page < document.page_count(); ++page) {
                const auto alone =
                    fxl::test::read_pdf_text_from_data(render_certificate_page(o, document, page));
                QCOMPARE(alone.size(), size_t(1));
                // Sizes and boxes are compared directly, without the tolerance used elsewhere,
                // because both sides were read back from PDF data in the same way.
                QCOMPARE(alone[0].size, whole[size_t(page)].size);
                QCOMPARE(alone[0].texts(), whole[size_t(page)].texts());
                for (size_t w = 0; w < alone[0].words.size(); ++w) {
                    QCOMPARE(alone[0].words[w].box, whole[size_t(page)].words[w].box);
                }
            }
        }
        // Valid page numbers run from 0 to 2, so 3, equal to the page count, is the first one that
        // has to be refused.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, render_certificate_page(o, plan[0], 3));
    }

    void progress_at_the_first_and_every_25th_row() {
        // 51 rows are one more than a multiple of 25. The last row gets no text of its own, which
        // shows that the end of a kind is not reported separately. The Ehrenurkunden come last in
        // the table but are reported first, and counting starts again at 1 for the next kind.
        QStringList urkunden(51, "Siegerurkunde");
        urkunden << "Ehrenurkunde"
                 << "Ehrenurkunde";
        QTemporaryDir dir;
        CertificateOptions o = options_for(table_of_kinds(urkunden), dir.filePath("Druck.pdf"));
        QStringList seen;
        o.progress = [&seen](const QString& text) { seen << text; };
        QCOMPARE(run_certificate_export(o).count, 53);
        QCOMPARE(seen, QStringList({"Ehrenurkunden 1/2…", "Siegerurkunden 1/51…",
                                    "Siegerurkunden 25/51…", "Siegerurkunden 50/51…"}));

        // An exception from the progress callback must not stop the export: all 53 certificates
        // are still counted. The second run writes over the files of the first.
        o.progress = [](const QString&) { throw std::runtime_error("kaputt"); };
        QCOMPARE(run_certificate_export(o).count, 53);
    }

    void a_kind_that_cannot_be_written_stops_after_the_earlier_kinds() {
        QTemporaryDir dir;
        CertificateOptions o = options_for(
            table_of_kinds({"Teilnahmeurkunde", "Siegerurkunde", "Ehrenurkunde", "Siegerurkunde"}),
            dir.filePath("Druck.pdf"));
        QStringList seen;
        o.progress = [&seen](const QString& text) { seen << text; };
        // The hook outlives this function, and a failed check returns from it early. Clearing the
        // hook in a destructor covers that way out too, so later tests can write again.
        struct Reset {
            ~Reset() { set_write_denial_hook({}); }
        } reset;
        set_write_denial_hook(
            [](const QString& path) { return path.endsWith("_siegerurkunde.pdf"); });
        QVERIFY_THROWS_EXCEPTION(fxl::core::PermissionError, run_certificate_export(o));
        // The kinds are handled in the order Ehren, Sieger, Teilnahme, although the rows start
        // with a Teilnahmeurkunde. The refusal of the second file leaves the first in place and
        // ends the run before the third. The progress text for the refused kind still appears,
        // since its pages are drawn before the file is written.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Druck_ehrenurkunde.pdf"});
        // the texts of the kinds drawn so far, in kind order
        QCOMPARE(seen, (QStringList{"Ehrenurkunden 1/1…", "Siegerurkunden 1/2…"}));
    }

    void default_base_path_when_none_is_given() {
        // A path of blanks counts as no path. One kind is requested so that the default name is
        // used without an added kind.
        CertificateOptions o = options_for(one_student("Siegerurkunde"), "   ", "Siegerurkunde");
        const CertificateExportResult r = run_certificate_export(o);
        QCOMPARE(r.out_pdf, fxl::core::default_output_path("fxl_urkunden_druck.pdf"));
        QVERIFY(QFileInfo::exists(r.out_pdf));
        // This file is written to the real default folder and not to a temporary one, so the test
        // has to remove it itself.
        QFile::remove(r.out_pdf);
    }

    void base_path_rules_data() {
        QTest::addColumn<QString>("out");     // relative to the scratch folder
        QTest::addColumn<QString>("written"); // the file written, or empty for a refusal
        QTest::newRow("no suffix gets .pdf") << "Druck"
                                             << "Druck.pdf";
        // Any suffix counts, not just ".pdf", so "Druck.2026" is left as it is.
        QTest::newRow("another suffix stays") << "Druck.2026"
                                              << "Druck.2026";
        QTest::newRow("an existing folder") << "ordner"
                                            << "";
        // The folder "neu" does not exist; the separator at the end is enough for the refusal, and
        // the folder must not be created on the way.
        QTest::newRow("a path ending in a separator") << "neu/"
                                                      << "";
    }
    void base_path_rules() {
        QFETCH(QString, out);
        QFETCH(QString, written);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("ordner"));
        // A single kind is requested, so the written name shows the path rules alone, without the
        // kind added to it.
        const CertificateOptions o =
            options_for(one_student("Siegerurkunde"), dir.filePath(out), "sieger");
        if (written.isEmpty()) {
            QString kind;
            // The callable is run, its error text is returned and the name of the error type is
            // stored in kind, so both can be compared after the failed export.
            const QString message =
                fxl::test::error_message([&] { run_certificate_export(o); }, &kind);
            QCOMPARE(kind, QString("FileError"));
            QVERIFY2(message.contains("ist ein Ordner"), qPrintable(message));
            QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                     QStringList{"ordner"});
            // The existing folder must also stay empty: the refusal must not end in a file placed
            // inside it.
            QVERIFY(QDir(dir.filePath("ordner")).isEmpty());
        } else {
            QCOMPARE(run_certificate_export(o).out_pdf, dir.filePath(written));
            QCOMPARE(fxl::test::pdf_page_count(dir.filePath(written)), 1);
        }
    }

    void never_replaces_the_source_file_data() {
        QTest::addColumn<QString>("source"); // the file the rows came from
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("request");
        QTest::newRow("workbook, one kind") << "v.xlsx"
                                            << "v.xlsx"
                                            << "Ehrenurkunde";
        // Both spellings lead to the same file, so comparing the path strings would miss the
        // clash. The folder "sub" is created in the test so that the longer path can be resolved.
        QTest::newRow("CSV, another spelling") << "v.csv"
                                               << "sub/../v.csv"
                                               << "sieger";
        // The given base path differs from the source; the clash arises only once the kind is
        // added to the name. The check therefore has to look at the final names.
        QTest::newRow("the file of one of several kinds") << "Druck_siegerurkunde.pdf"
                                                          << "Druck.pdf"
                                                          << "Alle";
    }
    void never_replaces_the_source_file() {
        QFETCH(QString, source);
        QFETCH(QString, out);
        QFETCH(QString, request);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        const QString source_path = fxl::test::write_file(dir.path(), source, "Quelle");
        CertificateOptions o = options_for(table_of_kinds({"Ehrenurkunde", "Siegerurkunde"}),
                                           dir.filePath(out), request);
        o.source_path = source_path;
        QString kind;
        const QString message = fxl::test::error_message([&] { run_certificate_export(o); }, &kind);
        QCOMPARE(kind, QString("FileError"));
        QVERIFY2(message.contains("eine der eingelesenen Dateien"), qPrintable(message));
        QCOMPARE(fxl::test::read_file(source_path), QByteArray("Quelle"));
        // Nothing is written at all. In the row with several kinds the Ehrenurkunden would come
        // first and do not clash, yet their file is missing too, so the clash is found before the
        // first write.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{source});
    }

    void whole_numbers_in_name_cells_print_as_digits() {
        DataTable t;
        // a spreadsheet column of names and numbers: read back as a column of real numbers
        t.add_column("Vorname", {Cell(123.0), text("Anna")});
        // 123.0 has to print as "123", while 7.5 keeps its decimal point. That differs from the
        // points field, where the same number would be printed with a comma.
        t.add_column("Nachname", {text("Meyer"), Cell(7.5)});
        t.add_column("Urkunde", {text("Siegerurkunde"), text("Siegerurkunde")});
        QTemporaryDir dir;
        const auto pages = read_pdf_text(
            run_certificate_export(options_for(t, dir.filePath("n.pdf"), "sieger")).out_pdf);
        QVERIFY(find_text(pages[0], "123 Meyer", false));
        QVERIFY(find_text(pages[1], "Anna 7.5", false));
    }

    void creates_missing_folders() {
        QTemporaryDir dir;
        // Two levels are missing, so the export has to create the whole chain of folders and not
        // just the last one.
        const QString out = dir.filePath("neu/tiefer/Druck.pdf");
        QCOMPARE(
            run_certificate_export(options_for(one_student("Ehrenurkunde"), out, "ehren")).out_pdf,
            out);
        QVERIFY(QFileInfo::exists(out));
    }

    void data_errors_data() {
        QTest::addColumn<DataTable>("table");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("message");
        // A table with a column but no rows. It has the Urkunde column and still gives the message
        // for missing data, the same one as a table without columns.
        DataTable header_only;
        header_only.add_column("Urkunde");
        DataTable no_kind;
        no_kind.add_column("Vorname", {text("Anna")});
        no_kind.add_column("Gesamtpunkte", {Cell(3.0)});
        const QString none = "Für die gewählte Auswahl wurden keine passenden Urkunden gefunden.";
        QTest::newRow("no table") << DataTable() << "Alle"
                                  << "Keine Urkundendaten vorhanden.";
        QTest::newRow("no rows") << header_only << "Alle"
                                 << "Keine Urkundendaten vorhanden.";
        QTest::newRow("no Urkunde") << no_kind << "Alle"
                                    << "Die Auswertung enthält keine Spalte 'Urkunde'.";
        QTest::newRow("no row has a kind") << table_of_kinds({"", "Sonderpreis"}) << "Alle" << none;
        // The table holds certificates, only not of the requested kind; the message is the same as
        // when no row has a known kind.
        QTest::newRow("requested kind absent")
            << table_of_kinds({"Siegerurkunde", "Teilnahmeurkunde"}) << "Ehrenurkunde" << none;
    }
    void data_errors() {
        QFETCH(DataTable, table);
        QFETCH(QString, request);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QString kind;
        QCOMPARE(
            fxl::test::error_message(
                [&] { run_certificate_export(options_for(table, dir.filePath("x.pdf"), request)); },
                &kind),
            message);
        QCOMPARE(kind, QString("DataError"));
        // Errors in the data are found before anything is written, so the folder stays empty.
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    void uncreatable_folder_passes_the_file_error() {
        QTemporaryDir dir;
        // A plain file takes the place of a folder in the path, so no folder can be created below
        // it.
        const QString file = fxl::test::write_file(dir.path(), "datei", "x");
        bool file_error = false;
        // Catching by type also accepts errors derived from FileError; another kind of exception
        // would leave the test function and fail it.
        try {
            run_certificate_export(options_for(one_student("Siegerurkunde"), file + "/a/b.pdf"));
        } catch (const fxl::core::FileError&) {
            file_error = true;
        }
        QVERIFY(file_error);
    }

    void failed_write_keeps_earlier_kinds_and_the_previous_file() {
        QTemporaryDir dir;
        const QString sieger = dir.filePath("Druck_siegerurkunde.pdf");
        // An older export is already there, with known content, to show what a failed write does
        // to it.
        fxl::test::write_file(dir.path(), "Druck_siegerurkunde.pdf", "previous");
        set_write_denial_hook([](const QString& path) { return path.contains("sieger"); });
        QString kind;
        fxl::test::error_message(
            [&] {
                run_certificate_export(options_for(
                    table_of_kinds({"Ehrenurkunde", "Siegerurkunde"}), dir.filePath("Druck.pdf")));
            },
            &kind);
        // The expected error is caught inside error_message, so this line is reached. The hook is
        // cleared before the checks, since a failing check returns at once and would leave it set
        // for later tests.
        set_write_denial_hook({});
        QCOMPARE(kind, QString("PermissionError"));
        QCOMPARE(fxl::test::pdf_page_count(dir.filePath("Druck_ehrenurkunde.pdf")), 1);
        // The old file is unchanged to the byte, so the failed write neither emptied nor deleted
        // it.
        QCOMPARE(fxl::test::read_file(sieger), QByteArray("previous"));
    }
};

// Runs the tests with a core application and no window system, which is enough for reading PDFs
// and drawing into a QImage. The moc file is included because a class with Q_OBJECT is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestCertificateExport)
#include "tst_certificate_export.moc"
