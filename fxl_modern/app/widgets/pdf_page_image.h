#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <memory>

namespace fxl::app {

// Pages of a PDF held in memory, rendered by Qt PDF: the preview and the printing show the
// pages the export writes, never a drawing of their own. Usable on any thread; each instance
// belongs to the thread that uses it.
class PdfPageImages final {
public:
    // Reads the document; page_count() is 0 when it cannot be read.
    explicit PdfPageImages(const QByteArray& pdf);
    ~PdfPageImages();
    PdfPageImages(const PdfPageImages&) = delete;
    PdfPageImages& operator=(const PdfPageImages&) = delete;

    int page_count() const;
    // The page's size in points (1/72 inch).
    QSizeF page_size_pt(int page) const;
    // The page at `size` pixels: the drawn texts and lines on a transparent ground, so that
    // whatever lies below (paper, guides) shows through. A null image for a missing page.
    QImage render(int page, const QSize& size) const;

private:
    struct Data;
    std::unique_ptr<Data> data_;
};

// The smallest rectangle of the image holding a pixel that is not fully transparent; an empty
// rectangle when there is none.
QRect ink_bounds(const QImage& image);

} // namespace fxl::app
