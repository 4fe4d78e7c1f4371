/*
 * Hands the age reference back unchanged, or today's date when the caller gives none;
 * result_groups has no value after construction.
 */
#include "fxl_modern/app/group_config_dialog.h"

namespace fxl::app {

GroupConfigDialog::GroupConfigDialog(const QString&, const QStringList&,
                                     const QList<services::ExplicitGroup>&,
                                     std::optional<QDate> age_reference, QWidget* parent)
    : QDialog(parent)
    , result_age_reference(age_reference.value_or(QDate::currentDate())) {}

} // namespace fxl::app
