/*
 * Draws PDF pages through libharu and hands the finished document back as bytes or saves it to a
 * file. A callback stores the library's first failure in the shared State, and check() turns it
 * into an exception once control is back in C++ code. Texts are reduced to Windows-1252 bytes
 * first; the same bytes are then measured with cached glyph widths and drawn, so alignment and
 * fitting match what is printed. A page must be started before anything is drawn or a page size is
 * read.
 */
#include "fxl_modern/services/pdf_canvas.h"

#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/windows1252.h"
#include "fxl_modern/services/save_file.h"

#include <hpdf.h>

#include <QStringView>
#include <cmath>
#include <numbers>
#include <vector>

namespace fxl::services {

namespace {

// The first failure the library reported.
struct ErrorRecord {
    HPDF_STATUS error = HPDF_OK;
    HPDF_STATUS detail = HPDF_OK;
};

void HPDF_STDCALL record_error(HPDF_STATUS error_no, HPDF_STATUS detail_no, void* user_data) {
    // Only remember: throwing through the C library would leave it in a broken state.
    auto* record = static_cast<ErrorRecord*>(user_data);
    // Later failures are often consequences of the first, so only the first code and its detail
    // are kept.
    if (record->error == HPDF_OK) {
        record->error = error_no;
        record->detail = detail_no;
    }
}

} // namespace

QByteArray to_winansi(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    // Going by code points rather than UTF-16 units makes a character outside the basic plane,
    // such as an emoji, one "?" instead of two.
    for (const char32_t cp : QStringView(text).toUcs4()) {
        if (cp == 0xAD) {
            continue; // soft hyphen: its width differs between libharu and the metrics
        }
        // Control characters draw nothing useful in the standard fonts.
        const bool control = cp < 0x20 || cp == 0x7F;
        const auto b = control ? std::nullopt : core::windows1252_byte(cp);
        out.append(b ? static_cast<char>(*b) : '?');
    }
    return out;
}

QString winansi_text(const QString& text) {
    return core::decode_windows1252(to_winansi(text)).value_or(QString());
}

// Lives on the heap behind d_, so the address of `failure` given to the library stays valid for as
// long as the document does.
struct PdfCanvas::State {
    HPDF_Doc doc = nullptr;
    HPDF_Page page = nullptr;
    HPDF_Font fonts[2] = {nullptr, nullptr};
    // Glyph widths per byte in 1/1000 em, taken once from the library's standard metrics.
    std::array<std::array<int, 256>, 2> widths{};
    ErrorRecord failure;
    int pages = 0;
    double width = 0;
    double height = 0;
    // Font and size last set on the current page in the current graphics state.
    int applied_font = -1;
    double applied_size = 0;

    ~State() {
        // Runs before the members are destroyed, so `failure` still exists should the library
        // report something while freeing. It also releases the document when the PdfCanvas
        // constructor throws after creating it.
        if (doc != nullptr) {
            HPDF_Free(doc);
        }
    }

    // Throws when the library reported a failure (through the handler or the return value).
    void check(HPDF_STATUS status = HPDF_OK) const {
        // A recorded failure outranks the status passed in and is never cleared, so after one
        // every later check throws the same code. A failure known only from a return value is
        // shown with detail 0.
        const HPDF_STATUS code = failure.error != HPDF_OK ? failure.error : status;
        if (code == HPDF_OK) {
            return;
        }
        throw core::PdfError(
            QStringLiteral(
                "Die PDF-Datei konnte nicht erzeugt werden (PDF-Fehler 0x%1, Detail %2).")
                .arg(static_cast<unsigned>(code), 4, 16, QLatin1Char('0'))
                .arg(static_cast<unsigned>(failure.error != HPDF_OK ? failure.detail : 0)));
    }

    HPDF_Page current_page() const {
        check();
        if (page == nullptr) {
            throw core::PdfError(QStringLiteral(
                "Die PDF-Datei konnte nicht erzeugt werden (keine Seite angelegt)."));
        }
        return page;
    }

    double width_of(const QByteArray& bytes, Font font, double size) const {
        const auto& table = widths[static_cast<int>(font)];
        long total = 0;
        for (const char ch : bytes) {
            // The cast matters where char is signed: "ü" is byte 0xFC and must index entry 252,
            // not a negative one. Five digits of 556 units each total 2780, which at size 10 gives
            // 27.8 points.
            total += table[static_cast<unsigned char>(ch)];
        }
        return static_cast<double>(total) * size / 1000.0;
    }
};

PdfCanvas::PdfCanvas(PageStreams streams)
    : d_(std::make_unique<State>()) {
    // Objects come from blocks of 64 KB that are released together: a document is made of
    // hundreds of thousands of small objects, all freed at its end.
    d_->doc = HPDF_NewEx(record_error, nullptr, nullptr, 64 * 1024, &d_->failure);
    if (d_->doc == nullptr) {
        throw core::PdfError(
            QStringLiteral("Die PDF-Datei konnte nicht erzeugt werden (zu wenig Speicher)."));
    }
    // Plain leaves only the page contents uncompressed; images and metadata are still compressed.
    // The mode has to be set before pages are added, because a page takes it over when it is
    // created.
    d_->check(HPDF_SetCompressionMode(d_->doc, streams == PageStreams::Compressed
                                                   ? HPDF_COMP_ALL
                                                   : HPDF_COMP_ALL & ~HPDF_COMP_TEXT));
    // Pages go into intermediate page-tree nodes: a single node's list of pages is a PDF array,
    // which the library refuses beyond 32,767 entries.
    d_->check(HPDF_SetPagesConfiguration(d_->doc, 1000));
    const char* names[2] = {"Helvetica", "Helvetica-Bold"};
    for (int f = 0; f < 2; ++f) {
        d_->fonts[f] = HPDF_GetFont(d_->doc, names[f], "WinAnsiEncoding");
        d_->check();
        // Entries below 0x20 stay 0; to_winansi never produces those bytes.
        for (int b = 0x20; b < 256; ++b) {
            const HPDF_BYTE byte = static_cast<HPDF_BYTE>(b);
            d_->widths[f][b] = static_cast<int>(HPDF_Font_TextWidth(d_->fonts[f], &byte, 1).width);
        }
        d_->check();
    }
}

PdfCanvas::~PdfCanvas() = default;

// A4 comes to about 595.28 × 841.89 points. The new page becomes current only after both sizes are
// set, so a failure on the way neither changes the current page nor counts as one.
void PdfCanvas::new_page(PageSize size) {
    d_->check();
    HPDF_Page page = HPDF_AddPage(d_->doc);
    d_->check();
    const double w = size == PageSize::A4 ? mm(210) : mm(148);
    const double h = size == PageSize::A4 ? mm(297) : mm(210);
    d_->check(HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(w)));
    d_->check(HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(h)));
    d_->page = page;
    d_->width = w;
    d_->height = h;
    // A page starts without a font, even if the previous page used the same one.
    d_->applied_font = -1;
    ++d_->pages;
}

int PdfCanvas::page_count() const {
    return d_->pages;
}

double PdfCanvas::page_width() const {
    // Called for its checks alone: without a page this throws instead of returning a width of 0.
    d_->current_page();
    return d_->width;
}

double PdfCanvas::page_height() const {
    d_->current_page();
    return d_->height;
}

double PdfCanvas::text_width(const QString& text, Font font, double size) const {
    return d_->width_of(to_winansi(text), font, size);
}

void PdfCanvas::text(double x, double y, const QString& text, Font font, double size, Align align) {
    HPDF_Page page = d_->current_page();
    const QByteArray bytes = to_winansi(text);
    // Reached for an empty text and for one made only of soft hyphens. The page is still required,
    // as it was checked above.
    if (bytes.isEmpty()) {
        return;
    }
    if (align != Align::Left) {
        const double w = d_->width_of(bytes, font, size);
        // With x = 100 and a width of 40, centred text starts at 80 and right-aligned text at 60.
        x -= align == Align::Center ? w / 2 : w;
    }
    d_->check(HPDF_Page_BeginText(page));
    const int f = static_cast<int>(font);
    // Setting the font only when it changes keeps repeated operators out of the page contents. The
    // cache has to follow the page's graphics state, which is why new_page and restore_state reset
    // it.
    if (d_->applied_font != f || d_->applied_size != size) {
        d_->check(HPDF_Page_SetFontAndSize(page, d_->fonts[f], static_cast<HPDF_REAL>(size)));
        d_->applied_font = f;
        d_->applied_size = size;
    }
    // The library reads up to the terminating zero byte. to_winansi turns a zero character into
    // "?", so no text ends early here.
    d_->check(HPDF_Page_TextOut(page, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(y),
                                bytes.constData()));
    d_->check(HPDF_Page_EndText(page));
}

FittedText PdfCanvas::fit_text(const QString& text, Font font, double start_size, double max_width,
                               double floor_size, bool cut) const {
    d_->check();
    QByteArray bytes = to_winansi(text);
    double size = start_size;
    // The size is tested before each step: from 10 with a floor of 8 the result is 10, 9.5, 9, 8.5
    // or 8. If the start is already at or below the floor, it stays as it is.
    while (size > floor_size && d_->width_of(bytes, font, size) > max_width) {
        size -= 0.5;
    }
    if (cut && d_->width_of(bytes, font, size) > max_width) {
        const auto& table = d_->widths[static_cast<int>(font)];
        const double dots = d_->width_of(QByteArrayLiteral("..."), font, size);
        // Running widths of the prefixes, so that cutting a long text stays linear.
        std::vector<long> prefix(static_cast<size_t>(bytes.size()) + 1, 0);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            prefix[static_cast<size_t>(i) + 1] =
                prefix[static_cast<size_t>(i)] + table[static_cast<unsigned char>(bytes[i])];
        }
        // Each byte is one character, so a cut never splits one. Ten zeros in Helvetica at size 10
        // with a maximum of 30 points: each takes 5.56 and the dots 8.34, so three are kept
        // (25.02), as four would need 30.58.
        qsizetype keep = bytes.size();
        while (keep > 0 &&
               static_cast<double>(prefix[static_cast<size_t>(keep)]) * size / 1000.0 + dots >
                   max_width) {
            --keep;
        }
        bytes = keep > 0 ? bytes.left(keep) + "..." : QByteArray();
    }
    // Decoding gives the text as it will be drawn, so passing it to text() at this size yields the
    // same bytes and the measured width.
    return FittedText{core::decode_windows1252(bytes).value_or(QString()), size};
}

// Applies to texts as well as rectangles, since glyphs are filled. Components outside 0 to 1 are
// refused by the library and end in a PdfError.
void PdfCanvas::set_fill(const Rgb& colour) {
    d_->check(HPDF_Page_SetRGBFill(d_->current_page(), static_cast<HPDF_REAL>(colour.r),
                                   static_cast<HPDF_REAL>(colour.g),
                                   static_cast<HPDF_REAL>(colour.b)));
}

// 0 is black and 1 is white.
void PdfCanvas::set_fill_gray(double gray) {
    d_->check(HPDF_Page_SetGrayFill(d_->current_page(), static_cast<HPDF_REAL>(gray)));
}

void PdfCanvas::set_stroke(const Rgb& colour) {
    d_->check(HPDF_Page_SetRGBStroke(d_->current_page(), static_cast<HPDF_REAL>(colour.r),
                                     static_cast<HPDF_REAL>(colour.g),
                                     static_cast<HPDF_REAL>(colour.b)));
}

void PdfCanvas::set_stroke_gray(double gray) {
    d_->check(HPDF_Page_SetGrayStroke(d_->current_page(), static_cast<HPDF_REAL>(gray)));
}

void PdfCanvas::set_line_width(double width) {
    d_->check(HPDF_Page_SetLineWidth(d_->current_page(), static_cast<HPDF_REAL>(width)));
}

void PdfCanvas::line(double x1, double y1, double x2, double y2) {
    HPDF_Page page = d_->current_page();
    d_->check(HPDF_Page_MoveTo(page, static_cast<HPDF_REAL>(x1), static_cast<HPDF_REAL>(y1)));
    d_->check(HPDF_Page_LineTo(page, static_cast<HPDF_REAL>(x2), static_cast<HPDF_REAL>(y2)));
    // Painting ends the path. Until then the library accepts no colour, line width or text calls
    // on the page.
    d_->check(HPDF_Page_Stroke(page));
}

void PdfCanvas::fill_rect(double x, double y, double width, double height) {
    HPDF_Page page = d_->current_page();
    d_->check(HPDF_Page_Rectangle(page, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(y),
                                  static_cast<HPDF_REAL>(width), static_cast<HPDF_REAL>(height)));
    d_->check(HPDF_Page_Fill(page));
}

void PdfCanvas::image_png(const QByteArray& png, double x, double y, double width, double height) {
    HPDF_Page page = d_->current_page();
    HPDF_Image image =
        HPDF_LoadPngImageFromMem(d_->doc, reinterpret_cast<const HPDF_BYTE*>(png.constData()),
                                 static_cast<HPDF_UINT>(png.size()));
    // A recorded failure is reported with its code; the test below covers a null image without
    // one.
    d_->check();
    if (image == nullptr) {
        throw core::PdfError(QStringLiteral(
            "Die PDF-Datei konnte nicht erzeugt werden (ein Bild ließ sich nicht einbetten)."));
    }
    d_->check(HPDF_Page_DrawImage(page, image, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(y),
                                  static_cast<HPDF_REAL>(width), static_cast<HPDF_REAL>(height)));
}

void PdfCanvas::image_bits(const QByteArray& bits, int pixels, int rows, double x, double y,
                           double width, double height) {
    HPDF_Page page = d_->current_page();
    const int stride = (pixels + 7) / 8;
    // The library gets a bare pointer and reads stride × rows bytes from it, so a short buffer
    // must be refused here. For 23 × 23 pixels the stride is 3 and at least 69 bytes are needed.
    // The product is formed in qsizetype so that large sizes do not overflow int.
    if (pixels <= 0 || rows <= 0 || bits.size() < static_cast<qsizetype>(stride) * rows) {
        throw core::PdfError(QStringLiteral(
            "Die PDF-Datei konnte nicht erzeugt werden (ein Bild ließ sich nicht einbetten)."));
    }
    // Stored with the fax compression made for black-and-white pictures. Its encoder takes set
    // bits as black and the decoder is told to give black as 0, which DeviceGray shows black.
    HPDF_Image image = HPDF_Image_LoadRaw1BitImageFromMem(
        d_->doc, reinterpret_cast<const HPDF_BYTE*>(bits.constData()),
        static_cast<HPDF_UINT>(pixels), static_cast<HPDF_UINT>(rows),
        static_cast<HPDF_UINT>(stride), HPDF_FALSE, HPDF_TRUE);
    if (image == nullptr) {
        throw core::PdfError(QStringLiteral(
            "Die PDF-Datei konnte nicht erzeugt werden (ein Bild ließ sich nicht einbetten)."));
    }
    d_->check(HPDF_Page_DrawImage(page, image, static_cast<HPDF_REAL>(x), static_cast<HPDF_REAL>(y),
                                  static_cast<HPDF_REAL>(width), static_cast<HPDF_REAL>(height)));
}

void PdfCanvas::save_state() {
    // Saving leaves the current font in force, so the font cache stays valid.
    d_->check(HPDF_Page_GSave(d_->current_page()));
}

void PdfCanvas::restore_state() {
    d_->check(HPDF_Page_GRestore(d_->current_page()));
    d_->applied_font = -1; // the restored state may carry another font
}

// There is no call to set a matrix outright; only restore_state takes a change back, so callers
// bracket it with save_state and restore_state.
void PdfCanvas::concat(double a, double b, double c, double d, double e, double f) {
    d_->check(HPDF_Page_Concat(d_->current_page(), static_cast<HPDF_REAL>(a),
                               static_cast<HPDF_REAL>(b), static_cast<HPDF_REAL>(c),
                               static_cast<HPDF_REAL>(d), static_cast<HPDF_REAL>(e),
                               static_cast<HPDF_REAL>(f)));
}

// The latest transformation acts on coordinates first: translate followed by rotate turns what is
// drawn around the translated point.
void PdfCanvas::translate(double dx, double dy) {
    concat(1, 0, 0, 1, dx, dy);
}

void PdfCanvas::rotate(double degrees) {
    const double r = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(r);
    const double s = std::sin(r);
    // For 90 degrees the matrix is (0 1 -1 0 0 0), which takes the point (1, 0) to (0, 1).
    concat(c, s, -s, c, 0, 0);
}

QByteArray PdfCanvas::to_bytes() {
    d_->check();
    d_->check(HPDF_SaveToStream(d_->doc));
    const HPDF_UINT32 size = HPDF_GetStreamSize(d_->doc);
    d_->check();
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    // Goes in as the room available and comes back as the number of bytes read.
    HPDF_UINT32 read = size;
    if (size > 0) {
        const HPDF_STATUS status =
            HPDF_ReadFromStream(d_->doc, reinterpret_cast<HPDF_BYTE*>(out.data()), &read);
        // The memory stream reports its end as a status of its own; only a short read is bad.
        d_->check(status == HPDF_STREAM_EOF ? HPDF_OK : status);
        if (read != size) {
            // Always throws, since this status is not HPDF_OK; a truncated document is never
            // returned.
            d_->check(HPDF_STREAM_EOF);
        }
    }
    HPDF_ResetStream(d_->doc);
    d_->check();
    return out;
}

void PdfCanvas::save(const QString& path) {
    // The bytes are complete before saving starts, so a failure while building them leaves the
    // target file untouched.
    save_file_atomically(path, to_bytes());
}

} // namespace fxl::services
