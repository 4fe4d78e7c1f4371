/*
 * Builds an XLSX workbook with libxlsxwriter from the program's sheet data and returns the file's
 * bytes. reference_xlsx_bytes sets up the workbook in a temporary folder and calls write_sheet for
 * each sheet, which passes the data cells on to write_cell. Failures surface as
 * std::runtime_error, with check turning library error codes into exceptions. The bytes can be
 * read only after workbook_close, which writes the file.
 */
#include "support/reference_xlsx_writer.h"

#include "fxl_modern/services/xlsx_xml.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace fxl::test {

namespace {

void check(lxw_error error) {
    if (error != LXW_NO_ERROR) {
        throw std::runtime_error(lxw_strerror(error));
    }
}

// Serves the error path: when an exception leaves reference_xlsx_bytes, the workbook is still
// closed and freed. The close result is dropped here.
struct WorkbookCloser {
    void operator()(lxw_workbook* wb) const {
        if (wb != nullptr) {
            workbook_close(wb);
        }
    }
};

// The cell text as the program hands it over: in the cell's form (cut to the limit, escapes).
QByteArray cell_utf8(const QString& text) {
    return services::xlsx::cell_text(text).toUtf8();
}

void write_cell(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const core::Cell& cell) {
    if (core::is_number(cell)) {
        const double v = core::number_of(cell);
        // A numeric cell in XLSX cannot hold infinity or NaN, so infinities become the texts "inf"
        // and "-inf", and NaN leaves the cell unwritten, like an empty text.
        if (std::isfinite(v)) {
            check(worksheet_write_number(ws, row, col, v, nullptr));
        } else if (!std::isnan(v)) {
            check(worksheet_write_string(ws, row, col, v > 0 ? "inf" : "-inf", nullptr));
        }
    } else if (core::is_text(cell) && !core::text_of(cell).isEmpty()) {
        const QByteArray utf8 = cell_utf8(core::text_of(cell));
        if (!utf8.isEmpty()) {
            check(worksheet_write_string(ws, row, col, utf8.constData(), nullptr));
        }
    }
}

void write_sheet(lxw_worksheet* ws, lxw_format* header, const services::XlsxSheet& sheet) {
    const core::DataTable& table = *sheet.table;
    const int cols = table.column_count();
    if (cols == 0) {
        return;
    }
    for (int c = 0; c < cols; ++c) {
        const QByteArray name = cell_utf8(table.column_name(c));
        check(worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), name.constData(), header));
    }
    // Row 0 holds the header. out_row counts the rows written, independently of the table's row
    // numbers: a selection of rows 4 and 2 lands in sheet rows 1 and 2, in that order.
    lxw_row_t out_row = 1;
    auto write_row = [&](int r) {
        for (int c = 0; c < cols; ++c) {
            write_cell(ws, out_row, static_cast<lxw_col_t>(c), table.at(r, c));
        }
        ++out_row;
    };
    if (sheet.rows) {
        for (int r : *sheet.rows) {
            write_row(r);
        }
    } else {
        for (int r = 0; r < table.row_count(); ++r) {
            write_row(r);
        }
    }
}

} // namespace

QByteArray reference_xlsx_bytes(const std::vector<services::XlsxSheet>& sheets,
                                services::XlsxStrings strings, std::time_t created) {
    // Declared before the workbook and so destroyed after it: the folder must exist until the
    // workbook is closed, on errors too.
    QTemporaryDir work;
    if (!work.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    const QByteArray file = work.filePath(QStringLiteral("mappe.xlsx")).toUtf8();
    QByteArray tmpdir = work.path().toUtf8();
    lxw_workbook_options options{};
    // In constant-memory mode libxlsxwriter stores strings inside the cells and flushes each row
    // once a later one begins. Cells must therefore arrive row by row, as write_sheet delivers
    // them.
    options.constant_memory = strings == services::XlsxStrings::Inline ? LXW_TRUE : LXW_FALSE;
    options.tmpdir = tmpdir.data();
    std::unique_ptr<lxw_workbook, WorkbookCloser> wb(workbook_new_opt(file.constData(), &options));
    if (!wb) {
        throw std::runtime_error("workbook_new_opt failed");
    }
    lxw_doc_properties properties{};
    properties.created = created;
    check(workbook_set_properties(wb.get(), &properties));
    lxw_format* header = workbook_add_format(wb.get());
    format_set_bold(header);
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_align(header, LXW_ALIGN_VERTICAL_TOP);
    format_set_border(header, LXW_BORDER_THIN);
    for (const auto& sheet : sheets) {
        const QByteArray name = sheet.name.toUtf8();
        lxw_worksheet* ws = workbook_add_worksheet(wb.get(), name.constData());
        if (ws == nullptr) {
            throw std::runtime_error("workbook_add_worksheet refused " + name.toStdString());
        }
        write_sheet(ws, header, sheet);
    }
    // workbook_close frees the workbook even when it reports an error, so ownership is released
    // first; otherwise WorkbookCloser would close it a second time.
    check(workbook_close(wb.release()));
    QFile written(QString::fromUtf8(file));
    if (!written.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read the written workbook");
    }
    return written.readAll();
}

} // namespace fxl::test
