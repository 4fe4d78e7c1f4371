#pragma once

#include "fxl_modern/services/evaluation_types.h"

#include <QDate>
#include <QDialog>
#include <QStringList>
#include <optional>

namespace fxl::app {

// Merges values of one group basis into combined groups ("Kombigruppen") and, for "Alter",
// sets the day on which ages are computed. Works on a copy; hands back result_*.
class GroupConfigDialog final : public QDialog {
    Q_OBJECT

public:
    GroupConfigDialog(const QString& basis, const QStringList& available_values,
                      const QList<services::ExplicitGroup>& explicit_groups = {},
                      std::optional<QDate> age_reference = std::nullopt, QWidget* parent = nullptr);

    std::optional<QList<services::ExplicitGroup>> result_groups; // set on accept
    QDate result_age_reference;
};

} // namespace fxl::app
