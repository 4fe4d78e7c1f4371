/*
 * Builds the text of a QR code from five cells: clean_field makes each one free of the separator
 * before make_qr_payload joins them.
 */
#include "fxl_modern/core/qr_payload.h"

#include <QStringList>

namespace fxl::core {

namespace {

QString clean_field(const Cell& value, const QString& sep) {
    QString text = cell_to_text(value, true);
    if (!sep.isEmpty()) {
        text.replace(sep, QStringLiteral(" "));
    }
    // Trimming comes after the replacement, so a separator at either end goes too: "|Anna" gives
    // "Anna".
    return text.trimmed();
}

} // namespace

QString make_qr_payload(const Cell& vorname, const Cell& nachname, const Cell& klasse,
                        const Cell& geschlecht, const Cell& geburtstag, const QString& sep) {
    const QStringList fields{clean_field(vorname, sep), clean_field(nachname, sep),
                             clean_field(klasse, sep), clean_field(geschlecht, sep),
                             clean_field(geburtstag, sep)};
    return fields.join(sep);
}

} // namespace fxl::core
