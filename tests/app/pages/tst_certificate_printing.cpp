#include "app/dialog_driver.h"
#include "app/recording_window.h"

#include "fxl_modern/app/widgets/calibration_offset_input.h"
#include "fxl_modern/app/widgets/certificate_print_preview.h"
#include "fxl_modern/app/widgets/certificate_sheet_view.h"
#include "fxl_modern/core/certificate_kind.h"
#include "fxl_modern/services/certificate_export.h"
#include "support/pdf_reading.h"
#include "support/summary_builder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSemaphore>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cmath>
#include <optional>
#include <poppler-qt6.h>

using fxl::app::Page;
using fxl::app::page_index;
using fxl::core::CertificateKind;
using fxl::core::DataTable;

namespace {

constexpr double kPtPerMm = 72.0 / 25.4;

// Ten students of three classes in the evaluation's order (all first places first), all three
// kinds, and one row without a kind. Class 10a sorts after 5b only by the number's value, and
// Ida Adler, third of 5a, comes first in 5a by name.
DataTable school() {
    return fxl::test::make_summary({
        {"5b", "5b", "w", "Zander", "Mia", 5, 1, "Ehrenurkunde"},
        {"10a", "10a", "m", "Abel", "Jan", 4, 1, "Ehrenurkunde"},
        {"5a", "5a", "w", "Özdemir", "Elif", 6, 1, "Ehrenurkunde"},
        {"5a", "5a", "m", "Maier", "Tom", 7, 1, "Siegerurkunde"},
        {"5b", "5b", "w", "Anders", "Mara", 9, 2, "Siegerurkunde"},
        {"10a", "10a", "m", "Zuse", "Konrad", 12, 2, "Teilnahmeurkunde"},
        {"5a", "5a", "w", "Otto", "Lea", 10, 2, "Siegerurkunde"},
        {"5a", "5a", "m", "Becker", "Ben", 11, 2, "Teilnahmeurkunde"},
        {"5a", "5a", "w", "Adler", "Ida", 13, 3, "Siegerurkunde"},
        {"5b", "5b", "d", "Sommer", "Kim", 12, 1, ""},
    });
}

class Window : public RecordingWindow {
public:
    Window() {
        show();
        stack->setCurrentIndex(page_index(Page::Certificate));
    }
    fxl::app::CertificatePrintPreview* preview() const { return certificate.cert_print_preview; }
    void take_over(const DataTable& summary) {
        emit evaluation.latest_summary_changed(summary);
        click(QStringLiteral("Letzte Auswertung übernehmen"));
        wait_for_preview();
    }
    void click(const QString& text) {
        QTest::mouseClick(find_button(stack->widget(page_index(Page::Certificate)), text),
                          Qt::LeftButton);
    }
    void wait_for_preview() const { QTRY_VERIFY_WITH_TIMEOUT(!preview()->busy(), 10000); }
    // An offset typed as a person does: the whole text replaced, then Return.
    void type_offset(fxl::app::CalibrationOffsetInput* input, double mm) {
        input->editor->selectAll();
        QTest::keyClicks(input->editor, QString::number(mm).replace(u'.', u','));
        QTest::keyClick(input->editor, Qt::Key_Return);
    }
    void set_offsets(double x_mm, double y_mm) {
        type_offset(certificate.cert_offset_x, x_mm);
        type_offset(certificate.cert_offset_y, y_mm);
        wait_for_preview();
    }
    void export_pdfs(const QString& base) {
        certificate.cert_output->setText(base);
        boxes.clear();
        click(QStringLiteral("Druck-PDF erzeugen"));
        QTRY_VERIFY_WITH_TIMEOUT(!current_worker, 30000);
    }
    // "Drucken…" with a PDF file standing in for the printer the teacher picks.
    void print_to(const QString& file) {
        printers = true;
        print_setup = [file](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
        };
        boxes.clear();
        click(QStringLiteral("Drucken…"));
        QTRY_VERIFY_WITH_TIMEOUT(!current_worker, 30000);
    }
};

// A window whose tasks stop at their first progress text until the test lets them go on.
using GatedWindow = Gated<Window>;

// The page on white paper, as the eye sees the preview's sheet without its guides.
QImage on_white(const QImage& page) {
    QImage out(page.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    QImage plain = page;
    plain.setDevicePixelRatio(1);
    painter.drawImage(0, 0, plain);
    return out;
}

// The ink of an image (white 0, black 1) spread over the pixels within `radius`, as shares
// of the whole image's ink.
std::vector<double> ink_spread(const QImage& image, int radius) {
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const int w = gray.width();
    const int h = gray.height();
    std::vector<double> ink(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar* line = gray.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            ink[static_cast<size_t>(y) * w + x] = (255 - line[x]) / 255.0;
        }
    }
    // a box blur, across then down
    std::vector<double> across(ink.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            for (int k = std::max(0, x - radius); k <= std::min(w - 1, x + radius); ++k) {
                sum += ink[static_cast<size_t>(y) * w + k];
            }
            across[static_cast<size_t>(y) * w + x] = sum;
        }
    }
    double total = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double sum = 0;
            for (int k = std::max(0, y - radius); k <= std::min(h - 1, y + radius); ++k) {
                sum += across[static_cast<size_t>(k) * w + x];
            }
            ink[static_cast<size_t>(y) * w + x] = sum;
            total += sum;
        }
    }
    for (double& value : ink) {
        value = total > 0 ? value / total : 0;
    }
    return ink;
}

// How far two renderings of one page differ: the share of the ink that lies elsewhere, from 0
// (alike) to 1 (nothing in common). Renderers draw strokes of their own weight and smooth their
// edges differently; spreading the ink over a pixel around and comparing shares of the whole
// leaves these out, while a text a millimetre away still counts in full.
double disagreement(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return 1.0;
    }
    const std::vector<double> ia = ink_spread(a, 1);
    const std::vector<double> ib = ink_spread(b, 1);
    double apart = 0;
    for (size_t i = 0; i < ia.size(); ++i) {
        apart += std::abs(ia[i] - ib[i]);
    }
    return apart / 2;
}

// Page `page` of a PDF file rendered by an independent reader at exactly `size` pixels, its
// edges smoothed as on a screen.
QImage rendered_at(const QString& path, int page, const QSize& size) {
    const std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(path);
    if (!pdf) {
        return {};
    }
    pdf->setRenderHint(Poppler::Document::Antialiasing);
    pdf->setRenderHint(Poppler::Document::TextAntialiasing);
    const std::unique_ptr<Poppler::Page> p = pdf->page(page);
    if (!p) {
        return {};
    }
    const double dpi = size.width() / (p->pageSizeF().width() / 72.0);
    QImage image = p->renderToImage(dpi, dpi);
    if (image.size() != size) {
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image.convertToFormat(QImage::Format_RGB32);
}

// The centre of the ink within `around_mm` of a point of the page (millimetres, the page's own
// system: origin at the lower left, y upwards), in that system; none without ink there.
std::optional<QPointF> ink_centre_mm(const QImage& image, double dpi, const QPointF& point_mm,
                                     double around_mm) {
    const double px_per_mm = dpi / 25.4;
    const double height_mm = image.height() / px_per_mm;
    const QRect region = QRectF((point_mm.x() - around_mm) * px_per_mm,
                                (height_mm - point_mm.y() - around_mm) * px_per_mm,
                                2 * around_mm * px_per_mm, 2 * around_mm * px_per_mm)
                             .toAlignedRect()
                             .intersected(image.rect());
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    QRect ink;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        const uchar* line = gray.constScanLine(y);
        for (int x = region.left(); x <= region.right(); ++x) {
            if (line[x] < 128) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    if (ink.isEmpty()) {
        return std::nullopt;
    }
    const QRectF box(ink);
    return QPointF(box.center().x() / px_per_mm, height_mm - box.center().y() / px_per_mm);
}

// Where the competition mark's cross is centred on the page: its position plus the offsets,
// from the content system onto the sheet, lifted by half the cross's height (it stands on the
// baseline).
QPointF mark_point_mm(CertificateKind kind, double dx, double dy) {
    const auto& profile = fxl::services::field_profile(kind);
    const double half_cap = profile.mark_font * 0.72 / 2 / kPtPerMm;
    return fxl::services::form_page_point_mm(profile,
                                             profile.competition_mark + QPointF(dx, dy + half_cap));
}

int page_count_of(const QStringList& paths) {
    int pages = 0;
    for (const QString& path : paths) {
        pages += fxl::test::pdf_page_count(path);
    }
    return pages;
}

} // namespace

Q_DECLARE_METATYPE(CertificateKind)

class TestCertificatePrinting : public QObject {
    Q_OBJECT

private slots:
    void preview_equals_export_data();
    void preview_equals_export();
    void preview_pages_and_refusals();
    void orders_data();
    void orders();
    void print_at_true_size_data();
    void print_at_true_size();
    void print_one_job_per_kind();
    void print_refusals();
    void print_cancelled();
};

void TestCertificatePrinting::preview_equals_export_data() {
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<bool>("test_page");
    // How far the two renderers may differ: the test page's small print shows more of their
    // differences than the certificate's few bold words.
    QTest::addColumn<double>("tolerance");
    QTest::newRow("no offsets") << 0.0 << 0.0 << false << 0.2;
    QTest::newRow("offsets") << 2.5 << -1.5 << false << 0.2;
    QTest::newRow("test page, offsets") << -3.0 << 2.0 << true << 0.3;
}

// What the preview shows is what the export writes: the same pages, and its first page looks
// like the exported file's first page rendered at the same size.
void TestCertificatePrinting::preview_equals_export() {
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(bool, test_page);
    QFETCH(double, tolerance);
    QTemporaryDir dir;
    Window w;
    w.take_over(school());
    choose(w.certificate.cert_print_kind, QStringLiteral("Alle Urkunden"));
    w.certificate.cert_organizer->setText(QStringLiteral("Grundschule am See"));
    w.certificate.chk_cert_test_page->setChecked(test_page);
    w.wait_for_preview();
    const QImage unmoved = on_white(w.preview()->page_image());
    w.set_offsets(dx, dy);
    QCOMPARE(w.preview()->current_page(), 0);
    const QImage shown = on_white(w.preview()->page_image());
    QVERIFY(!shown.isNull());

    w.export_pdfs(QDir(dir.path()).filePath(QStringLiteral("urkunden.pdf")));
    QStringList files;
    for (const char* slug : {"ehrenurkunde", "siegerurkunde", "teilnahmeurkunde"}) {
        files << QDir(dir.path()).filePath(QStringLiteral("urkunden_%1.pdf").arg(slug));
    }
    QCOMPARE(w.preview()->page_count(), page_count_of(files));
    QCOMPARE(w.preview()->page_count(), 9 + (test_page ? 3 : 0));

    const QImage exported = rendered_at(files[0], 0, shown.size());
    const double difference = disagreement(shown, exported);
    QVERIFY2(difference < tolerance, qPrintable(QString::number(difference)));
    // The comparison tells a certificate moved by the offsets from one that is not (on the test
    // page, its title and hint stay where they are).
    if (!test_page && (dx != 0 || dy != 0)) {
        QVERIFY2(disagreement(unmoved, exported) > 2 * tolerance,
                 qPrintable(QString::number(disagreement(unmoved, exported))));
    }
}

// Paging through the job, the count following the filters, and a job that prints nothing
// showing why.
void TestCertificatePrinting::preview_pages_and_refusals() {
    Window w;
    fxl::app::CertificatePrintPreview* preview = w.preview();
    QCOMPARE(preview->sheet->note(), QStringLiteral("Noch keine Ergebnisse importiert."));
    QCOMPARE(preview->page_label->text(), QStringLiteral("Keine Seite"));

    w.take_over(school());
    QCOMPARE(preview->page_count(), 9);
    QCOMPARE(preview->page_label->text(), QStringLiteral("Seite 1 von 9\nEhrenurkunde, A4"));
    QVERIFY(!preview->btn_previous->isEnabled());
    // The A4 form is filled across: its sheet is shown lying, the A5 sheets standing.
    const QRectF a4 = preview->sheet->sheet_rect();
    QVERIFY(a4.width() > a4.height());
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(preview->btn_next, Qt::LeftButton);
    }
    w.wait_for_preview();
    QCOMPARE(preview->page_label->text(), QStringLiteral("Seite 4 von 9\nSiegerurkunde, A5"));
    const QRectF a5 = preview->sheet->sheet_rect();
    QVERIFY(a5.height() > a5.width());
    QCOMPARE(preview->page_image().width() < preview->page_image().height(), true);
    QTest::mouseClick(preview->btn_previous, Qt::LeftButton);
    w.wait_for_preview();
    QCOMPARE(preview->current_page(), 2);

    // Fewer rows: the page shown is kept where the job still has it, else the last one.
    choose(w.certificate.cmb_cert_gender, QStringLiteral("w"));
    w.wait_for_preview();
    QCOMPARE(preview->page_count(), 5);
    QCOMPARE(preview->page_label->text(), QStringLiteral("Seite 3 von 5\nSiegerurkunde, A5"));
    choose(w.certificate.cert_print_kind, QStringLiteral("Ehrenurkunde"));
    w.wait_for_preview();
    QCOMPARE(preview->page_label->text(), QStringLiteral("Seite 2 von 2\nEhrenurkunde, A4"));
    QVERIFY(!preview->btn_next->isEnabled());
    // The test page comes first in every PDF and is counted.
    w.certificate.chk_cert_test_page->setChecked(true);
    w.wait_for_preview();
    QCOMPARE(preview->page_count(), 3);
    preview->show_page(0);
    w.wait_for_preview();
    QCOMPARE(preview->page_label->text(), QStringLiteral("Seite 1 von 3\nKalibrier-Testseite, A4"));

    // Nothing to print: the reason stands where the sheet was, as the export would say it.
    choose(w.certificate.cmb_cert_gender, QStringLiteral("d"));
    w.wait_for_preview();
    QCOMPARE(preview->page_count(), 0);
    QCOMPARE(preview->sheet->note(),
             QStringLiteral("Für die gewählte Auswahl wurden keine passenden Urkunden gefunden."));
    QTest::keyClicks(w.certificate.edt_cert_search, QStringLiteral("niemand"));
    w.wait_for_preview();
    QCOMPARE(preview->sheet->note(),
             QStringLiteral("Der aktuelle Filter enthält keine Datensätze."));
    QVERIFY(preview->page_image().isNull());
    // And back to a job.
    w.certificate.edt_cert_search->clear();
    choose(w.certificate.cmb_cert_gender, QStringLiteral("Alle"));
    w.wait_for_preview();
    QCOMPARE(preview->page_count(), 4);
    QVERIFY(!preview->page_image().isNull());
}

void TestCertificatePrinting::orders_data() {
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("place") << QStringLiteral("Nach Platz (wie Auswertung)")
                           << QStringList{"Tom Maier", "Mara Anders", "Lea Otto", "Ida Adler"};
    QTest::newRow("class, place") << QStringLiteral("Nach Klasse, dann Platz")
                                  << QStringList{"Tom Maier", "Lea Otto", "Ida Adler",
                                                 "Mara Anders"};
    QTest::newRow("class, name") << QStringLiteral("Nach Klasse, dann Name")
                                 << QStringList{"Ida Adler", "Tom Maier", "Lea Otto",
                                                "Mara Anders"};
}

// The chosen order reaches the PDFs the page writes, for every kind.
void TestCertificatePrinting::orders() {
    QFETCH(QString, order);
    QFETCH(QStringList, names);
    QTemporaryDir dir;
    Window w;
    w.take_over(school());
    QCOMPARE(combo_texts(w.certificate.cmb_cert_order),
             (QStringList{"Nach Platz (wie Auswertung)", "Nach Klasse, dann Platz",
                          "Nach Klasse, dann Name"}));
    choose(w.certificate.cmb_cert_order, order);
    choose(w.certificate.cert_print_kind, QStringLiteral("Alle Urkunden"));
    w.export_pdfs(QDir(dir.path()).filePath(QStringLiteral("u.pdf")));
    const auto printed = [&](const char* slug) {
        QStringList out;
        for (const auto& page : fxl::test::read_pdf_text(
                 QDir(dir.path()).filePath(QStringLiteral("u_%1.pdf").arg(slug)))) {
            QStringList words = page.texts();
            words.removeOne(QStringLiteral("X"));
            words.removeFirst(); // the points
            out << words.join(u' ');
        }
        return out;
    };
    QCOMPARE(printed("siegerurkunde"), names);
    const QStringList honours = printed("ehrenurkunde");
    if (order.contains(QStringLiteral("Klasse"))) {
        QCOMPARE(honours, (QStringList{"Elif Özdemir", "Mia Zander", "Jan Abel"}));
        QCOMPARE(printed("teilnahmeurkunde"), (QStringList{"Ben Becker", "Konrad Zuse"}));
    } else {
        QCOMPARE(honours, (QStringList{"Mia Zander", "Jan Abel", "Elif Özdemir"}));
        QCOMPARE(printed("teilnahmeurkunde"), (QStringList{"Konrad Zuse", "Ben Becker"}));
    }
}

void TestCertificatePrinting::print_at_true_size_data() {
    QTest::addColumn<QString>("job");
    QTest::addColumn<CertificateKind>("kind");
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::newRow("A4") << QStringLiteral("Ehrenurkunde") << CertificateKind::Ehren << 0.0 << 0.0;
    QTest::newRow("A4, offsets") << QStringLiteral("Ehrenurkunde") << CertificateKind::Ehren << 4.0
                                 << -2.5;
    QTest::newRow("A5") << QStringLiteral("Siegerurkunde") << CertificateKind::Sieger << 0.0 << 0.0;
    QTest::newRow("A5, offsets") << QStringLiteral("Teilnahmeurkunde") << CertificateKind::Teilnahme
                                 << -3.5 << 6.0;
}

// Printed pages (a PDF file standing in for the printer) have the form's size and carry the
// competition mark where the export puts it: nothing scaled to fit, the offsets applied.
void TestCertificatePrinting::print_at_true_size() {
    QFETCH(QString, job);
    QFETCH(CertificateKind, kind);
    QFETCH(double, dx);
    QFETCH(double, dy);
    QTemporaryDir dir;
    Window w;
    w.take_over(school());
    choose(w.certificate.cert_print_kind, job);
    w.set_offsets(dx, dy);
    const QString printed = QDir(dir.path()).filePath(QStringLiteral("gedruckt.pdf"));
    w.print_to(printed);
    QCOMPARE(w.print_dialogs, QStringList{QStringLiteral("Urkunden drucken")});
    QCOMPARE(w.boxes.first().title, QStringLiteral("Vordrucke einlegen"));
    QCOMPARE(w.boxes.last().title, QStringLiteral("Erfolgreich"));
    QCOMPARE(w.status(), QStringLiteral("Urkunden gedruckt."));
    const QString exported = QDir(dir.path()).filePath(QStringLiteral("export.pdf"));
    w.export_pdfs(exported);

    const fxl::test::PdfDocument print_pdf(printed);
    const fxl::test::PdfDocument export_pdf(exported);
    QVERIFY(print_pdf.page_count() > 0);
    QCOMPARE(print_pdf.page_count(), export_pdf.page_count());
    const QSizeF form_pt =
        fxl::services::form_size_mm(fxl::services::field_profile(kind)) * kPtPerMm;
    constexpr double kDpi = 150;
    const QPointF expected = mark_point_mm(kind, dx, dy);
    for (int page = 0; page < print_pdf.page_count(); ++page) {
        const QSizeF size = print_pdf.page_size(page);
        QVERIFY2(std::abs(size.width() - form_pt.width()) < 1 &&
                     std::abs(size.height() - form_pt.height()) < 1,
                 qPrintable(QStringLiteral("%1 × %2").arg(size.width()).arg(size.height())));
        const auto at_print = ink_centre_mm(print_pdf.render(page, kDpi), kDpi, expected, 6);
        const auto at_export = ink_centre_mm(export_pdf.render(page, kDpi), kDpi, expected, 6);
        QVERIFY(at_print && at_export);
        QVERIFY2(QLineF(*at_print, *at_export).length() <= 0.5,
                 qPrintable(QStringLiteral("(%1, %2) against (%3, %4)")
                                .arg(at_print->x())
                                .arg(at_print->y())
                                .arg(at_export->x())
                                .arg(at_export->y())));
        // and the export's mark is the cross of the form's field, moved by the offsets
        QVERIFY(QLineF(*at_export, expected).length() <= 1.0);
    }
}

// All kinds at once: one print job per kind, each after the teacher was told which forms to
// load; cancelling there ends the printing before that kind.
void TestCertificatePrinting::print_one_job_per_kind() {
    QTemporaryDir dir;
    Window w;
    w.take_over(school());
    choose(w.certificate.cert_print_kind, QStringLiteral("Alle Urkunden"));
    w.print_to(QDir(dir.path()).filePath(QStringLiteral("druck.pdf")));

    QStringList asked;
    for (const auto& box : w.boxes) {
        if (box.title == QLatin1String("Vordrucke einlegen")) {
            asked << box.text.section(u'\n', 0, 0) + ' ' + box.text.section(u'\n', 2, 2);
        }
    }
    QCOMPARE(asked,
             (QStringList{"Druckjob 1 von 3: 3 Seiten Ehrenurkunden. Bitte jetzt die Vordrucke "
                          "Ehrenurkunde (A4 hochkant) in den Drucker legen und dann „OK“ wählen.",
                          "Druckjob 2 von 3: 4 Seiten Siegerurkunden. Bitte jetzt die Vordrucke "
                          "Siegerurkunde (A5 hochkant) in den Drucker legen und dann „OK“ wählen.",
                          "Druckjob 3 von 3: 2 Seiten Teilnahmeurkunden. Bitte jetzt die "
                          "Vordrucke Teilnahmeurkunde (A5 hochkant) in den Drucker legen und dann "
                          "„OK“ wählen."}));
    const QList<std::pair<QString, double>> jobs{{"druck_ehrenurkunde.pdf", 297},
                                                 {"druck_siegerurkunde.pdf", 210},
                                                 {"druck_teilnahmeurkunde.pdf", 210}};
    for (const auto& [name, height_mm] : jobs) {
        const fxl::test::PdfDocument pdf(QDir(dir.path()).filePath(name));
        QVERIFY2(pdf.is_open(), qPrintable(name));
        QVERIFY(std::abs(pdf.page_size(0).height() - height_mm * kPtPerMm) < 1);
    }
    QVERIFY(w.boxes.last().text.startsWith(
        QStringLiteral("Gedruckt:\nEhrenurkunde (A4 hochkant): 3 Seiten ")));

    // Cancelled when asked for the second forms: the first job is printed, no other.
    QTemporaryDir again;
    w.box_answers = {QMessageBox::Ok, QMessageBox::Cancel};
    w.print_to(QDir(again.path()).filePath(QStringLiteral("druck.pdf")));
    QCOMPARE(QDir(again.path()).entryList(QDir::Files),
             QStringList{QStringLiteral("druck_ehrenurkunde.pdf")});
    QCOMPARE(w.status(), QStringLiteral("Drucken abgebrochen."));
    QCOMPARE(w.boxes.last().title, QStringLiteral("Vordrucke einlegen"));
}

// No printer, a cancelled dialog, nothing to print: nothing is printed and the teacher is told
// why where there is something to tell.
void TestCertificatePrinting::print_refusals() {
    QTemporaryDir dir;
    Window w;
    w.click(QStringLiteral("Drucken…"));
    QCOMPARE(w.shown(), QStringList{QStringLiteral(
                            "Fehler: Bitte zuerst eine fertige Auswertung importieren.")});

    w.take_over(school());
    w.boxes.clear();
    w.click(QStringLiteral("Drucken…"));
    QCOMPARE(w.boxes.size(), 1);
    QCOMPARE(w.boxes[0].title, QStringLiteral("Hinweis"));
    QVERIFY(w.boxes[0].text.startsWith(QStringLiteral("Es ist kein Drucker eingerichtet.")));
    QVERIFY(w.print_dialogs.isEmpty());

    w.printers = true; // and the dialog is cancelled (no answer set)
    w.boxes.clear();
    w.click(QStringLiteral("Drucken…"));
    QCOMPARE(w.print_dialogs, QStringList{QStringLiteral("Urkunden drucken")});
    QVERIFY(w.boxes.isEmpty());
    QVERIFY(!w.current_worker);
}

// Cancelled while the pages are prepared: nothing reaches the printer, and no other kind is
// asked for.
void TestCertificatePrinting::print_cancelled() {
    QTemporaryDir dir;
    GatedWindow w;
    w.take_over(school());
    choose(w.certificate.cert_print_kind, QStringLiteral("Alle Urkunden"));
    w.printers = true;
    w.print_setup = [&dir](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QDir(dir.path()).filePath(QStringLiteral("druck.pdf")));
    };
    w.click(QStringLiteral("Drucken…"));
    // a failing check below must not leave the task waiting
    const auto let_go = qScopeGuard([&w] { w.go.release(); });
    QVERIFY(w.reached.tryAcquire(1, 20000));
    QTRY_COMPARE(w.status(), QStringLiteral("Bereite Ehrenurkunden zum Drucken vor…"));
    click_button(w.statusBar(), QStringLiteral("Abbrechen"));
    w.go.release();
    QTRY_VERIFY_WITH_TIMEOUT(!w.current_worker, 20000);
    QCOMPARE(w.status(), QStringLiteral("Abgebrochen."));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    QCOMPARE(w.boxes.size(), 1); // the forms to load for the first kind, nothing after
    QCOMPARE(w.boxes[0].title, QStringLiteral("Vordrucke einlegen"));
}

QTEST_MAIN(TestCertificatePrinting)
#include "tst_certificate_printing.moc"
