// Compares the files two builds of fxl-cli wrote for the same inputs
// (benchmarks/compare_outputs.sh) the way their readers see them:
//
//   fxl-bench-compare [--qr-per-page 6|12] FOLDER_A FOLDER_B
//
// CSV files byte for byte; workbooks part for part and byte for byte (all but the creation time
// in docProps/core.xml; where a part differs, also sheet for sheet and cell for cell: names,
// kinds, texts);
// PDFs page for page (sizes, every word and its position); with --qr-per-page every card slot
// of every page is rendered and its QR code decoded, and the payloads must agree. Prints one
// line per file and ends with status 1 when anything differs.
#include "fxl_modern/core/xlsx_reader.h"
#include "fxl_modern/services/qr_sheet_export.h"
#include "support/pdf_reading.h"
#include "support/xlsx_parts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <cmath>
#include <optional>

using fxl::core::DataTable;
using fxl::test::PdfDocument;

namespace {

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

QByteArray bytes_of(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString cell_kind(const fxl::core::Cell& cell) {
    return fxl::core::is_number(cell)
               ? QStringLiteral("n")
               : (fxl::core::is_text(cell) ? QStringLiteral("t") : QStringLiteral("-"));
}

// The parts of a workbook as its readers see them; the document properties' creation and
// change times left out (every workbook has its own).
fxl::test::ZipParts parts_without_times(const QString& path) {
    fxl::test::ZipParts parts = fxl::test::read_zip_parts(bytes_of(path));
    for (auto& [name, bytes] : parts.files) {
        if (name == QLatin1String("docProps/core.xml")) {
            static const QRegularExpression time(QStringLiteral("W3CDTF\">[^<]*<"));
            bytes = QString::fromUtf8(bytes).replace(time, QStringLiteral("W3CDTF\"><")).toUtf8();
        }
    }
    return parts;
}

// The first difference of the sheets' cells, or none.
std::optional<QString> cell_difference(const QString& a, const QString& b) {
    const QStringList sheets = fxl::core::xlsx_sheet_names(a);
    if (sheets != fxl::core::xlsx_sheet_names(b)) {
        return QStringLiteral("other sheets");
    }
    for (const QString& sheet : sheets) {
        const DataTable x = fxl::core::read_xlsx_sheet(a, sheet);
        const DataTable y = fxl::core::read_xlsx_sheet(b, sheet);
        if (x.column_names() != y.column_names() || x.row_count() != y.row_count()) {
            return QStringLiteral("sheet %1: other columns or rows").arg(sheet);
        }
        for (int c = 0; c < x.column_count(); ++c) {
            if (x.is_whole_column(c) != y.is_whole_column(c)) {
                return QStringLiteral("sheet %1, column %2: other number kind")
                    .arg(sheet, x.column_name(c));
            }
            for (int r = 0; r < x.row_count(); ++r) {
                if (cell_kind(x.at(r, c)) != cell_kind(y.at(r, c)) ||
                    x.cell_text(r, c) != y.cell_text(r, c)) {
                    return QStringLiteral("sheet %1, row %2, column %3: %4 / %5")
                        .arg(sheet)
                        .arg(r + 2)
                        .arg(x.column_name(c), x.cell_text(r, c), y.cell_text(r, c));
                }
            }
        }
    }
    return std::nullopt;
}

// The first difference of two workbooks, or none. Workbooks are the same when every part is;
// where a part differs, the cells tell whether the content differs too.
std::optional<QString> workbook_difference(const QString& a, const QString& b) {
    const QString parts =
        fxl::test::zip_parts_difference(parts_without_times(a), parts_without_times(b));
    if (parts.isEmpty()) {
        return std::nullopt;
    }
    const auto cells = cell_difference(a, b);
    return parts + QStringLiteral("\n  cells: ") + cells.value_or(QStringLiteral("the same"));
}

// The payload of every card slot of a QR sheet page, empty for an empty slot.
QStringList slot_payloads(const PdfDocument& doc, int page, int per_page) {
    const double dpi = 150;
    const QImage image = doc.render(page, dpi);
    const fxl::services::QrLayout layout = fxl::services::qr_layout_for(per_page);
    QStringList payloads;
    for (int slot = 0; slot < layout.per_page(); ++slot) {
        const auto g = fxl::services::qr_slot_geometry(layout, slot);
        const double pad = 6;
        const auto codes = fxl::test::decode_qr_codes(fxl::test::pdf_region(
            image, g.code_x - pad, g.code_y - pad, g.code_x + g.code_side + pad,
            g.code_y + g.code_side + pad, dpi, doc.page_size(page).height()));
        payloads << (codes.empty() ? QString() : codes.front().text);
    }
    return payloads;
}

std::optional<QString> pdf_difference(const QString& a, const QString& b, int qr_per_page) {
    const PdfDocument x(a);
    const PdfDocument y(b);
    if (!x.is_open() || !y.is_open()) {
        return QStringLiteral("cannot be opened");
    }
    if (x.page_count() != y.page_count()) {
        return QStringLiteral("%1 / %2 pages").arg(x.page_count()).arg(y.page_count());
    }
    for (int page = 0; page < x.page_count(); ++page) {
        const QSizeF sx = x.page_size(page);
        const QSizeF sy = y.page_size(page);
        if (std::abs(sx.width() - sy.width()) > 0.01 ||
            std::abs(sx.height() - sy.height()) > 0.01) {
            return QStringLiteral("page %1: other size").arg(page + 1);
        }
        const auto tx = x.texts(page);
        const auto ty = y.texts(page);
        if (tx.size() != ty.size()) {
            return QStringLiteral("page %1: %2 / %3 words")
                .arg(page + 1)
                .arg(tx.size())
                .arg(ty.size());
        }
        for (size_t i = 0; i < tx.size(); ++i) {
            if (tx[i].text != ty[i].text || std::abs(tx[i].x0 - ty[i].x0) > 0.05 ||
                std::abs(tx[i].y0 - ty[i].y0) > 0.05 || std::abs(tx[i].x1 - ty[i].x1) > 0.05) {
                return QStringLiteral("page %1: \"%2\" / \"%3\"")
                    .arg(page + 1)
                    .arg(tx[i].text, ty[i].text);
            }
        }
        if (qr_per_page > 0) {
            const QStringList px = slot_payloads(x, page, qr_per_page);
            const QStringList py = slot_payloads(y, page, qr_per_page);
            if (px != py) {
                return QStringLiteral("page %1: QR codes %2 / %3")
                    .arg(page + 1)
                    .arg(px.join(u','), py.join(u','));
            }
            if (px.first().isEmpty()) {
                return QStringLiteral("page %1: the first code does not decode").arg(page + 1);
            }
        }
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int qr_per_page = 0;
    if (args.size() >= 2 && args[0] == QLatin1String("--qr-per-page")) {
        qr_per_page = args[1].toInt();
        args = args.mid(2);
    }
    if (args.size() != 2) {
        out() << "usage: fxl-bench-compare [--qr-per-page 6|12] FOLDER_A FOLDER_B\n";
        return 2;
    }
    const QDir a(args[0]);
    const QDir b(args[1]);
    const QStringList names = a.entryList(QDir::Files, QDir::Name);
    bool same = names == b.entryList(QDir::Files, QDir::Name);
    if (!same) {
        out() << "DIFFERENT file names: " << names.join(u' ') << " / "
              << b.entryList(QDir::Files, QDir::Name).join(u' ') << "\n";
    }
    for (const QString& name : names) {
        const QString x = a.filePath(name);
        const QString y = b.filePath(name);
        if (!QFile::exists(y)) {
            continue;
        }
        std::optional<QString> difference;
        try {
            if (name.endsWith(QLatin1String(".csv"))) {
                if (bytes_of(x) != bytes_of(y)) {
                    difference = QStringLiteral("other bytes");
                }
            } else if (name.endsWith(QLatin1String(".xlsx"))) {
                difference = workbook_difference(x, y);
            } else if (name.endsWith(QLatin1String(".pdf"))) {
                difference = pdf_difference(x, y, qr_per_page);
            } else {
                continue;
            }
        } catch (const std::exception& e) {
            difference = QString::fromLocal8Bit(e.what());
        }
        out() << (difference ? "DIFFERENT " : "same      ") << name
              << (difference ? ": " + *difference : QString()) << "\n";
        same = same && !difference;
    }
    out().flush();
    return same ? 0 : 1;
}
