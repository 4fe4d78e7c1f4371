/*
 * Turns cell texts, numbers and column indexes into fragments of sheet XML; the append functions
 * add UTF-8 at the end of the caller's string, and no state is kept between calls. A cell's text
 * goes through two steps: cell_text fits it to the cell's limit and escapes the `_xHHHH_` it
 * already holds, then append_text_element encodes the result. The order matters, because control
 * characters become `_xHHHH_` only in the second step and would be escaped again by the first. The
 * limit therefore counts neither entities nor those control escapes.
 */
#include "fxl_modern/services/xlsx_xml.h"

#include "fxl_modern/core/xlsx_text_escapes.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace fxl::services::xlsx {

namespace {

// The text cut to at most `length` units, never inside a surrogate pair.
void cut(QString& text, qsizetype length) {
    if (text.size() > length) {
        // A high surrogate as the last kept unit would lose its partner, so it goes too: cutting
        // to 5 units when the fifth opens a pair leaves 4.
        if (length > 0 && text[length - 1].isHighSurrogate()) {
            --length;
        }
        text.truncate(length);
    }
}

// A QChar has 16 bits, so this matches just U+FFFE and U+FFFF.
bool is_noncharacter(QChar ch) {
    return ch.unicode() >= 0xFFFE;
}

constexpr char kHex[] = "0123456789ABCDEF";

// UTF-8 of the text with the XML escapes; `quote` also escapes the double quote. Written
// through a pointer into room made beforehand: a unit takes at most seven bytes (an escape).
template <bool quote>
void append_xml(std::string& out, QStringView text) {
    const size_t start = out.size();
    // Nothing checks the room later, so the factor must cover the longest output per unit:
    // `_x001F_` takes 7 bytes, &quot; takes 6, and a pair's 4 bytes come from two units.
    out.resize(start + 7 * static_cast<size_t>(text.size()));
    char* o = out.data() + start;
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    const auto put = [&o](std::string_view s) {
        std::memcpy(o, s.data(), s.size());
        o += s.size();
    };
    while (p < end) {
        const char16_t u = *p++;
        if (u < 0x80) {
            switch (u) {
            case u'&':
                put("&amp;");
                break;
            case u'<':
                put("&lt;");
                break;
            case u'>':
                put("&gt;");
                break;
            case u'"':
                if (quote) {
                    put("&quot;");
                } else {
                    *o++ = '"';
                }
                break;
            default:
                // A carriage return, 0x0D, becomes `_x000D_`: its upper four bits give the first
                // digit from kHex, its lower four the second.
                if (u < 0x20 && u != u'\t' && u != u'\n') {
                    const char escape[] = {'_',           'x', '0', '0', kHex[(u >> 4) & 0xF],
                                           kHex[u & 0xF], '_'};
                    put(std::string_view(escape, sizeof escape));
                } else {
                    *o++ = static_cast<char>(u);
                }
                break;
            }
        } else if (u < 0x800) {
            *o++ = static_cast<char>(0xC0 | (u >> 6));
            *o++ = static_cast<char>(0x80 | (u & 0x3F));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // The low half is read only if the text goes on. D83D DE00 gives 0x10000 + 0xF400 +
            // 0x200 = 0x1F600, written as F0 9F 98 80.
            if (u <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
                const char32_t c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (*p++ - 0xDC00);
                *o++ = static_cast<char>(0xF0 | (c >> 18));
                *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *o++ = static_cast<char>(0x80 | (c & 0x3F));
            } else {
                *o++ = '?'; // as Qt's UTF-8 encoder writes a surrogate without its pair
            }
        } else {
            *o++ = static_cast<char>(0xE0 | (u >> 12));
            *o++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    // Drops the unused room, which would otherwise stay in the XML as zero bytes.
    out.resize(static_cast<size_t>(o - out.data()));
}

// A carriage return is not listed, since append_xml writes it as an escape and not as white space.
bool is_xml_blank(QChar ch) {
    return ch == u' ' || ch == u'\t' || ch == u'\n';
}

} // namespace

bool is_plain_cell_text(QStringView text) {
    if (text.size() > kMaxCellText) {
        return false;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // A mere `_x` is enough to answer false; cell_text then leaves the exact decision to
        // xlsx_escape_text.
        if (u >= 0xFFFE || (u == u'_' && i + 1 < text.size() && text[i + 1] == u'x')) {
            return false;
        }
    }
    return true;
}

QString cell_text(const QString& text) {
    if (is_plain_cell_text(text)) {
        return text;
    }
    QString out = text;
    cut(out, kMaxCellText);
    // One unit replaces one unit, so the length just cut stays valid.
    for (QChar& ch : out) {
        if (is_noncharacter(ch)) {
            ch = QChar(QChar::ReplacementCharacter);
        }
    }
    QString escaped = core::xlsx_escape_text(out);
    if (escaped.size() > kMaxCellText) {
        // every escape makes the text six units longer: the longest start of the text whose
        // escaped form fits (that form only grows with the text)
        qsizetype fits = 0;
        // The search keeps two bounds: a start of `fits` units fits, one of `too_long` units does
        // not. With 32767 units and one escape in front, the escaped form has 32773, and the
        // search ends at 32761 units, which escape to 32767.
        qsizetype too_long = out.size();
        while (too_long - fits > 1) {
            const qsizetype mid = fits + (too_long - fits) / 2;
            QString start = out;
            cut(start, mid);
            if (core::xlsx_escape_text(start).size() <= kMaxCellText) {
                fits = mid;
            } else {
                too_long = mid;
            }
        }
        cut(out, fits);
        escaped = core::xlsx_escape_text(out);
    }
    return escaped;
}

void append_escaped(std::string& out, QStringView text) {
    append_xml<false>(out, text);
}

void append_escaped_attribute(std::string& out, QStringView text) {
    append_xml<true>(out, text);
}

void append_text_element(std::string& out, QStringView text) {
    // An XML reader may drop outer white space without the attribute. The empty test comes first
    // because front() and back() need a character.
    if (!text.isEmpty() && (is_xml_blank(text.front()) || is_xml_blank(text.back()))) {
        out.append(R"(<t xml:space="preserve">)");
    } else {
        out.append("<t>", 3);
    }
    append_xml<false>(out, text);
    out.append("</t>", 4);
}

void append_unsigned(std::string& out, std::uint64_t value) {
    // The largest 64-bit value, 18446744073709551615, has exactly 20 digits; no terminator is
    // needed, as the length is passed on.
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, static_cast<size_t>(end - digits));
}

void append_number(std::string& out, double value) {
    char digits[32];
    char* end = digits;
    // Whole numbers below 1e15 print as their digits in the 16-digit form as well; they are
    // most of a workbook's numbers, and the integer conversion is the quicker one.
    if (value == std::trunc(value) && std::fabs(value) < 1e15 && value != 0) {
        end = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(value)).ptr;
    } else if (value == 0) {
        if (std::signbit(value)) {
            *end++ = '-';
        }
        *end++ = '0';
    } else {
        // Sixteen digits hide the usual rounding noise: 0.1 + 0.2 gives 0.3, not
        // 0.30000000000000004. A double that needs 17 digits does not read back exactly.
        end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 16)
                  .ptr;
        for (char* p = digits; p < end; ++p) {
            if (*p == 'e') {
                *p = 'E';
            }
        }
    }
    out.append(digits, static_cast<size_t>(end - digits));
}

std::string column_letters(int column) {
    std::string letters;
    // The letters count from 1 and have no zero, hence the n - 1 in both places. Column 701 gives
    // n = 702, then 26, so "ZZ"; column 702 gives 703, 27, 1, so "AAA".
    for (int n = column + 1; n > 0; n = (n - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    }
    return letters;
}

} // namespace fxl::services::xlsx
