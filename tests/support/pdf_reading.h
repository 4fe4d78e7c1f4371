#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace Poppler {
class Document;
}

namespace fxl::test {

// One piece of text as a viewer extracts it (usually one word). The box is in PDF points in the
// page's own system: origin at the lower-left corner, y upwards, so it compares directly with
// the coordinates the program draws at.
struct PdfTextBox {
    QString text;
    double x0 = 0; // left edge
    double y0 = 0; // lower edge
    double x1 = 0; // right edge
    double y1 = 0; // upper edge
    double x_center() const { return (x0 + x1) / 2; }
    double y_center() const { return (y0 + y1) / 2; }
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
};

// One word as a viewer shows it. Unlike PdfTextBox, the box has its origin at the page's
// top-left corner and y downwards (points), which suits reading order and rendered images.
struct PdfWord {
    QString text;
    QRectF box;
};

// The words of one page in viewer coordinates (see PdfWord).
struct PdfPageText {
    QSizeF size; // points
    std::vector<PdfWord> words;
    // Words joined by blanks into lines, grouped as PdfDocument::lines does.
    QStringList lines() const;
    // The texts of the words, in the viewer's reading order.
    QStringList texts() const;
    // The first word with exactly this text, or nullptr.
    const PdfWord* find(const QString& text) const;
};

// A PDF file opened once for reading back in tests. A file that cannot be opened gives
// is_open() == false, no pages and null images, never a crash.
class PdfDocument final {
public:
    explicit PdfDocument(const QString& path);
    static PdfDocument from_data(const QByteArray& data);
    ~PdfDocument();
    PdfDocument(PdfDocument&&) noexcept;
    PdfDocument& operator=(PdfDocument&&) noexcept;

    bool is_open() const;
    int page_count() const;
    // Page size in points (A4 portrait: 595.276 × 841.89).
    QSizeF page_size(int page) const;
    // Texts in PDF points (see PdfTextBox), in the viewer's reading order.
    std::vector<PdfTextBox> texts(int page) const;
    // The page's texts joined into lines: boxes whose vertical centres lie within 2 pt form one
    // line, lines from the top of the page down, boxes left to right, joined by blanks.
    std::vector<PdfTextBox> lines(int page) const;
    // The same for the boxes whose centres lie inside the rectangle (PDF points, y upwards),
    // for example the label band of one card.
    std::vector<PdfTextBox> lines_in(int page, double x0, double y0, double x1, double y1) const;
    // The whole page text as the viewer extracts it.
    QString text(int page) const;
    // The page rendered at `dpi` (white background); a null image for a page that is not there.
    QImage render(int page, double dpi) const;
    // The page's words in viewer coordinates.
    PdfPageText page_text(int page) const;

private:
    PdfDocument() = default;
    std::unique_ptr<Poppler::Document> doc_;
};

// Shortcuts that open the document once: every page's words (no pages for an unreadable
// document), the page count, and one page rendered (a null image when it cannot be).
std::vector<PdfPageText> read_pdf_text(const QString& path);
std::vector<PdfPageText> read_pdf_text_from_data(const QByteArray& data);
int pdf_page_count(const QString& path);
QImage render_pdf_page(const QString& path, int page, double dpi = 72.0);

// One decoded QR code: its text (UTF-8 decoded) and the box it occupies in image pixels
// (y downwards, as in the image).
struct DecodedCode {
    QString text;
    QRectF box;
};

// Every QR code zxing-cpp finds in the image, in the order it reports them. On a whole page
// with many codes zxing-cpp 1.4 misses some: to read one card's code, decode the region around
// it (pdf_region) instead.
std::vector<DecodedCode> decode_qr_codes(const QImage& image);

// The part of a page image (rendered at `dpi` from a page `page_height` points tall) that shows
// the rectangle given in PDF points with y upwards.
QImage pdf_region(const QImage& page_image, double x0, double y0, double x1, double y1, double dpi,
                  double page_height);

// A rectangle of image pixels (rendered at `dpi` from a page `page_height` points tall) in PDF
// points with y upwards, as a PdfTextBox without text, for comparing decoded positions with
// drawn ones.
PdfTextBox image_rect_to_pdf(const QRectF& pixels, double dpi, double page_height);

} // namespace fxl::test
