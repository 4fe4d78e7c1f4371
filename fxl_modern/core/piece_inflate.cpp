#include "fxl_modern/core/piece_inflate.h"

#include "fxl_modern/core/parallel_jobs.h"

#include <zlib.h>

#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace fxl::core {

namespace {

// Compressed bytes a piece has at least (the writer's pieces have about 15 KB): below that,
// handing it to a thread is not worth it.
constexpr qsizetype kMinPiece = 24 * 1024;
// A sync flush ends with an empty stored block: LEN 0, NLEN 0xFFFF.
constexpr std::string_view kSyncMarker("\0\0\xFF\xFF", 4);

struct Inflated {
    std::string bytes;
    uLong crc = 0;
    bool ok = false;
};

// One piece inflated from a fresh state: every byte used, and the final block of the stream
// met exactly at the end of the last piece and nowhere before.
Inflated inflate_piece(QByteArrayView in, bool last, double ratio, std::uint64_t limit) {
    Inflated out;
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) {
        return out;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    // room for the piece at the whole's ratio, and some more
    out.bytes.resize(static_cast<size_t>(static_cast<double>(in.size()) * ratio * 1.25) + 4096);
    size_t written = 0;
    int status = Z_OK;
    for (;;) {
        if (written == out.bytes.size()) {
            if (out.bytes.size() > limit) {
                break; // more than the whole could hold
            }
            out.bytes.resize(out.bytes.size() * 2);
        }
        z.next_out = reinterpret_cast<Bytef*>(out.bytes.data() + written);
        z.avail_out = static_cast<uInt>(out.bytes.size() - written);
        const uInt room = z.avail_out;
        status = inflate(&z, Z_NO_FLUSH);
        written += room - z.avail_out;
        if (status != Z_OK || (z.avail_in == 0 && z.avail_out > 0)) {
            break;
        }
    }
    inflateEnd(&z);
    out.bytes.resize(written);
    // a piece that filled its room exactly ends with nothing more to give (Z_BUF_ERROR)
    out.ok = z.avail_in == 0 &&
             (last ? status == Z_STREAM_END : status == Z_OK || status == Z_BUF_ERROR);
    out.crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(out.bytes.data()),
                    static_cast<uInt>(out.bytes.size()));
    return out;
}

} // namespace

std::optional<QByteArray> inflate_pieces(QByteArrayView raw, std::uint64_t size,
                                         std::uint32_t crc) {
    if (raw.size() < 2 * kMinPiece || raw.size() > std::numeric_limits<uInt>::max() / 4) {
        return std::nullopt;
    }
    const std::string_view bytes(raw.data(), static_cast<size_t>(raw.size()));
    std::vector<qsizetype> cuts{0};
    for (size_t at = bytes.find(kSyncMarker); at != std::string_view::npos;
         at = bytes.find(kSyncMarker, at + 1)) {
        const auto end = static_cast<qsizetype>(at + kSyncMarker.size());
        if (end - cuts.back() >= kMinPiece && raw.size() - end >= kMinPiece) {
            cuts.push_back(end);
        }
    }
    if (cuts.size() < 2) {
        return std::nullopt;
    }
    cuts.push_back(raw.size());
    std::vector<Inflated> pieces(cuts.size() - 1);
    const double ratio = static_cast<double>(size) / static_cast<double>(raw.size());
    run_jobs(pieces.size(), [&](size_t k, int) {
        pieces[k] = inflate_piece(raw.sliced(cuts[k], cuts[k + 1] - cuts[k]),
                                  k + 1 == pieces.size(), ratio, size);
    });
    std::uint64_t total = 0;
    uLong whole_crc = crc32(0, nullptr, 0);
    for (const Inflated& piece : pieces) {
        if (!piece.ok) {
            return std::nullopt;
        }
        total += piece.bytes.size();
        whole_crc = crc32_combine(whole_crc, piece.crc, static_cast<z_off_t>(piece.bytes.size()));
    }
    if (total != size || whole_crc != crc) {
        return std::nullopt;
    }
    QByteArray out(static_cast<qsizetype>(total), Qt::Uninitialized);
    std::vector<size_t> offsets(pieces.size(), 0);
    for (size_t k = 1; k < pieces.size(); ++k) {
        offsets[k] = offsets[k - 1] + pieces[k - 1].bytes.size();
    }
    run_jobs(pieces.size(), [&](size_t k, int) {
        std::memcpy(out.data() + offsets[k], pieces[k].bytes.data(), pieces[k].bytes.size());
        std::string().swap(pieces[k].bytes);
    });
    return out;
}

} // namespace fxl::core
