#include "fxl_modern/services/deflate_piece.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace fxl::services {

namespace {

// Deflating is most of the work of writing a workbook: level 2 takes less than half the time
// of zlib's default level 6, for files about 12 % larger (4.8 instead of 4.3 MB for 10,000
// students).
constexpr int kLevel = 2;
// Raw deflate: the zip container has its own frame.
constexpr int kRawWindowBits = -15;
constexpr int kMemLevel = 8;
// zlib counts lengths in 32 bits: longer data goes in and out in steps of this size.
constexpr size_t kStep = size_t{1} << 30;

Bytef* bytes(const char* data) {
    return reinterpret_cast<Bytef*>(const_cast<char*>(data));
}

} // namespace

PieceDeflater::PieceDeflater() {
    if (deflateInit2(&stream_, kLevel, Z_DEFLATED, kRawWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::bad_alloc();
    }
}

PieceDeflater::~PieceDeflater() {
    deflateEnd(&stream_);
}

DeflatedPiece PieceDeflater::deflate(std::string_view data, bool last) {
    DeflatedPiece piece;
    piece.size = data.size();
    for (size_t at = 0; at < data.size(); at += kStep) {
        const size_t n = std::min(kStep, data.size() - at);
        piece.crc = static_cast<std::uint32_t>(
            crc32(piece.crc, bytes(data.data() + at), static_cast<uInt>(n)));
    }

    deflateReset(&stream_);
    // room for all of it in the usual case (a sync flush adds an empty stored block, 5 bytes,
    // to what deflateBound allows for), cut to size at the end
    std::string& out = piece.bytes;
    out.resize(deflateBound(&stream_, static_cast<uLong>(std::min(data.size(), kStep))) +
               (data.size() > kStep ? data.size() : 0) + 16);
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    size_t consumed = 0;
    size_t written = 0;
    for (;;) {
        if (stream_.avail_in == 0 && consumed < data.size()) {
            const size_t n = std::min(kStep, data.size() - consumed);
            stream_.next_in = bytes(data.data() + consumed);
            stream_.avail_in = static_cast<uInt>(n);
            consumed += n;
        }
        if (written == out.size()) {
            out.resize(out.size() * 2);
        }
        const auto room = static_cast<uInt>(std::min(kStep, out.size() - written));
        stream_.next_out = reinterpret_cast<Bytef*>(out.data() + written);
        stream_.avail_out = room;
        const bool all_in = consumed == data.size();
        const int status = ::deflate(&stream_, all_in ? flush : Z_NO_FLUSH);
        if (status == Z_STREAM_ERROR) {
            throw std::logic_error("deflate: inconsistent stream state");
        }
        written += room - stream_.avail_out;
        // finished: everything is in, and the final block is out or the flush left room over
        if (all_in && stream_.avail_in == 0 &&
            (last ? status == Z_STREAM_END : stream_.avail_out > 0)) {
            break;
        }
    }
    out.resize(written);
    out.shrink_to_fit();
    return piece;
}

std::uint32_t combined_crc(std::uint32_t crc, const DeflatedPiece& next) {
    return static_cast<std::uint32_t>(
        crc32_combine(crc, next.crc, static_cast<z_off_t>(next.size)));
}

} // namespace fxl::services
