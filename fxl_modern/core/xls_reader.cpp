// The old binary .xls format (BIFF8 inside a compound file), read by a small reader of our
// own: every length and offset in the file is checked before use, so a damaged file gives a
// German error sentence and never touches memory outside what was read.
#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/sheet_grid.h"
#include "fxl_modern/core/xlsx_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <optional>
#include <vector>

namespace fxl::core {

namespace {

constexpr qint64 kMaxFileBytes = 512LL * 1024 * 1024;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kMaxRegularSector = 0xFFFFFFFA;

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Thrown inside the reader; turned into the user's message with the path.
struct Damaged {
    QString detail;
};

[[noreturn]] void damaged(const char* detail) {
    throw Damaged{QString::fromUtf8(detail)};
}

// Bounds-checked little-endian reads from a byte range.
class View {
public:
    View() = default;
    View(const char* data, qsizetype size)
        : data_(data)
        , size_(size) {}
    explicit View(const QByteArray& bytes)
        : View(bytes.constData(), bytes.size()) {}

    qsizetype size() const { return size_; }
    const char* data() const { return data_; }
    bool has(qsizetype pos, qsizetype n) const { return pos >= 0 && n >= 0 && pos <= size_ - n; }

    quint8 u8(qsizetype pos) const {
        need(pos, 1);
        return static_cast<quint8>(data_[pos]);
    }
    quint16 u16(qsizetype pos) const {
        need(pos, 2);
        return static_cast<quint16>(u8(pos) | (u8(pos + 1) << 8));
    }
    quint32 u32(qsizetype pos) const {
        need(pos, 4);
        return static_cast<quint32>(u16(pos)) | (static_cast<quint32>(u16(pos + 2)) << 16);
    }
    double f64(qsizetype pos) const {
        need(pos, 8);
        const quint64 bits =
            static_cast<quint64>(u32(pos)) | (static_cast<quint64>(u32(pos + 4)) << 32);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    View mid(qsizetype pos, qsizetype n) const {
        need(pos, n);
        return View(data_ + pos, n);
    }

private:
    void need(qsizetype pos, qsizetype n) const {
        if (!has(pos, n)) {
            damaged("Daten enden vorzeitig");
        }
    }
    const char* data_ = nullptr;
    qsizetype size_ = 0;
};

// The compound file container: finds one stream by name and gives its bytes.
class CompoundFile {
public:
    explicit CompoundFile(const QByteArray& bytes)
        : file_(bytes) {
        static const char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
        if (bytes.size() < 512 || std::memcmp(bytes.constData(), kSignature, 8) != 0) {
            damaged("keine Excel-Datei im alten Format");
        }
        const quint16 shift = file_.u16(0x1E);
        if (shift != 9 && shift != 12) {
            damaged("unbekannte Sektorgröße");
        }
        sector_size_ = qsizetype(1) << shift;
        mini_sector_size_ = qsizetype(1) << std::min<quint16>(file_.u16(0x20), 12);
        mini_cutoff_ = file_.u32(0x38);
        // the header fills the whole first sector
        sector_count_ = (bytes.size() - 1) / sector_size_;
        read_fat();
        directory_ = read_chain(file_.u32(0x30), fat_);
        mini_fat_start_ = file_.u32(0x3C);
    }

    // The stream's bytes, or none when the file has no such stream.
    std::optional<QByteArray> stream(const QString& name) const {
        quint32 root_start = kEndOfChain;
        for (qsizetype pos = 0; pos + 128 <= directory_.size(); pos += 128) {
            const View entry = View(directory_).mid(pos, 128);
            const quint16 name_bytes = entry.u16(64);
            const quint8 type = entry.u8(66);
            QString entry_name;
            for (qsizetype i = 0; i + 1 < std::min<qsizetype>(name_bytes, 64); i += 2) {
                const char16_t ch = entry.u16(i);
                if (ch == 0) {
                    break;
                }
                entry_name.append(QChar(ch));
            }
            const quint32 start = entry.u32(116);
            const quint64 size = entry.u32(120); // the high half is unused for 512-byte sectors
            if (type == 5) {
                root_start = start; // the root entry holds the mini stream
            } else if (type == 2 && entry_name.compare(name, Qt::CaseInsensitive) == 0) {
                if (size > static_cast<quint64>(file_.size()) * 2 + 4096) {
                    damaged("unplausible Datenmenge");
                }
                QByteArray data;
                if (size < mini_cutoff_) {
                    const QByteArray mini_stream = read_chain(root_start, fat_);
                    const std::vector<quint32> mini_fat = read_mini_fat();
                    data = read_mini_chain(start, mini_stream, mini_fat);
                } else {
                    data = read_chain(start, fat_);
                }
                if (static_cast<quint64>(data.size()) < size) {
                    damaged("Datenstrom unvollständig");
                }
                data.truncate(static_cast<qsizetype>(size));
                return data;
            }
        }
        return std::nullopt;
    }

private:
    View sector(quint32 index) const {
        if (index > kMaxRegularSector || static_cast<qsizetype>(index) >= sector_count_) {
            damaged("Verweis auf einen fehlenden Sektor");
        }
        const qsizetype pos = (static_cast<qsizetype>(index) + 1) * sector_size_;
        // the last sector may be short in a truncated file
        return file_.mid(pos, std::min(sector_size_, file_.size() - pos));
    }

    void read_fat() {
        std::vector<quint32> fat_sectors;
        const quint32 fat_count = file_.u32(0x2C);
        for (int i = 0; i < 109; ++i) {
            const quint32 s = file_.u32(0x4C + 4 * i);
            if (s <= kMaxRegularSector) {
                fat_sectors.push_back(s);
            }
        }
        quint32 difat = file_.u32(0x44);
        qsizetype guard = 0;
        while (difat <= kMaxRegularSector && fat_sectors.size() < fat_count) {
            if (++guard > sector_count_) {
                damaged("Sektorkette ohne Ende");
            }
            const View s = sector(difat);
            const qsizetype per_sector = sector_size_ / 4 - 1;
            for (qsizetype i = 0; i < per_sector && 4 * i + 4 <= s.size(); ++i) {
                const quint32 v = s.u32(4 * i);
                if (v <= kMaxRegularSector) {
                    fat_sectors.push_back(v);
                }
            }
            difat = s.has(sector_size_ - 4, 4) ? s.u32(sector_size_ - 4) : kEndOfChain;
        }
        if (static_cast<qsizetype>(fat_sectors.size()) > sector_count_) {
            damaged("Zuordnungstabelle zu groß");
        }
        for (quint32 fs : fat_sectors) {
            const View s = sector(fs);
            for (qsizetype i = 0; 4 * i + 4 <= s.size(); ++i) {
                fat_.push_back(s.u32(4 * i));
            }
        }
    }

    QByteArray read_chain(quint32 start, const std::vector<quint32>& fat) const {
        QByteArray out;
        quint32 s = start;
        qsizetype guard = 0;
        while (s != kEndOfChain) {
            if (++guard > sector_count_ || s >= fat.size()) {
                damaged("beschädigte Sektorkette");
            }
            const View v = sector(s);
            out.append(v.data(), v.size());
            s = fat[s];
        }
        return out;
    }

    std::vector<quint32> read_mini_fat() const {
        const QByteArray bytes =
            mini_fat_start_ == kEndOfChain ? QByteArray() : read_chain(mini_fat_start_, fat_);
        std::vector<quint32> out;
        const View v(bytes);
        for (qsizetype i = 0; 4 * i + 4 <= v.size(); ++i) {
            out.push_back(v.u32(4 * i));
        }
        return out;
    }

    QByteArray read_mini_chain(quint32 start, const QByteArray& mini_stream,
                               const std::vector<quint32>& mini_fat) const {
        QByteArray out;
        quint32 s = start;
        qsizetype guard = 0;
        const View stream(mini_stream);
        while (s != kEndOfChain) {
            if (++guard > static_cast<qsizetype>(mini_fat.size()) || s >= mini_fat.size()) {
                damaged("beschädigte Sektorkette");
            }
            const View v =
                stream.mid(static_cast<qsizetype>(s) * mini_sector_size_, mini_sector_size_);
            out.append(v.data(), v.size());
            s = mini_fat[s];
        }
        return out;
    }

    View file_;
    qsizetype sector_size_ = 512;
    qsizetype mini_sector_size_ = 64;
    quint32 mini_cutoff_ = 4096;
    qsizetype sector_count_ = 0;
    std::vector<quint32> fat_;
    QByteArray directory_;
    quint32 mini_fat_start_ = kEndOfChain;
};

// One record of the workbook stream.
struct Record {
    quint16 type = 0;
    View data;
    qsizetype end = 0; // stream position after the record
};

std::optional<Record> record_at(const View& stream, qsizetype pos) {
    if (!stream.has(pos, 4)) {
        return std::nullopt;
    }
    Record r;
    r.type = stream.u16(pos);
    const quint16 len = stream.u16(pos + 2);
    r.data = stream.mid(pos + 4, len);
    r.end = pos + 4 + len;
    return r;
}

// Characters of an 8-bit (Latin-1) or 16-bit string body.
QString chars(const View& v, qsizetype pos, qsizetype count, bool wide) {
    QString out;
    out.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        out.append(wide ? QChar(v.u16(pos + 2 * i)) : QChar(v.u8(pos + i)));
    }
    return out;
}

// A string with a 16-bit length and an option byte (LABEL, STRING).
QString unicode_string(const View& v, qsizetype pos) {
    const quint16 cch = v.u16(pos);
    const bool wide = (v.u8(pos + 2) & 0x01) != 0;
    return chars(v, pos + 3, cch, wide);
}

// The shared strings: the SST record and its CONTINUE records, where a string's characters
// may run over a record boundary and then continue with a fresh option byte.
class SstReader {
public:
    void add(const View& part) { parts_.push_back(part); }

    QStringList read() {
        QStringList out;
        if (parts_.empty()) {
            return out;
        }
        pos_ = 8; // total and unique counts
        const quint32 unique = parts_[0].u32(4);
        for (quint32 i = 0; i < unique; ++i) {
            if (at_end()) {
                break; // fewer strings than announced: the rest are never referred to in sane files
            }
            const quint16 cch = u16();
            const quint8 flags = u8();
            const quint16 runs = (flags & 0x08) ? u16() : 0;
            const quint32 ext = (flags & 0x04) ? u32() : 0;
            bool wide = (flags & 0x01) != 0;
            QString text;
            text.reserve(cch);
            for (quint16 c = 0; c < cch; ++c) {
                if (pos_ >= parts_[part_].size()) {
                    next_part();
                    wide = (u8() & 0x01) != 0;
                }
                text.append(wide ? QChar(u16()) : QChar(u8()));
            }
            skip(4LL * runs + ext);
            out.push_back(text);
        }
        return out;
    }

private:
    bool at_end() const { return part_ + 1 >= parts_.size() && pos_ >= parts_[part_].size(); }
    void next_part() {
        if (part_ + 1 >= parts_.size()) {
            damaged("Textliste endet vorzeitig");
        }
        ++part_;
        pos_ = 0;
    }
    quint8 u8() {
        if (pos_ >= parts_[part_].size()) {
            next_part();
        }
        return parts_[part_].u8(pos_++);
    }
    quint16 u16() {
        const quint16 lo = u8();
        return static_cast<quint16>(lo | (u8() << 8));
    }
    quint32 u32() {
        const quint32 lo = u16();
        return lo | (static_cast<quint32>(u16()) << 16);
    }
    void skip(qint64 n) {
        while (n > 0) {
            if (pos_ >= parts_[part_].size()) {
                next_part();
            }
            const qint64 step = std::min<qint64>(n, parts_[part_].size() - pos_);
            pos_ += step;
            n -= step;
        }
    }

    std::vector<View> parts_;
    size_t part_ = 0;
    qsizetype pos_ = 0;
};

QString error_text(quint8 code) {
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    default:
        return QStringLiteral("#N/A");
    }
}

double rk_value(quint32 rk) {
    double v;
    if (rk & 0x02) {
        v = static_cast<double>(static_cast<qint32>(rk) >> 2);
    } else {
        const quint64 bits = static_cast<quint64>(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 0x01) ? v / 100.0 : v;
}

struct SheetRef {
    QString name;
    quint32 offset;
};

struct Workbook {
    QByteArray stream;
    std::vector<SheetRef> sheets; // worksheets only, in tab order
    QStringList strings;
};

Workbook open_workbook(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        throw FileError(
            QStringLiteral("Die Datei „%1“ kann nicht gelesen werden.").arg(native(path)));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileError(QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: %2")
                            .arg(native(path), file.errorString()));
    }
    if (file.size() > kMaxFileBytes) {
        damaged("die Datei ist zu groß");
    }
    const QByteArray bytes = file.readAll();
    const CompoundFile cfb(bytes);
    Workbook wb;
    if (auto s = cfb.stream(QStringLiteral("Workbook"))) {
        wb.stream = *s;
    } else if (cfb.stream(QStringLiteral("Book"))) {
        damaged("Excel-Format vor 97 wird nicht unterstützt");
    } else {
        damaged("keine Arbeitsmappe enthalten");
    }
    const View stream(wb.stream);
    auto first = record_at(stream, 0);
    if (!first || first->type != 0x0809 || first->data.u16(0) != 0x0600) {
        damaged("nur Excel 97 bis 2003 wird unterstützt");
    }
    SstReader sst;
    bool in_sst = false;
    qsizetype pos = first->end;
    for (;;) {
        auto r = record_at(stream, pos);
        if (!r) {
            damaged("Arbeitsmappe endet vorzeitig");
        }
        pos = r->end;
        if (r->type == 0x003C && in_sst) {
            sst.add(r->data);
            continue;
        }
        in_sst = false;
        if (r->type == 0x000A) {
            break;
        }
        if (r->type == 0x002F) {
            damaged("die Datei ist verschlüsselt");
        }
        if (r->type == 0x00FC) {
            sst.add(r->data);
            in_sst = true;
        } else if (r->type == 0x0085) {
            const quint32 offset = r->data.u32(0);
            const quint8 kind = r->data.u8(5);
            const quint8 cch = r->data.u8(6);
            const bool wide = (r->data.u8(7) & 0x01) != 0;
            const QString name = chars(r->data, 8, cch, wide);
            if (kind == 0) {
                wb.sheets.push_back(SheetRef{name, offset});
            }
        }
    }
    wb.strings = sst.read();
    return wb;
}

DataTable read_sheet(const Workbook& wb, const SheetRef& sheet) {
    const View stream(wb.stream);
    auto bof = record_at(stream, sheet.offset);
    if (!bof || bof->type != 0x0809) {
        damaged("Tabellenblatt nicht gefunden");
    }
    SheetGrid grid;
    qsizetype pos = bof->end;
    int depth = 0;        // embedded charts bring their own BOF … EOF
    int pending_row = -1; // a text formula whose result follows in a STRING record
    int pending_col = -1;
    for (;;) {
        auto r = record_at(stream, pos);
        if (!r) {
            damaged("Tabellenblatt endet vorzeitig");
        }
        pos = r->end;
        const View& d = r->data;
        if (r->type == 0x0809) {
            ++depth;
            continue;
        }
        if (r->type == 0x000A) {
            if (depth == 0) {
                break;
            }
            --depth;
            continue;
        }
        if (depth > 0) {
            continue;
        }
        if (r->type == 0x0207 && pending_row >= 0) {
            grid.set(pending_row, pending_col, unicode_string(d, 0));
            pending_row = -1;
            continue;
        }
        pending_row = -1;
        switch (r->type) {
        case 0x0203: // NUMBER
            grid.set(d.u16(0), d.u16(2), d.f64(6));
            break;
        case 0x027E: // RK
            grid.set(d.u16(0), d.u16(2), rk_value(d.u32(6)));
            break;
        case 0x00BD: { // MULRK
            const int row = d.u16(0);
            const int first_col = d.u16(2);
            const qsizetype count = (d.size() - 6) / 6;
            for (qsizetype i = 0; i < count; ++i) {
                grid.set(row, first_col + static_cast<int>(i), rk_value(d.u32(4 + 6 * i + 2)));
            }
            break;
        }
        case 0x00FD: { // LABELSST
            const quint32 index = d.u32(6);
            if (index >= static_cast<quint32>(wb.strings.size())) {
                damaged("Verweis auf einen fehlenden Text");
            }
            grid.set(d.u16(0), d.u16(2), wb.strings[index]);
            break;
        }
        case 0x0204: // LABEL
        case 0x00D6: // RSTRING
            grid.set(d.u16(0), d.u16(2), unicode_string(d, 6));
            break;
        case 0x0205: // BOOLERR
            grid.set(d.u16(0), d.u16(2),
                     d.u8(7) != 0 ? error_text(d.u8(6))
                                  : (d.u8(6) ? QStringLiteral("WAHR") : QStringLiteral("FALSCH")));
            break;
        case 0x0006: { // FORMULA with its last result
            const int row = d.u16(0);
            const int col = d.u16(2);
            if (d.u16(12) != 0xFFFF) {
                grid.set(row, col, d.f64(6));
            } else if (d.u8(6) == 0) {
                pending_row = row;
                pending_col = col;
            } else if (d.u8(6) == 1) {
                grid.set(row, col, d.u8(8) ? QStringLiteral("WAHR") : QStringLiteral("FALSCH"));
            } else if (d.u8(6) == 2) {
                grid.set(row, col, error_text(d.u8(8)));
            }
            break;
        }
        default:
            break;
        }
    }
    return grid.to_table();
}

template <typename Fn>
auto guarded(const QString& path, Fn fn) {
    try {
        return fn();
    } catch (const Damaged& d) {
        throw FormatError(
            QStringLiteral("Die Datei „%1“ ist keine lesbare Excel-Arbeitsmappe (%2).")
                .arg(native(path), d.detail));
    }
}

} // namespace

QStringList xls_sheet_names(const QString& path) {
    return guarded(path, [&] {
        QStringList names;
        for (const auto& s : open_workbook(path).sheets) {
            names << s.name;
        }
        return names;
    });
}

DataTable read_xls_sheet(const QString& path, const QString& sheet_name) {
    return guarded(path, [&] {
        const Workbook wb = open_workbook(path);
        if (wb.sheets.empty()) {
            throw FormatError(QStringLiteral("Die Arbeitsmappe „%1“ enthält kein Tabellenblatt.")
                                  .arg(native(path)));
        }
        for (const auto& s : wb.sheets) {
            if (sheet_name.isEmpty() || s.name == sheet_name) {
                return read_sheet(wb, s);
            }
        }
        throw FormatError(QStringLiteral("Die Arbeitsmappe „%1“ enthält kein Tabellenblatt „%2“.")
                              .arg(native(path), sheet_name));
    });
}

} // namespace fxl::core
