/*
 * Starts result_mapping as a copy of the mapping passed in, so a caller can read it straight after
 * construction.
 */
#include "fxl_modern/app/import_assistant_dialog.h"

namespace fxl::app {

ImportAssistantDialog::ImportAssistantDialog(ImportMode, const QStringList&,
                                             const core::StudentMapping& existing_mapping,
                                             QWidget* parent)
    : QDialog(parent)
    , result_mapping(existing_mapping) {}

} // namespace fxl::app
