#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <memory>

namespace fxl::services {

// PDF points per millimetre.
inline constexpr double kPointsPerMm = 72.0 / 25.4;
inline constexpr double mm(double millimetres) {
    return millimetres * kPointsPerMm;
}

// The bytes the standard fonts draw for a text: Windows-1252, every character that code page
// cannot represent (and every control character) as "?", soft hyphens left out.
QByteArray to_winansi(const QString& text);
// The same text as it will appear on the page ("Łukasz" gives "?ukasz").
QString winansi_text(const QString& text);

// A colour with components from 0 to 1.
struct Rgb {
    double r = 0;
    double g = 0;
    double b = 0;
};
// 0xRRGGBB as a colour (0xEDEFF2).
constexpr Rgb rgb_hex(unsigned int hex) {
    return Rgb{((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0};
}

// A text shrunk to fit a width: the text to draw (possibly cut, possibly empty) and its size.
struct FittedText {
    QString text;
    double size = 0;
};

// The one PDF drawing surface of the program, over libharu. Units are points, origin at the
// lower left of the page, y upwards. Texts use the unembedded standard fonts Helvetica and
// Helvetica-Bold with WinAnsi encoding. Every failure of the library throws core::PdfError
// with a German message; after a failure the canvas must not be used further.
class PdfCanvas final {
public:
    enum class PageSize { A4, A5 }; // portrait
    enum class Font { Helvetica, HelveticaBold };
    enum class Align { Left, Center, Right };
    // Page contents compressed, or stored as they are: compressing a page of a few short texts
    // costs more time than the bytes it saves.
    enum class PageStreams { Compressed, Plain };

    explicit PdfCanvas(PageStreams streams = PageStreams::Compressed);
    ~PdfCanvas();
    PdfCanvas(const PdfCanvas&) = delete;
    PdfCanvas& operator=(const PdfCanvas&) = delete;

    // Starts a new page, which becomes the page all drawing goes to. Colours, line width and
    // transformations start afresh on every page.
    void new_page(PageSize size = PageSize::A4);
    int page_count() const;
    double page_width() const;
    double page_height() const;

    // Width of the text at that size from the font's standard metrics.
    double text_width(const QString& text, Font font, double size) const;
    // Draws the text with its baseline at y; x is its left end, centre or right end.
    void text(double x, double y, const QString& text, Font font, double size,
              Align align = Align::Left);

    // Shrinks from `start_size` in steps of 0.5 pt while above `floor_size` and wider than
    // `max_width`. With `cut`, a text still too wide loses characters at its end until it fits
    // with "..." appended (nothing is left when not even that fits).
    FittedText fit_text(const QString& text, Font font, double start_size, double max_width,
                        double floor_size, bool cut) const;

    void set_fill(const Rgb& colour);
    void set_fill_gray(double gray);
    void set_stroke(const Rgb& colour);
    void set_stroke_gray(double gray);
    void set_line_width(double width);

    void line(double x1, double y1, double x2, double y2);
    // A rectangle with its lower-left corner at (x, y), filled with the fill colour.
    void fill_rect(double x, double y, double width, double height);
    // A PNG image (as written by Qt) placed with its lower-left corner at (x, y).
    void image_png(const QByteArray& png, double x, double y, double width, double height);
    // A black-and-white picture of pixels × rows pixels, rows from the top, 8 pixels per byte
    // from the most significant bit, each row padded to whole bytes, a set bit black, placed
    // with its lower-left corner at (x, y). Scaled up without smoothing, each pixel prints as a
    // sharp square; a QR code takes about 200 bytes of the file.
    void image_bits(const QByteArray& bits, int pixels, int rows, double x, double y, double width,
                    double height);

    void save_state();
    void restore_state();
    // Multiplies the current transformation by the matrix (a b c d e f).
    void concat(double a, double b, double c, double d, double e, double f);
    void translate(double dx, double dy);
    // Counter-clockwise by the angle in degrees (negative turns clockwise).
    void rotate(double degrees);

    // The finished document.
    QByteArray to_bytes();
    // Writes the finished document atomically (the previous file survives a failure); file
    // errors as save_file_atomically throws them.
    void save(const QString& path);

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace fxl::services
