/*
 * Orders labels with embedded numbers by value. The constructor does all the splitting, so a key
 * built once can be compared many times, while natural_compare builds two keys per call.
 */
#include "fxl_modern/core/natural_sort.h"

namespace fxl::core {

namespace {

// Digit runs by value: fewer significant digits is smaller, then digit by digit.
int compare_digits(const QString& a, const QString& b) {
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

int compare_text(const QString& a, const QString& b) {
    const int c = QString::compare(a, b, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

NaturalKey::NaturalKey(const QString& label) {
    QString text;
    qsizetype i = 0;
    const qsizetype n = label.size();
    while (i < n) {
        if (!label[i].isDigit()) {
            text.append(label[i]);
            ++i;
            continue;
        }
        // Pushed even when empty, so even indexes hold text and odd ones digits, as compare()
        // relies on: "5a" gives "", "5", "a".
        pieces_.push_back(text.toLower());
        text.clear();
        QString digits;
        while (i < n && label[i].isDigit()) {
            const int d = label[i].digitValue();
            // Zeros are skipped until another digit appears, so "007" becomes "7" and "0" an empty
            // piece, which sorts before every other number.
            if (!(digits.isEmpty() && d == 0)) {
                digits.append(QChar(u'0' + d)); // any script's digits, as ASCII digits
            }
            ++i;
        }
        pieces_.push_back(digits);
    }
    pieces_.push_back(text.toLower());
}

int NaturalKey::compare(const NaturalKey& other) const {
    const size_t common = std::min(pieces_.size(), other.pieces_.size());
    for (size_t i = 0; i < common; ++i) {
        const int c = i % 2 == 0 ? compare_text(pieces_[i], other.pieces_[i])
                                 : compare_digits(pieces_[i], other.pieces_[i]);
        if (c != 0) {
            return c;
        }
    }
    // Reached when all shared pieces are equal: "a" has one piece and "a5" three, so "a" comes
    // first.
    if (pieces_.size() == other.pieces_.size()) {
        return 0;
    }
    return pieces_.size() < other.pieces_.size() ? -1 : 1;
}

int natural_compare(const QString& a, const QString& b) {
    return NaturalKey(a).compare(NaturalKey(b));
}

} // namespace fxl::core
