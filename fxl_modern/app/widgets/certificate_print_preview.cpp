/*
 * Shows one page of a certificate job at a time and draws it on a pool thread. A change sets
 * wanted_ and starts a timer; start_next copies what the run needs into a Request, render works on
 * that copy alone, and finished takes the result back on the window thread. At most one run is
 * under way, guarded by running_, and a change arriving meanwhile waits in wanted_ until finished
 * schedules it. The widgets and the members are touched on the window thread only.
 */
#include "fxl_modern/app/widgets/certificate_print_preview.h"

#include "fxl_modern/app/widgets/certificate_sheet_view.h"
#include "fxl_modern/app/widgets/pdf_page_image.h"
#include "fxl_modern/core/errors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace fxl::app {

namespace {

int pages_of(const std::vector<services::CertificateDocument>& documents) {
    int count = 0;
    for (const services::CertificateDocument& document : documents) {
        count += document.page_count();
    }
    return count;
}

} // namespace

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
    // Two short lines (the page count, then kind and paper) fit between the buttons even at
    // the window's smallest size.
    page_label = new QLabel(this);
    page_label->setObjectName(QStringLiteral("MutedLabel"));
    page_label->setAlignment(Qt::AlignCenter);
    page_label->setMinimumWidth(1);
    row->addWidget(btn_previous);
    row->addWidget(page_label, 1);
    row->addWidget(btn_next);
    layout->addLayout(row);

    pool_.setMaxThreadCount(1);
    render_timer_.setSingleShot(true);
    // Even at 0 ms the timer fires only after control returns to the event loop, so several
    // changes made in one go end in a single run.
    render_timer_.setInterval(0);
    connect(&render_timer_, &QTimer::timeout, this, &CertificatePrintPreview::start_next);
    connect(btn_previous, &QPushButton::clicked, this, [this] { show_page(page_ - 1); });
    connect(btn_next, &QPushButton::clicked, this, [this] { show_page(page_ + 1); });
    connect(sheet, &CertificateSheetView::sheet_resized, this, &CertificatePrintPreview::redraw);
    // Comes last because clear() already uses the sheet, the label and both buttons.
    clear(QString());
}

CertificatePrintPreview::~CertificatePrintPreview() {
    // A run still going hands its result to this object: wait for it here, while the object
    // can still take the (then dropped) result.
    pool_.clear();
    pool_.waitForDone();
}

void CertificatePrintPreview::set_job(const services::CertificateOptions& options, bool replan) {
    wanted_ = options;
    // Once set, the wish to plan anew survives later calls without it until a run takes it up.
    // With no planned documents there is nothing to draw from, so planning is forced.
    replan_ = replan_ || replan || documents_.empty();
    schedule_render();
}

// Drops options_ together with documents_, so a later resize finds no job to redraw. running_ is
// left alone: a run under way still ends in finished(), where the raised generation_ makes its
// result stale.
void CertificatePrintPreview::clear(const QString& note) {
    ++generation_;
    wanted_.reset();
    replan_ = false;
    render_timer_.stop();
    options_.reset();
    documents_.clear();
    page_ = 0;
    image_ = QImage();
    sheet->set_note(note);
    update_controls();
}

int CertificatePrintPreview::page_count() const {
    return pages_of(documents_);
}

bool CertificatePrintPreview::busy() const {
    return running_ || wanted_.has_value();
}

void CertificatePrintPreview::show_page(int page) {
    if (page < 0 || page >= page_count() || page == page_) {
        return;
    }
    page_ = page;
    // The label and buttons follow at once, while the sheet keeps the old image until the new page
    // is drawn.
    update_controls();
    redraw();
}

std::pair<const services::CertificateDocument*, int>
CertificatePrintPreview::locate(int page) const {
    // Takes off each document's pages until the rest falls inside one. With PDFs of 3 and 2 pages,
    // page 4 becomes page 1 of the second, counted from 0. A page past the end gives a null
    // document. The pointer is valid only until documents_ changes.
    for (const services::CertificateDocument& document : documents_) {
        if (page < document.page_count()) {
            return {&document, page};
        }
        page -= document.page_count();
    }
    return {nullptr, 0};
}

void CertificatePrintPreview::redraw() {
    // A job already waiting needs nothing more, since start_next reads the page and the sheet size
    // when it starts.
    if (!wanted_ && options_) {
        wanted_ = options_;
    }
    schedule_render();
}

void CertificatePrintPreview::schedule_render() {
    // While a run goes on, the change waits for its end (finished starts the next run).
    if (wanted_ && !running_) {
        render_timer_.start();
    }
}

void CertificatePrintPreview::start_next() {
    if (running_ || !wanted_) {
        return;
    }
    // Size and pixel ratio are read here because widgets may be used on the window thread only.
    Request request{*wanted_, std::nullopt, page_, sheet->size(), sheet->devicePixelRatioF()};
    if (!replan_) {
        // A copy, so documents_ can still serve the label and the page buttons during the run.
        request.documents = documents_;
    }
    wanted_.reset();
    replan_ = false;
    running_ = true;
    const quint64 generation = generation_;
    pool_.start([this, generation, request = std::move(request)]() mutable {
        Rendered rendered = render(std::move(request));
        // Queued to this object's thread, so finished() changes members and widgets there and not
        // on the pool thread.
        QMetaObject::invokeMethod(
            this,
            [this, generation, rendered = std::move(rendered)]() mutable {
                finished(generation, std::move(rendered));
            },
            Qt::QueuedConnection);
    });
}

CertificatePrintPreview::Rendered CertificatePrintPreview::render(Request request) {
    Rendered out;
    try {
        out.documents = request.documents ? std::move(*request.documents)
                                          : services::plan_certificate_documents(request.options);
        // The new plan may be shorter than the old one: page 7 of a job that now has 3 pages
        // becomes page 2, its last.
        out.page = std::clamp(request.page, 0, pages_of(out.documents) - 1);
        int page = out.page;
        for (const services::CertificateDocument& document : out.documents) {
            if (page < document.page_count()) {
                const services::FieldProfile& profile = services::field_profile(document.kind);
                const PdfPageImages pdf(
                    services::render_certificate_page(request.options, document, page));
                out.kind = document.kind;
                // Index 0, as the PDF holds just the one page drawn for this run.
                out.image = pdf.render(0, CertificateSheetView::page_pixels_for(
                                              request.widget, request.ratio, profile));
                // The image is rendered in device pixels; with the ratio set, 800 pixels at ratio
                // 2 take up 400 units on the sheet.
                out.image.setDevicePixelRatio(request.ratio);
                break;
            }
            page -= document.page_count();
        }
    } catch (const std::exception& e) {
        out.refusal = core::error_message(e);
    } catch (...) {
        out.refusal = QStringLiteral("Die Druckvorschau konnte nicht erstellt werden.");
    }
    // Moved only now, because drawing reads the options until the end of the try block. They go
    // back with a refusal as well.
    out.options = std::move(request.options);
    return out;
}

void CertificatePrintPreview::finished(quint64 generation, Rendered rendered) {
    // Must be cleared before schedule_render() below, which starts nothing while a run is marked
    // as going.
    running_ = false;
    // Dropped: a run for a job since cleared, or pages a newer plan is about to replace.
    if (generation == generation_ && !replan_) {
        if (!rendered.refusal.isEmpty()) {
            const bool newer = wanted_.has_value();
            clear(rendered.refusal);
            if (newer) {
                wanted_ = rendered.options; // keeps its drawing change for the next plan
                replan_ = true;
            }
            emit page_shown();
        } else {
            documents_ = std::move(rendered.documents);
            options_ = std::move(rendered.options);
            // A page chosen meanwhile stays chosen; the next run draws it.
            page_ = wanted_ ? std::clamp(page_, 0, page_count() - 1) : rendered.page;
            // If page 0 was drawn while the user moved on to page 2, its image is left out and
            // page_shown waits for the run that draws page 2.
            if (rendered.page == page_) {
                image_ = std::move(rendered.image);
                sheet->set_sheet(services::field_profile(rendered.kind), image_);
            }
            update_controls();
            if (rendered.page == page_) {
                emit page_shown();
            }
        }
    }
    schedule_render();
}

void CertificatePrintPreview::update_controls() {
    const int count = page_count();
    btn_previous->setEnabled(count > 0 && page_ > 0);
    btn_next->setEnabled(count > 0 && page_ < count - 1);
    if (count == 0) {
        page_label->setText(QStringLiteral("Keine Seite"));
        return;
    }
    // page_ must lie within the job here, since the document is used without a null check.
    const auto [document, page] = locate(page_);
    const bool a4 =
        services::field_profile(document->kind).pagesize == services::PdfCanvas::PageSize::A4;
    const QString what = QStringLiteral("%1, %2").arg(
        document->test_page && page == 0 ? QStringLiteral("Kalibrier-Testseite")
                                         : core::certificate_kind_name(document->kind),
        a4 ? QStringLiteral("A4") : QStringLiteral("A5"));
    page_label->setText(QStringLiteral("Seite %1 von %2\n%3").arg(page_ + 1).arg(count).arg(what));
}

} // namespace fxl::app
