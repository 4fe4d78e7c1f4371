#pragma once

#include "fxl_modern/core/data_table.h"
#include "fxl_modern/services/evaluation_types.h"

#include <QDialog>

namespace fxl::app {

// Reviews and corrects the rule record of every discipline. Edits a working copy and writes
// it into the caller's map, in place, only on accept.
class DisciplineProfileDialog final : public QDialog {
    Q_OBJECT

public:
    DisciplineProfileDialog(QWidget* parent, services::ProfileMap& profile,
                            const core::DataTable& raw_df = {});

private:
    services::ProfileMap& caller_profile_;
};

} // namespace fxl::app
