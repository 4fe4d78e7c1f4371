#pragma once

#include "fxl_modern/core/data_table.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace fxl::services {

// The order in which the certificates of a print job come out of the printer. The evaluation's
// order puts all first places of all groups first; a school hands the sheets out per class, so
// two orders keep each class together.
enum class CertificateOrder {
    Place,          // as the evaluation lists the rows
    ClassThenPlace, // classes in natural order (5a before 10a), within a class by place
    ClassThenName,  // classes in natural order, within a class by last name, then first name
};

inline constexpr std::array<CertificateOrder, 3> kCertificateOrders{
    CertificateOrder::Place, CertificateOrder::ClassThenPlace, CertificateOrder::ClassThenName};

// "Nach Platz (wie Auswertung)", "Nach Klasse, dann Platz", "Nach Klasse, dann Name": the
// choices of the certificate page.
QString certificate_order_label(CertificateOrder order);
// "platz", "klasse", "name": the words of the command line.
QString certificate_order_key(CertificateOrder order);
// The order a command-line word names (any letter case, trimmed); none for any other word.
std::optional<CertificateOrder> read_certificate_order_key(const QString& key);

// The rows of `table` in print order, as row indexes. Equal rows keep the table's order. Class
// is the Klasse column, place the Platz column (a number, or a text that reads as one; others
// after all numbered places), names Nachname then Vorname compared as a German reader sorts
// them, ignoring letter case. A missing column compares equal throughout.
std::vector<int> certificate_row_order(const core::DataTable& table, CertificateOrder order);

} // namespace fxl::services
