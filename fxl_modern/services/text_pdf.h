#pragma once

#include "fxl_modern/services/pdf_canvas.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace fxl::services {

// The producer named in the document information of a TextPdf.
inline constexpr char kTextPdfProducer[] = "FXL Auswertung";

// A PDF of pages that carry only texts in the standard fonts Helvetica and Helvetica-Bold
// (WinAnsi) and thin lines, written by the program itself. A page costs a few microseconds
// here against some 20 in the PDF library, and certificates are printed by the thousand.
// The document is laid out as PdfCanvas with plain page streams lays it out, object for object
// and byte for byte, apart from the producer. Units, origin and the meaning of every call are
// those of PdfCanvas; drawing before the first page throws core::PdfError.
class TextPdf final {
public:
    using PageSize = PdfCanvas::PageSize;
    using Font = PdfCanvas::Font;
    using Align = PdfCanvas::Align;

    explicit TextPdf(QByteArray producer = kTextPdfProducer);

    void new_page(PageSize size = PageSize::A4);
    int page_count() const { return static_cast<int>(pages_.size()); }
    double page_width() const;
    double page_height() const;

    double text_width(const QString& text, Font font, double size) const;
    void text(double x, double y, const QString& text, Font font, double size,
              Align align = Align::Left);
    FittedText fit_text(const QString& text, Font font, double start_size, double max_width,
                        double floor_size, bool cut) const;

    void set_fill(const Rgb& colour);
    void set_stroke(const Rgb& colour);
    void set_line_width(double width);
    void line(double x1, double y1, double x2, double y2);

    void save_state();
    void restore_state();
    void concat(double a, double b, double c, double d, double e, double f);

    // The finished document.
    QByteArray to_bytes() const;

private:
    struct Page {
        PageSize size = PageSize::A4;
        QByteArray content;
        // The fonts in the order the page first used them: its resource names F1, F2.
        std::vector<Font> fonts;
    };
    Page& current();
    const Page& current() const;

    QByteArray producer_;
    std::vector<Page> pages_;
    // Font and size last set on the current page in the current graphics state (-1: none).
    int applied_font_ = -1;
    double applied_size_ = 0;
};

// A number as the PDF library writes it in a page: as a single-precision value with at most
// five decimals, trailing zeros and a trailing point left out ("841.88977", "16", "0.4").
void append_pdf_real(QByteArray& out, double value);

} // namespace fxl::services
