/*
 * Converts between Windows-1252 bytes and Unicode, using one table for both directions: decoding
 * indexes it, encoding searches it.
 */
#include "fxl_modern/core/windows1252.h"

namespace fxl::core {

namespace {

// Code points of the bytes 0x80..0x9F; 0 marks the five undefined bytes.
constexpr char16_t kHighBytes[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

std::optional<QString> decode_windows1252(QByteArrayView bytes) {
    // Each byte becomes exactly one UTF-16 unit, so the length is known beforehand. The loop fills
    // each position before the text is returned.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x80 && b < 0xA0) {
            const char16_t u = kHighBytes[b - 0x80];
            if (u == 0) {
                return std::nullopt;
            }
            out[i] = QChar(u);
        } else {
            out[i] = QChar(static_cast<char16_t>(b));
        }
    }
    return text;
}

std::optional<unsigned char> windows1252_byte(char32_t code_point) {
    if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) {
        return static_cast<unsigned char>(code_point);
    }
    // The position in the table gives the byte: U+201A stands at index 2 and yields 0x82. Code
    // points 0x80 to 0x9F are not in the table and yield none.
    for (int i = 0; i < 32; ++i) {
        if (kHighBytes[i] != 0 && kHighBytes[i] == code_point) {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    return std::nullopt;
}

} // namespace fxl::core
