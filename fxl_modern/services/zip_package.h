#pragma once

#include "fxl_modern/services/deflate_piece.h"

#include <QIODevice>
#include <cstdint>
#include <string>
#include <vector>

namespace fxl::services {

// A zip archive assembled in memory from files deflated beforehand (deflate_piece.h), as the
// workbook formats use it: no directories, no encryption, plain 32-bit sizes (no ZIP64). Every
// file is dated 1 January 1980, so the same content gives the same archive.
class ZipPackage final {
public:
    // The largest offset and size a plain zip archive can record; a parameter only for tests.
    static constexpr std::uint64_t kMaxBytes = 0xFFFFFFFEULL;
    static constexpr size_t kMaxFiles = 0xFFFF;

    explicit ZipPackage(std::uint64_t max_bytes = kMaxBytes)
        : max_bytes_(max_bytes) {}

    // Adds a file whose deflated data are the pieces one after the other. Throws
    // core::WorkbookError with a German sentence when the archive could no longer hold it.
    void add(std::string name, std::vector<DeflatedPiece> pieces);

    // Writes the archive; stops at the first write the device refuses (its error tells why).
    void write(QIODevice& device) const;
    // The archive's size in bytes.
    std::uint64_t size() const;

private:
    struct Entry {
        std::string name;
        std::vector<DeflatedPiece> pieces;
        std::uint32_t crc = 0;
        std::uint64_t size = 0;        // uncompressed
        std::uint64_t packed_size = 0; // deflated
        std::uint64_t offset = 0;      // of its local header
    };
    std::uint64_t max_bytes_;
    std::vector<Entry> entries_;
    std::uint64_t data_end_ = 0;       // bytes of the local headers and data so far
    std::uint64_t directory_size_ = 0; // bytes of the central directory so far
};

} // namespace fxl::services
