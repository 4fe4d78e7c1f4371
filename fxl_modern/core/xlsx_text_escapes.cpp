#include "fxl_modern/core/xlsx_text_escapes.h"

namespace fxl::core {

namespace {

int hex_value(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'a' && u <= u'f') {
        return u - u'a' + 10;
    }
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    return -1;
}

// The unit of the sequence `_xHHHH_` that starts at `i`, or -1 when none starts there.
int escape_at(const QString& text, qsizetype i) {
    if (i + 6 >= text.size() || text[i] != u'_' || text[i + 1] != u'x' || text[i + 6] != u'_') {
        return -1;
    }
    int code = 0;
    for (qsizetype k = i + 2; k < i + 6; ++k) {
        const int digit = hex_value(text[k]);
        if (digit < 0) {
            return -1;
        }
        code = code * 16 + digit;
    }
    return code;
}

// Whether the underscore at `i` begins `_xHHHH_` once the text is in the workbook's XML, where
// a control character other than tab and line feed stands as `_xHHHH_` itself: "_x0041"
// before a control character would read back as "A".
bool begins_escape_in_xml(const QString& text, qsizetype i) {
    if (i + 6 >= text.size() || text[i] != u'_' || text[i + 1] != u'x') {
        return false;
    }
    for (qsizetype k = i + 2; k < i + 6; ++k) {
        if (hex_value(text[k]) < 0) {
            return false;
        }
    }
    const char16_t next = text[i + 6].unicode();
    return next == u'_' || (next < 0x20 && next != u'\t' && next != u'\n');
}

} // namespace

QString xlsx_escape_text(const QString& text) {
    if (!text.contains(QLatin1String("_x"))) {
        return text;
    }
    QString out;
    out.reserve(text.size() + 7);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (begins_escape_in_xml(text, i)) {
            out.append(QLatin1String("_x005F"));
        }
        out.append(text[i]);
    }
    return out;
}

QString xlsx_unescape_text(const QString& text) {
    if (!text.contains(QLatin1String("_x"))) {
        return text;
    }
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int code = escape_at(text, i);
        if (code >= 0) {
            out.append(QChar(static_cast<char16_t>(code)));
            i += 6;
        } else {
            out.append(text[i]);
        }
    }
    return out;
}

} // namespace fxl::core
