#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace fxl::core {

// The Windows-1252 code page: the encoding of older Windows CSV exports and of the text the
// PDF standard fonts draw. Bytes below 0x80 and from 0xA0 up are the code points of the same
// value; 0x80..0x9F hold typographic characters, except five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).

// Decodes the bytes; none when one of the undefined bytes occurs.
std::optional<QString> decode_windows1252(QByteArrayView bytes);

// The byte of a code point; none when the code page has no such character.
std::optional<unsigned char> windows1252_byte(char32_t code_point);

} // namespace fxl::core
