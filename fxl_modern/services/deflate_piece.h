#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <zlib.h>

namespace fxl::services {

// One piece of a file's data, deflated on its own. A file is deflated in pieces on several
// threads: every piece but the last ends with a sync flush and the last with the final block,
// so the pieces one after the other form one valid deflate stream, and their CRCs combine
// into the file's (combined_crc).
struct DeflatedPiece {
    std::string bytes;      // raw deflate data, without a zlib or gzip frame
    std::uint32_t crc = 0;  // CRC-32 of the uncompressed data
    std::uint64_t size = 0; // uncompressed bytes
};

// Deflates pieces one after the other, reusing its compressor. One per thread.
class PieceDeflater final {
public:
    PieceDeflater();
    ~PieceDeflater();
    PieceDeflater(const PieceDeflater&) = delete;
    PieceDeflater& operator=(const PieceDeflater&) = delete;

    // The data deflated as one piece; `last` ends the stream. Throws std::bad_alloc when the
    // compressor cannot get memory.
    DeflatedPiece deflate(std::string_view data, bool last);

private:
    z_stream stream_{};
};

// The CRC-32 of pieces' data one after the other.
std::uint32_t combined_crc(std::uint32_t crc, const DeflatedPiece& next);

} // namespace fxl::services
