#pragma once

#include "fxl_modern/services/certificate_export.h"

#include <QImage>
#include <QString>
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
class CertificatePrintPreview final : public QWidget {
    Q_OBJECT

public:
    explicit CertificatePrintPreview(QWidget* parent = nullptr);

    // Shows the job; the page number stays where it was if the job still has it. A job the
    // export would refuse shows the refusal's text instead.
    void set_job(const services::CertificateOptions& options);
    // Nothing to preview: the note stands in place of the sheet.
    void clear(const QString& note);

    int page_count() const;
    int current_page() const { return page_; } // 0: the first
    void show_page(int page);
    // The page image last rendered (the export's page on a transparent ground, at the sheet's
    // size), null while nothing is shown.
    const QImage& page_image() const { return image_; }

    CertificateSheetView* sheet = nullptr;
    QPushButton* btn_previous = nullptr;
    QPushButton* btn_next = nullptr;
    QLabel* page_label = nullptr;

signals:
    // A page was rendered and is shown.
    void page_shown();

private:
    // The document and page within it of a page of the job.
    std::pair<const services::CertificateDocument*, int> locate(int page) const;
    void schedule_render();
    void render_now();
    void update_controls();

    std::optional<services::CertificateOptions> options_;
    std::vector<services::CertificateDocument> documents_;
    int page_ = 0;
    QImage image_;
    // Changes arriving together (a filter typed, an offset held down) render once.
    QTimer render_timer_;
};

} // namespace fxl::app
