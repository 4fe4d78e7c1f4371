/*
 * Keeps a reference to the caller's profile map, which therefore has to outlive the dialog.
 */
#include "fxl_modern/app/discipline_profile_dialog.h"

namespace fxl::app {

DisciplineProfileDialog::DisciplineProfileDialog(QWidget* parent, services::ProfileMap& profile,
                                                 const core::DataTable&)
    : QDialog(parent)
    , caller_profile_(profile) {}

} // namespace fxl::app
