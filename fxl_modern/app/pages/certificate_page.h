#pragma once

#include "fxl_modern/core/data_table.h"
#include "fxl_modern/services/certificate_export.h"

#include <QMessageBox>
#include <QScrollArea>
#include <QString>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace fxl::app {

class CalibrationOffsetInput;
class CertificatePrintPreview;
class DataTableModel;
class PageHost;

// The certificate page: the certificate source (the latest evaluation or a workbook or CSV read
// back), its filters and preview, and the print PDFs for the pre-printed forms. The page
// scrolls where the window is too low for its three groups.
class CertificatePage final : public QScrollArea {
    Q_OBJECT

public:
    CertificatePage(PageHost& host, QWidget* parent = nullptr);

    // ---- Working state -------------------------------------------------------------------

    core::DataTable certificate_source_df;
    core::DataTable certificate_filtered_df;
    QString certificate_source_file; // file the certificate rows came from; empty: in memory
    // The teacher chose the output name (picked or typed): it stays when the print job or the
    // type filter changes; a proposed name follows them.
    bool certificate_output_chosen = false;
    // The summary of the latest evaluation, as the evaluation page last handed it on.
    core::DataTable latest_summary_df;

    // ---- Widgets -------------------------------------------------------------------------

    QLabel* cert_source_info = nullptr;
    QPushButton* btn_use_latest_eval = nullptr;
    QLineEdit* cert_source_path = nullptr;
    QComboBox* cmb_cert_type_filter = nullptr;
    QComboBox* cmb_cert_group = nullptr;
    QComboBox* cmb_cert_gender = nullptr;
    QLineEdit* edt_cert_search = nullptr;
    QLabel* cert_meta_label = nullptr;
    QTableView* cert_preview_table = nullptr;
    DataTableModel* cert_preview_model = nullptr;
    QLineEdit* cert_output = nullptr;
    QComboBox* cert_print_kind = nullptr;
    QLabel* cert_sport_hint = nullptr;
    QLineEdit* cert_organizer = nullptr;
    CalibrationOffsetInput* cert_offset_x = nullptr;
    CalibrationOffsetInput* cert_offset_y = nullptr;
    QCheckBox* chk_cert_filtered = nullptr;
    QCheckBox* chk_cert_test_page = nullptr;
    QPlainTextEdit* cert_print_hint = nullptr;
    QComboBox* cmb_cert_order = nullptr;
    QPushButton* btn_cert_print = nullptr;
    CertificatePrintPreview* cert_print_preview = nullptr;

    // ---- Operations ----------------------------------------------------------------------

    // The platform's row height for the preview table, which then keeps room for its header and
    // a few rows; set once the style is applied.
    void _set_preview_row_height(int height);
    void import_certificate_results();
    // Reads the file in the background and makes it the source; a failure is shown and keeps
    // the old source. Refused, like any task, while another one runs.
    void _load_certificate_source(const QString& path);
    void use_latest_evaluation_for_certificates();
    // Makes `table` the certificate source. Throws core::DataError for an empty table or one
    // that lacks a required column, and then leaves the previous source, filters and preview
    // as they were.
    void _set_certificate_source_df(const core::DataTable& table, const QString& label,
                                    const QString& source_path = QString());
    // Takes a source that prepare_certificate_source has made ready.
    void _show_certificate_source(core::DataTable prepared, const QString& label,
                                  const QString& source_path = QString());
    // The one place that turns the source and the four filters into the filtered table, the
    // preview and the meta label.
    void _apply_certificate_filters();
    void _update_certificate_output_name();
    // A name typed into the output field is the teacher's; an emptied field is not.
    void _on_certificate_output_edited(const QString& text);
    QString _certificate_output_slug() const;
    void pick_certificate_output();
    // Why the controls describe nothing to print (an empty source, a filter without rows), or
    // none when they describe a job.
    struct Refusal {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };
    std::optional<Refusal> _certificate_job_refusal() const;
    // The print job the controls describe, shared by the PDF export, the preview and printing.
    services::CertificateOptions _certificate_job_options() const;
    // Shows the current job in the print preview, or why there is none; the drawing variant
    // for a change of what the pages show only (organiser, offsets).
    void _update_print_preview();
    void _update_print_preview_drawing();
    void run_certificate_export();
    void _on_certificate_export_success(const services::CertificateExportResult& result);
    // "Drucken…": the print dialog, then one print job per kind, each after the teacher was
    // told which forms to load.
    void print_certificates();

    // What the evaluation page hands on (connected by the window): the summary of every run
    // it keeps, and the summary of a workbook just written, which becomes the source unless
    // it is refused (the workbook can still be loaded from its file then).
    void _keep_latest_summary(const core::DataTable& summary);
    void _take_over_exported_summary(const core::DataTable& summary);

signals:
    // The summary of a workbook just written became the source (not emitted when refused).
    void exported_summary_taken_over();

private:
    struct PrintRun;
    // Prints the run's document `index` after asking for its forms, then the next one.
    void _print_next_document(const std::shared_ptr<PrintRun>& run, size_t index);
    void _build_certificate_page();
    void _show_print_preview(bool replan);
    // Gives the preview table the height of its header and a few rows.
    void _reserve_certificate_preview_rows();

    // Counts the sources taken, so that a file read in the background does not replace a
    // source chosen while it was read.
    quint64 source_changes_ = 0;
    PageHost& host_;
};

} // namespace fxl::app
