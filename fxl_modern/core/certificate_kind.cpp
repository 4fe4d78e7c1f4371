/*
 * Gives each certificate kind its fixed texts and reads a kind back from free text or a table
 * cell. The four text functions take their field from one shared table, and the cell overload
 * passes its text on to the text overload.
 */
#include "fxl_modern/core/certificate_kind.h"

namespace fxl::core {

namespace {

struct KindTexts {
    const char* name;
    const char* key;
    const char* label;
    const char* slug;
};

const KindTexts& texts_of(CertificateKind kind) {
    // The rows must stand in the order of CertificateKind, whose value is the index: Teilnahme is
    // 2 and takes the third row.
    static constexpr std::array<KindTexts, 3> texts{{
        {"Ehrenurkunde", "ehren", "Ehrenurkunden", "ehrenurkunde"},
        {"Siegerurkunde", "sieger", "Siegerurkunden", "siegerurkunde"},
        {"Teilnahmeurkunde", "teilnahme", "Teilnahmeurkunden", "teilnahmeurkunde"},
    }};
    return texts[static_cast<size_t>(kind)];
}

} // namespace

QString certificate_kind_name(CertificateKind kind) {
    return QString::fromLatin1(texts_of(kind).name);
}

QString certificate_kind_key(CertificateKind kind) {
    return QString::fromLatin1(texts_of(kind).key);
}

QString certificate_kind_label(CertificateKind kind) {
    return QString::fromLatin1(texts_of(kind).label);
}

QString certificate_kind_slug(CertificateKind kind) {
    return QString::fromLatin1(texts_of(kind).slug);
}

std::optional<CertificateKind> read_certificate_kind(const QString& text) {
    const QString lowered = text.trimmed().toLower();
    // The first match wins, so a text with both "ehren" and "sieger" is an Ehrenurkunde. Names,
    // keys, labels and slugs from the table above all read back as their own kind.
    if (lowered.contains(QLatin1String("ehren"))) {
        return CertificateKind::Ehren;
    }
    if (lowered.contains(QLatin1String("sieger"))) {
        return CertificateKind::Sieger;
    }
    if (lowered.contains(QLatin1String("teil"))) {
        return CertificateKind::Teilnahme;
    }
    return std::nullopt;
}

std::optional<CertificateKind> read_certificate_kind(const Cell& cell) {
    if (is_text(cell)) {
        return read_certificate_kind(text_of(cell));
    }
    if (is_number(cell)) {
        return read_certificate_kind(cell_to_text(cell, false));
    }
    return std::nullopt;
}

} // namespace fxl::core
