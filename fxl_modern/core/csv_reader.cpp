#include "fxl_modern/core/csv_reader.h"

#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/system_cause.h"
#include "fxl_modern/core/windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <deque>
#include <optional>

namespace fxl::core {

namespace {

struct Decoded {
    bool ok = false;
    QString text;
};

Decoded decode_utf8(const QByteArray& bytes, bool strip_bom) {
    QStringDecoder decoder(QStringDecoder::Utf8, strip_bom
                                                     ? QStringDecoder::Flag::Stateless
                                                     : QStringDecoder::Flag::Stateless |
                                                           QStringDecoder::Flag::ConvertInitialBom);
    Decoded d;
    d.text = decoder.decode(bytes);
    d.ok = !decoder.hasError();
    return d;
}

// A UTF-8 byte-order mark in front of Windows-1252 text (a file saved as UTF-8 and extended by
// another program) is a mark, not the letters "ï»¿" of the first header.
Decoded decode_cp1252(const QByteArray& bytes) {
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    std::optional<QString> text = decode_windows1252(bom ? bytes.mid(3) : bytes);
    return text ? Decoded{true, std::move(*text)} : Decoded{};
}

struct Reading {
    bool ok = false;
    QString reason;       // why the reading failed, a German sentence
    int header_width = 0; // fields of the header line, also when a later row failed
    DataTable table;
};

bool is_blank(QStringView s) {
    return s.trimmed().isEmpty();
}

// Shares one string per distinct value of a column: exports repeat names, classes and
// disciplines on every row, and one allocation per distinct text keeps reading fast.
class Interner {
public:
    QString get(QStringView view) {
        if (view == QStringView(last_)) {
            return last_; // rows of one student or discipline follow each other
        }
        const auto it = seen_.constFind(view);
        if (it != seen_.constEnd()) {
            last_ = it.value();
            return last_;
        }
        last_ = view.toString();
        seen_.insert(QStringView(last_), last_); // the key views the value's own shared data
        return last_;
    }

private:
    QString last_;
    QHash<QStringView, QString> seen_;
};

// Parses decoded text with one separator. Blank lines and lines whose cells are all empty are
// skipped, also before the header; the first other line is the header; a row with more fields
// than the header fails the reading.
Reading parse_csv(QStringView text, QChar sep) {
    Reading result;
    const QChar* p = text.data();
    const qsizetype n = text.size();
    qsizetype i = 0;
    int line = 1;

    std::vector<QStringView> fields;
    std::deque<QString> unquoted; // texts of quoted fields, alive for one record
    bool have_header = false;
    QStringList header;
    std::vector<std::vector<Cell>> columns;
    std::vector<Interner> interners;

    while (i < n) {
        const int record_line = line;
        fields.clear();
        unquoted.clear();
        bool record_done = false;
        bool line_empty = true;
        while (!record_done) {
            if (i < n && p[i] == u'"') {
                line_empty = false;
                ++i;
                QString& field = unquoted.emplace_back();
                bool closed = false;
                qsizetype chunk = i;
                while (i < n) {
                    if (p[i] == u'"') {
                        field.append(p + chunk, i - chunk);
                        if (i + 1 < n && p[i + 1] == u'"') {
                            field.append(u'"');
                            i += 2;
                            chunk = i;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    if (p[i] == u'\n') {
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
                const qsizetype rest = i;
                while (i < n && p[i] != sep && p[i] != u'\n' && p[i] != u'\r') {
                    ++i;
                }
                field.append(p + rest, i - rest);
                fields.emplace_back(field);
            } else {
                const qsizetype start = i;
                while (i < n && p[i] != sep && p[i] != u'\n' && p[i] != u'\r') {
                    ++i;
                }
                fields.emplace_back(p + start, i - start);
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
                if (p[i] == u'\r' && i + 1 < n && p[i + 1] == u'\n') {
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
        const bool all_empty =
            std::all_of(fields.begin(), fields.end(), [](QStringView f) { return is_blank(f); });
        if (all_empty) {
            continue;
        }
        if (!have_header) {
            have_header = true;
            result.header_width = static_cast<int>(fields.size());
            columns.resize(fields.size());
            interners.resize(fields.size());
            const auto expected_rows = static_cast<size_t>(std::count(p + i, p + n, QChar(u'\n')));
            for (auto& column : columns) {
                column.reserve(expected_rows + 1);
            }
            for (const auto& name : fields) {
                header.push_back(name.toString());
            }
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
            if (c < fields.size() && !is_blank(fields[c])) {
                columns[c].emplace_back(interners[c].get(fields[c]));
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
QChar detect_separator(const QString& text) {
    const QChar candidates[] = {u';', u',', u'\t', u'|'};
    int counts[4] = {0, 0, 0, 0};
    bool quoted = false;
    for (QChar c : text) {
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && (c == u'\n' || c == u'\r')) {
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

QString shown_path(const QString& path) {
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace

DataTable read_csv_smart(const QString& path) {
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
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw FileError(
            QStringLiteral("Die Datei „%1“ kann nicht gelesen werden (%2).")
                .arg(shown_path(path), german_cause(last_system_error(), file.errorString())));
    }
    file.close();

    const QByteArray bom("\xEF\xBB\xBF");
    if (bytes.isEmpty() || bytes == bom) {
        throw FormatError(QStringLiteral("Die Datei „%1“ ist leer.").arg(shown_path(path)));
    }
    if (bytes.contains('\0')) {
        throw FormatError(
            QStringLiteral("Die Datei „%1“ ist keine CSV-Datei (sie enthält Binärdaten).")
                .arg(shown_path(path)));
    }

    // Decodings are made once and shared by the readings that use them.
    std::optional<Decoded> utf8_sig;
    std::optional<Decoded> utf8_plain;
    std::optional<Decoded> cp1252;
    auto decoded = [&](int encoding) -> const Decoded& {
        if (encoding == 0) {
            if (!utf8_sig) {
                utf8_sig = decode_utf8(bytes, true);
            }
            return *utf8_sig;
        }
        if (encoding == 1) {
            if (!utf8_plain) {
                utf8_plain = decode_utf8(bytes, false);
            }
            return *utf8_plain;
        }
        if (!cp1252) {
            cp1252 = decode_cp1252(bytes);
        }
        return *cp1252;
    };

    struct Trial {
        int encoding;
        QChar sep;
    };
    const Trial trials[] = {{0, u';'}, {0, u','}, {1, u';'}, {1, u','}, {2, u';'}, {2, u','}};
    // Why the ";" reading of an encoding failed on a row below a header of several columns.
    std::optional<QString> semicolon_failure[3];
    for (const auto& trial : trials) {
        const Decoded& d = decoded(trial.encoding);
        if (!d.ok) {
            continue;
        }
        // Even the readings without byte-order mark never put the mark into the first header.
        QStringView text = d.text;
        if (text.startsWith(QChar(0xFEFF))) {
            text = text.mid(1);
        }
        Reading r = parse_csv(text, trial.sep);
        if (!r.ok) {
            if (trial.sep == u';' && r.header_width > 1) {
                semicolon_failure[trial.encoding] = r.reason;
            }
            continue;
        }
        if (trial.sep == u',' && r.table.column_count() == 1 && semicolon_failure[trial.encoding]) {
            // A semicolon file with one broken row is no single-column comma file: taken as
            // such, every column would be the whole line.
            continue;
        }
        if (trial.sep == u';' && r.table.column_count() == 1) {
            // A comma file reads as one column with ";": prefer "," when it gives more columns.
            const Reading comma = parse_csv(text, u',');
            if (comma.ok && comma.table.column_count() > 1) {
                continue;
            }
        }
        return std::move(r.table);
    }

    // Last reading: separator taken from the first line.
    const Decoded& d = decoded(0);
    if (!d.ok && decoded(2).ok && semicolon_failure[2]) {
        // Windows-1252 text whose rows do not fit: that, not the encoding, is the cause.
        throw FormatError(QStringLiteral("Die Datei „%1“ kann nicht als CSV gelesen werden: %2")
                              .arg(shown_path(path), *semicolon_failure[2]));
    }
    if (!d.ok) {
        throw FormatError(QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: Ihre "
                                         "Zeichenkodierung ist weder UTF-8 noch Windows-1252.")
                              .arg(shown_path(path)));
    }
    Reading r = parse_csv(d.text, detect_separator(d.text));
    if (!r.ok) {
        throw FormatError(QStringLiteral("Die Datei „%1“ kann nicht als CSV gelesen werden: %2")
                              .arg(shown_path(path), r.reason));
    }
    return std::move(r.table);
}

} // namespace fxl::core
