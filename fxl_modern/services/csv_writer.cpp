/*
 * Turns a table into semicolon-separated UTF-8 text and saves it. csv_bytes writes the header line
 * itself, lets parallel jobs format blocks of rows into separate buffers, and joins these in row
 * order, so the output does not depend on which job ends first. Quoting follows one rule,
 * needs_quotes, for both the byte and the string form of a field.
 */
#include "fxl_modern/services/csv_writer.h"

#include "fxl_modern/core/parallel_jobs.h"
#include "fxl_modern/services/save_file.h"

#include <algorithm>
#include <vector>

namespace fxl::services {

namespace {

// A comma needs no quotes, because the separator is the semicolon; a decimal such as 8,6 stays
// bare.
bool needs_quotes(const QString& text) {
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == u';' || u == u'"' || u == u'\n' || u == u'\r') {
            return true;
        }
    }
    return false;
}

void append_field(QByteArray& out, const QString& text) {
    if (!needs_quotes(text)) {
        out += text.toUtf8();
        return;
    }
    out += '"';
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    out += doubled.toUtf8();
    out += '"';
}

} // namespace

QByteArray csv_line_end() {
#ifdef Q_OS_WIN
    return QByteArrayLiteral("\r\n");
#else
    return QByteArrayLiteral("\n");
#endif
}

QString csv_field(const QString& text) {
    if (!needs_quotes(text)) {
        return text;
    }
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QByteArray csv_bytes(const core::DataTable& table, const QByteArray& line_end) {
    QByteArray out;
    out += "\xEF\xBB\xBF";
    const int cols = table.column_count();
    for (int c = 0; c < cols; ++c) {
        if (c > 0) {
            out += ';';
        }
        append_field(out, table.column_name(c));
    }
    out += line_end;
    // Without columns the rows would be nothing but line ends, so the output stops after the
    // header.
    if (cols == 0) {
        return out;
    }
    // the rows in pieces on all cores, joined in their order
    constexpr int kPieceRows = 1024;
    const int rows = table.row_count();
    // Rounds up: 1025 rows give two pieces, 0 rows give none.
    std::vector<QByteArray> pieces(static_cast<size_t>((rows + kPieceRows - 1) / kPieceRows));
    // Each job writes only its own piece and just reads the table, so no lock is needed.
    core::run_jobs(pieces.size(), [&](size_t k, int) {
        QByteArray& piece = pieces[k];
        const int begin = static_cast<int>(k) * kPieceRows;
        const int end = std::min(rows, begin + kPieceRows);
        piece.reserve(static_cast<qsizetype>(end - begin) * cols * 8);
        for (int r = begin; r < end; ++r) {
            for (int c = 0; c < cols; ++c) {
                if (c > 0) {
                    piece += ';';
                }
                const core::Cell& cell = table.at(r, c);
                if (core::is_text(cell)) {
                    // Missing cells append nothing, but their separators are still written, which
                    // keeps the columns aligned.
                    append_field(piece, core::text_of(cell));
                } else if (!core::is_missing(cell)) {
                    append_field(piece, table.cell_text(r, c));
                }
            }
            piece += line_end;
        }
    });
    qsizetype size = out.size();
    for (const QByteArray& piece : pieces) {
        size += piece.size();
    }
    out.reserve(size);
    for (QByteArray& piece : pieces) {
        out += piece;
        // Frees each piece once copied, so the data is not held twice until the end.
        piece = QByteArray();
    }
    return out;
}

void write_csv(const core::DataTable& table, const QString& path) {
    save_file_atomically(path, csv_bytes(table));
}

} // namespace fxl::services
