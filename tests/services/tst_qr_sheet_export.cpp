/*
 * Runs the QR card export on small student lists and checks the files it leaves. Most tests write
 * Student records as a CSV file, hand its path to run_qr_export and open the PDFs and the payload
 * CSV named in the result. qr_slot_geometry tells the helpers where on a page to look for a code
 * or a label, and payload_of and label_of give the text expected there. Error tests compare the
 * exception and then list the folder, since what remains on disk after a failure is part of the
 * behaviour. The write-denial hook outlives a single call, so tests that set it hold a HookGuard.
 */
#include "fxl_modern/core/errors.h"
#include "fxl_modern/services/csv_writer.h"
#include "fxl_modern/services/pdf_canvas.h"
#include "fxl_modern/services/qr_code_image.h"
#include "fxl_modern/services/qr_sheet_export.h"
#include "fxl_modern/services/save_file.h"
#include "support/pdf_reading.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace fxl::services;
using fxl::test::PdfDocument;
using fxl::test::read_file;
using fxl::test::write_file;

// Lets an optional int travel through QVariant, which the test data columns and QFETCH rely on.
// The macro must stand at global scope and before the first use of the type.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// All fields are plain text, as they go into the list. An empty geburtstag stands for a student
// without a birthday.
struct Student {
    QString vorname;
    QString nachname;
    QString klasse;
    QString geschlecht;
    QString geburtstag;
};

// Quotes every field, needed or not, so a ";" inside a name stays part of it. Inner quotes are
// doubled: Groß "Gigi" is written as "Groß ""Gigi""".
QString csv_quoted(const QString& field) {
    QString inner = field;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// A student list as a teacher's program writes it: UTF-8 with a byte-order mark, ";".
QString write_students(const QString& dir, const QString& name,
                       const std::vector<Student>& students) {
    QString text = QStringLiteral("Vorname;Nachname;Klasse;Geschlecht;Geburtsdatum\n");
    for (const auto& s : students) {
        // The fields must follow the order of the heading line above, since position alone ties a
        // value to its column.
        text += QStringList{csv_quoted(s.vorname), csv_quoted(s.nachname), csv_quoted(s.klasse),
                            csv_quoted(s.geschlecht), csv_quoted(s.geburtstag)}
                    .join(QLatin1Char(';')) +
                QLatin1Char('\n');
    }
    // The mark is put in front as raw bytes, after the text has been turned into UTF-8. The
    // returned path goes straight into the files option of the export.
    return write_file(dir, name, QByteArray("\xEF\xBB\xBF") + text.toUtf8());
}

fxl::core::StudentMapping full_mapping() {
    return {{"Vorname", "Vorname"},
            {"Nachname", "Nachname"},
            {"Klasse", "Klasse"},
            {"Geschlecht", "Geschlecht"},
            {"Geburtstag", "Geburtstag"}};
}

// Gives predictable students: the first is Anna Groß1, 5ä, w, 01.03.2012, the second Jürgen Groß2,
// 6ä, m, 02.03.2012. First names repeat after six and days after 28, but the number in the surname
// keeps every payload different. Umlauts in names and classes take the tests beyond ASCII.
std::vector<Student> numbered_students(int n) {
    static const QStringList first{"Anna", "Jürgen", "Zoë", "Björn", "Ömer", "Luise"};
    std::vector<Student> out;
    for (int i = 0; i < n; ++i) {
        // The class runs through 5ä, 6ä and 7ä, so a list of two students has two classes. The day
        // is padded to two digits with a zero.
        out.push_back(Student{first[i % first.size()], QStringLiteral("Groß%1").arg(i + 1),
                              QStringLiteral("%1ä").arg(5 + i % 3), i % 2 ? "m" : "w",
                              QStringLiteral("%1.03.2012").arg(1 + i % 28, 2, 10, QChar('0'))});
    }
    return out;
}

// Matches the export only for fields it takes over unchanged; a "|" inside a name or a sex written
// as "male" comes out differently. With an empty birthday the text still ends with "|", as in
// "Anna|A|5b|w|".
QString payload_of(const Student& s) {
    return QStringList{s.vorname, s.nachname, s.klasse, s.geschlecht, s.geburtstag}.join('|');
}

// The en dash has a place in Windows-1252, so it reaches the page as itself and not as a question
// mark.
QString label_of(const Student& s) {
    return s.vorname + " " + s.nachname + " – " + s.klasse;
}

// The label under the card of one slot, as a viewer extracts it.
QString label_in_slot(const PdfDocument& doc, int page, const QrSlotGeometry& g,
                      double label_space) {
    // Searches the strip from the lower edge of the cell up to label_space, the full width of the
    // cell. Should more than one line turn up, all are joined with line breaks, so stray text
    // makes the comparison fail.
    const auto lines =
        doc.lines_in(page, g.cell_x, g.cell_y, g.cell_x + g.cell_width, g.cell_y + label_space);
    QStringList texts;
    for (const auto& l : lines) {
        texts << l.text;
    }
    return texts.join('\n');
}

// The code drawn in one slot, decoded from the rendered page (the slot's code square with a
// little room around it); the empty text when the slot holds none.
QString code_in_slot(const QImage& page_image, const QrSlotGeometry& g, double dpi,
                     double page_height) {
    const double pad = 6;
    const auto codes = fxl::test::decode_qr_codes(fxl::test::pdf_region(
        page_image, g.code_x - pad, g.code_y - pad, g.code_x + g.code_side + pad,
        g.code_y + g.code_side + pad, dpi, page_height));
    // Two or more codes also give the empty text, so a slot with a surplus code fails where one
    // payload is expected.
    return codes.size() == 1 ? codes.front().text : QString();
}

// Share of the points along a line at which the rendered page is dark right there.
double dark_share(const QImage& image, double x1, double y1, double x2, double y2, double dpi,
                  double page_height) {
    // Pixels per point. The line is given in PDF coordinates, so y is flipped against the page
    // height before scaling.
    const double k = dpi / 72.0;
    // 200 steps make 201 sample points, both ends included, which is why the share is divided by
    // steps + 1.
    const int steps = 200;
    int dark = 0;
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const int px = static_cast<int>((x1 + t * (x2 - x1)) * k);
        const int py = static_cast<int>((page_height - (y1 + t * (y2 - y1))) * k);
        bool any = false;
        // Looks at the pixel itself and one neighbour to each side, across the line and not along
        // it: left and right for an upright line, above and below otherwise. This absorbs the
        // rounding of a thin line's position, and it works for upright and level lines only.
        for (int d = -1; d <= 1 && !any; ++d) {
            const int qx = x1 == x2 ? px + d : px;
            const int qy = x1 == x2 ? py : py + d;
            // The bounds check comes first because a sample at the page edge may step outside the
            // image. Grey below 160 counts as dark, so a thin line softened by rendering is still
            // seen.
            any = image.rect().contains(qx, qy) && qGray(image.pixel(qx, qy)) < 160;
        }
        dark += any ? 1 : 0;
    }
    return static_cast<double>(dark) / (steps + 1);
}

// Lists folders as well as files, so an output folder made too early shows up too. Sorting by name
// gives the lists in the tests a fixed order.
QStringList files_in(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Ends each test with no write-denial hook left behind.
struct HookGuard {
    // Setting an empty function switches the hook off. As a destructor this also runs when a
    // failed check returns early or an exception leaves the test.
    ~HookGuard() { set_write_denial_hook({}); }
};

} // namespace

// Layout choice, slot geometry and the single code image are tested ahead of the export, whose
// tests use the same functions to find cards on the page. When several tests fail, the first one
// is the best place to start.
class TestQrSheetExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layout_choice_data() {
        QTest::addColumn<std::optional<int>>("per_page");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("6") << std::optional<int>(6) << 2 << 3;
        QTest::newRow("12") << std::optional<int>(12) << 3 << 4;
        // Counts without a layout of their own fall back to 2 x 3 instead of failing; 0, 8, a
        // missing value and -12 stand for them.
        QTest::newRow("0") << std::optional<int>(0) << 2 << 3;
        QTest::newRow("8") << std::optional<int>(8) << 2 << 3;
        QTest::newRow("none") << std::optional<int>() << 2 << 3;
        QTest::newRow("negative") << std::optional<int>(-12) << 2 << 3;
    }
    void layout_choice() {
        QFETCH(std::optional<int>, per_page);
        QFETCH(int, columns);
        QFETCH(int, rows);
        const QrLayout layout = qr_layout_for(per_page);
        QCOMPARE(layout.columns, columns);
        QCOMPARE(layout.rows, rows);
        // Options left untouched ask for six cards, the same layout as the fallback.
        QCOMPARE(QrExportOptions{}.qr_per_page, std::optional<int>(6));
    }

    void slot_geometry_data() {
        QTest::addColumn<int>("per_page");
        QTest::addColumn<double>("cell_w_mm");
        QTest::addColumn<double>("cell_h_mm");
        QTest::addColumn<double>("code_pt");
        QTest::addColumn<double>("margin_mm");
        QTest::addColumn<double>("label_offset");
        // The cell sizes follow from A4 less the margins: (210 - 2 * 14) / 2 = 91 mm wide and (297
        // - 2 * 14) / 3 = 89.667 mm high.
        QTest::newRow("6 per page") << 6 << 91.0 << 89.667 << 190.885 << 14.0 << 12.0;
        // Here (210 - 2 * 12) / 3 = 62 mm and (297 - 2 * 12) / 4 = 68.25 mm.
        QTest::newRow("12 per page") << 12 << 62.0 << 68.25 << 123.024 << 12.0 << 10.0;
    }
    void slot_geometry() {
        QFETCH(int, per_page);
        QFETCH(double, cell_w_mm);
        QFETCH(double, cell_h_mm);
        QFETCH(double, code_pt);
        QFETCH(double, margin_mm);
        QFETCH(double, label_offset);
        const QrLayout layout = qr_layout_for(per_page);
        QCOMPARE(layout.per_page(), per_page);
        const double m = mm(margin_mm);
        for (int s = 0; s < per_page; ++s) {
            const QrSlotGeometry g = qr_slot_geometry(layout, s);
            QVERIFY(qAbs(g.cell_width / kPointsPerMm - cell_w_mm) < 0.001);
            QVERIFY(qAbs(g.cell_height / kPointsPerMm - cell_h_mm) < 0.001);
            QVERIFY2(qAbs(g.code_side - code_pt) < 0.001, qPrintable(QString::number(g.code_side)));
            // Slots run from left to right and then down: with three columns, slot 4 is column 1
            // of row 1, both counted from 0.
            const int c = s % layout.columns;
            const int r = s / layout.columns;
            QVERIFY(qAbs(g.cell_x - (m + c * g.cell_width)) < 1e-9);
            // Rows count from the top while y grows upwards, so the upper edge of the cell is the
            // one compared. In the six-card layout row 1 starts 297 - 14 - 89.667 = 193.333 mm
            // above the page bottom.
            QVERIFY(qAbs(g.cell_y + g.cell_height - (kA4Height - m - r * g.cell_height)) < 1e-9);
            // Code centred across the cell and inside the band between label and top padding.
            QVERIFY(qAbs(g.code_x + g.code_side / 2 - (g.cell_x + g.cell_width / 2)) < 1e-9);
            QVERIFY(g.code_y >= g.cell_y + layout.label_space - 1e-9);
            QVERIFY(g.code_y + g.code_side <= g.cell_y + g.cell_height - layout.top_padding + 1e-9);
            // The gap below the code equals the gap above it, so the code sits in the middle of
            // its band and not merely somewhere inside. The small tolerance covers floating-point
            // rounding.
            QVERIFY(qAbs((g.code_y - g.cell_y - layout.label_space) -
                         (g.cell_y + g.cell_height - layout.top_padding - g.code_y - g.code_side)) <
                    1e-9);
            QCOMPARE(g.label_x, g.cell_x + g.cell_width / 2);
            QCOMPARE(g.label_y, g.cell_y + label_offset);
        }
        // First slot at the top left, last at the bottom right, against the margins.
        const QrSlotGeometry first = qr_slot_geometry(layout, 0);
        // If the last cell ends exactly at the right and lower margins, the cells fill the
        // printable area with no rest and no overlap.
        const QrSlotGeometry last = qr_slot_geometry(layout, per_page - 1);
        QVERIFY(qAbs(first.cell_x - m) < 1e-9);
        QVERIFY(qAbs(first.cell_y + first.cell_height - (kA4Height - m)) < 1e-9);
        QVERIFY(qAbs(last.cell_x + last.cell_width - (kA4Width - m)) < 1e-9);
        QVERIFY(qAbs(last.cell_y - m) < 1e-9);
    }

    void code_image_data() {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<int>("modules");
        // A version 1 code has 21 modules a side and each further version adds 4. Fourteen bytes
        // are the limit of version 1 at error correction level M; the next row adds one separator
        // and tips over.
        QTest::newRow("14 bytes fit version 1") << "Anna|Muster|5a" << 21;
        QTest::newRow("15 bytes need version 2") << "Anna|Muster|5a|" << 25;
        QTest::newRow("umlauts count as two bytes") << "Jürgen|Groß|7b|m|" << 25;
        // The text has 22 characters but 27 bytes in UTF-8. Version 2 holds 26 bytes at level M,
        // so counting characters would choose a size too small.
        QTest::newRow("27 bytes need version 3") << "Zoë|Ñúñez-Łopez|10c|d|" << 29;
    }
    void code_image() {
        QFETCH(QString, payload);
        QFETCH(int, modules);
        const QrCodeImage code = _build_qr_reader(payload);
        // One light module on each side is part of the image: 21 modules give a side of 23.
        const int side = modules + 2;
        QCOMPARE(code.side, side);
        QCOMPARE(code.bits.size(), code.bytes_per_row() * side);
        // One module of light quiet zone all round, then the dark corners of the finder pattern.
        for (int i = 0; i < side; ++i) {
            QVERIFY(!code.dark(i, 0) && !code.dark(0, i));
            QVERIFY(!code.dark(side - 1, i) && !code.dark(i, side - 1));
        }
        // The finder pattern covers 1 to 7 in both directions, shifted by the light border. Its
        // outer ring is dark at (1, 1) and (7, 7), and (2, 2) lies on the light ring inside it.
        QVERIFY(code.dark(1, 1) && code.dark(7, 7) && !code.dark(2, 2));
        // The padding bits of each row stay clear.
        const int pad = code.bytes_per_row() * 8 - side;
        for (int y = 0; y < side; ++y) {
            const auto last =
                static_cast<unsigned char>(code.bits[(y + 1) * code.bytes_per_row() - 1]);
            // The mask covers the lowest bits of the last byte, where a row's unused bits lie when
            // the highest bit is the leftmost pixel. With 5 spare bits it is 31, and any of them
            // set would fail the check.
            QCOMPARE(last & ((1 << pad) - 1), 0);
        }
        // Six pixels per module, as a scanner would see a print.
        QImage image(side * 6, side * 6, QImage::Format_RGB888);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Integer division repeats each module over six pixels: x from 0 to 5 reads column
                // 0, x from 6 to 11 column 1.
                image.setPixel(x, y, code.dark(x / 6, y / 6) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            }
        }
        const auto codes = fxl::test::decode_qr_codes(image);
        QCOMPARE(codes.size(), size_t(1));
        QCOMPARE(codes.front().text, payload);
    }

    void code_image_refuses_a_payload_too_long() {
        // The largest QR code holds 2,953 bytes in byte mode, at the lowest error correction
        // level, so 3,000 bytes fit into none and must end in a DataError.
        QVERIFY_THROWS_EXCEPTION(fxl::core::DataError,
                                 _build_qr_reader(QString(3000, QLatin1Char('x'))));
    }

    // Renders the written PDF, decodes every code and reads every label back.
    void cards_scan_back_data() {
        QTest::addColumn<int>("per_page");
        QTest::addColumn<int>("students");
        QTest::addColumn<int>("pages");
        // The seventh card opens a second page with five empty slots. The last row checks the
        // other side: exactly twelve cards fill one page and must not add a blank one.
        QTest::newRow("7 at 6 per page") << 6 << 7 << 2;
        QTest::newRow("13 at 12 per page") << 12 << 13 << 2;
        QTest::newRow("12 at 12 per page") << 12 << 12 << 1;
    }
    void cards_scan_back() {
        QFETCH(int, per_page);
        QFETCH(int, students);
        QFETCH(int, pages);
        QTemporaryDir dir;
        const auto list = numbered_students(students);
        const QString csv = write_students(dir.path(), "liste.csv", list);
        // Designated initialisers have to follow the order in which the options are declared.
        // Options not named here keep their defaults, so this run makes no class PDFs.
        const auto result = run_qr_export(QrExportOptions{.files = {csv},
                                                          .mapping = full_mapping(),
                                                          .out_pdf = dir.filePath("karten.pdf"),
                                                          .qr_per_page = per_page});
        QCOMPARE(result.out_pdf, dir.filePath("karten.pdf"));
        QVERIFY(result.created_class_pdfs.isEmpty());

        const PdfDocument doc(result.out_pdf);
        QCOMPARE(doc.page_count(), pages);
        const QrLayout layout = qr_layout_for(per_page);
        // At this resolution the smaller code, 123.024 pt wide, is still about 256 pixels across,
        // enough for the decoder to tell its modules apart.
        const double dpi = 150;
        for (int page = 0; page < pages; ++page) {
            const QSizeF size = doc.page_size(page);
            QVERIFY(qAbs(size.width() - 595.276) < 0.01 && qAbs(size.height() - 841.89) < 0.01);
            const QImage image = doc.render(page, dpi);
            QStringList expected_codes;
            for (int slot = 0; slot < layout.per_page(); ++slot) {
                // The card number runs on over the pages: page 1, slot 0 of the six-card layout is
                // list[6], the seventh student.
                const int i = page * layout.per_page() + slot;
                const QrSlotGeometry g = qr_slot_geometry(layout, slot);
                const QString code = code_in_slot(image, g, dpi, size.height());
                const QString label = label_in_slot(doc, page, g, layout.label_space);
                if (i < students) {
                    QCOMPARE(code, payload_of(list[i]));
                    QCOMPARE(label, label_of(list[i]));
                    QVERIFY(doc.text(page).contains(label_of(list[i])));
                    expected_codes << payload_of(list[i]);
                } else {
                    // Slots after the last student must be blank in both respects, without a code
                    // and without a label.
                    QCOMPARE(code, QString());
                    QCOMPARE(label, QString());
                }
            }
            // Whatever a reader finds on the whole page is one of this page's codes.
            for (const auto& c : fxl::test::decode_qr_codes(image)) {
                // Checks one direction only: a code found on the page has to belong to it, but the
                // decoder need not find all of them at once. Reading each code is covered by the
                // slot checks above.
                QVERIFY2(expected_codes.contains(c.text), qPrintable(c.text));
            }
        }
    }

    void label_sits_on_its_baseline() {
        QTemporaryDir dir;
        const auto list = numbered_students(2);
        const QString csv = write_students(dir.path(), "liste.csv", list);
        const auto result = run_qr_export(QrExportOptions{
            .files = {csv}, .mapping = full_mapping(), .out_pdf = dir.filePath("k")});
        // The path is taken from the result, since the one asked for has no extension and the
        // export settles the final name.
        const PdfDocument doc(result.out_pdf);
        const QrLayout layout = qr_layout_for(6);
        // Slot 1 belongs to the second student, so a label drawn in the wrong column would be
        // noticed too.
        const QrSlotGeometry g = qr_slot_geometry(layout, 1);
        const auto lines = doc.lines_in(0, g.cell_x, g.cell_y, g.cell_x + g.cell_width,
                                        g.cell_y + layout.label_space);
        QCOMPARE(lines.size(), size_t(1));
        const auto& label = lines.front();
        QCOMPARE(label.text, label_of(list[1]));
        QVERIFY(qAbs(label.x_center() - g.label_x) < 1.0);
        // The line's box reaches a little below the baseline for descenders, less than 0.4 of the
        // font size, and the next check wants at least half the font size above it. Together they
        // pin the baseline and not just the strip the label is in.
        QVERIFY(label.y0 < g.label_y && label.y0 > g.label_y - 0.4 * layout.font_size);
        QVERIFY(label.y1 > g.label_y + 0.5 * layout.font_size);
    }

    void long_label_is_not_shrunk_or_cut() {
        QTemporaryDir dir;
        // Wider than a cell of the 12-card layout, narrower than the page.
        const Student s{"Maximiliane-Konstanze", "von Hohenzollern-Wartenberg", "10c", "w", ""};
        const QString csv = write_students(dir.path(), "liste.csv", {s});
        const auto result = run_qr_export(QrExportOptions{.files = {csv},
                                                          .mapping = full_mapping(),
                                                          .out_pdf = dir.filePath("k.pdf"),
                                                          .qr_per_page = 12});
        const PdfDocument doc(result.out_pdf);
        // Runs of white space are folded into single spaces first, so the spacing of the extracted
        // text does not matter.
        QVERIFY(doc.text(0).simplified().contains(label_of(s)));
        PdfCanvas canvas;
        // Measures the label at its full 8 pt. A printed line of almost the same width can have
        // been neither shrunk nor cut.
        const double width = canvas.text_width(label_of(s), PdfCanvas::Font::Helvetica, 8);
        const auto line = doc.lines(0).front();
        // Makes sure the label really is wider than its cell; if it fitted, the check below would
        // prove nothing about overflow.
        QVERIFY(width > qr_slot_geometry(qr_layout_for(12), 0).cell_width);
        QVERIFY2(qAbs(line.width() - width) < 2.0, qPrintable(QString::number(line.width())));
    }

    void cut_guides_on_every_page_data() {
        QTest::addColumn<int>("per_page");
        QTest::addColumn<bool>("guides");
        QTest::newRow("6 with guides") << 6 << true;
        QTest::newRow("12 with guides") << 12 << true;
        QTest::newRow("6 without guides") << 6 << false;
        QTest::newRow("12 without guides") << 12 << false;
    }
    void cut_guides_on_every_page() {
        QFETCH(int, per_page);
        QFETCH(bool, guides);
        QTemporaryDir dir;
        // One card more than a page: the last page holds a single card.
        const QString csv = write_students(dir.path(), "l.csv", numbered_students(per_page + 1));
        const auto result = run_qr_export(QrExportOptions{.files = {csv},
                                                          .mapping = full_mapping(),
                                                          .out_pdf = dir.filePath("k.pdf"),
                                                          .cut_guides = guides,
                                                          .qr_per_page = per_page});
        const PdfDocument doc(result.out_pdf);
        QCOMPARE(doc.page_count(), 2);
        const QrLayout layout = qr_layout_for(per_page);
        const double dpi = 100;
        const double w = kA4Width;
        const double h = kA4Height;
        const double m = mm(layout.margin_mm);
        const QrSlotGeometry g = qr_slot_geometry(layout, 0);
        for (int page = 0; page < 2; ++page) {
            const QImage image = doc.render(page, dpi);
            // Starts at 1 because only borders between cells carry a guide: one upright line in
            // the six-card layout, two in the twelve-card layout.
            for (int i = 1; i < layout.columns; ++i) {
                const double x = m + i * g.cell_width;
                const double share = dark_share(image, x, m + 1, x, h - m - 1, dpi, h);
                // A guide has to be dark at over 95 % of the points. Without guides not one point
                // may be dark, which holds only as long as the short labels and the codes stay
                // inside their cells.
                QVERIFY2(guides ? share > 0.95 : share == 0.0, qPrintable(QString::number(share)));
            }
            // Two level lines for six cards and three for twelve. Counting from the bottom margin
            // meets the same borders as counting from the top, because all rows are equally high.
            for (int j = 1; j < layout.rows; ++j) {
                const double y = m + j * g.cell_height;
                const double share = dark_share(image, m + 1, y, w - m - 1, y, dpi, h);
                QVERIFY2(guides ? share > 0.95 : share == 0.0, qPrintable(QString::number(share)));
            }
            // No frame along the margins (only the guides' own ends touch them).
            QVERIFY(dark_share(image, m, m + 1, m, h - m - 1, dpi, h) < 0.03);
            // A limit of 0.03 allows at most 6 dark points out of 201, enough for the ends of the
            // guides but far from a drawn frame.
            QVERIFY(dark_share(image, w - m, m + 1, w - m, h - m - 1, dpi, h) < 0.03);
            QVERIFY(dark_share(image, m + 1, h - m, w - m - 1, h - m, dpi, h) < 0.03);
            QVERIFY(dark_share(image, m + 1, m, w - m - 1, m, dpi, h) < 0.03);
        }
    }

    void payload_csv_bytes() {
        QTemporaryDir dir;
        // The first and third student differ only in "W" and "w". The expected file has one row
        // for both, so the sex is brought to one form before duplicates are dropped; "male"
        // likewise becomes "m".
        const std::vector<Student> list{{"Anna|Lena", "Müller", "5a", "W", "03.04.2012"},
                                        {"Jo;Jo", "Groß \"Gigi\"", "5b", "male", ""},
                                        {"Anna|Lena", "Müller", "5a", "w", "03.04.2012"}};
        const QString csv = write_students(dir.path(), "liste.csv", list);
        const auto result = run_qr_export(QrExportOptions{
            .files = {csv}, .mapping = full_mapping(), .out_pdf = dir.filePath("k.pdf")});
        QCOMPARE(result.out_csv, dir.filePath("k.payload.csv"));
        // Taken from the writer, so the expected bytes follow the line end it uses instead of
        // fixing one here.
        const QByteArray le = csv_line_end();
        // Only fields with a ";" or a quote are quoted; a "|" needs no quoting. In the payload the
        // "|" inside "Anna|Lena" becomes a space, since it would otherwise read as one more field
        // separator. The missing birthday leaves an empty column and a payload that ends with "|".
        const QByteArray expected =
            "\xEF\xBB\xBF"
            "Vorname;Nachname;Klasse;Geschlecht;Geburtstag;QR_Payload" +
            le + "Anna|Lena;Müller;5a;w;03.04.2012;Anna Lena|Müller|5a|w|03.04.2012" + le +
            "\"Jo;Jo\";\"Groß \"\"Gigi\"\"\";5b;m;;\"Jo;Jo|Groß \"\"Gigi\"\"|5b|m|\"" + le;
        QCOMPARE(read_file(result.out_csv), expected);
        // The label keeps the separator; the code carries the cleaned payload.
        const PdfDocument doc(result.out_pdf);
        const QrSlotGeometry g = qr_slot_geometry(qr_layout_for(6), 0);
        QCOMPARE(label_in_slot(doc, 0, g, 22), QStringLiteral("Anna|Lena Müller – 5a"));
        QCOMPARE(code_in_slot(doc.render(0, 150), g, 150, kA4Height),
                 QStringLiteral("Anna Lena|Müller|5a|w|03.04.2012"));
    }

    void without_birthday_every_payload_ends_with_the_separator() {
        QTemporaryDir dir;
        const QString csv = write_students(dir.path(), "liste.csv", numbered_students(3));
        auto mapping = full_mapping();
        // An empty column name leaves the birthday unmapped. The payload keeps its closing
        // separator all the same, so its number of fields stays fixed.
        mapping["Geburtstag"] = "";
        const auto result = run_qr_export(
            QrExportOptions{.files = {csv}, .mapping = mapping, .out_pdf = dir.filePath("k.pdf")});
        const QList<QByteArray> lines = read_file(result.out_csv).split('\n');
        QCOMPARE(lines.size(), 5); // header, three students, the empty rest after the last end
        for (int i = 1; i <= 3; ++i) {
            // Trimming takes off a carriage return that may be left after splitting at the line
            // feed; it would hide the closing "|". The ";;" shows the empty birthday column just
            // before the payload.
            const QByteArray line = lines[i].trimmed();
            QVERIFY2(line.endsWith("|") && line.contains(";;"), line.constData());
        }
    }

    void denied_csv_falls_back_to_a_time_stamped_name() {
        HookGuard guard;
        QTemporaryDir dir;
        const QString csv = write_students(dir.path(), "liste.csv", numbered_students(2));
        const QString regular = dir.filePath("karten.payload.csv");
        // The hook answers true for a path that is to be refused. It matches the regular name
        // alone, so the time-stamped name can still be written.
        set_write_denial_hook([&](const QString& path) { return path == regular; });
        const auto result = run_qr_export(QrExportOptions{
            .files = {csv}, .mapping = full_mapping(), .out_pdf = dir.filePath("karten.pdf")});
        const QFileInfo info(result.out_csv);
        // The replacement lies in the same folder, and its name keeps the stem "karten" followed
        // by eight and six digits.
        QCOMPARE(info.absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        QVERIFY2(QRegularExpression("^karten_\\d{8}_\\d{6}\\.payload\\.csv$")
                     .match(info.fileName())
                     .hasMatch(),
                 qPrintable(info.fileName()));
        QVERIFY(!QFile::exists(regular));
        QVERIFY(read_file(result.out_csv).startsWith("\xEF\xBB\xBFVorname;"));
        // The refused CSV does not stop the cards: the PDF is still made, one page for two
        // students.
        QCOMPARE(PdfDocument(result.out_pdf).page_count(), 1);
    }

    void denied_csv_and_denied_fallback_stop_the_export() {
        HookGuard guard;
        QTemporaryDir dir;
        const QString csv = write_students(dir.path(), "liste.csv", numbered_students(2));
        const QString regular = dir.filePath("karten.payload.csv");
        // Matching the ending refuses the regular name and the time-stamped one alike, so no way
        // out is left.
        set_write_denial_hook([](const QString& path) { return path.endsWith(".payload.csv"); });
        QString cause;
        try {
            // Provokes the same refusal directly to get its text, because the export quotes that
            // text as the cause in its own message.
            write_csv(fxl::core::DataTable(), regular);
        } catch (const fxl::core::PermissionError& e) {
            cause = e.message();
        }
        QVERIFY(!cause.isEmpty());
        try {
            run_qr_export(QrExportOptions{
                .files = {csv}, .mapping = full_mapping(), .out_pdf = dir.filePath("karten.pdf")});
            QFAIL("export should have failed");
        } catch (const fxl::core::FileError& e) {
            // A catch clause also accepts derived classes, so kind() is compared to make sure a
            // plain FileError arrives and not the PermissionError underneath.
            QCOMPARE(QString(e.kind()), QString("FileError"));
            // The message names the regular path and not the time-stamped one tried afterwards, so
            // users see the file they may have open.
            QCOMPARE(e.message(), "Payload-CSV kann nicht geschrieben werden:\n" +
                                      QDir::toNativeSeparators(regular) + "\n\nUrsache: " + cause +
                                      "\n\nBitte die Payload-CSV schließen oder unter 'Speichern "
                                      "unter...' einen beschreibbaren Ausgabeordner auswählen.");
        }
        // Only the list is left, so no PDF may remain once the payload CSV has failed for good.
        QCOMPARE(files_in(dir.path()), QStringList{"liste.csv"});
    }

    void other_csv_failure_is_not_retried() {
        QTemporaryDir dir;
        const QString csv = write_students(dir.path(), "liste.csv", numbered_students(2));
        const QString regular = dir.filePath("karten.payload.csv");
        QVERIFY(QDir().mkpath(regular)); // a folder of that name fails even for root
        try {
            run_qr_export(QrExportOptions{
                .files = {csv}, .mapping = full_mapping(), .out_pdf = dir.filePath("karten.pdf")});
            QFAIL("export should have failed");
        } catch (const fxl::core::FileError& e) {
            QCOMPARE(QString(e.kind()), QString("FileError"));
            const QString head = "Payload-CSV kann nicht geschrieben werden:\n" +
                                 QDir::toNativeSeparators(regular) + "\n\nUrsache: ";
            // Unlike the message for a refused write, this one does not advise closing the file;
            // it asks only for another folder.
            const QString tail = "\n\nBitte unter 'Speichern unter...' einen beschreibbaren "
                                 "Ausgabeordner auswählen.";
            QVERIFY2(e.message().startsWith(head) && e.message().endsWith(tail),
                     qPrintable(e.message()));
            // The cause in the middle comes from the failed write and may vary, so it only has to
            // be there.
            QVERIFY(e.message().size() > head.size() + tail.size());
        }
        // No time-stamped CSV appears, because the second name is tried for a refused write and
        // not for other failures.
        QCOMPARE(files_in(dir.path()), (QStringList{"karten.payload.csv", "liste.csv"}));
    }

    void unusable_lists_stop_before_any_file_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("map_sex");
        QTest::addColumn<QString>("message");
        QTest::newRow("header only") << QByteArray("Vorname;Nachname;Klasse;Geschlecht\n") << true
                                     << "Keine gültigen Schülerdaten gefunden.";
        // The message adds up what was skipped and why, so a list whose rows are all incomplete
        // can be told from one with no rows at all.
        QTest::newRow("no class anywhere")
            << QByteArray("Vorname;Nachname;Klasse;Geschlecht\nAnna;Muster;;w\n") << true
            << "Keine gültigen Schülerdaten gefunden.\n\n„liste.csv“: 1 Zeile ohne Vorname, "
               "Nachname oder Klasse übersprungen (1 ohne Klasse).";
        QTest::newRow("incomplete mapping")
            << QByteArray("Vorname;Nachname;Klasse;Geschlecht\nAnna;Muster;5a;w\n") << false
            << "Spaltenzuordnung unvollständig: Geschlecht";
    }
    void unusable_lists_stop_before_any_file() {
        QFETCH(QByteArray, content);
        QFETCH(bool, map_sex);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString csv = write_file(dir.path(), "in/liste.csv", content);
        auto mapping = full_mapping();
        // These lists have no birthday column. The messages do not mention it, which shows that
        // the birthday may be left out of the mapping.
        mapping.remove("Geburtstag");
        if (!map_sex) {
            // A column name of blanks counts as not mapped, just like a missing one.
            mapping["Geschlecht"] = " ";
        }
        try {
            run_qr_export(QrExportOptions{
                .files = {csv}, .mapping = mapping, .out_pdf = dir.filePath("out/karten.pdf")});
            QFAIL("export should have failed");
        } catch (const fxl::core::DataError& e) {
            QCOMPARE(e.message(), message);
        }
        // The folder "out" must not exist either: the list and the mapping are checked before any
        // output folder is made.
        QCOMPARE(files_in(dir.path()), QStringList{"in"});
        QCOMPARE(files_in(dir.filePath("in")), QStringList{"liste.csv"});
    }

    void class_pdfs_in_character_order() {
        QTemporaryDir dir;
        const std::vector<Student> list{{"Anna", "A", "5b", "w", ""},
                                        {"Ben", "B", "5a", "m", ""},
                                        {"Cem", "C", "10c", "m", ""},
                                        {"Dora", "D", "5b", "w", ""},
                                        {"Emil", "E", "5a", "m", ""}};
        const QString csv = write_students(dir.path(), "liste.csv", list);
        QStringList progress;
        const auto result = run_qr_export(
            QrExportOptions{.files = {csv},
                            .mapping = full_mapping(),
                            .out_pdf = dir.filePath("fxl_qr_codes.pdf"),
                            .split_by_class = true,
                            .progress = [&](const QString& text) { progress << text; }});
        // The second message belongs to the class PDFs and comes once for all of them, not once
        // for each class.
        QCOMPARE(progress, (QStringList{"Erzeuge QR-PDF…", "Erzeuge Klassen-PDFs…"}));
        // Classes are sorted as text and not as numbers: "10c" comes before "5a" because "1" sorts
        // before "5".
        QCOMPARE(result.created_class_pdfs, (QStringList{dir.filePath("fxl_qr_codes_10c.pdf"),
                                                         dir.filePath("fxl_qr_codes_5a.pdf"),
                                                         dir.filePath("fxl_qr_codes_5b.pdf")}));
        const QrLayout layout = qr_layout_for(6);
        // Reads the labels page by page and slot by slot and skips empty slots, so the list shows
        // the order in which the cards were laid out.
        const auto labels = [&](const QString& path) {
            const PdfDocument doc(path);
            QStringList out;
            for (int page = 0; page < doc.page_count(); ++page) {
                for (int slot = 0; slot < layout.per_page(); ++slot) {
                    const QString l = label_in_slot(doc, page, qr_slot_geometry(layout, slot),
                                                    layout.label_space);
                    if (!l.isEmpty()) {
                        out << l;
                    }
                }
            }
            return out;
        };
        // The main PDF keeps the order of the list and is not grouped by class. The class PDFs
        // checked below keep that order within each class.
        QCOMPARE(labels(result.out_pdf), (QStringList{"Anna A – 5b", "Ben B – 5a", "Cem C – 10c",
                                                      "Dora D – 5b", "Emil E – 5a"}));
        QCOMPARE(labels(result.created_class_pdfs[0]), QStringList{"Cem C – 10c"});
        QCOMPARE(labels(result.created_class_pdfs[1]), (QStringList{"Ben B – 5a", "Emil E – 5a"}));
        QCOMPARE(labels(result.created_class_pdfs[2]), (QStringList{"Anna A – 5b", "Dora D – 5b"}));
        // Each class PDF carries the codes of its own students.
        const PdfDocument class_doc(result.created_class_pdfs[2]);
        const QImage page = class_doc.render(0, 150);
        QCOMPARE(code_in_slot(page, qr_slot_geometry(layout, 0), 150, kA4Height),
                 payload_of(list[0]));
        QCOMPARE(code_in_slot(page, qr_slot_geometry(layout, 1), 150, kA4Height),
                 payload_of(list[3]));
    }

    void a_class_pdf_that_cannot_be_written_stops_after_the_earlier_files() {
        QTemporaryDir dir;
        const std::vector<Student> list{{"Anna", "A", "5b", "w", ""},
                                        {"Ben", "B", "5a", "m", ""},
                                        {"Cem", "C", "10c", "m", ""}};
        // The list goes into a folder of its own, so the listing of "out" shows nothing but files
        // the export made.
        const QString csv = write_students(dir.filePath("in"), "liste.csv", list);
        const HookGuard guard;
        // Classes are written in the order 10c, 5a, 5b. Refusing 5a leaves the 10c file in place
        // and means 5b is never reached; a class PDF gets no second name as the payload CSV does.
        set_write_denial_hook([](const QString& path) { return path.endsWith("_5a.pdf"); });
        QVERIFY_THROWS_EXCEPTION(fxl::core::PermissionError,
                                 run_qr_export(QrExportOptions{.files = {csv},
                                                               .mapping = full_mapping(),
                                                               .out_pdf = dir.filePath("out/k.pdf"),
                                                               .split_by_class = true}));
        QCOMPARE(files_in(dir.filePath("out")),
                 (QStringList{"k.payload.csv", "k.pdf", "k_10c.pdf"}));
    }

    void unsafe_class_texts_stay_inside_the_folder() {
        QTemporaryDir dir;
        // The classes carry path separators, a colon, a parent folder and two names that differ
        // only in case. Each could leave the folder, be refused by a file system or overwrite
        // another class.
        const std::vector<Student> list{
            {"Anna", "A", "../x", "w", ""}, {"Ben", "B", "5a/b", "m", ""},
            {"Cem", "C", "5a:b", "m", ""},  {"Dora", "D", "Q1", "w", ""},
            {"Emil", "E", "q1", "m", ""},   {"Fritz", "F", "..", "m", ""}};
        const QString csv = write_students(dir.filePath("in"), "liste.csv", list);
        const QString out = dir.filePath("out");
        const auto result = run_qr_export(QrExportOptions{.files = {csv},
                                                          .mapping = full_mapping(),
                                                          .out_pdf = out + "/karten.pdf",
                                                          .split_by_class = true});
        // Class text order: "..", "../x", "5a/b", "5a:b", "Q1", "q1".
        const QStringList names{"karten_-.pdf",      "karten_-x.pdf", "karten_5a-b.pdf",
                                "karten_5a-b_2.pdf", "karten_Q1.pdf", "karten_q1_2.pdf"};
        QStringList expected;
        for (const auto& n : names) {
            expected << QDir(out).filePath(n);
        }
        QCOMPARE(result.created_class_pdfs, expected);
        QStringList on_disk = names;
        on_disk << "karten.payload.csv"
                << "karten.pdf";
        // The class files are listed in the order they are written, so they are sorted to match
        // the folder listing.
        on_disk.sort();
        QCOMPARE(files_in(out), on_disk);
        // Nothing may appear next to "out", which is where an unchanged "../x" would have led.
        QCOMPARE(files_in(dir.path()), (QStringList{"in", "out"}));
        QCOMPARE(files_in(dir.filePath("in")), QStringList{"liste.csv"});
        // The PDF keeps the class text as written.
        const PdfDocument doc(result.created_class_pdfs[1]);
        QCOMPARE(label_in_slot(doc, 0, qr_slot_geometry(qr_layout_for(6), 0), 22),
                 QStringLiteral("Anna A – ../x"));
    }

    void outputs_never_replace_a_student_list_data() {
        QTest::addColumn<QString>("list_name");
        QTest::addColumn<QString>("out_pdf");
        QTest::newRow("main PDF") << "liste.csv"
                                  << "liste.csv";
        // The payload CSV takes its name from the PDF: "k.pdf" leads to "k.payload.csv", which
        // here is the list itself.
        QTest::newRow("payload CSV") << "k.payload.csv"
                                     << "k.pdf";
        // A given extension is kept for the class files, so "k.csv" and class 5a lead to
        // "k_5a.csv", the name of the list.
        QTest::newRow("class PDF") << "k_5a.csv"
                                   << "k.csv";
    }
    void outputs_never_replace_a_student_list() {
        QFETCH(QString, list_name);
        QFETCH(QString, out_pdf);
        QTemporaryDir dir;
        const QString csv =
            write_students(dir.path(), list_name, {{"Anna", "Muster", "5a", "w", ""}});
        // Reading inside a lambda closes the file before the export starts, so no open handle can
        // influence the result.
        const QByteArray before = [&] {
            QFile f(csv);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY_THROWS_EXCEPTION(fxl::core::FileError,
                                 run_qr_export(QrExportOptions{.files = {csv},
                                                               .mapping = full_mapping(),
                                                               .out_pdf = dir.filePath(out_pdf),
                                                               .split_by_class = true}));
        // In the class PDF case too, the main PDF and the payload CSV are missing, so all target
        // names are checked before the first file is written.
        QCOMPARE(files_in(dir.path()), QStringList{list_name});
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    void fallback_folder_takes_every_file() {
        QTemporaryDir dir;
        const QString csv =
            write_students(dir.filePath("listen"), "liste.csv", numbered_students(2));
        const QString blocker = write_file(dir.path(), "blocker", "regular file");
        // Below a regular file no folder can be made, not even by root.
        const auto result = run_qr_export(QrExportOptions{.files = {csv},
                                                          .mapping = full_mapping(),
                                                          .out_pdf = blocker + "/sub/karten",
                                                          .split_by_class = true});
        const QString folder = dir.filePath("listen");
        QCOMPARE(result.out_pdf, QDir(folder).filePath("karten.pdf"));
        QCOMPARE(result.out_csv, QDir(folder).filePath("karten.payload.csv"));
        // Two numbered students mean the classes 5ä and 6ä; the umlaut stays in the file names.
        QCOMPARE(result.created_class_pdfs, (QStringList{QDir(folder).filePath("karten_5ä.pdf"),
                                                         QDir(folder).filePath("karten_6ä.pdf")}));
        for (const auto& path : result.created_class_pdfs + QStringList{result.out_pdf}) {
            QVERIFY(PdfDocument(path).page_count() == 1);
        }
    }

    void failing_progress_callback_is_ignored() {
        QTemporaryDir dir;
        const QString csv = write_students(dir.path(), "liste.csv", numbered_students(1));
        // The callback throws at every message. Progress is only information, so the export must
        // catch that and still deliver the class PDF.
        const auto result = run_qr_export(QrExportOptions{
            .files = {csv},
            .mapping = full_mapping(),
            .out_pdf = dir.filePath("k.pdf"),
            .split_by_class = true,
            .progress = [](const QString&) { throw std::runtime_error("status line gone"); }});
        QCOMPARE(result.created_class_pdfs.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestQrSheetExport)
#include "tst_qr_sheet_export.moc"
