#include "fxl_modern/core/student_mapping.h"

namespace fxl::core {

const QStringList& student_target_fields() {
    static const QStringList fields{QStringLiteral("Vorname"), QStringLiteral("Nachname"),
                                    QStringLiteral("Klasse"), QStringLiteral("Geschlecht"),
                                    QStringLiteral("Geburtstag")};
    return fields;
}

const QStringList& student_required_fields() {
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
