#include "fxl_modern/core/csv_reader.h"

#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/parallel_jobs.h"
#include "fxl_modern/core/system_cause.h"
#include "fxl_modern/core/windows1252.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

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

// What the readings need to know of all the bytes, found on all cores in pieces of this size.
constexpr qsizetype kCheckPiece = 4 << 20;

// Pieces cut before a byte that begins a character, so that each is valid UTF-8 on its own
// exactly where the whole is.
std::vector<QByteArrayView> character_pieces(QByteArrayView bytes) {
    std::vector<QByteArrayView> pieces;
    qsizetype begin = 0;
    while (begin < bytes.size()) {
        qsizetype end = std::min(bytes.size(), begin + kCheckPiece);
        while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) {
            ++end;
        }
        pieces.push_back(bytes.sliced(begin, end - begin));
        begin = end;
    }
    return pieces;
}

// Whether every piece passes the test.
template <typename Test>
bool all_pieces(const std::vector<QByteArrayView>& pieces, Test test) {
    std::vector<char> passed(pieces.size(), 0);
    run_jobs(pieces.size(), [&](size_t k, int) { passed[k] = test(pieces[k]) ? 1 : 0; });
    return std::all_of(passed.begin(), passed.end(), [](char p) { return p != 0; });
}

// No byte of the five that Windows-1252 leaves undefined.
bool defined_in_windows1252(QByteArrayView bytes) {
    static const auto undefined = [] {
        std::array<bool, 256> table{};
        for (const unsigned char b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) {
            table[b] = true;
        }
        return table;
    }();
    return std::none_of(bytes.begin(), bytes.end(),
                        [](char ch) { return undefined[static_cast<unsigned char>(ch)]; });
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

// The distinct texts of one column in one stretch of a file, numbered from 1 in the order
// they first appear; 0 stands for an empty field. Exports repeat names, classes and
// disciplines on every row, so each of them is decoded and stored once and every row refers
// to it. A blank text reads as a missing cell.
class ColumnTexts {
public:
    explicit ColumnTexts(Encoding encoding)
        : encoding_(encoding)
        , keys_(1)
        , hashes_(1)
        , cells_(1)
        , slots_(64, 0) {}

    // The number of the field's text. `stable` tells that the bytes stay in place for the
    // whole reading (they are part of the file); others are copied before they become a key.
    std::uint32_t id(std::string_view bytes, bool stable) {
        if (bytes.empty()) {
            return 0;
        }
        if (last_ != 0 && keys_[last_] == bytes) {
            return last_; // rows of one student or discipline follow each other
        }
        const size_t hash = std::hash<std::string_view>()(bytes);
        size_t slot = hash & (slots_.size() - 1);
        for (; slots_[slot] != 0; slot = (slot + 1) & (slots_.size() - 1)) {
            const std::uint32_t id = slots_[slot];
            if (hashes_[id] == hash && keys_[id] == bytes) {
                last_ = id;
                return id;
            }
        }
        std::string_view key = bytes;
        if (!stable) {
            key = owned_.emplace_back(bytes);
        }
        QString text = decode(bytes, encoding_);
        last_ = static_cast<std::uint32_t>(keys_.size());
        keys_.push_back(key);
        hashes_.push_back(hash);
        cells_.push_back(is_blank_text(text) ? Cell() : Cell(std::move(text)));
        slots_[slot] = last_;
        if (2 * keys_.size() > slots_.size()) {
            grow();
        }
        return last_;
    }

    const Cell& cell(std::uint32_t id) const { return cells_[id]; }
    std::string_view bytes(std::uint32_t id) const { return keys_[id]; }
    // Texts and the empty field.
    size_t size() const { return keys_.size(); }

private:
    // Twice the slots, every text in its place again (by the hash kept for it).
    void grow() {
        std::vector<std::uint32_t> table(2 * slots_.size(), 0);
        const size_t mask = table.size() - 1;
        for (std::uint32_t id = 1; id < keys_.size(); ++id) {
            size_t slot = hashes_[id] & mask;
            while (table[slot] != 0) {
                slot = (slot + 1) & mask;
            }
            table[slot] = id;
        }
        slots_ = std::move(table);
    }

    Encoding encoding_;
    // The texts by number (0: the empty field), and a table of open addressing over them: one
    // block of memory however many texts, instead of a node for each.
    std::vector<std::string_view> keys_;
    std::vector<size_t> hashes_;
    std::vector<Cell> cells_;
    std::vector<std::uint32_t> slots_; // a text's number, 0 for a free slot; a power of two long
    std::deque<std::string> owned_;
    std::uint32_t last_ = 0;
};
// One field of a record: its bytes, and whether they lie in the file itself (an unquoted
// field) or in a buffer of the record (a quoted one, with its doubled quotes undone).
struct Field {
    std::string_view bytes;
    bool in_file = true;
};

// Finds the records of text[begin, end) one after the other: fields split at the separator,
// quoted fields (a doubled quote inside stands for one), line ends \n, \r\n or \r. Lines are
// counted from 1 at `begin`, line ends inside quotes included.
class RecordScanner {
public:
    enum class Next { Record, End, OpenQuote };

    RecordScanner(std::string_view text, size_t begin, size_t end, char sep)
        : p_(text.data())
        , i_(begin)
        , n_(end)
        , sep_(sep) {
        ends_field_[static_cast<unsigned char>(sep)] = true;
        ends_field_['\n'] = true;
        ends_field_['\r'] = true;
    }

    // Reads the next record; OpenQuote when the text ends inside a quoted field.
    Next next() {
        if (i_ >= n_) {
            return Next::End;
        }
        record_line_ = line_;
        fields_.clear();
        unquoted_.clear();
        line_empty_ = true;
        for (;;) {
            if (i_ < n_ && p_[i_] == '"') {
                line_empty_ = false;
                if (!quoted_field()) {
                    return Next::OpenQuote;
                }
            } else {
                const size_t start = i_;
                while (i_ < n_ && !ends_field_[static_cast<unsigned char>(p_[i_])]) {
                    ++i_;
                }
                fields_.push_back(Field{std::string_view(p_ + start, i_ - start), true});
                if (i_ > start) {
                    line_empty_ = false;
                }
            }
            if (i_ >= n_) {
                return Next::Record;
            }
            if (p_[i_] == sep_) {
                line_empty_ = false;
                ++i_;
            } else {
                if (p_[i_] == '\r' && i_ + 1 < n_ && p_[i_ + 1] == '\n') {
                    ++i_;
                }
                ++i_;
                ++line_;
                return Next::Record;
            }
        }
    }

    const std::vector<Field>& fields() const { return fields_; }
    // The line had nothing but, perhaps, blanks of unquoted empty fields and no separator.
    bool line_empty() const { return line_empty_; }
    int record_line() const { return record_line_; }
    // Line ends passed so far.
    int line_ends() const { return line_ - 1; }
    size_t position() const { return i_; }

private:
    // A field in quotes, the scanner standing on its opening quote; false when it is not
    // closed before the end.
    bool quoted_field() {
        ++i_;
        std::string& field = unquoted_.emplace_back();
        size_t chunk = i_;
        for (;;) {
            if (i_ >= n_) {
                return false;
            }
            if (p_[i_] == '"') {
                field.append(p_ + chunk, i_ - chunk);
                if (i_ + 1 < n_ && p_[i_ + 1] == '"') {
                    field.push_back('"');
                    i_ += 2;
                    chunk = i_;
                    continue;
                }
                ++i_;
                break;
            }
            if (p_[i_] == '\n') {
                ++line_;
            }
            ++i_;
        }
        // text after the closing quote belongs to the field as written
        const size_t rest = i_;
        while (i_ < n_ && p_[i_] != sep_ && p_[i_] != '\n' && p_[i_] != '\r') {
            ++i_;
        }
        field.append(p_ + rest, i_ - rest);
        fields_.push_back(Field{field, false});
        return true;
    }

    const char* p_;
    size_t i_;
    size_t n_;
    char sep_;
    int line_ = 1;
    int record_line_ = 1;
    bool line_empty_ = true;
    std::vector<Field> fields_;
    std::deque<std::string> unquoted_; // texts of quoted fields, alive for one record
    std::array<bool, 256> ends_field_{};
};

// The rows of one stretch of a file below its header: per column its texts and, row by row,
// the number of each row's text; and why the reading stopped.
struct Stretch {
    enum class Stop { End, OpenQuote, TooManyFields };

    std::vector<ColumnTexts> texts;
    // Column by column, `capacity` rows each, the numbers of the rows' texts: in 16 bits where
    // the stretch has fewer lines than that counts (a text is numbered at most once per line),
    // in 32 bits otherwise.
    std::unique_ptr<std::uint16_t[]> narrow_ids;
    std::unique_ptr<std::uint32_t[]> wide_ids;
    size_t capacity = 0;
    size_t rows = 0;
    int line_ends = 0;
    Stop stop = Stop::End;
    int stop_line = 0; // counted from 1 at the stretch's start
    size_t stop_fields = 0;

    void make_room(size_t lines, size_t width) {
        capacity = lines + 1;
        if (capacity <= std::numeric_limits<std::uint16_t>::max()) {
            narrow_ids = std::make_unique_for_overwrite<std::uint16_t[]>(capacity * width);
        } else {
            wide_ids = std::make_unique_for_overwrite<std::uint32_t[]>(capacity * width);
        }
    }
    std::uint32_t id(size_t column, size_t row) const {
        const size_t at = column * capacity + row;
        return narrow_ids ? narrow_ids[at] : wide_ids[at];
    }
    // The column's cells, each row the cell of its text's number.
    void append_column(std::vector<Cell>& out, const std::vector<const Cell*>& cell_of,
                       size_t column) const {
        if (narrow_ids) {
            Cell::append_copies(out, cell_of, narrow_ids.get() + column * capacity, rows);
        } else {
            Cell::append_copies(out, cell_of, wide_ids.get() + column * capacity, rows);
        }
    }
    void set_id(size_t column, size_t row, std::uint32_t id) {
        const size_t at = column * capacity + row;
        if (narrow_ids) {
            narrow_ids[at] = static_cast<std::uint16_t>(id);
        } else {
            wide_ids[at] = id;
        }
    }
};

// Reads the rows of text[begin, end), `begin` at the start of a record. Blank lines and lines
// whose cells are all empty are skipped; a row with more fields than the header stops it.
Stretch read_rows(std::string_view text, size_t begin, size_t end, char sep, Encoding encoding,
                  size_t width) {
    Stretch out;
    out.texts.reserve(width);
    for (size_t c = 0; c < width; ++c) {
        out.texts.emplace_back(encoding);
    }
    // every row but the last ends with a line end, \n, \r\n or \r
    const auto line_ends = std::count_if(text.data() + begin, text.data() + end,
                                         [](char ch) { return ch == '\n' || ch == '\r'; });
    out.make_room(static_cast<size_t>(line_ends), width);
    std::vector<std::uint32_t> row(width);
    RecordScanner records(text, begin, end, sep);
    for (;;) {
        const RecordScanner::Next next = records.next();
        if (next == RecordScanner::Next::End) {
            break;
        }
        if (next == RecordScanner::Next::OpenQuote) {
            out.stop = Stretch::Stop::OpenQuote;
            out.stop_line = records.record_line();
            break;
        }
        if (records.line_empty()) {
            continue;
        }
        const std::vector<Field>& fields = records.fields();
        bool all_blank = true;
        for (size_t c = 0; c < fields.size(); ++c) {
            if (c < width) {
                row[c] = out.texts[c].id(fields[c].bytes, fields[c].in_file);
                all_blank = all_blank && is_missing(out.texts[c].cell(row[c]));
            } else if (all_blank) {
                all_blank = is_blank_text(decode(fields[c].bytes, encoding));
            }
        }
        if (all_blank) {
            continue;
        }
        if (fields.size() > width) {
            out.stop = Stretch::Stop::TooManyFields;
            out.stop_line = records.record_line();
            out.stop_fields = fields.size();
            break;
        }
        for (size_t c = 0; c < width; ++c) {
            const std::uint32_t id = c < fields.size() ? row[c] : 0;
            out.set_id(c, out.rows, id);
        }
        ++out.rows;
    }
    out.line_ends = records.line_ends();
    return out;
}

// Stretches of the rows from `begin` on, each starting right after a line end: one per core,
// none below this size (each stretch decodes and stores its own texts, so more of them cost
// memory and time).
constexpr size_t kMinStretch = 512 * 1024;

std::vector<size_t> stretch_starts(std::string_view text, size_t begin) {
    std::vector<size_t> starts{begin};
    const size_t length = text.size() - begin;
    const size_t wanted = std::min<size_t>(static_cast<size_t>(job_workers(length / kMinStretch)),
                                           length / kMinStretch);
    for (size_t k = 1; k < wanted; ++k) {
        const size_t at = text.find('\n', std::max(starts.back(), begin + length * k / wanted));
        if (at == std::string_view::npos || at + 1 >= text.size()) {
            break;
        }
        starts.push_back(at + 1);
    }
    return starts;
}

// A column's texts are shared across stretches where it repeats few texts (names, classes,
// disciplines), each stored once as a reading in one go stores it. A column of mostly
// distinct texts (times, results) keeps one cell per stretch for the rare text that two
// stretches hold: finding those would cost more than sharing them saves.
constexpr size_t kSharedTextsLimit = 1 << 16;

// The columns of the stretches one after the other, each made by one thread.
std::vector<std::vector<Cell>> join_stretches(std::vector<Stretch>& stretches, size_t width) {
    size_t rows = 0;
    for (const Stretch& s : stretches) {
        rows += s.rows;
    }
    std::vector<std::vector<Cell>> columns(width);
    const auto join_column = [&](size_t c, int) {
        size_t texts = 0;
        for (const Stretch& s : stretches) {
            texts += s.texts[c].size();
        }
        const bool share = texts <= kSharedTextsLimit;
        std::unordered_map<std::string_view, Cell> shared;
        std::vector<const Cell*> cell_of; // by a text's number: the cell its rows get
        std::vector<Cell>& column = columns[c];
        column.reserve(rows);
        for (Stretch& s : stretches) {
            const ColumnTexts& t = s.texts[c];
            cell_of.resize(t.size());
            for (std::uint32_t id = 0; id < t.size(); ++id) {
                cell_of[id] = &t.cell(id);
                if (share && id > 0) {
                    auto it = shared.find(t.bytes(id));
                    if (it == shared.end()) {
                        it = shared.emplace(t.bytes(id), t.cell(id)).first;
                    }
                    cell_of[id] = &it->second;
                }
            }
            s.append_column(column, cell_of, c);
        }
    };
    if (stretches.size() > 1) {
        run_jobs(width, join_column);
    } else {
        // a small file: starting threads would cost more than the work
        for (size_t c = 0; c < width; ++c) {
            join_column(c, 0);
        }
    }
    // the stretches' texts, given up on many threads as they were made
    run_jobs(stretches.size(), [&](size_t k, int) { stretches[k] = Stretch(); });
    return columns;
}

// Parses bytes in one encoding with one separator. Blank lines and lines whose cells are all
// empty are skipped, also before the header; the first other line is the header; a row with
// more fields than the header fails the reading. Large files are read in stretches on all
// cores, cut at line ends; a cut that falls inside a quoted field (a field with a line break)
// shows when the stretch before it ends inside quotes, and the rows are then read in one go.
Reading parse_csv(std::string_view text, Encoding encoding, char sep) {
    Reading result;
    RecordScanner records(text, 0, text.size(), sep);
    QStringList header;
    for (;;) {
        const RecordScanner::Next next = records.next();
        if (next == RecordScanner::Next::OpenQuote) {
            result.reason =
                QStringLiteral("Ein Anführungszeichen ab Zeile %1 wird nicht geschlossen.")
                    .arg(records.record_line());
            return result;
        }
        if (next == RecordScanner::Next::End) {
            result.reason = QStringLiteral("Die Datei enthält keine Kopfzeile.");
            return result;
        }
        if (records.line_empty()) {
            continue;
        }
        QStringList names;
        bool all_blank = true;
        for (const Field& f : records.fields()) {
            names.push_back(decode(f.bytes, encoding));
            all_blank = all_blank && is_blank_text(names.back());
        }
        if (!all_blank) {
            header = std::move(names);
            break;
        }
    }
    const size_t width = static_cast<size_t>(header.size());
    result.header_width = static_cast<int>(width);
    const size_t body = records.position();
    const int body_line = records.line_ends() + 1;

    const std::vector<size_t> starts = stretch_starts(text, body);
    std::vector<Stretch> stretches(starts.size());
    run_jobs(starts.size(), [&](size_t k, int) {
        const size_t end = k + 1 < starts.size() ? starts[k + 1] : text.size();
        stretches[k] = read_rows(text, starts[k], end, sep, encoding, width);
    });
    // The first stretch that stopped early decides: ending inside quotes before the last
    // stretch, it was cut inside a quoted field.
    for (size_t k = 0; k < stretches.size(); ++k) {
        if (stretches[k].stop == Stretch::Stop::OpenQuote && k + 1 < stretches.size()) {
            stretches.clear();
            stretches.push_back(read_rows(text, body, text.size(), sep, encoding, width));
            break;
        }
        if (stretches[k].stop != Stretch::Stop::End) {
            break;
        }
    }
    int line = body_line; // of the current stretch's first line
    for (const Stretch& s : stretches) {
        const int stop_line = line + s.stop_line - 1;
        if (s.stop == Stretch::Stop::OpenQuote) {
            result.reason =
                QStringLiteral("Ein Anführungszeichen ab Zeile %1 wird nicht geschlossen.")
                    .arg(stop_line);
            return result;
        }
        if (s.stop == Stretch::Stop::TooManyFields) {
            result.reason = QStringLiteral("Zeile %1 hat %2 Felder, die Kopfzeile aber nur %3.")
                                .arg(stop_line)
                                .arg(s.stop_fields)
                                .arg(width);
            return result;
        }
        line += s.line_ends;
    }
    std::vector<std::vector<Cell>> columns = join_stretches(stretches, width);
    for (size_t c = 0; c < width; ++c) {
        result.table.add_column(header[static_cast<qsizetype>(c)], std::move(columns[c]));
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

// Reads a large file into `bytes` (of the file's size) in pieces on all cores: the copying
// and the fresh memory the system hands out for it take longer than reading the records
// does. False, with nothing to rely on in `bytes`, when that is not possible here or a piece
// could not be read whole (the file changed, say): the caller reads it in one go.
bool read_on_all_cores(QFile& file, QByteArray& bytes) {
#ifdef Q_OS_UNIX
    constexpr qsizetype kPiece = 1 << 20;
    if (bytes.size() < 2 * kPiece || file.handle() < 0) {
        return false;
    }
    const int fd = file.handle();
    const size_t pieces = static_cast<size_t>((bytes.size() + kPiece - 1) / kPiece);
    std::vector<char> whole(pieces, 0);
    run_jobs(pieces, [&](size_t k, int) {
        const qsizetype begin = static_cast<qsizetype>(k) * kPiece;
        const qsizetype size = std::min(kPiece, bytes.size() - begin);
        qsizetype got = 0;
        while (got < size) {
            const ssize_t n =
                ::pread(fd, bytes.data() + begin + got, static_cast<size_t>(size - got),
                        static_cast<off_t>(begin + got));
            if (n <= 0) {
                return;
            }
            got += n;
        }
        whole[k] = 1;
    });
    return std::all_of(whole.begin(), whole.end(), [](char w) { return w != 0; });
#else
    Q_UNUSED(file);
    Q_UNUSED(bytes);
    return false;
#endif
}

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
        // read into a buffer of the file's size (readAll grows one, leaving room unused)
        bytes = QByteArray(std::max<qint64>(file.size(), 0), Qt::Uninitialized);
        qint64 got = read_on_all_cores(file, bytes) ? bytes.size() : 0;
        file.seek(got);
        while (got < bytes.size()) {
            const qint64 n = file.read(bytes.data() + got, bytes.size() - got);
            if (n <= 0) {
                break;
            }
            got += n;
        }
        bytes.truncate(got);
        if (file.error() == QFileDevice::NoError && !file.atEnd()) {
            bytes += file.readAll(); // the file grew while it was read
        }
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
    const std::vector<QByteArrayView> pieces = character_pieces(bytes);
    if (!all_pieces(pieces, [](QByteArrayView piece) { return !piece.contains('\0'); })) {
        throw FormatError(
            QStringLiteral("Die Datei „%1“ ist keine CSV-Datei (sie enthält Binärdaten).")
                .arg(shown_path(path)));
    }

    const std::string_view all(bytes.constData(), static_cast<size_t>(bytes.size()));
    const bool utf8_ok =
        all_pieces(pieces, [](QByteArrayView piece) { return piece.isValidUtf8(); });
    // Asked only when a reading in Windows-1252 is due. (A UTF-8 byte-order mark in front of
    // Windows-1252 text, a file saved as UTF-8 and extended by another program, is a mark, not
    // the letters "ï»¿" of the first header; its bytes are all defined in Windows-1252.)
    std::optional<bool> cp1252_known;
    const auto cp1252_ok = [&] {
        if (!cp1252_known) {
            cp1252_known = all_pieces(pieces, defined_in_windows1252);
        }
        return *cp1252_known;
    };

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
        if (!(trial.encoding == Encoding::Utf8 ? utf8_ok : cp1252_ok())) {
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
    if (!utf8_ok && cp1252_ok() && semicolon_failure[2]) {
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
