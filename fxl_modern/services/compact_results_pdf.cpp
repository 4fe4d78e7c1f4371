/*
 * Draws the evaluation summary as a paginated A4 list and returns the PDF bytes or saves them to a
 * path. CompactListWriter looks up its columns once, groups the summary rows into labelled
 * sections, sorts sections and rows, and then draws them from the top of the page down. The
 * drawing steps share the cursor y_, the text baseline of the next item: page_header sets it,
 * headers and rows lower it, and render compares it with the bottom margin before drawing on. A
 * page must be open before anything else is drawn, and the fill colour is expected to be black
 * whenever a step hands over to the next.
 */
#include "fxl_modern/services/compact_results_pdf.h"

#include "fxl_modern/core/column_names.h"
#include "fxl_modern/core/natural_sort.h"
#include "fxl_modern/core/number_syntax.h"
#include "fxl_modern/services/pdf_canvas.h"
#include "fxl_modern/services/save_file.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace fxl::services {

namespace {

using core::Cell;
using core::DataTable;
using Font = PdfCanvas::Font;

// Heights count upwards from the lower page edge, so the title at 283 mm stands 14 mm below the
// top of a 297 mm page and moving down means subtracting.
constexpr double kMargin = 10;       // mm, left and right
constexpr double kTitleY = 283;      // mm, baseline of the page title
constexpr double kRowHeight = 6.1;   // mm
constexpr double kTableHeader = 7;   // mm
constexpr double kSectionHeader = 8; // mm
constexpr double kBottom = 12;       // mm
constexpr double kSectionGap = 3;    // mm
constexpr double kInset = 1;         // mm
// This equals the 210 mm page less two margins of 10 mm, and also the sum of the column widths
// below (12 + 18 + 66 + 18 + 30 + 46). A change to one column has to be made up in another.
constexpr double kTableWidth = 190;  // mm
constexpr double kMinSize = 6;       // pt

constexpr Rgb kHeaderFill = rgb_hex(0xEDEFF2);
constexpr Rgb kHeaderLine = rgb_hex(0xB8BEC8);
constexpr Rgb kSectionFill = rgb_hex(0x243447);
constexpr Rgb kStripe = rgb_hex(0xF7F8FA);
constexpr Rgb kRowLine = rgb_hex(0xD8DCE2);
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{1, 1, 1};

struct Column {
    const char* header;
    double width; // mm
};
// The order is shared with the values array in draw_row, which pairs text and width by position.
constexpr Column kColumns[6] = {{"Platz", 12},      {"Klasse", 18},          {"Name", 66},
                                {"Geschlecht", 18}, {"Gesamtpunktzahl", 30}, {"Urkunde", 46}};

bool is_whole_number(double v) {
    // Infinity has to be ruled out first, because truncating it gives infinity again and it would
    // pass as whole.
    return std::isfinite(v) && std::trunc(v) == v;
}

QString plain_text(const Cell& cell, bool whole_column) {
    return core::cell_to_text(cell, whole_column).trimmed();
}

// A read-only view of the summary's columns by name; a missing column reads as empty.
class SummaryView {
public:
    explicit SummaryView(const DataTable& table)
        : table_(table) {}
    int col(QLatin1StringView name) const { return table_.column_index(name); }
    const Cell& at(int row, int col) const {
        static const Cell missing;
        return col < 0 ? missing : table_.at(row, col);
    }
    bool whole(int col) const { return col >= 0 && table_.is_whole_column(col); }
    QString text(int row, int col) const { return plain_text(at(row, col), whole(col)); }

private:
    // Held by reference, so the table must outlive the view.
    const DataTable& table_;
};

// One labelled block of the list; rows holds row indexes into the summary, not copies of the rows.
struct Section {
    QString label;
    std::vector<int> rows;
};

// Makes one document per object: the canvas, the page number and the cursor are members that
// render does not reset.
class CompactListWriter {
public:
    explicit CompactListWriter(const DataTable& summary)
        : view_(summary)
        , summary_(summary) {
        platz_ = view_.col(core::col::kPlatz);
        klasse_ = view_.col(core::col::kKlasse);
        nachname_ = view_.col(core::col::kNachname);
        vorname_ = view_.col(core::col::kVorname);
        geschlecht_ = view_.col(core::col::kGeschlecht);
        punkte_ = view_.col(core::col::kGesamtpunkte);
        urkunde_ = view_.col(core::col::kUrkunde);
    }

    QByteArray render() {
        // Opened before the sections are looked at, so a summary without rows still gives one page
        // with the title.
        page_header();
        const auto sections = build_sections();
        for (size_t s = 0; s < sections.size(); ++s) {
            const Section& section = sections[s];
            // A section starts here only if both headers and one row fit: 8 + 7 + 6.1 = 21.1 mm
            // above the 12 mm margin, so from a cursor of 33.1 mm upwards. This keeps headers from
            // standing alone at the page end.
            if (y_ - mm(kSectionHeader + kTableHeader + kRowHeight) < mm(kBottom)) {
                page_header();
            }
            section_header(section.label, static_cast<int>(section.rows.size()));
            table_header();
            int i = 0;
            for (int row : section.rows) {
                // Checked before each row. A section at the top of a page has its first row at 275
                // - 8 - 6.1 = 260.9 mm, so 41 rows fit; the 42nd would stand at 10.8 mm and goes
                // to a new page.
                if (y_ < mm(kBottom)) {
                    page_header();
                    section_header(section.label + QStringLiteral(" - Fortsetzung"), -1);
                    table_header();
                }
                // The counter runs through the whole section, so the stripes carry on across a
                // page break.
                draw_row(row, i++);
            }
            y_ -= mm(kSectionGap);
            // The break depends on a following section, so the last one does not leave an empty
            // page behind it.
            if (s + 1 < sections.size() && y_ < mm(kBottom)) {
                page_header();
            }
        }
        return canvas_.to_bytes();
    }

private:
    // Collects row indexes per label in one pass, then orders the sections and the rows in them.
    // With neither label column present, the whole summary becomes one section.
    std::vector<Section> build_sections() const {
        int label_col = view_.col(core::col::kWertungsklasse);
        if (label_col < 0) {
            label_col = view_.col(core::col::kWertungsgruppe);
        }
        std::vector<Section> sections;
        // Maps a label to its position in sections; a pointer would not survive the vector
        // growing.
        QHash<QString, size_t> index;
        for (int r = 0; r < summary_.row_count(); ++r) {
            QString label = label_col < 0 ? QStringLiteral("Alle") : view_.text(r, label_col);
            if (label.isEmpty()) {
                label = QStringLiteral("Ohne Wertungsklasse");
            }
            auto it = index.constFind(label);
            if (it == index.cend()) {
                it = index.insert(label, sections.size());
                sections.push_back(Section{label, {}});
            }
            sections[*it].rows.push_back(r);
        }
        // The natural key is built once per section and sorted with the section's position, so a
        // number in a label counts by value and 5 comes before 10.
        std::vector<std::pair<core::NaturalKey, size_t>> keys;
        keys.reserve(sections.size());
        for (size_t i = 0; i < sections.size(); ++i) {
            keys.emplace_back(core::NaturalKey(sections[i].label), i);
        }
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Section> sorted;
        sorted.reserve(sections.size());
        for (const auto& k : keys) {
            // Each position occurs once in keys, so no section is read again after it was moved
            // out.
            Section section = std::move(sections[k.second]);
            sort_rows(section.rows);
            sorted.push_back(std::move(section));
        }
        return sorted;
    }

    // By place as a number (rows without a numeric place last), then last and first name. The
    // keys are made for the section's own rows only.
    void sort_rows(std::vector<int>& rows) const {
        struct Key {
            bool has_place;
            double place;
            QString last;
            QString first;
        };
        std::vector<Key> keys;
        keys.reserve(rows.size());
        for (int r : rows) {
            const Cell& p = view_.at(r, platz_);
            // NaN is treated as no place, since it compares unequal to everything and would break
            // the ordering std::stable_sort relies on. A missing place column ends up here too,
            // and then names alone decide.
            const bool numeric = core::is_number(p) && !std::isnan(core::number_of(p));
            keys.push_back(Key{numeric, numeric ? core::number_of(p) : 0.0,
                               view_.text(r, nachname_), view_.text(r, vorname_)});
        }
        std::vector<size_t> order(rows.size());
        std::iota(order.begin(), order.end(), size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const Key& x = keys[a];
            const Key& y = keys[b];
            if (x.has_place != y.has_place) {
                return x.has_place;
            }
            if (x.has_place && x.place != y.place) {
                return x.place < y.place;
            }
            // Compares code units, so capitals come before small letters and Ä after Z. Rows equal
            // in place and both names keep their summary order.
            const int c = QString::compare(x.last, y.last, Qt::CaseSensitive);
            if (c != 0) {
                return c < 0;
            }
            return QString::compare(x.first, y.first, Qt::CaseSensitive) < 0;
        });
        std::vector<int> sorted;
        sorted.reserve(rows.size());
        for (const size_t i : order) {
            sorted.push_back(rows[i]);
        }
        rows = std::move(sorted);
    }

    // The position x, y is already in canvas units while the width is still in millimetres and is
    // converted here.
    void cell(const QString& text, double x, double y, double width_mm, Font font,
              double start_size) {
        if (text.isEmpty()) {
            return;
        }
        // The inset is taken off both sides: the 12 mm place column leaves 10 mm for text.
        const FittedText fitted =
            canvas_.fit_text(text, font, start_size, mm(width_mm - 2 * kInset), kMinSize, true);
        if (!fitted.text.isEmpty()) {
            canvas_.text(x + mm(kInset), y, fitted.text, font, fitted.size);
        }
    }

    void page_header() {
        canvas_.new_page(PdfCanvas::PageSize::A4);
        ++page_;
        canvas_.set_fill(kBlack);
        canvas_.text(mm(kMargin), mm(kTitleY), QStringLiteral("Kompakte Ergebnisliste"),
                     Font::HelveticaBold, 12);
        canvas_.text(mm(kMargin + kTableWidth), mm(kTitleY), QStringLiteral("Seite %1").arg(page_),
                     Font::Helvetica, 8, PdfCanvas::Align::Right);
        // The first item on a page gets its baseline at 275 mm.
        y_ = mm(kTitleY - 8);
    }

    // Draws the dark bar from 1.5 mm below the cursor to 6.5 mm above it. A negative count leaves
    // the number out, as on continuation pages.
    void section_header(const QString& label, int count) {
        canvas_.set_fill(kSectionFill);
        canvas_.fill_rect(mm(kMargin), y_ - mm(1.5), mm(kTableWidth), mm(kSectionHeader));
        canvas_.set_fill(kWhite);
        QString title = QStringLiteral("Wertungsklasse: ") + label;
        if (count >= 0) {
            title += QStringLiteral(" (%1)").arg(count);
        }
        cell(title, mm(kMargin), y_ + mm(1), kTableWidth, Font::HelveticaBold, 9);
        // Later text is drawn in the current fill colour, so the white has to be taken back.
        canvas_.set_fill(kBlack);
        y_ -= mm(kSectionHeader);
    }

    void table_header() {
        canvas_.set_fill(kHeaderFill);
        canvas_.fill_rect(mm(kMargin), y_ - mm(2), mm(kTableWidth), mm(kTableHeader));
        canvas_.set_fill(kBlack);
        double x = kMargin;
        for (const Column& c : kColumns) {
            cell(QString::fromLatin1(c.header), mm(x), y_, c.width, Font::HelveticaBold, 8);
            x += c.width;
        }
        canvas_.set_stroke(kHeaderLine);
        canvas_.set_line_width(0.4);
        canvas_.line(mm(kMargin), y_ - mm(2), mm(kMargin + kTableWidth), y_ - mm(2));
        // Lowered by the row height, not the band's 7 mm: the next row's band then reaches from 2
        // mm below its own baseline up to exactly the line drawn here.
        y_ -= mm(kRowHeight);
    }

    void draw_row(int row, int i) {
        if (i % 2 == 1) {
            canvas_.set_fill(kStripe);
            canvas_.fill_rect(mm(kMargin), y_ - mm(2), mm(kTableWidth), mm(kRowHeight));
            canvas_.set_fill(kBlack);
        }
        // Only parts that are present are joined, so a single name gets no stray comma.
        QStringList name_parts;
        for (int col : {nachname_, vorname_}) {
            const QString part = view_.text(row, col);
            if (!part.isEmpty()) {
                name_parts << part;
            }
        }
        // Same order as kColumns.
        const QString values[6] = {
            compact_rank_text(view_.at(row, platz_), view_.whole(platz_)),
            view_.text(row, klasse_),
            name_parts.join(QStringLiteral(", ")),
            view_.text(row, geschlecht_),
            compact_points_text(view_.at(row, punkte_), view_.whole(punkte_)),
            view_.text(row, urkunde_),
        };
        double x = kMargin;
        for (int c = 0; c < 6; ++c) {
            cell(values[c], mm(x), y_, kColumns[c].width, Font::Helvetica, 8);
            x += kColumns[c].width;
        }
        canvas_.set_stroke(kRowLine);
        canvas_.set_line_width(0.25);
        canvas_.line(mm(kMargin), y_ - mm(2), mm(kMargin + kTableWidth), y_ - mm(2));
        y_ -= mm(kRowHeight);
    }

    SummaryView view_;
    const DataTable& summary_;
    PdfCanvas canvas_;
    int page_ = 0;
    double y_ = 0;
    // The value -1 stands for a column the summary lacks; SummaryView turns it into an empty cell.
    int platz_ = -1;
    int klasse_ = -1;
    int nachname_ = -1;
    int vorname_ = -1;
    int geschlecht_ = -1;
    int punkte_ = -1;
    int urkunde_ = -1;
};

} // namespace

// A place of 3.0 prints as 3, while 2.5 is not whole and falls through to the cell's own text.
QString compact_rank_text(const Cell& cell, bool whole_column) {
    if (core::is_number(cell) && is_whole_number(core::number_of(cell))) {
        return core::points_text(core::number_of(cell));
    }
    return plain_text(cell, whole_column);
}

QString compact_points_text(const Cell& cell, bool whole_column) {
    // Fractions are accepted here, unlike for places; NaN and infinity go on to the plain text.
    if (core::is_number(cell) && std::isfinite(core::number_of(cell))) {
        return core::points_text(core::number_of(cell));
    }
    return plain_text(cell, whole_column);
}

QByteArray compact_results_pdf_bytes(const DataTable& summary) {
    CompactListWriter writer(summary);
    return writer.render();
}

QString _export_compact_results_pdf(const DataTable& summary, const QString& path) {
    ensure_parent_folder(path);
    // The PDF is complete in memory before saving begins, so a failure while drawing leaves an
    // existing file as it was.
    save_file_atomically(path, compact_results_pdf_bytes(summary));
    return path;
}

} // namespace fxl::services
