#pragma once

#include <QByteArray>
#include <QString>

namespace fxl::services {

// Modules of quiet zone around the symbol in every code image.
inline constexpr int kQrQuietZoneModules = 1;

// A QR code as what it is: a square grid of modules, one pixel per module, the quiet zone
// included. The PDF draws it scaled up with sharp pixel edges, so it prints crisp at any
// printer resolution.
struct QrCodeImage {
    int side = 0; // pixels per row and rows
    // Rows from the top, 8 pixels per byte from the most significant bit, each row padded to
    // whole bytes; a set bit is a dark module.
    QByteArray bits;

    int bytes_per_row() const { return (side + 7) / 8; }
    bool dark(int x, int y) const {
        const auto byte = static_cast<unsigned char>(bits[y * bytes_per_row() + x / 8]);
        return (byte >> (7 - x % 8)) & 1;
    }
};

// The payload as a QR code image: UTF-8 in byte mode, the smallest symbol version that holds
// it, error correction level M, dark modules on light with a quiet zone of one module. A
// payload too long for any QR symbol throws core::DataError with a German message.
QrCodeImage _build_qr_reader(const QString& payload);

} // namespace fxl::services
