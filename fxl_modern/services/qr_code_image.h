#pragma once

#include <QByteArray>
#include <QString>

namespace fxl::services {

// Pixels per module and modules of quiet zone around the symbol in every code image.
inline constexpr int kQrPixelsPerModule = 6;
inline constexpr int kQrQuietZoneModules = 1;

// The payload as a QR code image: UTF-8 in byte mode, the smallest symbol version that holds
// it, error correction level M, black modules on white with a quiet zone of one module, six
// pixels per module, as an 8-bit RGB PNG in memory (no file is written). A payload too long for
// any QR symbol throws core::DataError with a German message.
QByteArray _build_qr_reader(const QString& payload);

} // namespace fxl::services
