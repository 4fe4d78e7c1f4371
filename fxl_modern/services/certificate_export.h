#pragma once

#include "fxl_modern/core/certificate_kind.h"
#include "fxl_modern/core/data_table.h"
#include "fxl_modern/services/certificate_order.h"
#include "fxl_modern/services/pdf_canvas.h"
#include "fxl_modern/services/progress.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace fxl::services {

// Print PDFs for pre-printed certificate forms: only the variable texts (the sport's cross, the
// points, the name and on the A5 forms the organiser), one page per student, placed where the
// forms expect them when printed at actual size.

// What to print and where.
struct CertificateOptions {
    core::DataTable
        summary_df;  // rows to print; needs Urkunde, uses Vorname, Nachname, Gesamtpunkte
    QString out_pdf; // base path; empty: the default certificate file
    QString certificate_kind = QStringLiteral("Alle");      // kinds to print, see _requested_kinds
    QString competition = QStringLiteral("Leichtathletik"); // marked by the cross only
    QString organizer;                                      // printed on the A5 forms
    double offset_x_mm = 0.0;                               // printer calibration
    double offset_y_mm = 0.0;
    bool include_test_page = false; // each PDF begins with a calibration page
    bool filtered_only = true;      // handed back for the caller's message only
    ProgressFn progress;
    QString source_path; // the file the rows were read from, if any: no PDF may replace it
    CertificateOrder order = CertificateOrder::Place; // order of the pages within each PDF
};

// What an export wrote.
struct CertificateExportResult {
    QString out_pdf;          // the first PDF written
    QStringList created_pdfs; // every PDF written, in kind order
    int count = 0;            // certificate pages over all PDFs, test pages not counted
    bool filtered_only = true;
    QString certificate_kind;
};

// Where the fields of one form lie: positions in millimetres in the kind's content system,
// font sizes are starting sizes in points.
struct FieldProfile {
    PdfCanvas::PageSize pagesize = PdfCanvas::PageSize::A5;
    QString paper_label;
    QPointF competition_mark;
    QPointF points;
    QPointF name;
    std::optional<QPointF> organizer; // none: the form has no organiser line
    double mark_font = 0;
    double points_font = 0;
    double name_font = 0;
    double organizer_font = 0;
    // The A4 form is filled in landscape: content x runs down the portrait sheet, content y
    // from its left edge to the right.
    bool rotate_content = false;
};
// The form of a kind.
const FieldProfile& field_profile(core::CertificateKind kind);

// The form's sheet in millimetres, portrait (A4: 210 × 297, A5: 148 × 210).
QSizeF form_size_mm(const FieldProfile& profile);
// A point of the content system (millimetres) in the page's own system (origin at the lower
// left, y upwards): the A4 content is turned, see FieldProfile::rotate_content.
QPointF form_page_point_mm(const FieldProfile& profile, const QPointF& content_mm);

// One field of a form: where its text is centred (baseline, content system, millimetres, no
// offsets), the widest it may be drawn and its starting size in points. Labelled in German as
// on the calibration test page.
struct FormField {
    QString label; // "Sportart", "Punkte", "Name", "Veranstalter"
    QPointF position_mm;
    double max_width_mm = 0;
    double font_size = 0;
};
// The fields of the form in drawing order; the organiser only where the form has its line.
std::vector<FormField> form_fields(const FieldProfile& profile);

// One PDF of a print job: its kind and the rows it prints, in print order.
struct CertificateDocument {
    core::CertificateKind kind = core::CertificateKind::Ehren;
    std::vector<int> rows;  // rows of the options' table
    bool test_page = false; // begins with the calibration test page
    int page_count() const { return static_cast<int>(rows.size()) + (test_page ? 1 : 0); }
};

// The PDFs a job writes, in kind order, each with its rows in the options' order: what the
// export writes, the preview shows and the printer prints. Throws the export's data errors
// (core::DataError for an empty table, a table without Urkunde, a selection without any
// matching row); touches no file.
std::vector<CertificateDocument> plan_certificate_documents(const CertificateOptions& options);

// The whole document as the export writes it, in memory; progress texts go to `report`.
QByteArray render_certificate_document(const CertificateOptions& options,
                                       const CertificateDocument& document,
                                       const ProgressFn& report = {});
// One page of the document (0: its first) drawn alone into a one-page PDF, exactly as the
// document holds it: for showing one page without drawing the whole document.
QByteArray render_certificate_page(const CertificateOptions& options,
                                   const CertificateDocument& document, int page);

// Writes one PDF per requested kind that has rows. Throws core::DataError for an empty table,
// a table without Urkunde and a selection without any matching row; core::FileError before
// anything is written when the base path is a folder or a PDF would replace the source file;
// file errors of creating the folder or writing a PDF pass through unchanged (PDFs of earlier
// kinds stay on disk).
CertificateExportResult run_certificate_export(const CertificateOptions& options);

// The base path of the PDFs: `out_pdf` (trimmed) or the default certificate file, absolute,
// with ".pdf" appended when its file name has no suffix. Throws core::FileError for a folder.
QString _certificate_base_path(const QString& out_pdf);

// The kinds a request selects, in kind order: the kind it names (core::read_certificate_kind)
// alone, all three where it names none ("Alle", empty). A row is printed as the kind its
// Urkunde cell names by the same reading; a row that names none is never printed.
std::vector<core::CertificateKind> _requested_kinds(const QString& certificate_kind);
// The file of one kind: the base path itself when it is the only kind requested, otherwise the
// base name less a trailing "_alle_urkunden", then "_" and the slug, in the base's folder.
QString _kind_target_path(const QString& base_path, const QString& slug, bool several_kinds);

// The size a text is drawn at: from `start_size` down in 0.5 pt steps until it fits
// `max_width` (points), never below 7 pt; a text too wide even then overflows.
double _fit_text(const PdfCanvas& canvas, const QString& text, PdfCanvas::Font font,
                 double start_size, double max_width);
// Draws the trimmed text centred on (x, y) + offsets (millimetres, content system), its
// baseline at y, fitted to `max_width_mm`. An empty text draws nothing.
void _draw_centered(PdfCanvas& canvas, const QString& text, const QPointF& position_mm,
                    double max_width_mm, double start_size, PdfCanvas::Font font,
                    const CertificateOptions& options);

// The points as printed: a whole number without decimals (87), any other number rounded to
// one decimal with a decimal comma (12,5), a text that is no number trimmed, missing empty.
QString _format_points(const core::Cell& value);

// A page of the kind's size that shows the field positions, offsets included, as crosses with
// their field keys, for laying onto a form on plain paper.
void _draw_test_page(PdfCanvas& canvas, core::CertificateKind kind, const FieldProfile& profile,
                     const CertificateOptions& options);

} // namespace fxl::services
