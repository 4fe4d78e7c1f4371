/*
 * Holds TextPdf to the byte output of PdfCanvas: the same drawing calls run on both surfaces, and
 * the finished documents are compared whole. The drawings are templates or generic lambdas, so one
 * body serves both types and the two sides cannot drift apart. The remaining tests read a TextPdf
 * document back as text and check that calls made before the first page throw PdfError.
 */
#include "fxl_modern/core/errors.h"
#include "fxl_modern/services/pdf_canvas.h"
#include "fxl_modern/services/text_pdf.h"
#include "support/pdf_reading.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <functional>

using namespace fxl::services;
using fxl::test::read_pdf_text_from_data;
using Font = PdfCanvas::Font;
using Align = PdfCanvas::Align;
using PageSize = PdfCanvas::PageSize;

namespace {

// The same drawing on the PDF library's canvas and on TextPdf: the two documents, TextPdf naming
// the library's producer so that the bytes can be compared whole.
std::pair<QByteArray, QByteArray> both(const std::function<void(PdfCanvas&)>& on_canvas,
                                       const std::function<void(TextPdf&)>& on_text) {
    PdfCanvas canvas(PdfCanvas::PageStreams::Plain);
    on_canvas(canvas);
    const QByteArray reference = canvas.to_bytes();
    // The producer name is known only once the canvas document is finished, so the canvas has to
    // be drawn first. Latin-1 maps each byte to one character and back, so the binary document
    // survives the search unchanged.
    const auto producer = QRegularExpression(QStringLiteral("/Producer \\((.*)\\)"))
                              .match(QString::fromLatin1(reference));
    TextPdf pdf(producer.captured(1).toLatin1());
    on_text(pdf);
    return {reference, pdf.to_bytes()};
}

// Where two documents first differ, with some bytes around it.
QString first_difference(const QByteArray& a, const QByteArray& b) {
    // If one document is the beginning of the other, the loop ends at the length of the shorter
    // one.
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) {
        ++i;
    }
    // Shows up to 60 bytes before the difference: for one at byte 200 the excerpt covers 140 to
    // 279, for one at byte 20 it starts at 0.
    const qsizetype from = std::max<qsizetype>(0, i - 60);
    // Both excerpts go into one arg() call; in a chain, a place marker that happened to stand in
    // the first excerpt would be replaced by the second.
    return QStringLiteral("at %1 of %2/%3:\n%4\n---\n%5")
        .arg(i)
        .arg(a.size())
        .arg(b.size())
        .arg(QString::fromLatin1(a.mid(from, 140)), QString::fromLatin1(b.mid(from, 140)));
}

// A macro, because QFAIL has to return from the test function itself and report its line. The
// const reference keeps the temporary pair alive for the block.
#define COMPARE_DOCUMENTS(pair)                                                                    \
    do {                                                                                           \
        const auto& docs_ = (pair);                                                                \
        if (docs_.first != docs_.second) {                                                         \
            QFAIL(qPrintable(first_difference(docs_.first, docs_.second)));                        \
        }                                                                                          \
    } while (false)

// A page with every call: both fonts and alignments, colours, lines, a turned part with a
// font set inside it, texts with every byte of the code page.
template <typename Surface>
void sampler(Surface& s) {
    s.new_page(PageSize::A4);
    s.text(34.015748, s.page_height() - 42.5, "Kalibrier-Testseite: Ehrenurkunden (A4, gedreht)",
           Font::HelveticaBold, 12);
    s.text(34.015748, 779.5, "Auf Normalpapier drucken … X/Y-Verschiebung", Font::Helvetica, 9);
    s.save_state();
    // Maps (x, y) to (y, height - x), a quarter turn: the text at (300, 200) lands 200 from the
    // left edge and 300 below the top one.
    s.concat(0, -1, 1, 0, 0, s.page_height());
    s.set_stroke(Rgb{0.75, 0.75, 0.75});
    s.set_line_width(0.4);
    s.line(583.937, 385.51181, 617.95276, 385.5118);
    s.set_fill(Rgb{0.2, 0.2, 0.2});
    s.text(609.44879, 391.18109, "competition_mark", Font::Helvetica, 7);
    s.text(654.8, 291.96851, "points", Font::Helvetica, 7);
    s.text(300, 200, "Mitte", Font::HelveticaBold, 14.5, Align::Center);
    // Brings back the font from before save_state() too. Bold 14.5 is used just before and just
    // after this call, so a surface that skips repeated font settings must not skip this one.
    s.restore_state();
    s.text(500, 100, "Rechts", Font::HelveticaBold, 14.5, Align::Right);
    s.set_fill(Rgb{0, 0, 0});
    s.new_page(PageSize::A5);
    QString all;
    // The range includes the parentheses and the backslash, which a PDF string has to escape, and
    // the control characters from U+007F to U+009F.
    for (char16_t c = 0x20; c < 0x100; ++c) {
        all.append(QChar(c));
    }
    s.text(10, 500, all, Font::Helvetica, 6);
    s.text(10, 480, "Łukasz Müller \\ (Klasse 4a) [x] {y} <z> 100% #1 € – „“", Font::HelveticaBold,
           13);
    s.text(10, 460, QString(), Font::Helvetica, 13); // draws nothing
    s.text(10, 440, "Grundschule am See", Font::Helvetica, 12);
}

} // namespace

class TestTextPdf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void same_bytes_as_the_library() {
        COMPARE_DOCUMENTS(both(sampler<PdfCanvas>, sampler<TextPdf>));
    }

    void pages_without_text_and_a_document_without_pages() {
        const auto draw = [](auto& s) {
            s.new_page(PageSize::A5);
            s.new_page(PageSize::A4);
            s.line(1, 2, 3, 4);
        };
        COMPARE_DOCUMENTS(both(draw, draw));
        // No page is ever begun here, so the bare frame of the document is compared.
        COMPARE_DOCUMENTS(both([](PdfCanvas&) {}, [](TextPdf&) {}));
    }

    // The page tree gets a node per thousand pages; the nodes' numbers sit between the pages.
    void thousands_of_pages() {
        const auto draw = [](auto& s) {
            // 2345 pages make two full groups of a thousand and one of 345, so a partly filled
            // last node is compared as well.
            for (int p = 0; p < 2345; ++p) {
                s.new_page(p % 2 ? PageSize::A4 : PageSize::A5);
                s.text(100, 200, QString::number(p), Font::HelveticaBold, 13);
            }
        };
        COMPARE_DOCUMENTS(both(draw, draw));
    }

    // Coordinates as centred texts and offsets give them: any number of decimals, negative,
    // near the rounding steps of the fifth decimal.
    void numbers_as_the_library_writes_them() {
        std::vector<double> values{0,        1,          -1,        0.4,      0.000004, 0.000005,
                                   0.000006, 0.99999,    0.999996,  0.999994, 9.999995, 12.345675,
                                   -0.4,     841.889764, 419.52756, 123.5,    32767,    -32767,
                                   1e-9,     -1e-9,      5000.00001};
        // A fixed seed gives the same values in each run, so a difference can be reproduced.
        QRandomGenerator random(24);
        for (int i = 0; i < 4000; ++i) {
            const double scale = i % 4 == 0 ? 1.0 : i % 4 == 1 ? 100.0 : 1000.0;
            values.push_back((random.generateDouble() * 2 - 1) * scale);
        }
        const auto draw = [&values](auto& s) {
            s.new_page(PageSize::A4);
            // Each pair is drawn from (a, b) to (b, a), which puts both numbers into both
            // coordinates. The bound i + 1 leaves out a last value without a partner.
            for (size_t i = 0; i + 1 < values.size(); i += 2) {
                s.line(values[i], values[i + 1], values[i + 1], values[i]);
            }
            s.text(values[3], values[4], "x", Font::Helvetica, 9.5);
        };
        COMPARE_DOCUMENTS(both(draw, draw));
    }

    void own_producer_reads_back() {
        TextPdf pdf;
        sampler(pdf);
        const QByteArray bytes = pdf.to_bytes();
        QVERIFY(bytes.contains("/Producer (FXL Auswertung)"));
        const auto pages = read_pdf_text_from_data(bytes);
        QCOMPARE(pages.size(), size_t(2));
        QVERIFY(qAbs(pages[0].size.width() - mm(210)) < 0.01);
        const QStringList words = pages[1].texts();
        QVERIFY2(words.contains("Müller"), qPrintable(words.join(' ')));
        // The fonts' code page has no "Ł", so a question mark takes its place, while "ü" comes
        // through.
        QVERIFY(words.contains("?ukasz"));
    }

    void drawing_before_a_page_is_refused() {
        TextPdf pdf;
        QVERIFY_THROWS_EXCEPTION(fxl::core::PdfError, pdf.text(1, 1, "x", Font::Helvetica, 10));
        QVERIFY_THROWS_EXCEPTION(fxl::core::PdfError, pdf.page_height());
        QVERIFY_THROWS_EXCEPTION(fxl::core::PdfError, pdf.save_state());
    }
};

QTEST_MAIN(TestTextPdf)
#include "tst_text_pdf.moc"
