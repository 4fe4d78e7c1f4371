#include "fxl_modern/app/pages/certificate_printing.h"

#include "fxl_modern/app/widgets/pdf_page_image.h"
#include "fxl_modern/core/certificate_kind.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/services/cancellation.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <cmath>

namespace fxl::app {

namespace {

// Pages are rendered at this resolution and placed at their true size on the printer: sharp
// print for texts of 7 pt and more, and little to send.
constexpr double kRenderDpi = 300.0;

QPageSize page_size_of(const services::FieldProfile& profile) {
    return QPageSize(profile.pagesize == services::PdfCanvas::PageSize::A4 ? QPageSize::A4
                                                                           : QPageSize::A5);
}

} // namespace

QString form_to_load(const services::CertificateDocument& document) {
    const services::FieldProfile& profile = services::field_profile(document.kind);
    return QStringLiteral("%1 (%2)").arg(core::certificate_kind_name(document.kind),
                                         profile.pagesize == services::PdfCanvas::PageSize::A4
                                             ? QStringLiteral("A4 hochkant")
                                             : QStringLiteral("A5 hochkant"));
}

void prepare_printer_for(QPrinter& printer, const services::CertificateDocument& document,
                         const QString& base_file, bool several_kinds) {
    const services::FieldProfile& profile = services::field_profile(document.kind);
    printer.setDocName(
        QStringLiteral("Urkunden – %1").arg(core::certificate_kind_label(document.kind)));
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(page_size_of(profile), QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    printer.setPageOrder(QPrinter::FirstPageFirst);
    printer.setFromTo(0, 0); // every page: a range chosen for one kind means nothing to another
    if (printer.outputFormat() == QPrinter::PdfFormat && !base_file.isEmpty()) {
        printer.setOutputFileName(services::_kind_target_path(
            base_file, core::certificate_kind_slug(document.kind), several_kinds));
    }
}

void print_certificate_document(QPrinter& printer, const services::CertificateOptions& options,
                                const services::CertificateDocument& document,
                                const services::ProgressFn& progress) {
    const QString label = core::certificate_kind_label(document.kind);
    // The document exactly as the export writes it; its own progress texts are not passed on,
    // the printing reports its pages instead. Until the first page goes out, a cancel stops it.
    services::_p(QStringLiteral("Bereite %1 zum Drucken vor…").arg(label), progress);
    const PdfPageImages pdf(services::render_certificate_document(options, document));
    const int pages = pdf.page_count();
    const QString printer_name =
        printer.printerName().isEmpty() ? printer.outputFileName() : printer.printerName();
    // From here on the pages go to the printer: a cancel asked for later no longer stops the
    // job, so that no half job lies in the printer's queue.
    services::writing_point();
    QPainter painter;
    if (pages == 0 || !painter.begin(&printer)) {
        throw core::FileError(QStringLiteral("Der Drucker „%1“ konnte nicht gestartet werden. "
                                             "Bitte prüfen, ob er eingeschaltet und bereit ist.")
                                  .arg(printer_name));
    }
    // Device pixels per millimetre of the sheet: the page is the whole sheet (full page).
    const double device_per_mm = printer.resolution() / 25.4;
    for (int page = 0; page < pages; ++page) {
        if (page == 0 || (page + 1) % 25 == 0) {
            services::_p(QStringLiteral("Drucke %1 %2/%3…").arg(label).arg(page + 1).arg(pages),
                         progress);
        }
        if (page > 0 && !printer.newPage()) {
            painter.end();
            throw core::FileError(
                QStringLiteral("Der Drucker „%1“ hat Seite %2 von %3 nicht angenommen.")
                    .arg(printer_name)
                    .arg(page + 1)
                    .arg(pages));
        }
        const QSizeF size_mm = pdf.page_size_pt(page) * (25.4 / 72.0);
        const QSize pixels(static_cast<int>(std::lround(size_mm.width() / 25.4 * kRenderDpi)),
                           static_cast<int>(std::lround(size_mm.height() / 25.4 * kRenderDpi)));
        const QImage image = pdf.render(page, pixels);
        // Only the part that holds print is sent: a certificate is a few words on a whole sheet.
        const QRect ink = ink_bounds(image);
        if (ink.isEmpty()) {
            continue;
        }
        const double sx = size_mm.width() / pixels.width() * device_per_mm;
        const double sy = size_mm.height() / pixels.height() * device_per_mm;
        const QRectF target(ink.x() * sx, ink.y() * sy, ink.width() * sx, ink.height() * sy);
        painter.drawImage(target, image.copy(ink));
    }
    painter.end();
}

} // namespace fxl::app
