#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>

namespace fxl::core {

// Inflates a raw deflate stream on all cores where it is made of pieces that each begin afresh
// after a sync flush, as this program's workbook writer makes its larger parts. The stream is
// cut after sync-flush markers; the result counts only when every piece inflates cleanly and
// the whole has the expected size and CRC-32. None otherwise (a stream of one piece, from
// another program, or a marker that only looked like one): the caller inflates it in one go.
std::optional<QByteArray> inflate_pieces(QByteArrayView raw, std::uint64_t size, std::uint32_t crc);

} // namespace fxl::core
