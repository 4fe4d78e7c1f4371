#include "fxl_modern/services/xlsx_writer.h"

#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/open_files.h"
#include "fxl_modern/core/system_cause.h"
#include "fxl_modern/core/xlsx_text_escapes.h"
#include "fxl_modern/services/save_file.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace fxl::services {

namespace {

// The longest text a cell can hold.
constexpr qsizetype kMaxCellText = 32767;
// Closing each of n open files walks the C library's list of open files, so streaming costs
// time that grows with n squared: at 12,000 sheets (100,000 students) more than the rest of the
// writing. Beyond this many sheets the workbook is kept in memory instead.
constexpr long kMaxStreamedSheets = 4000;

[[noreturn]] void fail(const QString& what) {
    throw core::WorkbookError(
        QStringLiteral("Die Excel-Datei konnte nicht geschrieben werden: %1.").arg(what));
}

// The library's failures to write its files name the system's cause in German; the other
// failures are faults in what we hand it and keep the library's own text.
QString library_failure(lxw_error error, int system_code) {
    switch (error) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("zu wenig Arbeitsspeicher");
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        return QStringLiteral("die Zwischendatei im temporären Ordner ließ sich nicht schreiben "
                              "(%1)")
            .arg(core::german_cause(system_code, QString()));
    default:
        return QStringLiteral("Fehler der Excel-Bibliothek (%1)")
            .arg(QString::fromUtf8(lxw_strerror(error)));
    }
}

void check(lxw_error error) {
    if (error != LXW_NO_ERROR) {
        fail(library_failure(error, core::last_system_error()));
    }
}

struct WorkbookCloser {
    void operator()(lxw_workbook* wb) const {
        if (wb != nullptr) {
            workbook_close(wb); // after a failure: only to free it
        }
    }
};

// U+FFFE and U+FFFF may not appear in XML at all. The library writes them as they are, which
// leaves a sheet that no spreadsheet program opens; they become the replacement character.
bool has_xml_noncharacter(const QString& text) {
    for (const QChar ch : text) {
        if (ch.unicode() >= 0xFFFE) {
            return true;
        }
    }
    return false;
}

// The text cut to at most `length` units, never inside a surrogate pair.
void cut(QString& text, qsizetype length) {
    if (text.size() > length) {
        if (length > 0 && text[length - 1].isHighSurrogate()) {
            --length;
        }
        text.truncate(length);
    }
}

QByteArray cell_utf8(const QString& text) {
    QString out = text;
    cut(out, kMaxCellText);
    if (has_xml_noncharacter(out)) {
        for (QChar& ch : out) {
            if (ch.unicode() >= 0xFFFE) {
                ch = QChar(QChar::ReplacementCharacter);
            }
        }
    }
    QString escaped = core::xlsx_escape_text(out);
    if (escaped.size() > kMaxCellText) {
        // every escape is six units longer: the longest start of the text whose escaped form
        // fits (that form only grows with the text)
        qsizetype fits = 0;
        qsizetype too_long = out.size();
        while (too_long - fits > 1) {
            const qsizetype mid = fits + (too_long - fits) / 2;
            QString start = out;
            cut(start, mid);
            if (core::xlsx_escape_text(start).size() <= kMaxCellText) {
                fits = mid;
            } else {
                too_long = mid;
            }
        }
        cut(out, fits);
        escaped = core::xlsx_escape_text(out);
    }
    return escaped.toUtf8();
}

// Whether the text goes into a cell as it is: short enough, no character XML forbids, nothing
// the format would read as an escape.
bool writes_unchanged(const QString& text) {
    return text.size() <= kMaxCellText && !has_xml_noncharacter(text) &&
           !text.contains(QLatin1String("_x"));
}

// UTF-8 of the cell texts, made in one buffer that every cell reuses.
class CellBytes {
public:
    const char* of(const QString& text) {
        if (!writes_unchanged(text)) {
            other_ = cell_utf8(text);
            return other_.constData();
        }
        buffer_.resize(static_cast<size_t>(encoder_.requiredSpace(text.size())) + 1);
        char* end = encoder_.appendToBuffer(buffer_.data(), text);
        *end = '\0';
        return buffer_.data();
    }

private:
    QStringEncoder encoder_{QStringEncoder::Utf8};
    std::vector<char> buffer_;
    QByteArray other_;
};

void write_cell(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const core::Cell& cell,
                CellBytes& bytes) {
    if (core::is_number(cell)) {
        const double v = core::number_of(cell);
        if (std::isfinite(v)) {
            check(worksheet_write_number(ws, row, col, v, nullptr));
        } else if (!std::isnan(v)) {
            // a spreadsheet has no infinite numbers; keep them readable
            check(worksheet_write_string(ws, row, col, v > 0 ? "inf" : "-inf", nullptr));
        }
    } else if (core::is_text(cell) && !core::text_of(cell).isEmpty()) {
        const char* utf8 = bytes.of(core::text_of(cell));
        if (*utf8 != '\0') {
            check(worksheet_write_string(ws, row, col, utf8, nullptr));
        }
    }
}

void write_sheet(lxw_worksheet* ws, lxw_format* header, const XlsxSheet& sheet) {
    const core::DataTable& table = *sheet.table;
    const int cols = table.column_count();
    if (cols == 0) {
        return;
    }
    for (int c = 0; c < cols; ++c) {
        const QByteArray name = cell_utf8(table.column_name(c));
        check(worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), name.constData(), header));
    }
    CellBytes bytes;
    auto write_row = [&](lxw_row_t out_row, int r) {
        for (int c = 0; c < cols; ++c) {
            write_cell(ws, out_row, static_cast<lxw_col_t>(c), table.at(r, c), bytes);
        }
    };
    lxw_row_t out_row = 1;
    if (sheet.rows) {
        for (int r : *sheet.rows) {
            write_row(out_row++, r);
        }
    } else {
        for (int r = 0; r < table.row_count(); ++r) {
            write_row(out_row++, r);
        }
    }
}

// The row buffer of each sheet is a large, zeroed block of which a row touches a few bytes.
// The C library normally maps such blocks from the system untouched, but after a large block
// was freed (the CSV just read) it serves them from its heap and clears them: thousands of
// sheets then cost hundreds of megabytes. The fixed threshold keeps them mapped.
void keep_large_blocks_unmapped_until_used() {
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, 128 * 1024); });
#endif
}

} // namespace

void write_xlsx(const QString& path, const std::vector<XlsxSheet>& sheets) {
    // The library writes to a path of its own; the result then replaces the target in one step.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/fxl_xlsx_XXXXXX"));
    if (!work.isValid()) {
        fail(QStringLiteral("kein temporärer Ordner verfügbar"));
    }
    const QByteArray file = work.filePath(QStringLiteral("mappe.xlsx")).toUtf8();
    QByteArray tmpdir = QDir::toNativeSeparators(work.path()).toUtf8();
    lxw_workbook_options options{};
    // Rows go to disk as written, so big workbooks need little memory; the library then keeps
    // one temporary file per sheet open until the end, and one row buffer per sheet.
    core::raise_open_file_limit();
    const long streamed_limit = std::min(kMaxStreamedSheets, core::open_file_budget());
    options.constant_memory =
        static_cast<long>(sheets.size()) <= streamed_limit ? LXW_TRUE : LXW_FALSE;
    keep_large_blocks_unmapped_until_used();
    options.tmpdir = tmpdir.data();
    std::unique_ptr<lxw_workbook, WorkbookCloser> wb(workbook_new_opt(file.constData(), &options));
    if (!wb) {
        fail(QStringLiteral("zu wenig Speicher"));
    }
    lxw_format* header = workbook_add_format(wb.get());
    format_set_bold(header);
    format_set_align(header, LXW_ALIGN_CENTER);
    format_set_align(header, LXW_ALIGN_VERTICAL_TOP);
    format_set_border(header, LXW_BORDER_THIN);
    for (const auto& sheet : sheets) {
        const QByteArray name = sheet.name.toUtf8();
        lxw_worksheet* ws = workbook_add_worksheet(wb.get(), name.constData());
        if (ws == nullptr) {
            fail(QStringLiteral("das Tabellenblatt „%1“ ließ sich nicht anlegen").arg(sheet.name));
        }
        write_sheet(ws, header, sheet);
    }
    core::clear_system_error();
    const lxw_error closed = workbook_close(wb.release());
    check(closed);
    QFile written(QString::fromUtf8(file));
    core::clear_system_error();
    if (!written.open(QIODevice::ReadOnly)) {
        fail(core::german_cause(core::last_system_error(), written.errorString()));
    }
    save_file_atomically(path, written.readAll());
}

} // namespace fxl::services
