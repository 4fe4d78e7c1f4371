#pragma once

#include "fxl_modern/core/student_mapping.h"

#include <QList>
#include <QStringList>

class QComboBox;
class QWidget;

namespace fxl::app {

// The five combo boxes that map a student list's columns to the target fields, one per field
// in the order of core::student_target_fields: the QR page's and the import assistant's.

// A combo for a mapping: a column name too long for it is shown whole as tooltip, of its entry
// in the list and of the combo while it is chosen.
QComboBox* new_mapping_combo(QWidget* parent);

// Refills every combo with an empty entry followed by `columns`.
void fill_mapping_combos(const QList<QComboBox*>& combos, const QStringList& columns);

// Selects in each combo the entry named by `mapping` for its field (the empty entry for an
// empty name); a name that no entry carries leaves the combo where it is.
void select_mapping(const QList<QComboBox*>& combos, const core::StudentMapping& mapping);

// The combos' current texts, trimmed, by target field; a combo that does not exist gives the
// empty text.
core::StudentMapping mapping_from_combos(const QList<QComboBox*>& combos);

} // namespace fxl::app
