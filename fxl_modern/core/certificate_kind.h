#pragma once

#include "fxl_modern/core/data_table.h"

#include <QString>
#include <array>
#include <optional>

namespace fxl::core {

// The three kinds of pre-printed certificate forms: the best of a group get an Ehrenurkunde,
// the next a Siegerurkunde, all others a Teilnahmeurkunde. Wherever several are taken, they
// are taken in this order.
enum class CertificateKind { Ehren, Sieger, Teilnahme };

inline constexpr std::array<CertificateKind, 3> kCertificateKinds{
    CertificateKind::Ehren, CertificateKind::Sieger, CertificateKind::Teilnahme};

// "Ehrenurkunde", "Siegerurkunde", "Teilnahmeurkunde": what the ranking writes into the
// Urkunde column, and the kind's name wherever the teacher chooses or counts kinds.
QString certificate_kind_name(CertificateKind kind);
// "ehren", "sieger", "teilnahme".
QString certificate_kind_key(CertificateKind kind);
// "Ehrenurkunden", "Siegerurkunden", "Teilnahmeurkunden": progress texts and the test page.
QString certificate_kind_label(CertificateKind kind);
// "ehrenurkunde", "siegerurkunde", "teilnahmeurkunde": names the kind's file.
QString certificate_kind_slug(CertificateKind kind);

// The one reading of a kind, for a cell of the Urkunde column and for a kind the teacher asks
// for alike: the text, trimmed and lower-cased, names an Ehrenurkunde when it contains "ehren",
// else a Siegerurkunde when it contains "sieger", else a Teilnahmeurkunde when it contains
// "teil"; anything else names no kind.
std::optional<CertificateKind> read_certificate_kind(const QString& text);
// The same for a cell: a text as it stands, a number as its text, a missing cell no kind.
std::optional<CertificateKind> read_certificate_kind(const Cell& cell);

} // namespace fxl::core
