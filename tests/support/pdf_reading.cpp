#include "support/pdf_reading.h"

#include <ZXing/ReadBarcode.h>
#include <poppler-qt6.h>

#include <algorithm>

namespace fxl::test {

namespace {

std::unique_ptr<Poppler::Page> page_of(const Poppler::Document* doc, int page) {
    if (!doc || page < 0 || page >= doc->numPages()) {
        return nullptr;
    }
    return doc->page(page);
}

} // namespace

PdfDocument::PdfDocument(const QString& path)
    : doc_(Poppler::Document::load(path)) {
    if (doc_ && doc_->isLocked()) {
        doc_.reset();
    }
}

PdfDocument PdfDocument::from_data(const QByteArray& data) {
    PdfDocument d;
    d.doc_ = Poppler::Document::loadFromData(data);
    if (d.doc_ && d.doc_->isLocked()) {
        d.doc_.reset();
    }
    return d;
}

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
        out.push_back(PdfTextBox{box->text(), r.left(), h - r.bottom(), r.right(), h - r.top()});
    }
    return out;
}

std::vector<PdfTextBox> PdfDocument::lines(int page) const {
    return lines_in(page, -1e9, -1e9, 1e9, 1e9);
}

std::vector<PdfTextBox> PdfDocument::lines_in(int page, double x0, double y0, double x1,
                                              double y1) const {
    std::vector<PdfTextBox> boxes = texts(page);
    std::erase_if(boxes, [&](const PdfTextBox& b) {
        return b.x_center() < x0 || b.x_center() > x1 || b.y_center() < y0 || b.y_center() > y1;
    });
    std::stable_sort(boxes.begin(), boxes.end(), [](const PdfTextBox& a, const PdfTextBox& b) {
        return a.y_center() > b.y_center();
    });
    std::vector<PdfTextBox> result;
    size_t i = 0;
    while (i < boxes.size()) {
        const double y = boxes[i].y_center();
        size_t end = i;
        while (end < boxes.size() && y - boxes[end].y_center() < 2.0) {
            ++end;
        }
        std::stable_sort(boxes.begin() + static_cast<long>(i),
                         boxes.begin() + static_cast<long>(end),
                         [](const PdfTextBox& a, const PdfTextBox& b) { return a.x0 < b.x0; });
        PdfTextBox line = boxes[i];
        for (size_t k = i + 1; k < end; ++k) {
            line.text += QLatin1Char(' ') + boxes[k].text;
            line.x0 = std::min(line.x0, boxes[k].x0);
            line.x1 = std::max(line.x1, boxes[k].x1);
            line.y0 = std::min(line.y0, boxes[k].y0);
            line.y1 = std::max(line.y1, boxes[k].y1);
        }
        result.push_back(line);
        i = end;
    }
    return result;
}

QString PdfDocument::text(int page) const {
    const auto p = page_of(doc_.get(), page);
    return p ? p->text(QRectF()) : QString();
}

QImage PdfDocument::render(int page, double dpi) const {
    const auto p = page_of(doc_.get(), page);
    return p ? p->renderToImage(dpi, dpi) : QImage();
}

std::vector<DecodedCode> decode_qr_codes(const QImage& image) {
    std::vector<DecodedCode> out;
    if (image.isNull()) {
        return out;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const ZXing::ImageView view(rgb.constBits(), rgb.width(), rgb.height(), ZXing::ImageFormat::RGB,
                                static_cast<int>(rgb.bytesPerLine()));
    const auto results =
        ZXing::ReadBarcodes(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
    for (const auto& r : results) {
        if (!r.isValid()) {
            continue;
        }
        const auto& pos = r.position();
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

QImage pdf_region(const QImage& page_image, double x0, double y0, double x1, double y1, double dpi,
                  double page_height) {
    const double k = dpi / 72.0;
    const QRectF pixels(QPointF(x0 * k, (page_height - y1) * k),
                        QPointF(x1 * k, (page_height - y0) * k));
    return page_image.copy(pixels.toAlignedRect());
}

PdfTextBox image_rect_to_pdf(const QRectF& pixels, double dpi, double page_height) {
    const double k = 72.0 / dpi;
    return PdfTextBox{QString(), pixels.left() * k, page_height - pixels.bottom() * k,
                      pixels.right() * k, page_height - pixels.top() * k};
}

} // namespace fxl::test
