#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

namespace fxl::test {

// One word as a PDF viewer extracts it. The box is in points with the origin at the page's
// top-left corner and y downwards (the viewer's convention, not PDF's).
struct PdfWord {
    QString text;
    QRectF box;
};

struct PdfPageText {
    QSizeF size; // points
    std::vector<PdfWord> words;
    // Words joined by blanks into lines (words whose vertical centres lie within 2 pt), lines
    // from top to bottom, words left to right.
    QStringList lines() const;
    // The first word with exactly this text, or nullptr.
    const PdfWord* find(const QString& text) const;
};

// Every page's text of a PDF file or of PDF bytes; an unreadable document gives no pages.
std::vector<PdfPageText> read_pdf_text(const QString& path);
std::vector<PdfPageText> read_pdf_text_from_data(const QByteArray& data);
int pdf_page_count(const QString& path);
// One page rendered at `dpi` (page index from 0); a null image when it cannot be rendered.
QImage render_pdf_page(const QString& path, int page, double dpi = 72.0);

} // namespace fxl::test
