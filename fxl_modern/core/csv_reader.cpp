#include "fxl_modern/core/csv_reader.h"

#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/system_cause.h"
#include "fxl_modern/core/windows1252.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace fxl::core {

namespace {

// The two encodings a reading decodes with. Separators, quotes and line ends are ASCII in both,
// so the records are found in the bytes and only distinct field texts are ever decoded.
enum class Encoding { Utf8, Windows1252 };

const QByteArrayView kBom("\xEF\xBB\xBF");

QString decode(std::string_view bytes, Encoding encoding) {
    if (encoding == Encoding::Utf8) {
        // fromUtf8 would drop a mark at the start of the field; inside a file it is a character
        QString text;
        while (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
            text.append(QChar(0xFEFF));
            bytes.remove_prefix(3);
        }
        return text + QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    // the bytes were checked before parsing: the code page defines every one of them
    return decode_windows1252(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())))
        .value_or(QString());
}

// The five bytes Windows-1252 leaves undefined.
bool has_undefined_windows1252_byte(QByteArrayView bytes) {
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) {
            return true;
        }
    }
    return false;
}

bool is_blank_text(const QString& text) {
    return QStringView(text).trimmed().isEmpty();
}

struct Reading {
    bool ok = false;
    QString reason;       // why the reading failed, a German sentence
    int header_width = 0; // fields of the header line, also when a later row failed
    DataTable table;
};

// One cell per distinct text of a column: exports repeat names, classes and disciplines on
// every row, so each of them is decoded and stored once and every row shares it. A blank
// text is a missing cell.
class FieldCells {
public:
    explicit FieldCells(Encoding encoding)
        : encoding_(encoding) {}

    // `stable` tells that the bytes stay in place for the whole reading (they are part of the
    // file); others are copied before they become a key.
    const Cell& get(std::string_view bytes, bool stable) {
        if (bytes.empty()) {
            return missing_;
        }
        if (last_ != nullptr && last_->first == bytes) {
            return last_->second; // rows of one student or discipline follow each other
        }
        auto it = seen_.find(bytes);
        if (it == seen_.end()) {
            std::string_view key = bytes;
            if (!stable) {
                key = owned_.emplace_back(bytes);
            }
            QString text = decode(bytes, encoding_);
            it = seen_.emplace(key, is_blank_text(text) ? Cell() : Cell(std::move(text))).first;
        }
        last_ = &*it;
        return it->second;
    }

private:
    Encoding encoding_;
    Cell missing_;
    std::unordered_map<std::string_view, Cell> seen_;
    std::deque<std::string> owned_;
    const std::pair<const std::string_view, Cell>* last_ = nullptr;
};

// One field of a record: its bytes, and whether they lie in the file itself (an unquoted
// field) or in a buffer of the record (a quoted one, with its doubled quotes undone).
struct Field {
    std::string_view bytes;
    bool in_file = true;
};

// Parses bytes in one encoding with one separator. Blank lines and lines whose cells are all
// empty are skipped, also before the header; the first other line is the header; a row with
// more fields than the header fails the reading.
Reading parse_csv(std::string_view text, Encoding encoding, char sep) {
    Reading result;
    const char* p = text.data();
    const size_t n = text.size();
    size_t i = 0;
    int line = 1;

    std::vector<Field> fields;
    std::deque<std::string> unquoted; // texts of quoted fields, alive for one record
    bool have_header = false;
    QStringList header;
    std::vector<std::vector<Cell>> columns;
    std::vector<FieldCells> cells_of;
    std::vector<const Cell*> row;
    // The bytes that end an unquoted field, looked up once per byte.
    std::array<bool, 256> ends_field{};
    ends_field[static_cast<unsigned char>(sep)] = true;
    ends_field['\n'] = true;
    ends_field['\r'] = true;

    while (i < n) {
        const int record_line = line;
        fields.clear();
        unquoted.clear();
        bool record_done = false;
        bool line_empty = true;
        while (!record_done) {
            if (i < n && p[i] == '"') {
                line_empty = false;
                ++i;
                std::string& field = unquoted.emplace_back();
                bool closed = false;
                size_t chunk = i;
                while (i < n) {
                    if (p[i] == '"') {
                        field.append(p + chunk, i - chunk);
                        if (i + 1 < n && p[i + 1] == '"') {
                            field.push_back('"');
                            i += 2;
                            chunk = i;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    if (p[i] == '\n') {
                        ++line;
                    }
                    ++i;
                }
                if (!closed) {
                    result.reason =
                        QStringLiteral("Ein Anführungszeichen ab Zeile %1 wird nicht geschlossen.")
                            .arg(record_line);
                    return result;
                }
                // text after the closing quote belongs to the field as written
                const size_t rest = i;
                while (i < n && p[i] != sep && p[i] != '\n' && p[i] != '\r') {
                    ++i;
                }
                field.append(p + rest, i - rest);
                fields.push_back(Field{field, false});
            } else {
                const size_t start = i;
                while (i < n && !ends_field[static_cast<unsigned char>(p[i])]) {
                    ++i;
                }
                fields.push_back(Field{std::string_view(p + start, i - start), true});
                if (i > start) {
                    line_empty = false;
                }
            }
            if (i >= n) {
                record_done = true;
            } else if (p[i] == sep) {
                line_empty = false;
                ++i;
            } else {
                // line end: \n, \r\n or \r
                if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') {
                    ++i;
                }
                ++i;
                ++line;
                record_done = true;
            }
        }
        if (line_empty) {
            continue;
        }
        if (!have_header) {
            QStringList names;
            bool all_blank = true;
            for (const Field& f : fields) {
                names.push_back(decode(f.bytes, encoding));
                all_blank = all_blank && is_blank_text(names.back());
            }
            if (all_blank) {
                continue;
            }
            have_header = true;
            header = std::move(names);
            result.header_width = static_cast<int>(fields.size());
            columns.resize(fields.size());
            cells_of.assign(fields.size(), FieldCells(encoding));
            row.resize(fields.size());
            const auto expected_rows = static_cast<size_t>(std::count(p + i, p + n, '\n'));
            for (auto& column : columns) {
                column.reserve(expected_rows + 1);
            }
            continue;
        }
        bool all_blank = true;
        for (size_t c = 0; c < fields.size(); ++c) {
            if (c < columns.size()) {
                row[c] = &cells_of[c].get(fields[c].bytes, fields[c].in_file);
                all_blank = all_blank && is_missing(*row[c]);
            } else if (all_blank) {
                all_blank = is_blank_text(decode(fields[c].bytes, encoding));
            }
        }
        if (all_blank) {
            continue;
        }
        if (fields.size() > columns.size()) {
            result.reason = QStringLiteral("Zeile %1 hat %2 Felder, die Kopfzeile aber nur %3.")
                                .arg(record_line)
                                .arg(fields.size())
                                .arg(columns.size());
            return result;
        }
        for (size_t c = 0; c < columns.size(); ++c) {
            if (c < fields.size()) {
                columns[c].push_back(*row[c]);
            } else {
                columns[c].emplace_back();
            }
        }
    }
    if (!have_header) {
        result.reason = QStringLiteral("Die Datei enthält keine Kopfzeile.");
        return result;
    }
    for (int c = 0; c < header.size(); ++c) {
        result.table.add_column(header[c], std::move(columns[c]));
    }
    result.ok = true;
    return result;
}

// Separator of the first line: the most frequent of ; , tab | outside quotes.
char detect_separator(std::string_view text) {
    const char candidates[] = {';', ',', '\t', '|'};
    int counts[4] = {0, 0, 0, 0};
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            break;
        } else if (!quoted) {
            for (int k = 0; k < 4; ++k) {
                if (c == candidates[k]) {
                    ++counts[k];
                }
            }
        }
    }
    int best = 0;
    for (int k = 1; k < 4; ++k) {
        if (counts[k] > counts[best]) {
            best = k;
        }
    }
    return candidates[best];
}

// The bytes after at most `count` byte-order marks.
std::string_view after_boms(std::string_view bytes, int count) {
    const std::string_view bom(kBom.data(), static_cast<size_t>(kBom.size()));
    for (int k = 0; k < count && bytes.substr(0, bom.size()) == bom; ++k) {
        bytes.remove_prefix(bom.size());
    }
    return bytes;
}

QString shown_path(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Finds the end of a file's head in its bytes as they are read: the first line end after
// `at_least` bytes that lies outside quotes (counted from the start of the file) and follows
// a line with more than separators and blanks, so the head holds the header. (Lines of
// separators only are skipped by the readings; alone they would read as a header ";;;" of one
// column.)
class HeadEnd {
public:
    explicit HeadEnd(qsizetype at_least)
        : at_least_(at_least) {}

    // The length of the head within `bytes` (the file's first bytes, longer on each call), or
    // 0 while it has not ended.
    qsizetype in(QByteArrayView bytes) {
        for (; scanned_ < bytes.size(); ++scanned_) {
            const char c = bytes[scanned_];
            if (c == '"') {
                quoted_ = !quoted_;
                content_ = true;
            } else if (!quoted_ && (c == '\n' || c == '\r')) {
                if (content_ && scanned_ + 1 >= at_least_) {
                    return scanned_ + 1;
                }
            } else if (c != ';' && c != ',' && c != ' ' && c != '\t') {
                content_ = true;
            }
        }
        return 0;
    }

private:
    qsizetype at_least_;
    qsizetype scanned_ = 0;
    bool quoted_ = false;
    bool content_ = false; // a byte other than separators and blanks was seen
};

// The file's bytes: all of them, or (at_least > 0) its head (HeadEnd), the whole file when it
// has no such line end. Throws FileError naming the file when it cannot be read.
QByteArray read_file_bytes(const QString& path, qsizetype at_least) {
    QFile file(path);
    if (!QFileInfo(path).isFile()) {
        throw FileError(
            QStringLiteral("Die Datei „%1“ wurde nicht gefunden.").arg(shown_path(path)));
    }
    clear_system_error();
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileError(
            QStringLiteral("Die Datei „%1“ kann nicht geöffnet werden (%2).")
                .arg(shown_path(path), german_cause(last_system_error(), file.errorString())));
    }
    QByteArray bytes;
    if (at_least <= 0) {
        bytes = file.readAll();
    } else {
        constexpr qint64 kChunk = 64 * 1024;
        HeadEnd head_end(at_least);
        qsizetype end = 0;
        while (end == 0 && !file.atEnd() && file.error() == QFileDevice::NoError) {
            bytes += file.read(std::max<qint64>(kChunk, at_least - bytes.size()));
            end = head_end.in(bytes);
        }
        if (end > 0) {
            bytes.truncate(end);
        }
    }
    if (file.error() != QFileDevice::NoError) {
        throw FileError(
            QStringLiteral("Die Datei „%1“ kann nicht gelesen werden (%2).")
                .arg(shown_path(path), german_cause(last_system_error(), file.errorString())));
    }
    return bytes;
}

// The table of a file's bytes: the readings of read_csv_smart in their order.
DataTable read_csv_bytes(const QByteArray& bytes, const QString& path) {
    const QByteArray bom("\xEF\xBB\xBF");
    if (bytes.isEmpty() || bytes == bom) {
        throw FormatError(QStringLiteral("Die Datei „%1“ ist leer.").arg(shown_path(path)));
    }
    if (bytes.contains('\0')) {
        throw FormatError(
            QStringLiteral("Die Datei „%1“ ist keine CSV-Datei (sie enthält Binärdaten).")
                .arg(shown_path(path)));
    }

    const std::string_view all(bytes.constData(), static_cast<size_t>(bytes.size()));
    const bool utf8_ok = QByteArrayView(bytes).isValidUtf8();
    // A UTF-8 byte-order mark in front of Windows-1252 text (a file saved as UTF-8 and extended
    // by another program) is a mark, not the letters "ï»¿" of the first header.
    const std::string_view cp1252_text = after_boms(all, 1);
    const bool cp1252_ok = !has_undefined_windows1252_byte(
        QByteArrayView(cp1252_text.data(), static_cast<qsizetype>(cp1252_text.size())));

    struct Trial {
        Encoding encoding;
        int boms; // byte-order marks left out in front of the first header
        char sep;
    };
    // UTF-8 with an optional mark, then as it stands (a mark is never part of the first
    // header either way), then Windows-1252; each with ";" and then ",".
    const Trial trials[] = {{Encoding::Utf8, 2, ';'},        {Encoding::Utf8, 2, ','},
                            {Encoding::Utf8, 1, ';'},        {Encoding::Utf8, 1, ','},
                            {Encoding::Windows1252, 1, ';'}, {Encoding::Windows1252, 1, ','}};
    // Why the ";" reading of an encoding failed on a row below a header of several columns.
    std::optional<QString> semicolon_failure[3];
    for (size_t t = 0; t < std::size(trials); ++t) {
        const Trial& trial = trials[t];
        if (!(trial.encoding == Encoding::Utf8 ? utf8_ok : cp1252_ok)) {
            continue;
        }
        const size_t slot = t / 2;
        const std::string_view text = after_boms(all, trial.boms);
        Reading r = parse_csv(text, trial.encoding, trial.sep);
        if (!r.ok) {
            if (trial.sep == ';' && r.header_width > 1) {
                semicolon_failure[slot] = r.reason;
            }
            continue;
        }
        if (trial.sep == ',' && r.table.column_count() == 1 && semicolon_failure[slot]) {
            // A semicolon file with one broken row is no single-column comma file: taken as
            // such, every column would be the whole line.
            continue;
        }
        if (trial.sep == ';' && r.table.column_count() == 1) {
            // A comma file reads as one column with ";": prefer "," when it gives more columns.
            const Reading comma = parse_csv(text, trial.encoding, ',');
            if (comma.ok && comma.table.column_count() > 1) {
                continue;
            }
        }
        return std::move(r.table);
    }

    // Last reading: separator taken from the first line.
    if (!utf8_ok && cp1252_ok && semicolon_failure[2]) {
        // Windows-1252 text whose rows do not fit: that, not the encoding, is the cause.
        throw FormatError(QStringLiteral("Die Datei „%1“ kann nicht als CSV gelesen werden: %2")
                              .arg(shown_path(path), *semicolon_failure[2]));
    }
    if (!utf8_ok) {
        throw FormatError(QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: Ihre "
                                         "Zeichenkodierung ist weder UTF-8 noch Windows-1252.")
                              .arg(shown_path(path)));
    }
    const std::string_view text = after_boms(all, 1);
    Reading r = parse_csv(text, Encoding::Utf8, detect_separator(text));
    if (!r.ok) {
        throw FormatError(QStringLiteral("Die Datei „%1“ kann nicht als CSV gelesen werden: %2")
                              .arg(shown_path(path), r.reason));
    }
    return std::move(r.table);
}

} // namespace

DataTable read_csv_smart(const QString& path) {
    return read_csv_bytes(read_file_bytes(path, 0), path);
}

DataTable read_csv_head(const QString& path, qsizetype at_least) {
    const QByteArray head = read_file_bytes(path, std::max<qsizetype>(at_least, 1));
    try {
        return read_csv_bytes(head, path);
    } catch (const FormatError&) {
        // A head the readings cannot take (a quote in a field that a later line closes): the
        // whole file decides, as it does for its error.
        if (head.size() < QFileInfo(path).size()) {
            return read_csv_smart(path);
        }
        throw;
    }
}

} // namespace fxl::core
