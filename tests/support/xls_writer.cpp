/*
 * Assembles an old-format Excel workbook byte by byte. workbook_stream first produces the record
 * stream: global records, the shared texts, the sheet list, then the cells of each sheet.
 * write_xls wraps that stream in a compound file, whose sectors are linked through an allocation
 * table and found through a directory. The sector numbers are fixed in advance, so the tables, the
 * directory and the final order of writes must agree.
 */
#include "support/xls_writer.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace fxl::test {

namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kNoStream = 0xFFFFFFFF;

// Growing byte buffer that writes numbers with the low byte first, whatever the machine's own byte
// order is.
class Bytes {
public:
    void u8(quint8 v) { data.append(static_cast<char>(v)); }
    void u16(quint16 v) {
        u8(v & 0xFF);
        u8(v >> 8);
    }
    void u32(quint32 v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void f64(double v) {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        u32(static_cast<quint32>(bits));
        u32(static_cast<quint32>(bits >> 32));
    }
    void utf16(const QString& s) {
        for (const QChar ch : s) {
            u16(ch.unicode());
        }
    }
    void zeros(int n) { data.append(QByteArray(n, '\0')); }
    QByteArray data;
};

// Puts a four-byte header, type and body length, before the body. The length field has 16 bits, so
// callers must keep the body short enough; the shared texts are split for this reason.
void record(Bytes& out, quint16 type, const QByteArray& body) {
    out.u16(type);
    out.u16(static_cast<quint16>(body.size()));
    out.data.append(body);
}

QByteArray bof(quint16 kind) {
    Bytes b;
    b.u16(0x0600);
    b.u16(kind);
    b.u16(0x0DBB);
    b.u16(0x07CC);
    b.u32(0);
    b.u32(6);
    return b.data;
}

QByteArray workbook_stream(const std::vector<XlsSheet>& sheets, bool small) {
    // shared strings
    QStringList strings;
    // Collects the distinct texts in the order they first appear. A text's position in this list
    // is the number its cells store later, so the list must be complete and stay unchanged from
    // here on.
    for (const auto& s : sheets) {
        for (const auto& row : s.rows) {
            for (const auto& c : row) {
                if (const auto* t = std::get_if<QString>(&c); t && !strings.contains(*t)) {
                    strings << *t;
                }
            }
        }
    }
    Bytes globals;
    record(globals, 0x0809, bof(0x0005));
    {
        Bytes b;
        b.u16(1200); // UTF-16
        record(globals, 0x0042, b.data);
    }
    // Each filler takes 116 bytes with its header, 4640 in total, which alone lifts the stream
    // over the 4096-byte limit for mini streams.
    for (int i = 0; i < (small ? 0 : 40); ++i) {
        record(globals, 0x005C,
               QByteArray(112, ' ')); // filler, keeps the stream out of the mini stream
    }
    {
        Bytes xf; // one XF record: font 0, format 0 (General)
        xf.zeros(20);
        // Cells refer to format index 15, so sixteen records, 0 to 15, have to exist.
        for (int i = 0; i < 16; ++i) {
            record(globals, 0x00E0, xf.data);
        }
    }
    {
        // A record holds at most 8224 bytes; a string's characters that do not fit continue in
        // the next CONTINUE record behind a fresh option byte.
        constexpr qsizetype kMax = 8224;
        std::vector<Bytes> parts(1);
        parts[0].u32(static_cast<quint32>(strings.size()));
        parts[0].u32(static_cast<quint32>(strings.size()));
        for (const auto& s : strings) {
            // Needs room for the length, the option byte and one character, so a text's header is
            // not separated from its first character.
            if (parts.back().data.size() + 3 + 2 > kMax) {
                parts.emplace_back();
            }
            // The length counts the whole text, even if its characters run on into later parts.
            parts.back().u16(static_cast<quint16>(s.size()));
            parts.back().u8(1);
            for (const QChar ch : s) {
                // Splits between 16-bit units, never inside one. A first text of 5000 characters
                // starts after 11 bytes, so 4106 characters fit in the first part and the other
                // 894 follow in the next, behind a repeated option byte.
                if (parts.back().data.size() + 2 > kMax) {
                    parts.emplace_back();
                    parts.back().u8(1);
                }
                parts.back().u16(ch.unicode());
            }
        }
        for (size_t i = 0; i < parts.size(); ++i) {
            record(globals, i == 0 ? 0x00FC : 0x003C, parts[i].data);
        }
    }
    // BOUNDSHEET records carry the stream offset of each sheet: write them with placeholders
    std::vector<qsizetype> offset_fields;
    for (const auto& s : sheets) {
        Bytes b;
        b.u32(0);
        b.u8(0);
        b.u8(0);
        b.u8(static_cast<quint8>(s.name.size()));
        b.u8(1);
        b.utf16(s.name);
        // Must be taken before the record is appended: the current end plus the four header bytes
        // is where the body's leading offset field will lie.
        offset_fields.push_back(globals.data.size() + 4);
        record(globals, 0x0085, b.data);
    }
    record(globals, 0x000A, {});

    // The globals stay at the front of the stream, so the noted field positions remain valid while
    // the sheets are appended.
    Bytes stream = globals;
    for (size_t i = 0; i < sheets.size(); ++i) {
        const quint32 at = static_cast<quint32>(stream.data.size());
        // Replaces the placeholder with the position at which this sheet's first record is about
        // to be written.
        qToLittleEndian(at, stream.data.data() + offset_fields[i]);
        const auto& sheet = sheets[i];
        record(stream, 0x0809, bof(0x0010));
        quint16 cols = 0;
        for (const auto& row : sheet.rows) {
            cols = std::max<quint16>(cols, static_cast<quint16>(row.size()));
        }
        Bytes dim;
        // The ranges run from 0 to one past the last row and column, so a sheet of 3 rows and 2
        // columns stores 0, 3, 0, 2.
        dim.u32(0);
        dim.u32(static_cast<quint32>(sheet.rows.size()));
        dim.u16(0);
        dim.u16(cols);
        dim.u16(0);
        record(stream, 0x0200, dim.data);
        // Gives the compact form for whole numbers below 2^29 in magnitude: the value shifted left
        // by two, with a low tag bit marking an integer. 5 becomes 22. NaN fails the comparison
        // with its truncated self and infinity fails the size limit, so both are stored as full
        // doubles.
        auto rk_of = [](const XlsCell& cell) -> std::optional<quint32> {
            const auto* v = std::get_if<double>(&cell);
            if (!v || *v != std::trunc(*v) || std::fabs(*v) >= (1 << 29)) {
                return std::nullopt;
            }
            return (static_cast<quint32>(static_cast<qint32>(*v)) << 2) | 0x02;
        };
        for (size_t r = 0; r < sheet.rows.size(); ++r) {
            const auto& cells = sheet.rows[r];
            for (size_t c = 0; c < cells.size(); ++c) {
                const auto& cell = cells[c];
                Bytes b;
                b.u16(static_cast<quint16>(r));
                b.u16(static_cast<quint16>(c));
                if (auto rk = rk_of(cell)) {
                    size_t last = c;
                    // Extends the run as long as the right-hand neighbours also have a compact
                    // form.
                    while (last + 1 < cells.size() && rk_of(cells[last + 1])) {
                        ++last;
                    }
                    if (last == c) {
                        b.u16(15);
                        b.u32(*rk);
                        record(stream, 0x027E, b.data);
                    } else {
                        // The row and the first column are already in the buffer. Numbers in
                        // columns 0 to 2 give one record: row, 0, three pairs of format and value,
                        // then 2 as the last column.
                        for (size_t k = c; k <= last; ++k) {
                            b.u16(15);
                            b.u32(*rk_of(cells[k]));
                        }
                        b.u16(static_cast<quint16>(last));
                        record(stream, 0x00BD, b.data);
                        // Skips the cells just written; the loop's own increment then moves past
                        // the run.
                        c = last;
                    }
                    continue;
                }
                // An empty cell matches neither branch below, so its buffer is dropped and no
                // record is written.
                b.u16(15);
                if (const auto* v = std::get_if<double>(&cell)) {
                    b.f64(*v);
                    record(stream, 0x0203, b.data);
                } else if (const auto* t = std::get_if<QString>(&cell)) {
                    b.u32(static_cast<quint32>(strings.indexOf(*t)));
                    record(stream, 0x00FD, b.data);
                }
            }
        }
        record(stream, 0x000A, {});
    }
    return stream.data;
}

} // namespace

// Sectors are 512 bytes and numbered after the header: 0 holds the allocation table, 1 the
// directory, and the data starts at 2, or at 3 when the mini table takes sector 2.
bool write_xls(const QString& path, const std::vector<XlsSheet>& sheets, bool small) {
    QByteArray stream = workbook_stream(sheets, small);
    // Taken before padding, because the directory must give the real length of the workbook
    // stream.
    const quint32 stream_size = static_cast<quint32>(stream.size());
    if (small && stream_size >= 4096) {
        return false;
    }
    // A small stream lives in 64-byte mini sectors inside the mini stream, which itself is an
    // ordinary chain of sectors starting at sector 3; sector 2 then holds the mini FAT.
    Bytes mini_fat;
    if (small) {
        const quint32 minis = (stream_size + 63) / 64;
        for (quint32 m = 0; m < minis; ++m) {
            // Each entry names the next mini sector: 1000 bytes need 16 of them, so entries 0 to
            // 14 hold 1 to 15 and entry 15 ends the chain.
            mini_fat.u32(m + 1 < minis ? m + 1 : kEndOfChain);
        }
        while (mini_fat.data.size() < 512) {
            mini_fat.u32(kFree);
        }
    }
    // Fills up to a whole sector, 1000 bytes to 1024; the outer remainder adds nothing when the
    // size already fits.
    stream.append(QByteArray((512 - stream.size() % 512) % 512, '\0'));
    const quint32 stream_sectors = static_cast<quint32>(stream.size() / 512);
    const quint32 first_data = small ? 3 : 2;
    // One table sector holds 128 four-byte entries, one per sector of the file, its own and the
    // directory's included.
    if (stream_sectors + first_data > 128) {
        return false; // one FAT sector is enough for fixtures
    }

    Bytes header;
    header.data.append(QByteArray::fromHex("D0CF11E0A1B11AE1"));
    header.zeros(16);
    header.u16(0x003E);
    header.u16(0x0003);
    header.u16(0xFFFE);
    // Sector sizes as powers of two: 2^9 = 512 and 2^6 = 64 for mini sectors. The mini chain and
    // the padding rely on these values.
    header.u16(9);
    header.u16(6);
    header.zeros(6);
    header.u32(0);                       // directory sectors (v3: 0)
    header.u32(1);                       // FAT sectors
    header.u32(1);                       // first directory sector
    header.u32(0);                       // transaction
    header.u32(0x1000);                  // mini stream cutoff
    header.u32(small ? 2 : kEndOfChain); // first mini FAT sector
    header.u32(small ? 1 : 0);
    header.u32(kEndOfChain); // first DIFAT sector
    header.u32(0);
    header.u32(0); // DIFAT[0]: the FAT is sector 0
    // The remaining 108 slots bring the header to exactly 512 bytes, which the sector numbering
    // depends on.
    for (int i = 1; i < 109; ++i) {
        header.u32(kFree);
    }

    // Entry n belongs to sector n and holds the number of its successor. Three data sectors
    // without a mini table give: table mark, end, 3, 4, end.
    Bytes fat;
    fat.u32(kFatSector);
    fat.u32(kEndOfChain); // directory
    if (small) {
        fat.u32(kEndOfChain); // mini FAT
    }
    for (quint32 s = 0; s < stream_sectors; ++s) {
        fat.u32(s + 1 < stream_sectors ? first_data + s + 1 : kEndOfChain);
    }
    while (fat.data.size() < 512) {
        fat.u32(kFree);
    }

    // Appends one 128-byte directory entry, so the four entries below fill one sector. The name
    // field is 64 bytes and its length includes the closing zero: "Workbook" counts as 18.
    auto entry = [](Bytes& dir, const QString& name, quint8 type, quint32 child, quint32 start,
                    quint32 size) {
        Bytes e;
        e.utf16(name);
        e.zeros(64 - static_cast<int>(name.size()) * 2);
        e.u16(static_cast<quint16>(name.isEmpty() ? 0 : (name.size() + 1) * 2));
        e.u8(type);
        e.u8(1);
        e.u32(kNoStream);
        e.u32(kNoStream);
        e.u32(child);
        e.zeros(16 + 4 + 16);
        e.u32(start);
        e.u32(size);
        e.u32(0);
        dir.data.append(e.data);
    };
    Bytes dir;
    if (small) {
        // The root entry owns the mini stream, with its padded size, while the workbook's start 0
        // counts mini sectors inside it.
        entry(dir, QStringLiteral("Root Entry"), 5, 1, first_data,
              static_cast<quint32>(stream.size()));
        entry(dir, QStringLiteral("Workbook"), 2, kNoStream, 0, stream_size);
    } else {
        entry(dir, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
        entry(dir, QStringLiteral("Workbook"), 2, kNoStream, first_data, stream_size);
    }
    entry(dir, QString(), 0, kNoStream, 0, 0);
    entry(dir, QString(), 0, kNoStream, 0, 0);

    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        return false;
    }
    // The order of these writes is what gives the sectors their numbers; changing it would break
    // the chains and the directory.
    f.write(header.data);
    f.write(fat.data);
    f.write(dir.data);
    if (small) {
        f.write(mini_fat.data);
    }
    f.write(stream);
    return f.error() == QFileDevice::NoError;
}

} // namespace fxl::test
