#include "fxl_modern/services/csv_writer.h"

#include "fxl_modern/services/save_file.h"

namespace fxl::services {

namespace {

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
    out.reserve(64 + static_cast<qsizetype>(table.row_count()) * table.column_count() * 8);
    out += "\xEF\xBB\xBF";
    const int cols = table.column_count();
    for (int c = 0; c < cols; ++c) {
        if (c > 0) {
            out += ';';
        }
        append_field(out, table.column_name(c));
    }
    out += line_end;
    if (cols == 0) {
        return out;
    }
    for (int r = 0; r < table.row_count(); ++r) {
        for (int c = 0; c < cols; ++c) {
            if (c > 0) {
                out += ';';
            }
            append_field(out, table.cell_text(r, c));
        }
        out += line_end;
    }
    return out;
}

void write_csv(const core::DataTable& table, const QString& path) {
    save_file_atomically(path, csv_bytes(table));
}

} // namespace fxl::services
