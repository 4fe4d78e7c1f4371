#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace fxl::core {

// Target field ("Vorname", "Nachname", "Klasse", "Geschlecht", "Geburtstag") -> the name of
// the student-list column that supplies it, or the empty text. A field absent from the map
// counts as unmapped.
using StudentMapping = QMap<QString, QString>;

// The five target fields in their fixed order.
const QStringList& student_target_fields();
// The four fields that must be mapped.
const QStringList& student_required_fields();
// The required fields that `mapping` leaves without a column (blank counts as none), in field
// order.
QStringList missing_required_fields(const StudentMapping& mapping);

} // namespace fxl::core
