#pragma once

#include "fxl_modern/core/certificate_kind.h"
#include "fxl_modern/services/certificate_export.h"

#include <QImage>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace fxl::app {

class CertificateSheetView;

// The print preview of a certificate job: one page at a time on a sheet of the form's size,
// with previous and next and the page count. The page shown is the one the export writes: it
// is drawn alone through the export service (render_certificate_page) and rendered by Qt PDF,
// so what the preview shows cannot differ from the print. Pages run on over the job's PDFs in
// kind order, as the export writes them.
//
// Planning the job (ordering every row) and drawing the page run on a thread of the preview's
// own, so that typing in a filter of a large school never waits for them; changes that arrive
// meanwhile are gathered into the next run, and the page last shown stays until it is replaced.
class CertificatePrintPreview final : public QWidget {
    Q_OBJECT

public:
    explicit CertificatePrintPreview(QWidget* parent = nullptr);
    ~CertificatePrintPreview() override;

    // Shows the job; the page number stays where it was if the job still has it. A job the
    // export would refuse shows the refusal's text instead. Without `replan` only what is drawn
    // changed (offsets, organiser): the pages stay and only the page shown is drawn again.
    void set_job(const services::CertificateOptions& options, bool replan = true);
    // Nothing to preview: the note stands in place of the sheet.
    void clear(const QString& note);

    int page_count() const;
    int current_page() const { return page_; } // 0: the first
    void show_page(int page);
    // The page image last rendered (the export's page on a transparent ground, at the sheet's
    // size), null while nothing is shown.
    const QImage& page_image() const { return image_; }
    // A change is still being planned or drawn: what is shown is about to be replaced.
    bool busy() const;

    CertificateSheetView* sheet = nullptr;
    QPushButton* btn_previous = nullptr;
    QPushButton* btn_next = nullptr;
    QLabel* page_label = nullptr;

signals:
    // A page was rendered and is shown, or the job's refusal is shown in its place.
    void page_shown();

private:
    // What one run of the preview's thread works on and hands back.
    struct Request {
        services::CertificateOptions options;
        std::optional<std::vector<services::CertificateDocument>> documents; // none: plan them
        int page = 0;
        QSize widget;
        double ratio = 1.0;
    };
    struct Rendered {
        services::CertificateOptions options;
        std::vector<services::CertificateDocument> documents;
        int page = 0;
        core::CertificateKind kind = core::CertificateKind::Ehren;
        QImage image;
        QString refusal; // not empty: nothing to show, for this reason
    };
    static Rendered render(Request request);

    // The document and page within it of a page of the job.
    std::pair<const services::CertificateDocument*, int> locate(int page) const;
    // The shown job is to be drawn again (another page, another size).
    void redraw();
    void schedule_render();
    void start_next();
    void finished(quint64 generation, Rendered rendered);
    void update_controls();

    std::optional<services::CertificateOptions> options_; // the job of documents_
    std::vector<services::CertificateDocument> documents_;
    int page_ = 0;
    QImage image_;
    // The job to show next, and whether its pages are to be planned anew.
    std::optional<services::CertificateOptions> wanted_;
    bool replan_ = false;
    bool running_ = false;
    // Counted up by clear(): what a run of an earlier job hands back is dropped.
    quint64 generation_ = 0;
    // Changes arriving together (a filter typed, an offset held down) render once.
    QTimer render_timer_;
    QThreadPool pool_;
};

} // namespace fxl::app
