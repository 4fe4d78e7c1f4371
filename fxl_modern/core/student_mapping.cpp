/*
 * Checks a student mapping against the required fields, which are the leading part of the target
 * list, so both lists share one order.
 */
#include "fxl_modern/core/student_mapping.h"

#include "fxl_modern/core/column_names.h"

namespace fxl::core {

const QStringList& student_target_fields() {
    static const QStringList fields{col::kVorname, col::kNachname, col::kKlasse, col::kGeschlecht,
                                    col::kGeburtstag};
    return fields;
}

const QStringList& student_required_fields() {
    // Positions 0 to 3: a field inserted before Geburtstag in the target list changes what is
    // required.
    static const QStringList fields = student_target_fields().mid(0, 4);
    return fields;
}

QStringList missing_required_fields(const StudentMapping& mapping) {
    QStringList missing;
    for (const QString& field : student_required_fields()) {
        if (mapping.value(field).trimmed().isEmpty()) {
            missing.push_back(field);
        }
    }
    return missing;
}

} // namespace fxl::core
