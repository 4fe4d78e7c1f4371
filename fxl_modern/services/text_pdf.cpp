/*
 * Collects drawing operators page by page in memory and turns them into a complete PDF file in one
 * pass at the end. Drawing calls append to the page added last, so pages are filled one after
 * another. Object numbers are computed from the page index, which lets the writer refer to objects
 * it has not written yet. Text calls remember the font and size last set and leave out repeats; a
 * new page or a restored graphics state clears that memory. Producing the bytes changes nothing in
 * the object.
 */
#include "fxl_modern/services/text_pdf.h"

#include "fxl_modern/core/errors.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace fxl::services {

namespace {

// Object numbers: the catalog, the page tree's root, the document information, the first node
// of pages, the two fonts; then three per page (page, contents, length of the contents) and
// one more for each further node of pages, made when the page that opens it is added.
constexpr int kCatalog = 1;
// The numbers of catalog, root and information also stand as plain text in the references to_bytes
// writes ("/Root 1 0 R", "/Pages 2 0 R", "/Info 3 0 R"); a change here needs the same change
// there.
constexpr int kRoot = 2;
constexpr int kInfo = 3;
constexpr int kFirstNode = 4;
// Indexed by the numeric value of Font, so the order has to agree with kFontNames in to_bytes.
constexpr int kFontObject[2] = {5, 6}; // Helvetica, Helvetica-Bold
constexpr int kFirstPage = 7;
// Pages per node of the page tree, as PdfCanvas configures the library.
constexpr int kPagesPerNode = 1000;

// The last term leaves one number free for each further node: page 0 is object 7, page 999 is
// 3004, and page 1000 is 3008 because 3007 goes to the second node.
int page_object(int page) {
    return kFirstPage + 3 * page + page / kPagesPerNode;
}

// A further node takes the number just before its first page. The first node needs a fixed number,
// since the one before page 0 belongs to a font.
int node_object(int node) {
    return node == 0 ? kFirstNode : page_object(node * kPagesPerNode) - 1;
}

double width_of(TextPdf::PageSize size) {
    return size == TextPdf::PageSize::A4 ? mm(210) : mm(148);
}

double height_of(TextPdf::PageSize size) {
    return size == TextPdf::PageSize::A4 ? mm(297) : mm(210);
}

void append_int(QByteArray& out, long long value) {
    char buf[24];
    const int n = std::snprintf(buf, sizeof buf, "%lld", value);
    out.append(buf, n);
}

// Bytes written as they are inside a string; every other one as a three-digit octal escape.
bool plain_in_string(unsigned char c) {
    if (c < 0x20 || c > 0x7E) {
        return false;
    }
    switch (c) {
    case '\\':
    case '%':
    case '#':
    case '/':
    case '(':
    case ')':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
        return false;
    default:
        return true;
    }
}

void append_string(QByteArray& out, const QByteArray& bytes) {
    out.append('(');
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (plain_in_string(c)) {
            out.append(ch);
        } else {
            // Three octal digits each time, so that a digit following in the text cannot be read
            // as part of the escape: byte 0xE4 becomes \344.
            const char escaped[4] = {'\\', static_cast<char>('0' + (c >> 6)),
                                     static_cast<char>('0' + ((c >> 3) & 7)),
                                     static_cast<char>('0' + (c & 7))};
            out.append(escaped, 4);
        }
    }
    out.append(')');
}

// Operands come before their operator in PDF page content. to_bytes also passes "]" as the
// operator to close an array of numbers.
void append_reals(QByteArray& out, std::initializer_list<double> values, const char* op) {
    for (const double v : values) {
        append_pdf_real(out, v);
        out.append(' ');
    }
    out.append(op);
    out.append('\n');
}

} // namespace

void append_pdf_real(QByteArray& out, double value) {
    // The steps and types of the library's own conversion, so that every coordinate comes out
    // the same: single precision, the integer part rounded up from 5e-6 below, five decimals.
    float v = std::clamp(static_cast<float>(value), -32767.0f, 32767.0f);
    char buf[24];
    char* s = buf;
    if (v < 0) {
        *s++ = '-';
        v = -v;
    }
    // The same small addend in both lines lets a value just below an integer carry over: 1.999996
    // gives whole 2 and fraction 0, hence "2". Without it in the first line, whole would be 1 and
    // the fraction 100000, printed as "1.100000".
    const auto whole = static_cast<std::int32_t>(v + 0.000005);
    auto fraction = static_cast<std::int32_t>(static_cast<float>(v - whole + 0.000005) * 100000);
    s += std::snprintf(s, static_cast<size_t>(buf + sizeof buf - s), "%d.%05d", whole,
                       static_cast<int>(fraction));
    // Trailing zeros and then the point go, never the first character.
    --s;
    // The point stops this loop, so zeros of the integer part stay: "100.00000" ends as "100".
    while (s > buf && *s == '0') {
        --s;
    }
    if (s > buf && *s == '.') {
        --s;
    }
    out.append(buf, s - buf + 1);
}

TextPdf::TextPdf(QByteArray producer)
    : producer_(std::move(producer)) {}

// The reference holds only until the next new_page, whose push_back may move the pages in memory.
TextPdf::Page& TextPdf::current() {
    if (pages_.empty()) {
        throw core::PdfError(
            QStringLiteral("Die PDF-Datei konnte nicht erzeugt werden (keine Seite angelegt)."));
    }
    return pages_.back();
}

const TextPdf::Page& TextPdf::current() const {
    return const_cast<TextPdf*>(this)->current();
}

void TextPdf::new_page(PageSize size) {
    Page page;
    page.size = size;
    page.content.reserve(256);
    pages_.push_back(std::move(page));
    // A page's content starts with no font selected, so its first text must write one even if the
    // previous page ended with the same font.
    applied_font_ = -1;
}

double TextPdf::page_width() const {
    return width_of(current().size);
}

double TextPdf::page_height() const {
    return height_of(current().size);
}

double TextPdf::text_width(const QString& text, Font font, double size) const {
    return standard_text_width(to_winansi(text), font == Font::HelveticaBold, size);
}

void TextPdf::text(double x, double y, const QString& text, Font font, double size, Align align) {
    Page& page = current();
    const QByteArray bytes = to_winansi(text);
    // Text without bytes leaves no trace, not even a font entry on the page; a missing page has
    // already thrown above.
    if (bytes.isEmpty()) {
        return;
    }
    // The text is drawn rightwards from x, so x moves to the left edge: with a width of 100, x =
    // 300 becomes 250 for Center and 200 for the remaining alignment.
    if (align != Align::Left) {
        const double w = standard_text_width(bytes, font == Font::HelveticaBold, size);
        x -= align == Align::Center ? w / 2 : w;
    }
    QByteArray& out = page.content;
    out.append("BT\n");
    const int f = static_cast<int>(font);
    // Font and size outlast the ET that ends a text object, so they are written only when one of
    // them differs from the last text.
    if (applied_font_ != f || applied_size_ != size) {
        auto known = std::find(page.fonts.begin(), page.fonts.end(), font);
        // The resource name is the position in page.fonts, so /F1 is the bold font on a page that
        // uses bold first. push_back invalidates the iterator, hence the new one.
        if (known == page.fonts.end()) {
            page.fonts.push_back(font);
            known = page.fonts.end() - 1;
        }
        out.append("/F");
        append_int(out, known - page.fonts.begin() + 1);
        out.append(' ');
        append_reals(out, {size}, "Tf");
        applied_font_ = f;
        applied_size_ = size;
    }
    // BT resets the text position, which makes x and y absolute instead of relative to the
    // previous text.
    append_reals(out, {x, y}, "Td");
    append_string(out, bytes);
    out.append(" Tj\nET\n");
}

FittedText TextPdf::fit_text(const QString& text, Font font, double start_size, double max_width,
                             double floor_size, bool cut) const {
    return fit_standard_text(text, font == Font::HelveticaBold, start_size, max_width, floor_size,
                             cut);
}

void TextPdf::set_fill(const Rgb& colour) {
    append_reals(current().content, {colour.r, colour.g, colour.b}, "rg");
}

void TextPdf::set_stroke(const Rgb& colour) {
    append_reals(current().content, {colour.r, colour.g, colour.b}, "RG");
}

void TextPdf::set_line_width(double width) {
    append_reals(current().content, {width}, "w");
}

void TextPdf::line(double x1, double y1, double x2, double y2) {
    QByteArray& out = current().content;
    append_reals(out, {x1, y1}, "m");
    append_reals(out, {x2, y2}, "l");
    out.append("S\n");
}

void TextPdf::save_state() {
    current().content.append("q\n");
}

void TextPdf::restore_state() {
    current().content.append("Q\n");
    applied_font_ = -1; // the restored state may carry another font
}

void TextPdf::concat(double a, double b, double c, double d, double e, double f) {
    append_reals(current().content, {a, b, c, d, e, f}, "cm");
}

QByteArray TextPdf::to_bytes() const {
    const int pages = page_count();
    // Rounds up: 1000 pages need one node, 1001 need two. A document without pages still gets the
    // first node, with a count of 0.
    const int nodes = std::max(1, (pages + kPagesPerNode - 1) / kPagesPerNode);
    // One past the highest object number, counting the reserved entry 0: a single page gives 7 + 3
    // = 10, for objects 0 to 9.
    const int objects = pages == 0 ? kFirstPage : page_object(pages - 1) + 3;

    QByteArray out;
    size_t content_bytes = 0;
    for (const Page& page : pages_) {
        content_bytes += static_cast<size_t>(page.content.size());
    }
    out.reserve(static_cast<qsizetype>(content_bytes + static_cast<size_t>(pages) * 330 +
                                       static_cast<size_t>(objects) * 20 + 4096));
    std::vector<qsizetype> offset(static_cast<size_t>(objects), 0);
    const auto begin = [&](int object) {
        // The table at the end must point at the object's number, so the position is taken before
        // anything is written.
        offset[static_cast<size_t>(object)] = out.size();
        append_int(out, object);
        out.append(" 0 obj\n");
    };

    out.append("%PDF-1.3\n%\xB7\xBE\xAD\xAA\n");
    begin(kCatalog);
    out.append("<<\n/Type /Catalog\n/Pages 2 0 R\n>>\nendobj\n");
    begin(kRoot);
    out.append("<<\n/Type /Pages\n/Kids [ ");
    for (int n = 0; n < nodes; ++n) {
        append_int(out, node_object(n));
        out.append(" 0 R ");
    }
    out.append("]\n/Count ");
    append_int(out, pages);
    out.append("\n>>\nendobj\n");
    begin(kInfo);
    out.append("<<\n/Producer ");
    append_string(out, producer_);
    out.append("\n>>\nendobj\n");

    const auto write_node = [&](int n) {
        begin(node_object(n));
        out.append("<<\n/Type /Pages\n/Kids [ ");
        // The last node may be partly filled: with 1001 pages, node 1 covers page 1000 alone and
        // its count is 1.
        const int last = std::min(pages, (n + 1) * kPagesPerNode);
        for (int p = n * kPagesPerNode; p < last; ++p) {
            append_int(out, page_object(p));
            out.append(" 0 R ");
        }
        out.append("]\n/Count ");
        append_int(out, last - n * kPagesPerNode);
        out.append("\n/Parent 2 0 R\n>>\nendobj\n");
    };
    write_node(0);
    static const char* const kFontNames[2] = {"Helvetica", "Helvetica-Bold"};
    for (int f = 0; f < 2; ++f) {
        begin(kFontObject[f]);
        out.append("<<\n/Type /Font\n/BaseFont /");
        out.append(kFontNames[f]);
        out.append("\n/Subtype /Type1\n/Encoding /WinAnsiEncoding\n>>\nendobj\n");
    }

    for (int p = 0; p < pages; ++p) {
        // Written just ahead of its first page, so the objects stand in the file in the order of
        // their numbers.
        if (p > 0 && p % kPagesPerNode == 0) {
            write_node(p / kPagesPerNode);
        }
        const Page& page = pages_[static_cast<size_t>(p)];
        const int id = page_object(p);
        begin(id);
        out.append("<<\n/Type /Page\n/MediaBox [ 0 0 ");
        append_reals(out, {width_of(page.size), height_of(page.size)}, "]");
        out.append("/Contents ");
        append_int(out, id + 1);
        out.append(" 0 R\n/Resources <<\n/ProcSet [ /PDF /Text /ImageB /ImageC /ImageI ]\n");
        if (!page.fonts.empty()) {
            out.append("/Font <<\n");
            for (size_t f = 0; f < page.fonts.size(); ++f) {
                out.append("/F");
                append_int(out, static_cast<long long>(f) + 1);
                out.append(' ');
                append_int(out, kFontObject[static_cast<int>(page.fonts[f])]);
                out.append(" 0 R\n");
            }
            out.append(">>\n");
        }
        out.append(">>\n/Parent ");
        append_int(out, node_object(p / kPagesPerNode));
        out.append(" 0 R\n>>\nendobj\n");

        begin(id + 1);
        out.append("<<\n/Length ");
        // The length is a reference to the object after the stream. It counts the content alone,
        // without the line breaks after "stream" and before "endstream".
        append_int(out, id + 2);
        out.append(" 0 R\n>>\nstream\r\n");
        out.append(page.content);
        out.append("\nendstream\nendobj\n");
        begin(id + 2);
        append_int(out, page.content.size());
        out.append("\nendobj\n");
    }

    const qsizetype xref = out.size();
    out.append("xref\n0 ");
    append_int(out, objects);
    out.append("\n0000000000 65535 f\r\n");
    for (int o = 1; o < objects; ++o) {
        char entry[24];
        // Each entry must be exactly 20 bytes, line end included, because PDF readers find an
        // entry by multiplying its number.
        const int n = std::snprintf(entry, sizeof entry, "%010lld 00000 n\r\n",
                                    static_cast<long long>(offset[static_cast<size_t>(o)]));
        out.append(entry, n);
    }
    out.append("trailer\n<<\n/Root 1 0 R\n/Info 3 0 R\n/Size ");
    append_int(out, objects);
    out.append("\n>>\nstartxref\n");
    append_int(out, xref);
    out.append("\n%%EOF\n");
    return out;
}

} // namespace fxl::services
