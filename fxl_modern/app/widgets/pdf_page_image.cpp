/*
 * Opens a PDF from bytes in memory, renders its pages on request and finds the drawn area of an
 * image. Size and rendering check the page against page_count(), which is 0 unless the document is
 * ready, so an unreadable PDF gives empty sizes and null images.
 */
#include "fxl_modern/app/widgets/pdf_page_image.h"

#include <QBuffer>
#include <QPdfDocument>
#include <algorithm>

namespace fxl::app {

// Members are destroyed in reverse order: the document goes before the buffer it reads from, and
// the buffer before its bytes. This order must stay.
struct PdfPageImages::Data {
    QByteArray bytes;
    QBuffer buffer;
    QPdfDocument document;
};

PdfPageImages::PdfPageImages(const QByteArray& pdf)
    : data_(std::make_unique<Data>()) {
    data_->bytes = pdf;
    data_->buffer.setBuffer(&data_->bytes);
    data_->buffer.open(QIODevice::ReadOnly);
    // A buffer is read at once (it is no sequential device), so the document is ready here.
    data_->document.load(&data_->buffer);
}

PdfPageImages::~PdfPageImages() = default;

int PdfPageImages::page_count() const {
    return data_->document.status() == QPdfDocument::Status::Ready ? data_->document.pageCount()
                                                                   : 0;
}

QSizeF PdfPageImages::page_size_pt(int page) const {
    return page >= 0 && page < page_count() ? data_->document.pagePointSize(page) : QSizeF();
}

QImage PdfPageImages::render(int page, const QSize& size) const {
    if (page < 0 || page >= page_count() || size.isEmpty()) {
        return {};
    }
    return data_->document.render(page, size);
}

QRect ink_bounds(const QImage& image) {
    // The scan reads 32-bit QRgb pixels, so other formats are converted first. Alpha has the same
    // place in both accepted formats.
    const QImage argb = image.format() == QImage::Format_ARGB32 ||
                                image.format() == QImage::Format_ARGB32_Premultiplied
                            ? image
                            : image.convertToFormat(QImage::Format_ARGB32);
    int left = argb.width();
    int right = -1;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        int first = -1;
        int last = -1;
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 0) {
                if (first < 0) {
                    first = x;
                }
                last = x;
            }
        }
        if (first < 0) {
            continue;
        }
        if (top < 0) {
            top = y;
        }
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    // Both corners belong to the rectangle: ink from (2, 3) to (5, 3) gives width 4 and height 1.
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace fxl::app
