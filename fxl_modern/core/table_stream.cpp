/*
 * Writes tables and errors as lines of bytes and reads them back strictly. Escaping keeps line
 * feeds out of the content, so the reader can split at each line feed first and unescape
 * afterwards. The first line selects table or error; for a table, the counts then fix how many
 * header and cell lines must follow before END. The decoding functions share one LineReader, whose
 * position and line number advance with each line read, so the order of reads is the order of the
 * format.
 */
#include "fxl_modern/core/table_stream.h"

#include "fxl_modern/core/errors.h"

#include <charconv>
#include <limits>
#include <optional>

namespace fxl::core {

namespace {

const QByteArrayView kTableMagic = "FXL-TABLE 1";
const QByteArrayView kErrorMagic = "FXL-ERROR 1";
const QByteArrayView kEnd = "END";

void append_escaped(QByteArray& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // Working on single bytes is sound because UTF-8 encodes other characters with bytes from 0x80
    // up, which cannot be mistaken for a backslash, line feed or carriage return.
    for (const char c : utf8) {
        switch (c) {
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        default:
            out.append(c);
        }
    }
}

void append_line(QByteArray& out, QByteArrayView line) {
    out.append(line);
    out.append('\n');
}

void append_number(QByteArray& out, double value) {
    char buffer[64];
    // to_chars ignores the locale, so the decimal sign is a point on both ends of the pipe. The
    // shortest form of a double fits well into 64 bytes.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, ec == std::errc() ? end - buffer : 0);
}

[[noreturn]] void malformed(int line) {
    throw FormatError(
        QStringLiteral("Die übergebenen Tabellendaten sind beschädigt (Zeile %1).").arg(line));
}

// Reads the bytes line by line, each line checked as it comes.
class LineReader final {
public:
    explicit LineReader(QByteArrayView bytes)
        : bytes_(bytes) {}

    // The returned view points into the input and is valid only as long as those bytes live. A
    // last line without its line feed counts as cut short.
    QByteArrayView next() {
        const qsizetype end = bytes_.indexOf('\n', pos_);
        // Counted before the check, so an error names the line being read, starting from 1.
        ++line_;
        if (end < 0) {
            malformed(line_);
        }
        const QByteArrayView line = bytes_.sliced(pos_, end - pos_);
        pos_ = end + 1;
        return line;
    }
    qsizetype remaining() const { return bytes_.size() - pos_; }
    int line() const { return line_; }

    void expect(QByteArrayView wanted) {
        if (next() != wanted) {
            malformed(line_);
        }
    }
    void expect_end() {
        expect(kEnd);
        // Bytes after END are an error, reported for the line that follows it.
        if (remaining() != 0) {
            malformed(line_ + 1);
        }
    }

    QString unescaped(QByteArrayView text) const {
        QByteArray out;
        out.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != '\\') {
                out.append(text[i]);
                continue;
            }
            // Steps onto the character after the backslash, so an escaped backslash is consumed as
            // a pair: backslash, backslash, n becomes a backslash and an n, not a line feed. A
            // backslash at the very end has no partner and is refused.
            if (++i == text.size()) {
                malformed(line_);
            }
            switch (text[i]) {
            case '\\':
                out.append('\\');
                break;
            case 'n':
                out.append('\n');
                break;
            case 'r':
                out.append('\r');
                break;
            default:
                malformed(line_);
            }
        }
        return QString::fromUtf8(out);
    }

private:
    QByteArrayView bytes_;
    qsizetype pos_ = 0;
    int line_ = 0;
};

std::optional<qint64> parse_count(QByteArrayView digits) {
    qint64 value = 0;
    // Ten digits keep the value below 10,000,000,000, far inside the range of qint64.
    if (digits.isEmpty() || digits.size() > 10) {
        return std::nullopt;
    }
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character that does not fit, so "12x" is caught by comparing
    // end. It also accepts a minus sign, hence the test for negative values.
    if (ec != std::errc() || end != digits.data() + digits.size() || value < 0) {
        return std::nullopt;
    }
    return value;
}

DataTable decode_table(LineReader& in) {
    const QByteArrayView counts = in.next();
    const qsizetype blank = counts.indexOf(' ');
    const auto columns = blank < 0 ? std::nullopt : parse_count(counts.first(blank));
    const auto rows = blank < 0 ? std::nullopt : parse_count(counts.sliced(blank + 1));
    // Row counts must fit an int, as the encoder takes them from one. Rows without columns are
    // refused, since the encoder writes 0 rows for a table with no columns.
    if (!columns || !rows || *rows > std::numeric_limits<int>::max() ||
        (*columns == 0 && *rows != 0)) {
        malformed(in.line());
    }
    // every column takes a line of at least two bytes and every cell one: more than the rest
    // of the bytes can hold is a damaged count, refused before anything is allocated
    const qint64 lines = *columns + *columns * *rows + 1;
    if (*columns > in.remaining() || (*columns > 0 && *rows > in.remaining() / *columns) ||
        lines > in.remaining() / 2) {
        malformed(in.line());
    }
    struct Head {
        QString name;
        bool whole;
    };
    // The header lines of all columns come before the first cell, so names and marks are kept here
    // until the cells of their column have been read.
    std::vector<Head> heads;
    heads.reserve(static_cast<size_t>(*columns));
    for (qint64 c = 0; c < *columns; ++c) {
        const QByteArrayView line = in.next();
        if (line.isEmpty() || (line[0] != 'W' && line[0] != 'R')) {
            malformed(in.line());
        }
        heads.push_back({in.unescaped(line.sliced(1)), line[0] == 'W'});
    }
    DataTable table;
    for (const Head& head : heads) {
        std::vector<Cell> cells;
        cells.reserve(static_cast<size_t>(*rows));
        for (qint64 r = 0; r < *rows; ++r) {
            const QByteArrayView line = in.next();
            // Only the bare dash means missing. A line "-5" is malformed, because a number needs
            // its N in front.
            if (line == "-") {
                cells.emplace_back();
            } else if (line.startsWith('T')) {
                // A lone "T" is the empty text, which stays distinct from a missing cell.
                cells.emplace_back(in.unescaped(line.sliced(1)));
            } else if (line.startsWith('N') && line.size() > 1) {
                double value = 0;
                const char* begin = line.data() + 1;
                const char* end = line.data() + line.size();
                const auto [stop, ec] = std::from_chars(begin, end, value);
                // The number must fill the whole line: "N1.5x" parses as 1.5 but stops early and
                // is refused.
                if (ec != std::errc() || stop != end) {
                    malformed(in.line());
                }
                cells.emplace_back(value);
            } else {
                malformed(in.line());
            }
        }
        table.add_column(head.name, std::move(cells), head.whole);
    }
    in.expect_end();
    return table;
}

} // namespace

QByteArray encode_table_stream(const DataTable& table) {
    QByteArray out;
    const int columns = table.column_count();
    const int rows = columns == 0 ? 0 : table.row_count();
    append_line(out, kTableMagic);
    append_line(out, QByteArray::number(columns) + ' ' + QByteArray::number(rows));
    for (int c = 0; c < columns; ++c) {
        out.append(table.is_whole_column(c) ? 'W' : 'R');
        append_escaped(out, table.column_name(c));
        out.append('\n');
    }
    for (int c = 0; c < columns; ++c) {
        // The count line promised the same number of rows for each column. The decoder relies on
        // it, because nothing marks where one column ends and the next begins.
        for (const Cell& cell : table.column(c).cells) {
            if (is_number(cell)) {
                out.append('N');
                append_number(out, number_of(cell));
            } else if (is_text(cell)) {
                out.append('T');
                append_escaped(out, text_of(cell));
            } else {
                out.append('-');
            }
            out.append('\n');
        }
    }
    append_line(out, kEnd);
    return out;
}

QByteArray encode_error_stream(const QString& kind, const QString& message) {
    QByteArray out;
    append_line(out, kErrorMagic);
    append_escaped(out, kind);
    out.append('\n');
    append_escaped(out, message);
    out.append('\n');
    append_line(out, kEnd);
    return out;
}

// A transmitted error is returned as a value; FormatError is thrown only when the bytes themselves
// are damaged.
std::variant<DataTable, StreamedError> decode_stream(QByteArrayView bytes) {
    LineReader in(bytes);
    const QByteArrayView magic = in.next();
    if (magic == kTableMagic) {
        return decode_table(in);
    }
    if (magic != kErrorMagic) {
        malformed(in.line());
    }
    StreamedError error;
    // Kind and message are read in separate statements because each call to next moves on by a
    // line.
    error.kind = in.unescaped(in.next());
    error.message = in.unescaped(in.next());
    in.expect_end();
    return error;
}

} // namespace fxl::core
