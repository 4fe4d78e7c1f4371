/*
 * Reads PDFs through Poppler and QR codes through ZXing, and converts between PDF points (y
 * upwards), viewer points (y downwards) and image pixels. PdfDocument keeps one loaded document,
 * and its page methods fetch their page through page_of. Boxes run from texts() through lines_in()
 * to line_groups(), which PdfPageText::lines() uses as well. The free functions at the end open a
 * temporary PdfDocument for each call or work on images alone.
 */
#include "support/pdf_reading.h"

#include <ZXing/ReadBarcode.h>
#include <poppler-qt6.h>

#include <algorithm>

namespace fxl::test {

namespace {

// Checks the document and the index for the page methods; they turn the null result into an empty
// value, so a closed document and a bad index look alike to the caller.
std::unique_ptr<Poppler::Page> page_of(const Poppler::Document* doc, int page) {
    if (!doc || page < 0 || page >= doc->numPages()) {
        return nullptr;
    }
    return doc->page(page);
}

// Groups boxes into lines: sorted from the top of the page down, a box joins the line of the
// topmost box of that line while their vertical centres lie within 2 pt; each line is sorted
// left to right. Takes each box's centre measured from the top and its left edge; gives the
// box indexes line by line.
std::vector<std::vector<size_t>> line_groups(const std::vector<double>& centre_from_top,
                                             const std::vector<double>& left) {
    // Only indexes are sorted, so the caller's boxes stay in place and can be looked up by the
    // result. Both inputs need the same length.
    std::vector<size_t> order(centre_from_top.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return centre_from_top[a] < centre_from_top[b]; });
    std::vector<std::vector<size_t>> lines;
    size_t i = 0;
    while (i < order.size()) {
        const double top = centre_from_top[order[i]];
        std::vector<size_t> line;
        // Exactly 2.0 already starts a new line: centres 50, 51.5 and 52 give {50, 51.5} and {52}.
        // The first box has distance 0 from itself, so no line is empty.
        while (i < order.size() && centre_from_top[order[i]] - top < 2.0) {
            line.push_back(order[i]);
            ++i;
        }
        std::stable_sort(line.begin(), line.end(),
                         [&](size_t a, size_t b) { return left[a] < left[b]; });
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace

// Viewer boxes already measure y from the top, so their centres go in unchanged, whereas lines_in
// has to negate its own.
QStringList PdfPageText::lines() const {
    std::vector<double> centres;
    std::vector<double> lefts;
    for (const auto& w : words) {
        centres.push_back(w.box.center().y());
        lefts.push_back(w.box.left());
    }
    QStringList result;
    for (const auto& line : line_groups(centres, lefts)) {
        QStringList texts;
        for (size_t k : line) {
            texts << words[k].text;
        }
        result << texts.join(QLatin1Char(' '));
    }
    return result;
}

QStringList PdfPageText::texts() const {
    QStringList out;
    for (const auto& w : words) {
        out << w.text;
    }
    return out;
}

const PdfWord* PdfPageText::find(const QString& text) const {
    for (const auto& w : words) {
        if (w.text == text) {
            return &w;
        }
    }
    return nullptr;
}

// A locked document is dropped at once, so a non-null doc_ means a document that can be read;
// is_open and the page methods rely on this.
PdfDocument::PdfDocument(const QString& path)
    : doc_(Poppler::Document::load(path)) {
    if (doc_ && doc_->isLocked()) {
        doc_.reset();
    }
}

// Starts from the private default constructor, so the rule about locked documents has to be
// applied here again.
PdfDocument PdfDocument::from_data(const QByteArray& data) {
    PdfDocument d;
    d.doc_ = Poppler::Document::loadFromData(data);
    if (d.doc_ && d.doc_->isLocked()) {
        d.doc_.reset();
    }
    return d;
}

// Defaulted here and not in the header, because the header only forward-declares Poppler::Document
// and unique_ptr needs the complete type to delete it. A moved-from object has a null doc_ and
// acts as closed.
PdfDocument::~PdfDocument() = default;
PdfDocument::PdfDocument(PdfDocument&&) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&&) noexcept = default;

bool PdfDocument::is_open() const {
    return doc_ != nullptr;
}

int PdfDocument::page_count() const {
    return doc_ ? doc_->numPages() : 0;
}

QSizeF PdfDocument::page_size(int page) const {
    const auto p = page_of(doc_.get(), page);
    return p ? p->pageSizeF() : QSizeF();
}

std::vector<PdfTextBox> PdfDocument::texts(int page) const {
    std::vector<PdfTextBox> out;
    const auto p = page_of(doc_.get(), page);
    if (!p) {
        return out;
    }
    const double h = p->pageSizeF().height();
    for (const auto& box : p->textList()) {
        const QRectF r = box->boundingBox(); // points, y downwards from the top
        // Turning y round swaps the edges: on a page 800 points tall, a box from 100 to 112 below
        // the top gets y0 = 688 and y1 = 700.
        out.push_back(PdfTextBox{box->text(), r.left(), h - r.bottom(), r.right(), h - r.top()});
    }
    return out;
}

std::vector<PdfTextBox> PdfDocument::lines(int page) const {
    // The bounds lie far beyond page coordinates, so the filter in lines_in lets the page's boxes
    // through.
    return lines_in(page, -1e9, -1e9, 1e9, 1e9);
}

std::vector<PdfTextBox> PdfDocument::lines_in(int page, double x0, double y0, double x1,
                                              double y1) const {
    std::vector<PdfTextBox> boxes = texts(page);
    // Filtering comes before grouping, so boxes outside cannot start a line or widen one. A box
    // that crosses the edge counts by its centre, and a centre exactly on the edge is kept.
    std::erase_if(boxes, [&](const PdfTextBox& b) {
        return b.x_center() < x0 || b.x_center() > x1 || b.y_center() < y0 || b.y_center() > y1;
    });
    // line_groups uses only the order and differences of the centres, so the negated y serves
    // without the page height: 700 and 690 become -700 and -690, and the higher box comes first.
    std::vector<double> centres;
    std::vector<double> lefts;
    for (const auto& b : boxes) {
        centres.push_back(-b.y_center()); // y upwards: the top of the page has the largest y
        lefts.push_back(b.x0);
    }
    std::vector<PdfTextBox> result;
    for (const auto& group : line_groups(centres, lefts)) {
        // Starts with the leftmost box and grows to the rectangle around the whole group, so the
        // line's height can exceed that of its single boxes.
        PdfTextBox line = boxes[group.front()];
        for (size_t k = 1; k < group.size(); ++k) {
            const PdfTextBox& b = boxes[group[k]];
            line.text += QLatin1Char(' ') + b.text;
            line.x0 = std::min(line.x0, b.x0);
            line.x1 = std::max(line.x1, b.x1);
            line.y0 = std::min(line.y0, b.y0);
            line.y1 = std::max(line.y1, b.y1);
        }
        result.push_back(line);
    }
    return result;
}

QString PdfDocument::text(int page) const {
    const auto p = page_of(doc_.get(), page);
    // Poppler takes a null rectangle as the whole page.
    return p ? p->text(QRectF()) : QString();
}

QImage PdfDocument::render(int page, double dpi) const {
    const auto p = page_of(doc_.get(), page);
    return p ? p->renderToImage(dpi, dpi) : QImage();
}

PdfPageText PdfDocument::page_text(int page) const {
    PdfPageText out;
    const auto p = page_of(doc_.get(), page);
    if (!p) {
        return out;
    }
    out.size = p->pageSizeF();
    for (const auto& box : p->textList()) {
        out.words.push_back(PdfWord{box->text(), box->boundingBox()});
    }
    return out;
}

namespace {

std::vector<PdfPageText> all_pages(const PdfDocument& doc) {
    std::vector<PdfPageText> pages;
    for (int i = 0; i < doc.page_count(); ++i) {
        pages.push_back(doc.page_text(i));
    }
    return pages;
}

} // namespace

std::vector<PdfPageText> read_pdf_text(const QString& path) {
    return all_pages(PdfDocument(path));
}

std::vector<PdfPageText> read_pdf_text_from_data(const QByteArray& data) {
    return all_pages(PdfDocument::from_data(data));
}

int pdf_page_count(const QString& path) {
    return PdfDocument(path).page_count();
}

QImage render_pdf_page(const QString& path, int page, double dpi) {
    return PdfDocument(path).render(page, dpi);
}

std::vector<DecodedCode> decode_qr_codes(const QImage& image) {
    std::vector<DecodedCode> out;
    if (image.isNull()) {
        return out;
    }
    // The view below describes three bytes per pixel and does not copy them, so the image is
    // converted first and rgb must live until ReadBarcodes returns.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    // The line length is passed because QImage pads its rows to four bytes: a row 5 pixels wide
    // has 15 bytes of colour but takes up 16.
    const ZXing::ImageView view(rgb.constBits(), rgb.width(), rgb.height(), ZXing::ImageFormat::RGB,
                                static_cast<int>(rgb.bytesPerLine()));
    const auto results =
        ZXing::ReadBarcodes(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
    for (const auto& r : results) {
        if (!r.isValid()) {
            continue;
        }
        const auto& pos = r.position();
        // The four corners may belong to a rotated code, so the upright box around them is taken:
        // (10,0), (20,10), (10,20) and (0,10) give a box from (0,0) to (20,20). It is relative to
        // the image passed in; for a cut-out region the caller must add the region's offset.
        double x0 = pos[0].x, x1 = pos[0].x, y0 = pos[0].y, y1 = pos[0].y;
        for (const auto& pt : pos) {
            x0 = std::min<double>(x0, pt.x);
            x1 = std::max<double>(x1, pt.x);
            y0 = std::min<double>(y0, pt.y);
            y1 = std::max<double>(y1, pt.y);
        }
        out.push_back(
            DecodedCode{QString::fromStdString(r.text()), QRectF(x0, y0, x1 - x0, y1 - y0)});
    }
    return out;
}

// The upper edge y1 becomes the top pixel row. At 144 dpi and a page height of 800, x 100 to 150
// and y 700 to 750 become pixels 200 to 300 across and 100 to 200 down. Fractions are rounded
// outwards, so the cut never loses part of the rectangle to rounding.
QImage pdf_region(const QImage& page_image, double x0, double y0, double x1, double y1, double dpi,
                  double page_height) {
    const double k = dpi / 72.0;
    const QRectF pixels(QPointF(x0 * k, (page_height - y1) * k),
                        QPointF(x1 * k, (page_height - y0) * k));
    return page_image.copy(pixels.toAlignedRect());
}

// The reverse of pdf_region's mapping, without rounding: with its example numbers, pixels 200 to
// 300 and 100 to 200 lead back to x 100 to 150 and y 700 to 750. The pixels must be those of the
// whole page image.
PdfTextBox image_rect_to_pdf(const QRectF& pixels, double dpi, double page_height) {
    const double k = 72.0 / dpi;
    return PdfTextBox{QString(), pixels.left() * k, page_height - pixels.bottom() * k,
                      pixels.right() * k, page_height - pixels.top() * k};
}

} // namespace fxl::test
