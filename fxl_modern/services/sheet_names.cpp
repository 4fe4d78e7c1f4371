#include "fxl_modern/services/sheet_names.h"

#include <QStringView>

namespace fxl::services {

namespace {

constexpr qsizetype kMaxLength = 31;

// At most `max` characters, never splitting a surrogate pair; counted in UTF-16 units as
// spreadsheet programs count, which is never fewer than the characters.
QString cut(const QString& text, qsizetype max) {
    if (text.size() <= max) {
        return text;
    }
    qsizetype end = max;
    if (end > 0 && text[end - 1].isHighSurrogate()) {
        --end;
    }
    return text.left(end);
}

} // namespace

QString safe_sheet_name(const QString& name) {
    QString out = name.trimmed();
    if (out.isEmpty()) {
        out = QStringLiteral("Tabelle");
    }
    for (QChar& ch : out) {
        switch (ch.unicode()) {
        case u'\\':
        case u'/':
        case u'*':
        case u'?':
        case u':':
        case u'[':
        case u']':
            ch = QLatin1Char('-');
            break;
        default:
            // Control characters and U+FFFE/U+FFFF cannot stand in the workbook's XML (or turn
            // into blanks when it is read): the file would not open.
            if (ch.category() == QChar::Other_Control || ch.unicode() >= 0xFFFE) {
                ch = QLatin1Char('-');
            }
            break;
        }
    }
    out = cut(out, kMaxLength);
    if (out.startsWith(QLatin1Char('\''))) {
        out[0] = QLatin1Char('-');
    }
    if (out.endsWith(QLatin1Char('\''))) {
        out[out.size() - 1] = QLatin1Char('-');
    }
    return out;
}

bool SheetNames::taken(const QString& name) const {
    return folded_.contains(name.toCaseFolded());
}

QString SheetNames::add(const QString& safe_name) {
    QString name = safe_name;
    for (int n = 2; taken(name); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        name = cut(safe_name, kMaxLength - suffix.size()) + suffix;
    }
    names_.push_back(name);
    folded_.insert(name.toCaseFolded());
    return name;
}

} // namespace fxl::services
