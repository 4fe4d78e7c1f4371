#pragma once

#include "fxl_modern/core/student_mapping.h"

#include <QDialog>
#include <QStringList>

namespace fxl::app {

// Which import the assistant serves: results exports or student lists.
enum class ImportMode { evaluation, students };

// Modal step between picking CSV files and taking them over: previews the first file, lists
// what was recognised in it and, for student lists, lets the user map its columns.
class ImportAssistantDialog final : public QDialog {
    Q_OBJECT

public:
    ImportAssistantDialog(ImportMode mode, const QStringList& paths,
                          const core::StudentMapping& existing_mapping = {},
                          QWidget* parent = nullptr);

    // The mapping chosen (students mode); a copy of the one passed otherwise.
    core::StudentMapping result_mapping;
};

} // namespace fxl::app
