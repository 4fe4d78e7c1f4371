#pragma once

#include "fxl_modern/core/data_table.h"

#include <QString>

namespace fxl::core {

// The text a student's QR code carries: Vorname, Nachname, Klasse, Geschlecht and Geburtstag
// joined by `sep`, always five fields. Each field is cleaned first: a missing value becomes the
// empty text, a number its digits (5, 12.5), every occurrence of the separator a blank, and
// white space at both ends goes. Nothing else is escaped, so a scanner splits on `sep` safely.
// An empty separator joins the cleaned fields without replacing anything.
QString make_qr_payload(const Cell& vorname, const Cell& nachname, const Cell& klasse,
                        const Cell& geschlecht, const Cell& geburtstag = QString(),
                        const QString& sep = QStringLiteral("|"));

} // namespace fxl::core
