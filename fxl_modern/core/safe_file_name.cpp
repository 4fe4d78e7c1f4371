#include "fxl_modern/core/safe_file_name.h"

namespace fxl::core {

namespace {

// Long enough for any real class or kind name, short enough that stem, part and extension stay
// well inside the 255 characters file systems allow for one name.
constexpr int kMaxPartLength = 80;

bool forbidden_in_file_name(QChar c) {
    switch (c.unicode()) {
    case u'\\':
    case u'/':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
        return true;
    default:
        return c.category() == QChar::Other_Control;
    }
}

bool trimmed_at_ends(QChar c) {
    return c == u'.' || c.isSpace();
}

} // namespace

QString safe_file_name_part(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (forbidden_in_file_name(c)) {
            c = u'-';
        }
    }
    qsizetype begin = 0;
    qsizetype end = out.size();
    while (begin < end && trimmed_at_ends(out[begin])) {
        ++begin;
    }
    while (end > begin && trimmed_at_ends(out[end - 1])) {
        --end;
    }
    out = out.mid(begin, end - begin);
    if (out.size() > kMaxPartLength) {
        out.truncate(kMaxPartLength);
        // Never leave half of a surrogate pair, nor a dot or blank at the new end.
        if (out.back().isHighSurrogate()) {
            out.chop(1);
        }
        while (!out.isEmpty() && trimmed_at_ends(out.back())) {
            out.chop(1);
        }
    }
    return out.isEmpty() ? QStringLiteral("-") : out;
}

QString UniqueFileNames::take(const QString& name) {
    QString candidate = name;
    for (int n = 2; used_.contains(candidate.toCaseFolded()); ++n) {
        candidate = name + QLatin1Char('_') + QString::number(n);
    }
    used_.insert(candidate.toCaseFolded());
    return candidate;
}

} // namespace fxl::core
