/*
 * Reads PDFs back through Poppler for tests: words with their boxes, page counts and rendered
 * pages. Both text readers pass a loaded document to read_document, which copies its content into
 * plain values, so the result outlives the document. lines() and find() work on these copies
 * alone.
 */
#include "support/pdf_reader.h"

#include <poppler-qt6.h>

#include <algorithm>
#include <memory>

namespace fxl::test {

namespace {

// Takes over the document and frees it on return. A password-locked document is treated like one
// that failed to load.
std::vector<PdfPageText> read_document(std::unique_ptr<Poppler::Document> doc) {
    std::vector<PdfPageText> pages;
    if (!doc || doc->isLocked()) {
        return pages;
    }
    for (int i = 0; i < doc->numPages(); ++i) {
        std::unique_ptr<Poppler::Page> page = doc->page(i);
        PdfPageText out;
        if (page) {
            out.size = page->pageSizeF();
            for (const auto& box : page->textList()) {
                out.words.push_back(PdfWord{box->text(), box->boundingBox()});
            }
        }
        // A page Poppler does not deliver is still added, without size or words, so that index i
        // stays page i.
        pages.push_back(std::move(out));
    }
    return pages;
}

} // namespace

QStringList PdfPageText::lines() const {
    std::vector<const PdfWord*> sorted;
    for (const auto& w : words) {
        sorted.push_back(&w);
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const PdfWord* a, const PdfWord* b) {
        return a->box.center().y() < b->box.center().y();
    });
    QStringList result;
    size_t i = 0;
    while (i < sorted.size()) {
        const double y = sorted[i]->box.center().y();
        std::vector<const PdfWord*> line;
        // The distance counts from the line's first word, not from the previous one, so a line
        // cannot drift downwards: centres 100, 101.5 and 103 give one line with the first two and
        // another with the third.
        while (i < sorted.size() && sorted[i]->box.center().y() - y < 2.0) {
            line.push_back(sorted[i]);
            ++i;
        }
        std::stable_sort(line.begin(), line.end(), [](const PdfWord* a, const PdfWord* b) {
            return a->box.left() < b->box.left();
        });
        QStringList texts;
        for (const auto* w : line) {
            texts << w->text;
        }
        result << texts.join(QLatin1Char(' '));
    }
    return result;
}

// The pointer leads into words and becomes invalid when that vector changes or is destroyed.
const PdfWord* PdfPageText::find(const QString& text) const {
    for (const auto& w : words) {
        if (w.text == text) {
            return &w;
        }
    }
    return nullptr;
}

std::vector<PdfPageText> read_pdf_text(const QString& path) {
    return read_document(Poppler::Document::load(path));
}

std::vector<PdfPageText> read_pdf_text_from_data(const QByteArray& data) {
    return read_document(Poppler::Document::loadFromData(data));
}

int pdf_page_count(const QString& path) {
    auto doc = Poppler::Document::load(path);
    return doc && !doc->isLocked() ? doc->numPages() : 0;
}

QImage render_pdf_page(const QString& path, int page, double dpi) {
    auto doc = Poppler::Document::load(path);
    if (!doc || doc->isLocked() || page < 0 || page >= doc->numPages()) {
        return {};
    }
    auto p = doc->page(page);
    return p ? p->renderToImage(dpi, dpi) : QImage();
}

} // namespace fxl::test
