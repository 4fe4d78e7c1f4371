#include "fxl_modern/app/widgets/certificate_print_preview.h"

#include "fxl_modern/app/widgets/certificate_sheet_view.h"
#include "fxl_modern/app/widgets/pdf_page_image.h"
#include "fxl_modern/core/certificate_kind.h"
#include "fxl_modern/core/errors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace fxl::app {

CertificatePrintPreview::CertificatePrintPreview(QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    sheet = new CertificateSheetView(this);
    layout->addWidget(sheet, 1);

    auto* row = new QHBoxLayout();
    btn_previous = new QPushButton(QStringLiteral("‹ Zurück"), this);
    btn_next = new QPushButton(QStringLiteral("Weiter ›"), this);
    page_label = new QLabel(this);
    page_label->setObjectName(QStringLiteral("MutedLabel"));
    page_label->setAlignment(Qt::AlignCenter);
    // A long kind name gives way rather than pushing the buttons apart.
    page_label->setMinimumWidth(1);
    row->addWidget(btn_previous);
    row->addWidget(page_label, 1);
    row->addWidget(btn_next);
    layout->addLayout(row);

    render_timer_.setSingleShot(true);
    render_timer_.setInterval(0);
    connect(&render_timer_, &QTimer::timeout, this, &CertificatePrintPreview::render_now);
    connect(btn_previous, &QPushButton::clicked, this, [this] { show_page(page_ - 1); });
    connect(btn_next, &QPushButton::clicked, this, [this] { show_page(page_ + 1); });
    connect(sheet, &CertificateSheetView::sheet_resized, this,
            &CertificatePrintPreview::schedule_render);
    clear(QString());
}

void CertificatePrintPreview::set_job(const services::CertificateOptions& options) {
    try {
        documents_ = services::plan_certificate_documents(options);
    } catch (const std::exception& e) {
        clear(core::error_message(e));
        return;
    }
    options_ = options;
    page_ = std::clamp(page_, 0, page_count() - 1);
    update_controls();
    schedule_render();
}

void CertificatePrintPreview::clear(const QString& note) {
    options_.reset();
    documents_.clear();
    page_ = 0;
    image_ = QImage();
    render_timer_.stop();
    sheet->set_note(note);
    update_controls();
}

int CertificatePrintPreview::page_count() const {
    int count = 0;
    for (const services::CertificateDocument& document : documents_) {
        count += document.page_count();
    }
    return count;
}

void CertificatePrintPreview::show_page(int page) {
    if (page < 0 || page >= page_count() || page == page_) {
        return;
    }
    page_ = page;
    update_controls();
    schedule_render();
}

std::pair<const services::CertificateDocument*, int>
CertificatePrintPreview::locate(int page) const {
    for (const services::CertificateDocument& document : documents_) {
        if (page < document.page_count()) {
            return {&document, page};
        }
        page -= document.page_count();
    }
    return {nullptr, 0};
}

void CertificatePrintPreview::schedule_render() {
    if (options_) {
        render_timer_.start();
    }
}

void CertificatePrintPreview::render_now() {
    const auto [document, page] = locate(page_);
    if (!options_ || document == nullptr) {
        return;
    }
    const services::FieldProfile& profile = services::field_profile(document->kind);
    // The page alone is a few milliseconds of drawing and rendering even for the largest school,
    // so it is done here, on the window thread, as often as the teacher changes something.
    const PdfPageImages pdf(services::render_certificate_page(*options_, *document, page));
    image_ = pdf.render(0, sheet->page_pixels(profile));
    image_.setDevicePixelRatio(sheet->devicePixelRatioF());
    sheet->set_sheet(profile, image_);
    emit page_shown();
}

void CertificatePrintPreview::update_controls() {
    const int count = page_count();
    btn_previous->setEnabled(count > 0 && page_ > 0);
    btn_next->setEnabled(count > 0 && page_ < count - 1);
    if (count == 0) {
        page_label->setText(QStringLiteral("Keine Seite"));
        return;
    }
    const auto [document, page] = locate(page_);
    const bool a4 =
        services::field_profile(document->kind).pagesize == services::PdfCanvas::PageSize::A4;
    const QString what = QStringLiteral("%1, %2").arg(
        document->test_page && page == 0 ? QStringLiteral("Kalibrier-Testseite")
                                         : core::certificate_kind_name(document->kind),
        a4 ? QStringLiteral("A4") : QStringLiteral("A5"));
    page_label->setText(QStringLiteral("Seite %1 von %2 · %3").arg(page_ + 1).arg(count).arg(what));
}

} // namespace fxl::app
