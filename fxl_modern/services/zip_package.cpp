/*
 * Lays out a zip archive in two phases. ZipPackage::add takes over a file's deflated pieces,
 * totals their checksum and sizes and fixes the offset of its local header; ZipPackage::write
 * later puts out headers, data and central directory from those stored values, without going back
 * in the device. The running totals data_end_ and directory_size_ must match what write emits byte
 * for byte, as the limit check, size() and the recorded offsets all rest on them.
 */
#include "fxl_modern/services/zip_package.h"

#include "fxl_modern/core/errors.h"

#include <QLocale>

namespace fxl::services {

namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfCentralDirectory = 0x06054b50;
constexpr std::uint16_t kVersion = 20; // 2.0: deflate
constexpr std::uint16_t kDeflated = 8;
// The year counts from 1980 in the bits from 9 up, the month stands in bits 5 to 8 and the day
// below.
constexpr std::uint16_t kDosDate = (0 << 9) | (1 << 5) | 1; // 1980-01-01, time 00:00
// These sizes must follow the fields written: 4 bytes of signature and 26 from common_fields make
// 30; the central header adds 2 before and 14 after them, making 46. Names are counted separately.
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndSize = 22;

// Puts the low byte first whatever the machine's own order: kLocalHeader becomes 50 4B 03 04.
class LittleEndian {
public:
    void u16(std::uint16_t v) {
        bytes_.push_back(static_cast<char>(v & 0xFF));
        bytes_.push_back(static_cast<char>(v >> 8));
    }
    // Takes 64 bits but keeps the lower 32; the default limit checked in ZipPackage::add keeps the
    // sizes and offsets below that.
    void u32(std::uint64_t v) {
        u16(static_cast<std::uint16_t>(v & 0xFFFF));
        u16(static_cast<std::uint16_t>((v >> 16) & 0xFFFF));
    }
    void text(const std::string& s) { bytes_ += s; }
    const std::string& bytes() const { return bytes_; }
    void clear() { bytes_.clear(); }

private:
    std::string bytes_;
};

// The fields local and central headers share, from "version needed" to the extra length.
void common_fields(LittleEndian& out, std::uint32_t crc, std::uint64_t packed, std::uint64_t size,
                   const std::string& name) {
    out.u16(kVersion);
    out.u16(0); // flags: sizes in the header, a plain ASCII name
    out.u16(kDeflated);
    out.u16(0); // time
    out.u16(kDosDate);
    out.u32(crc);
    out.u32(packed);
    out.u32(size);
    out.u16(static_cast<std::uint16_t>(name.size()));
    out.u16(0); // extra field
}

[[noreturn]] void too_large() {
    throw core::WorkbookError(QStringLiteral(
        "Die Excel-Datei würde größer als 4 GB. So große Arbeitsmappen kann das Programm nicht "
        "schreiben."));
}

// Gathers what is written into blocks of about 1 MB: a write per piece would cost a system call
// each, the whole archive in one buffer as much memory again as its pieces.
class BlockWriter {
public:
    explicit BlockWriter(QIODevice& device)
        : device_(device) {
        block_.reserve(kBlock);
    }

    bool write(const char* data, size_t size) {
        // Emptying the block first keeps the bytes in order and the block within its reserved
        // room: with 300 KB held, a piece of 900 KB sends the 300 out and is then held itself.
        if (block_.size() + size > kBlock && !flush()) {
            return false;
        }
        // The block is empty here, since anything held would have exceeded kBlock together with
        // this piece, so writing directly overtakes nothing.
        if (size >= kBlock) {
            return write_all(data, size);
        }
        block_.append(data, size);
        return true;
    }
    // Must be called after the last write, as no destructor does it. The block is emptied even on
    // failure, so a failed block cannot be tried again.
    bool flush() {
        const bool ok = write_all(block_.data(), block_.size());
        block_.clear();
        return ok;
    }

private:
    static constexpr size_t kBlock = 1 << 20;

    bool write_all(const char* data, size_t size) {
        while (size > 0) {
            const qint64 n =
                device_.write(data, static_cast<qint64>(std::min<size_t>(size, kBlock)));
            // A device may take fewer bytes than offered, and the loop goes on with the rest. Zero
            // counts as failure, or the loop might never end.
            if (n <= 0) {
                return false;
            }
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    QIODevice& device_;
    std::string block_;
};

} // namespace

void ZipPackage::add(std::string name, std::vector<DeflatedPiece> pieces) {
    // The end record counts the files in 16 bits.
    if (entries_.size() >= kMaxFiles) {
        throw core::WorkbookError(
            QStringLiteral("Die Excel-Datei hätte mehr als %1 Teile. So viele Tabellenblätter "
                           "fasst eine Arbeitsmappe nicht.")
                .arg(QLocale(QLocale::German).toString(static_cast<qulonglong>(kMaxFiles))));
    }
    Entry entry;
    entry.name = std::move(name);
    for (const DeflatedPiece& piece : pieces) {
        // The checksum is carried from piece to piece, so the pieces must come in the order of
        // their data.
        entry.crc = combined_crc(entry.crc, piece);
        entry.size += piece.size;
        entry.packed_size += piece.bytes.size();
    }
    entry.pieces = std::move(pieces);
    entry.offset = data_end_;
    const std::uint64_t data_end =
        data_end_ + kLocalHeaderSize + entry.name.size() + entry.packed_size;
    const std::uint64_t directory_size = directory_size_ + kCentralHeaderSize + entry.name.size();
    // every offset and size of the archive lies below its end
    if (entry.size > max_bytes_ || data_end + directory_size + kEndSize > max_bytes_) {
        too_large();
    }
    // The totals change only after the checks, so a refused file leaves the archive as it was.
    data_end_ = data_end;
    directory_size_ = directory_size;
    entries_.push_back(std::move(entry));
}

std::uint64_t ZipPackage::size() const {
    return data_end_ + directory_size_ + kEndSize;
}

// Returns nothing on failure, so the caller has to ask the device whether all went well.
void ZipPackage::write(QIODevice& device) const {
    BlockWriter out(device);
    LittleEndian header;
    for (const Entry& e : entries_) {
        header.clear();
        header.u32(kLocalHeader);
        common_fields(header, e.crc, e.packed_size, e.size, e.name);
        header.text(e.name);
        if (!out.write(header.bytes().data(), header.bytes().size())) {
            return;
        }
        for (const DeflatedPiece& piece : e.pieces) {
            if (!out.write(piece.bytes.data(), piece.bytes.size())) {
                return;
            }
        }
    }
    LittleEndian directory;
    for (const Entry& e : entries_) {
        directory.u32(kCentralHeader);
        directory.u16(kVersion); // made by: version 2.0, MS-DOS attributes
        common_fields(directory, e.crc, e.packed_size, e.size, e.name);
        directory.u16(0); // comment
        directory.u16(0); // disk
        directory.u16(0); // internal attributes
        directory.u32(0); // external attributes
        directory.u32(e.offset);
        directory.text(e.name);
    }
    // Taken before the end record goes into the same buffer, which would otherwise be counted as
    // directory.
    const std::uint64_t directory_size = directory.bytes().size();
    directory.u32(kEndOfCentralDirectory);
    directory.u16(0); // this disk
    directory.u16(0); // disk of the directory
    // The count stands twice, for this disk and for the whole archive, which are the same here.
    directory.u16(static_cast<std::uint16_t>(entries_.size()));
    directory.u16(static_cast<std::uint16_t>(entries_.size()));
    directory.u32(directory_size);
    // The directory starts where the last file's data end.
    directory.u32(data_end_);
    directory.u16(0); // comment
    if (out.write(directory.bytes().data(), directory.bytes().size())) {
        // Sends out what is still held, normally at least the end of the directory.
        out.flush();
    }
}

} // namespace fxl::services
