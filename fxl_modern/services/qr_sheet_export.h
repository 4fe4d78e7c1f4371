#pragma once

#include "fxl_modern/core/data_table.h"
#include "fxl_modern/core/student_mapping.h"
#include "fxl_modern/services/progress.h"
#include "fxl_modern/services/qr_code_image.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace fxl::services {

class PdfCanvas;

// What the QR preparation page asks of the export.
struct QrExportOptions {
    QStringList files{};            // student lists, in the page's order
    core::StudentMapping mapping{}; // target field -> student-list column
    QString out_pdf{};              // requested main PDF; may be empty
    bool split_by_class = false;    // also one PDF per class
    bool cut_guides = true;
    QString payload_separator = QStringLiteral("|");
    std::optional<int> qr_per_page = 6; // 12 selects the 12-card layout, anything else 6
    ProgressFn progress{};
};

// What the export wrote.
struct QrExportResult {
    QString out_pdf;                // main PDF (possibly in a fallback folder)
    QString out_csv;                // payload CSV (regular or time-stamped name)
    QStringList created_class_pdfs; // per-class PDFs in the order written
    int card_count = 0;             // cards in the main PDF, one per student
    // Per student list, the German sentences for its rows left out (StudentIntake::skipped).
    QStringList skipped;
    // German sentences the user reads with the result: an output put elsewhere than asked, a
    // list without a birthday column.
    QStringList notices;
};

// The counts of an export as the user reads them: "QR-Karten: 36", then the rows left out.
QStringList qr_export_counts(const QrExportResult& result);

// One of the two card layouts on an A4 portrait page. Margin in millimetres, all else in points.
struct QrLayout {
    int columns = 2;
    int rows = 3;
    double margin_mm = 14;
    double label_offset = 12; // label baseline above the cell's bottom edge
    double label_space = 22;  // band at the cell's bottom kept free of the code
    double top_padding = 10;  // band at the cell's top kept free of the code
    double qr_scale = 0.74;   // largest code side as a share of the cell width
    double font_size = 9;     // Helvetica, label

    int per_page() const { return columns * rows; }
};

// The 6-card layout for every value but 12 (also 0 and none), else the 12-card layout.
QrLayout qr_layout_for(std::optional<int> qr_per_page);

// Where one slot's card lies, in PDF points (origin lower left, y upwards).
struct QrSlotGeometry {
    double cell_x = 0; // lower-left corner of the cell
    double cell_y = 0;
    double cell_width = 0;
    double cell_height = 0;
    double code_x = 0; // lower-left corner of the code square (quiet zone included)
    double code_y = 0;
    double code_side = 0;
    double label_x = 0; // centre of the label's baseline
    double label_y = 0;
};

// A4 portrait in points.
inline constexpr double kA4Width = 210.0 * 72.0 / 25.4;
inline constexpr double kA4Height = 297.0 * 72.0 / 25.4;

// Slot s of a page: slots fill left to right, then top to bottom.
QrSlotGeometry qr_slot_geometry(const QrLayout& layout, int slot, double page_width = kA4Width,
                                double page_height = kA4Height);

// The card label: "{Vorname} {Nachname} – {Klasse}".
QString qr_card_label(const QString& vorname, const QString& nachname, const QString& klasse);

// Writes the payload CSV and the QR sheet PDF (and on request one PDF per class) for the
// students of the lists. Throws the loader's errors, core::DataError "Keine gültigen
// Schülerdaten gefunden." for lists without students, the output-folder error, core::FileError
// before anything is written when an output would replace one of the lists, core::FileError
// when the payload CSV cannot be written, and the PDF's file errors.
QrExportResult run_qr_export(const QrExportOptions& options);

// The payload CSV's regular path beside the main PDF (fxl_qr_codes.pdf gives
// fxl_qr_codes.payload.csv); the export writes elsewhere only when that file is held open.
QString qr_payload_csv_path(const QString& main_pdf);

// Building blocks of the export, open for tests.

// The code image of every row of the student table (with QR_Payload), in row order, made on
// several cores.
std::vector<QrCodeImage> _build_qr_images(const core::DataTable& students);
// Renders the given rows of the student table in that order, each with its code image (`codes`
// holds one per table row), and gives the finished PDF.
QByteArray _render_pdf(const core::DataTable& students, const std::vector<int>& rows,
                       const std::vector<QrCodeImage>& codes, const QrLayout& layout,
                       bool cut_guides);
// One card in the slot of the current page: the code image and the label under it.
void _draw_entry(PdfCanvas& canvas, const QrLayout& layout, int slot, const QString& label,
                 const QrCodeImage& code);
// The inner lines between the cards of the current page.
void _draw_cut_guides(PdfCanvas& canvas, const QrLayout& layout);

// The per-class PDF paths beside the main PDF, one for each class in the given order: stem,
// "_", the class made safe for a file name, extension of the main PDF (fxl_qr_codes_5a.pdf).
// Classes whose safe names coincide (5a/b and 5a:b, or 5A and 5a on Windows) get "_2", "_3" so
// that no class overwrites another.
QStringList qr_class_pdf_paths(const QString& main_pdf, const QStringList& classes);

} // namespace fxl::services
