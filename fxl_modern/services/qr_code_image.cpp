#include "fxl_modern/services/qr_code_image.h"

#include "fxl_modern/core/errors.h"

#include <QBuffer>
#include <QImage>
#include <cstring>
#include <memory>
#include <qrencode.h>

namespace fxl::services {

namespace {

struct QrCodeFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

} // namespace

QByteArray _build_qr_reader(const QString& payload) {
    const QByteArray utf8 = payload.toUtf8();
    // Version 0 lets the encoder pick the smallest symbol; 8-bit mode keeps UTF-8 bytes as they
    // are, so umlauts read back unchanged.
    std::unique_ptr<QRcode, QrCodeFree> code(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M));
    if (!code) {
        throw core::DataError(
            QStringLiteral(
                "QR-Code kann nicht erzeugt werden: Der Inhalt ist zu lang (%1 Bytes):\n%2")
                .arg(utf8.size())
                .arg(payload.left(80)));
    }
    const int modules = code->width;
    const int side = (modules + 2 * kQrQuietZoneModules) * kQrPixelsPerModule;
    QImage image(side, side, QImage::Format_RGB888);
    image.fill(Qt::white);
    for (int y = 0; y < modules; ++y) {
        const unsigned char* row = code->data + static_cast<size_t>(y) * modules;
        for (int py = 0; py < kQrPixelsPerModule; ++py) {
            uchar* line = image.scanLine((y + kQrQuietZoneModules) * kQrPixelsPerModule + py);
            for (int x = 0; x < modules; ++x) {
                if (row[x] & 1) {
                    uchar* px = line + (x + kQrQuietZoneModules) * kQrPixelsPerModule * 3;
                    std::memset(px, 0, kQrPixelsPerModule * 3);
                }
            }
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Quality 100 stores the PNG without compression: the PDF library decodes it and
    // compresses the pixels itself, so compressing here would only cost time.
    if (!image.save(&buffer, "PNG", 100)) {
        throw core::DataError(QStringLiteral("QR-Code kann nicht als Bild gespeichert werden."));
    }
    return png;
}

} // namespace fxl::services
