/*
 * Turns a text into a QR code bitmap of one bit per module by encoding it as UTF-8 and copying the
 * dark modules into packed rows, shifted by the quiet zone.
 */
#include "fxl_modern/services/qr_code_image.h"

#include "fxl_modern/core/errors.h"

#include <memory>
#include <qrencode.h>

namespace fxl::services {

namespace {

struct QrCodeFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

} // namespace

QrCodeImage _build_qr_reader(const QString& payload) {
    const QByteArray utf8 = payload.toUtf8();
    // Version 0 lets the encoder pick the smallest symbol; 8-bit mode keeps UTF-8 bytes as they
    // are, so umlauts read back unchanged.
    std::unique_ptr<QRcode, QrCodeFree> code(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M));
    if (!code) {
        // The payload is inserted last, so a "%1" inside it is not taken for a placeholder.
        throw core::DataError(
            QStringLiteral(
                "QR-Code kann nicht erzeugt werden: Der Inhalt ist zu lang (%1 Bytes):\n%2")
                .arg(utf8.size())
                .arg(payload.left(80)));
    }
    const int modules = code->width;
    QrCodeImage image;
    image.side = modules + 2 * kQrQuietZoneModules;
    const int stride = image.bytes_per_row();
    image.bits = QByteArray(stride * image.side, '\0');
    for (int y = 0; y < modules; ++y) {
        const unsigned char* row = code->data + static_cast<size_t>(y) * modules;
        char* out = image.bits.data() + (y + kQrQuietZoneModules) * stride;
        for (int x = 0; x < modules; ++x) {
            // The encoder uses one byte per module, and only its lowest bit means dark.
            if (row[x] & 1) {
                const int px = x + kQrQuietZoneModules;
                // Module x = 8 becomes pixel 9 with a quiet zone of one: byte 1, mask 0x40.
                out[px / 8] = static_cast<char>(out[px / 8] | (0x80 >> (px % 8)));
            }
        }
    }
    return image;
}

} // namespace fxl::services
