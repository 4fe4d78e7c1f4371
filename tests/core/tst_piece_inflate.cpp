/*
 * Checks that inflate_pieces rebuilds a raw deflate stream made of independently deflated pieces,
 * and that it gives no value for a stream of another make or with a wrong size or checksum.
 * sample() makes the text, in_fresh_pieces() or with_sync_flushes() packs it into a Stream, and
 * the tests hand that Stream's bytes, size and CRC to inflate_pieces. The two packers differ in
 * whether a later piece may refer back to an earlier one, which decides if a piece can be inflated
 * by itself.
 */
#include "fxl_modern/core/piece_inflate.h"
#include "fxl_modern/services/deflate_piece.h"

#include <QRandomGenerator>
#include <QTest>
#include <zlib.h>

using fxl::core::inflate_pieces;
using fxl::services::combined_crc;
using fxl::services::DeflatedPiece;
using fxl::services::PieceDeflater;

namespace {

// Some megabytes of XML-like text that repeats itself, so that matches reach far back.
std::string sample(int rows) {
    std::string out;
    // The fixed seed gives the same text in each run, so a failure can be repeated.
    QRandomGenerator random(3);
    for (int r = 0; r < rows; ++r) {
        out += "<row r=\"" + std::to_string(r + 1) + "\"><c t=\"inlineStr\"><is><t>Name " +
               std::to_string(random.bounded(500)) + "</t></is></c><c><v>" +
               std::to_string(random.bounded(100)) + "</v></c></row>";
    }
    return out;
}

struct Stream {
    QByteArray raw;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
};

// Pieces of `piece` bytes, each deflated afresh, as the workbook writer makes them.
Stream in_fresh_pieces(const std::string& data, size_t piece) {
    PieceDeflater deflater;
    Stream s;
    for (size_t at = 0; at < data.size(); at += piece) {
        const std::string_view part = std::string_view(data).substr(at, piece);
        // The flag is true only for the piece that reaches the end: with 600 bytes in pieces of
        // 256, at is 0, 256 and 512, and only 512 + 256 >= 600 holds.
        const DeflatedPiece d = deflater.deflate(part, at + piece >= data.size());
        s.raw.append(d.bytes.data(), static_cast<qsizetype>(d.bytes.size()));
        // Folds the piece's checksum into that of the bytes before it, so the pieces must be taken
        // in stream order.
        s.crc = combined_crc(s.crc, d);
        s.size += d.size;
    }
    return s;
}

// One stream with a sync flush every `piece` bytes: later pieces refer back to earlier ones.
Stream with_sync_flushes(const std::string& data, size_t piece, int level) {
    z_stream z{};
    // Window bits of -15 ask zlib for raw deflate data, without the zlib header and trailer.
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Stream s;
    // There is no loop for a full buffer, so all output must fit at once. At level 0 the output is
    // larger than the input; the extra eighth and the 4096 bytes leave room for block headers and
    // flush markers.
    std::string out(data.size() + data.size() / 8 + 4096, '\0');
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    for (size_t at = 0; at < data.size(); at += piece) {
        const size_t n = std::min(piece, data.size() - at);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + at));
        z.avail_in = static_cast<uInt>(n);
        // A sync flush ends on a byte boundary with the bytes 00 00 FF FF but keeps the window, so
        // the marker alone does not prove that a fresh piece follows.
        deflate(&z, at + n >= data.size() ? Z_FINISH : Z_SYNC_FLUSH);
    }
    s.raw = QByteArray(out.data(), static_cast<qsizetype>(out.size() - z.avail_out));
    deflateEnd(&z);
    s.size = data.size();
    s.crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    return s;
}

} // namespace

class TestPieceInflate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fresh_pieces_inflate_as_written() {
        const std::string data = sample(60000);
        const Stream s = in_fresh_pieces(data, 256 * 1024);
        const auto out = inflate_pieces(s.raw, s.size, s.crc);
        QVERIFY(out.has_value());
        QVERIFY(*out == QByteArray::fromStdString(data));
    }

    // Whatever is not made of fresh pieces is left to one inflation: never a wrong result.
    void other_streams_are_left_alone_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("sync flushes in one stream") << 0;
        QTest::newRow("stored blocks holding marker bytes") << 1;
        QTest::newRow("a wrong CRC") << 2;
        QTest::newRow("a wrong size") << 3;
        QTest::newRow("no markers at all") << 4;
    }
    void other_streams_are_left_alone() {
        QFETCH(int, kind);
        std::string data = sample(60000);
        Stream s;
        if (kind == 0) {
            s = with_sync_flushes(data, 128 * 1024, 6);
        } else if (kind == 1) {
            // incompressible bytes full of "00 00 FF FF", stored as they are
            QRandomGenerator random(9);
            data.clear();
            for (int i = 0; i < 400000; ++i) {
                // The length 4 is needed: taken as a plain C string, the text would end at its
                // first zero byte.
                data += i % 7 == 0 ? std::string("\0\0\xFF\xFF", 4)
                                   : std::string(1, static_cast<char>(random.bounded(256)));
            }
            s = with_sync_flushes(data, 64 * 1024, 0);
        } else {
            s = in_fresh_pieces(data, 256 * 1024);
            if (kind == 2) {
                // Flips one bit, so that bytes and size stay right and only the checksum
                // disagrees.
                s.crc ^= 1;
            } else if (kind == 3) {
                s.size += 1;
            } else {
                s = with_sync_flushes(data, data.size(), 6); // one piece, no marker inside
            }
        }
        const auto out = inflate_pieces(s.raw, s.size, s.crc);
        if (kind == 1) {
            // Marker bytes within the data may look like piece boundaries; giving up and returning
            // the exact data are both accepted, a wrong result is not.
            QVERIFY(!out || *out == QByteArray::fromStdString(data));
        } else {
            QVERIFY(!out.has_value());
        }
    }
};

QTEST_GUILESS_MAIN(TestPieceInflate)
#include "tst_piece_inflate.moc"
