/*
 * Draws small documents with PdfCanvas and checks them by reading them back. Text metrics and
 * character replacement are checked on return values alone. Placement tests pass the bytes of
 * to_bytes to a PDF text reader, and drawing tests save into a temporary folder and sample pixels
 * of the rendered page. The canvas measures y in points from the bottom of the page, while word
 * boxes and pixels count from the top, so expected heights are subtracted from the page height.
 * Each test builds its own canvas, so no drawing state passes from one to the next.
 */
#include "fxl_modern/core/errors.h"
#include "fxl_modern/services/pdf_canvas.h"
#include "support/pdf_reading.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace fxl::services;
using fxl::test::read_pdf_text;
using fxl::test::read_pdf_text_from_data;
using Font = PdfCanvas::Font;
using Align = PdfCanvas::Align;

namespace {

// Encodes in memory: the buffer writes straight into bytes, so what comes back is a complete PNG
// file and not raw pixels.
QByteArray png_of(const QColor& colour, int side) {
    QImage img(side, side, QImage::Format_RGB888);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// One point is dpi / 72 pixels, and the cast cuts down to the pixel that holds the point: at 150
// dpi, 72 pt gives pixel 150. Callers turn a canvas height y into page height minus y first.
QColor pixel_at_points(const QImage& img, double x_pt, double y_from_top_pt, double dpi) {
    return img.pixelColor(static_cast<int>(x_pt * dpi / 72.0),
                          static_cast<int>(y_from_top_pt * dpi / 72.0));
}

} // namespace

// Qt Test runs each private slot as a test and, where a slot of the same name with the ending
// _data exists, repeats it for every row filled in there.
class TestPdfCanvas : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void winansi_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << "Platz 3" << QByteArray("Platz 3");
        // The literal is split before the "e" because a hex escape takes every hex digit that
        // follows; unsplit, the compiler would read \xDFe as one number.
        QTest::newRow("umlauts") << "Müller Straße"
                                 << QByteArray("M\xFCller Stra\xDF"
                                               "e");
        // Ł has no code in Windows-1252, so one question mark takes its place and the rest of the
        // word is kept.
        QTest::newRow("polish L") << "Łukasz" << QByteArray("?ukasz");
        QTest::newRow("euro and dash") << "5 € – 6" << QByteArray("5 \x80 \x96 6");
        QTest::newRow("ellipsis and quotes") << "„a“…"
                                             << QByteArray("\x84"
                                                           "a\x93\x85");
        // Windows-1252 does have a code for the soft hyphen (0xAD), so leaving it out is a rule of
        // its own and not a replacement.
        QTest::newRow("soft hyphen dropped")
            << QString("Leicht\u00ADathletik") << QByteArray("Leichtathletik");
        QTest::newRow("emoji is one ?")
            << QString::fromUtf8("a\xF0\x9F\x98\x80z") << QByteArray("a?z");
        QTest::newRow("control characters") << QString("a\tb\nc") << QByteArray("a?b?c");
        // 0x81 is unassigned in Windows-1252 and must not pass through as a raw byte.
        QTest::newRow("undefined C1 code") << QString(QChar(0x81)) << QByteArray("?");
        QTest::newRow("cyrillic") << "Иван" << QByteArray("????");
    }
    void winansi() {
        QFETCH(QString, input);
        QFETCH(QByteArray, bytes);
        QCOMPARE(to_winansi(input), bytes);
    }

    void winansi_text_shows_replacements() {
        QCOMPARE(winansi_text("Łukasz Müller €"), QString("?ukasz Müller €"));
    }

    // Widths are sums of thousandths of the font size. For the regular font 722 + 556 + 222 + 222
    // + 556 = 2278, which gives 22.78 pt at size 10; bold adds up to 2445 and so 24.45 pt.
    void width_from_standard_metrics() {
        PdfCanvas canvas;
        // H 722, e 556, l 222, l 222, o 556 (regular); bold: 722, 556, 278, 278, 611
        QCOMPARE(canvas.text_width("Hello", Font::Helvetica, 10), 22.78);
        QCOMPARE(canvas.text_width("Hello", Font::HelveticaBold, 10), 24.45);
        QCOMPARE(canvas.text_width(QString(), Font::Helvetica, 10), 0.0);
        // the soft hyphen adds no width
        QCOMPARE(canvas.text_width(QString("He\u00ADllo"), Font::Helvetica, 10), 22.78);
    }

    void fit_text_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("max_width");
        QTest::addColumn<double>("floor");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<double>("size");
        // "Hello" is 2.278 pt per point of size
        QTest::newRow("fits at start size") << "Hello" << 30.0 << 6.0 << true << "Hello" << 8.0;
        // At 8 pt the word needs 18.224 pt, too much for 17.5; at 7.5 pt it needs 17.085 and fits.
        // Sizes go down in half points.
        QTest::newRow("one step down") << "Hello" << 17.5 << 6.0 << true << "Hello" << 7.5;
        // 7 pt still needs 15.946 pt, while 6.5 pt needs 14.807 and is the first size that fits
        // into 15.
        QTest::newRow("several steps") << "Hello" << 15.0 << 6.0 << true << "Hello" << 6.5;
        // With cutting off, the floor wins over the width: the whole word comes back at 7 pt
        // although it is 15.946 pt wide.
        QTest::newRow("floor without cut overflows")
            << "Hello" << 10.0 << 7.0 << false << "Hello" << 7.0;
        // at 6 pt: H 4.332, He 7.668, "..." 5.004: "H..." fits 10 pt, "He..." does not
        QTest::newRow("cut at floor") << "Hello" << 10.0 << 6.0 << true << "H..." << 6.0;
        // "He..." takes 12.672 pt at 6 pt; one more letter would make it 14.004 pt, over the 13
        // allowed.
        QTest::newRow("cut keeps more") << "Hello" << 13.0 << 6.0 << true << "He..." << 6.0;
        // Even the three dots need 5.004 pt, so the result is empty text and not dots that stick
        // out.
        QTest::newRow("nothing fits") << "Hello" << 2.0 << 6.0 << true << "" << 6.0;
        // The fitted text comes back with its replacements made, so it shows what will be printed.
        QTest::newRow("replaced characters") << "Łukasz" << 100.0 << 6.0 << true << "?ukasz" << 8.0;
    }
    void fit_text() {
        QFETCH(QString, text);
        QFETCH(double, max_width);
        QFETCH(double, floor);
        QFETCH(bool, cut);
        QFETCH(QString, expected);
        QFETCH(double, size);
        PdfCanvas canvas;
        const FittedText fitted =
            canvas.fit_text(text, Font::Helvetica, 8.0, max_width, floor, cut);
        QCOMPARE(fitted.text, expected);
        QCOMPARE(fitted.size, size);
        // Uncut text may be wider than max_width by design, and empty text has no width to check.
        if (!expected.isEmpty() && cut) {
            QVERIFY(canvas.text_width(fitted.text, Font::Helvetica, fitted.size) <= max_width);
        }
    }

    // The length matters: measuring the whole rest again after each dropped character would add up
    // to about 800 million character widths here.
    void long_text_is_cut_linearly() {
        PdfCanvas canvas;
        const QString text(40000, QLatin1Char('W'));
        const FittedText fitted = canvas.fit_text(text, Font::HelveticaBold, 8, mm(64), 6, true);
        QVERIFY(fitted.text.endsWith("..."));
        QVERIFY(canvas.text_width(fitted.text, Font::HelveticaBold, 6) <= mm(64));
        // Adding a W after the dots widens the text as much as keeping one more before them. That
        // this no longer fits proves the cut left no room unused.
        QVERIFY(canvas.text_width(fitted.text + "W", Font::HelveticaBold, 6) > mm(64));
    }

    void pages_and_aligned_text_read_back() {
        PdfCanvas canvas;
        canvas.new_page(PdfCanvas::PageSize::A4);
        QCOMPARE(canvas.page_width(), mm(210));
        canvas.text(100, 700, "Links", Font::Helvetica, 12, Align::Left);
        canvas.text(300, 650, "Mitte", Font::HelveticaBold, 12, Align::Center);
        canvas.text(500, 600, "Rechts", Font::Helvetica, 12, Align::Right);
        canvas.text(100, 550, "Łukasz Müller", Font::Helvetica, 12);
        // Text goes to the page opened last, so from here on nothing more can reach the A4 page.
        canvas.new_page(PdfCanvas::PageSize::A5);
        canvas.text(50, 50, "Zweite", Font::Helvetica, 10);
        QCOMPARE(canvas.page_count(), 2);

        const auto pages = read_pdf_text_from_data(canvas.to_bytes());
        QCOMPARE(pages.size(), size_t(2));
        // The page sizes are rounded to three decimals, for example 210 mm * 72 / 25.4 = 595.276,
        // so an exact comparison would fail.
        auto near = [](double a, double b) { return qAbs(a - b) < 0.01; };
        QVERIFY(near(pages[0].size.width(), 595.276) && near(pages[0].size.height(), 841.890));
        QVERIFY(near(pages[1].size.width(), 419.528) && near(pages[1].size.height(), 595.276));

        const auto* left = pages[0].find("Links");
        const auto* centre = pages[0].find("Mitte");
        const auto* right = pages[0].find("Rechts");
        // A failed QVERIFY leaves the test at once, so the lines below run only with three found
        // words.
        QVERIFY(left && centre && right);
        QVERIFY(qAbs(left->box.left() - 100) < 0.5);
        QVERIFY(qAbs(centre->box.center().x() - 300) < 0.5);
        QVERIFY(qAbs(right->box.right() - 500) < 0.5);
        // baseline 700 pt above the bottom: the word sits just above 841.89 - 700
        QVERIFY(left->box.bottom() > 841.89 - 700 - 1 && left->box.top() < 841.89 - 700);
        QVERIFY(pages[0].lines().contains("?ukasz Müller"));
        QCOMPARE(pages[1].lines(), QStringList{"Zweite"});
    }

    void rotated_content_lands_turned() {
        PdfCanvas canvas;
        canvas.new_page();
        const double h = canvas.page_height();
        // The saved state brackets the turn. "Gerade", drawn after the restore, would miss its
        // place 20 mm from the left edge if the rotation were still in force.
        canvas.save_state();
        canvas.translate(0, h);
        canvas.rotate(-90);
        // content (u, v) lands on the page at (v, h - u)
        canvas.text(mm(100), mm(40), "Gedreht", Font::Helvetica, 14);
        canvas.restore_state();
        canvas.text(mm(20), mm(20), "Gerade", Font::Helvetica, 14);
        const auto pages = read_pdf_text_from_data(canvas.to_bytes());
        QCOMPARE(pages.size(), size_t(1));
        const auto* turned = pages[0].find("Gedreht");
        const auto* straight = pages[0].find("Gerade");
        QVERIFY(turned && straight);
        // the text runs down the page; its top lies at page y h - 100 mm, i.e. 100 mm from the top
        QVERIFY(qAbs(turned->box.top() - mm(100)) < 1.0);
        QVERIFY(turned->box.height() > turned->box.width());
        QVERIFY(turned->box.left() < mm(40) && turned->box.right() > mm(40) - 1);
        QVERIFY(qAbs(straight->box.left() - mm(20)) < 0.5);
    }

    void shapes_colours_and_images_render() {
        QTemporaryDir dir;
        const QString path = dir.filePath("shapes.pdf");
        PdfCanvas canvas;
        canvas.new_page();
        canvas.set_fill(rgb_hex(0x243447));
        canvas.fill_rect(mm(10), mm(250), mm(50), mm(20));
        // Half grey falls between the levels 127 and 128, hence the tolerance of 2 when the pixel
        // is read.
        canvas.set_fill_gray(0.5);
        canvas.fill_rect(mm(70), mm(250), mm(20), mm(20));
        canvas.image_png(png_of(Qt::red, 12), mm(100), mm(250), mm(20), mm(20));
        canvas.set_stroke(rgb_hex(0x00FF00));
        // A 4 pt line reaches 2 pt to each side of its path, so at 72 dpi the sampled pixel is
        // fully covered and shows pure green.
        canvas.set_line_width(4);
        canvas.line(mm(10), mm(200), mm(100), mm(200));
        canvas.save(path);

        const double dpi = 72;
        const QImage img = fxl::test::render_pdf_page(path, 0, dpi);
        QVERIFY(!img.isNull());
        // Height of an A4 page in points. new_page without a size has to give A4 for these samples
        // to hit their shapes.
        const double top = 841.89;
        QCOMPARE(pixel_at_points(img, mm(30), top - mm(260), dpi), QColor(0x24, 0x34, 0x47));
        const QColor grey = pixel_at_points(img, mm(80), top - mm(260), dpi);
        QVERIFY(qAbs(grey.red() - 128) <= 2 && grey.red() == grey.blue());
        QCOMPARE(pixel_at_points(img, mm(110), top - mm(260), dpi), QColor(Qt::red));
        QCOMPARE(pixel_at_points(img, mm(50), top - mm(200), dpi), QColor(Qt::green));
        QCOMPARE(pixel_at_points(img, mm(50), top - mm(150), dpi), QColor(Qt::white));
    }

    void black_and_white_picture_keeps_sharp_pixels() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bits.pdf");
        // 10 x 3 pixels (two bytes a row): a checkerboard row, a black row, a white row
        QByteArray bits;
        // A set bit is a black pixel and the highest bit is the leftmost one. Ten pixels fill one
        // byte and two bits of the next, and the last six bits of each row are padding.
        bits += QByteArray::fromHex("AA80"); // 1010101010
        bits += QByteArray::fromHex("FFC0"); // 1111111111
        bits += QByteArray::fromHex("0000");
        PdfCanvas canvas;
        canvas.new_page();
        canvas.image_bits(bits, 10, 3, mm(20), mm(200), mm(50), mm(15)); // 5 mm per pixel
        canvas.save(path);

        const double dpi = 150;
        const QImage img = fxl::test::render_pdf_page(path, 0, dpi);
        const double top = 841.89;
        // Turns a picture pixel and an offset inside it, both counted from the top left, into a
        // page position. The picture's top edge lies at 200 + 15 = 215 mm, so the middle of pixel
        // (1, 2) is at x 27.5 mm and y 202.5 mm.
        auto at = [&](double px, double py, double dx = 2.5, double dy = 2.5) {
            return pixel_at_points(img, mm(20 + px * 5 + dx), top - mm(215 - py * 5 - dy), dpi);
        };
        for (int x = 0; x < 10; ++x) {
            QCOMPARE(at(x, 0), x % 2 == 0 ? QColor(Qt::black) : QColor(Qt::white));
            QCOMPARE(at(x, 1), QColor(Qt::black));
            QCOMPARE(at(x, 2), QColor(Qt::white));
        }
        // no smoothing: half a millimetre from a pixel's edge its colour is still pure
        QCOMPARE(at(0, 0, 4.5, 2.5), QColor(Qt::black));
        QCOMPARE(at(1, 0, 0.5, 2.5), QColor(Qt::white));
        QCOMPARE(at(2, 2, 2.5, 0.5), QColor(Qt::white));
        QCOMPARE(at(2, 1, 2.5, 4.5), QColor(Qt::black));
        // This point lies 1 mm left of the black row, so colour running over the picture's edge
        // would show here.
        QCOMPARE(pixel_at_points(img, mm(19), top - mm(207), dpi), QColor(Qt::white));

        // Four rows of two bytes need 8 bytes and bits holds 6, so the call must refuse it instead
        // of reading past the end.
        PdfCanvas short_bits;
        short_bits.new_page();
        QVERIFY_THROWS_EXCEPTION(fxl::core::PdfError,
                                 short_bits.image_bits(bits, 10, 4, 0, 0, 10, 10));
    }

    void library_failures_become_pdf_errors() {
        PdfCanvas canvas;
        canvas.new_page();
        try {
            canvas.restore_state(); // nothing saved
            // QFAIL returns from the test and throws nothing, so the catch below cannot swallow
            // it.
            QFAIL("restore without save must fail");
        } catch (const fxl::core::PdfError& e) {
            QVERIFY(e.message().startsWith("Die PDF-Datei konnte nicht erzeugt werden"));
            QCOMPARE(QString(e.kind()), QString("PdfError"));
        }
        // the failure sticks: the document is not finished half-broken
        QVERIFY_THROWS_EXCEPTION(fxl::core::PdfError, canvas.to_bytes());
    }

    void misuse_is_refused_in_german() {
        PdfCanvas no_page;
        QVERIFY_THROWS_EXCEPTION(fxl::core::PdfError,
                                 no_page.text(10, 10, "x", Font::Helvetica, 10));
        PdfCanvas canvas;
        canvas.new_page();
        try {
            canvas.image_png(QByteArray("no png at all"), 0, 0, 10, 10);
            QFAIL("a broken image must fail");
        } catch (const fxl::core::PdfError& e) {
            QVERIFY(e.message().contains("PDF"));
        }
    }

    void save_replaces_only_when_complete() {
        QTemporaryDir dir;
        const QString path = dir.filePath("out.pdf");
        {
            // The inner block closes this file before the save; on Windows an open handle could
            // keep it from being replaced.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old content");
        }
        PdfCanvas canvas;
        canvas.new_page();
        canvas.text(10, 10, "Neu", Font::Helvetica, 10);
        canvas.save(path);
        QCOMPARE(read_pdf_text(path).size(), size_t(1));

        // a folder below a regular file cannot exist: the save fails with a file error
        const QString blocked = dir.filePath("out.pdf/inner/x.pdf");
        QVERIFY_THROWS_EXCEPTION(fxl::core::FileError, canvas.save(blocked));
        // The failed save to another path leaves the earlier file readable, and the folder listing
        // below shows no leftover beside it.
        QCOMPARE(read_pdf_text(path).size(), size_t(1));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.pdf"});
    }

    void more_pages_than_one_pdf_array_holds() {
        // A PDF array holds at most 32,767 entries; a big school's certificates of one kind
        // must still fit into one file.
        const int pages = 40000;
        PdfCanvas canvas;
        for (int i = 0; i < pages; ++i) {
            canvas.new_page(PdfCanvas::PageSize::A5);
        }
        canvas.text(10, 10, "Letzte", Font::Helvetica, 10);
        const auto doc = fxl::test::PdfDocument::from_data(canvas.to_bytes());
        QCOMPARE(doc.page_count(), pages);
        QCOMPARE(doc.page_text(pages - 1).texts(), QStringList{"Letzte"});
        // The text was drawn after the last new_page, so the first page must be empty.
        QVERIFY(doc.page_text(0).words.empty());
    }
};

// Runs without a GUI application. The moc include after it is needed because the Q_OBJECT class is
// defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestPdfCanvas)
#include "tst_pdf_canvas.moc"
