/*
 * Fills, presets and reads combo boxes that assign list columns to student fields. Combo and field
 * are paired by index alone, so the combos must stand in the order of core::student_target_fields.
 * Presetting searches the entries already present, so the filling has to come first.
 */
#include "fxl_modern/app/widgets/mapping_combos.h"

#include <QComboBox>

namespace fxl::app {

QComboBox* new_mapping_combo(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    QObject::connect(combo, &QComboBox::currentTextChanged, combo,
                     [combo](const QString& text) { combo->setToolTip(text); });
    return combo;
}

void fill_mapping_combos(const QList<QComboBox*>& combos, const QStringList& columns) {
    for (QComboBox* combo : combos) {
        combo->clear();
        // The first entry added to an empty combo becomes the current one, so a refill starts out
        // unassigned.
        combo->addItem(QString());
        for (const QString& column : columns) {
            combo->addItem(column);
            combo->setItemData(combo->count() - 1, column, Qt::ToolTipRole);
        }
    }
}

void select_mapping(const QList<QComboBox*>& combos, const core::StudentMapping& mapping) {
    const QStringList& fields = core::student_target_fields();
    for (qsizetype i = 0; i < combos.size() && i < fields.size(); ++i) {
        if (combos[i] == nullptr) {
            continue;
        }
        // A field without a name in the mapping gives an empty text, which finds the empty entry
        // and so clears an earlier choice.
        const int entry = combos[i]->findText(mapping.value(fields[i]), Qt::MatchExactly);
        if (entry >= 0) {
            combos[i]->setCurrentIndex(entry);
        }
    }
}

core::StudentMapping mapping_from_combos(const QList<QComboBox*>& combos) {
    const QStringList& fields = core::student_target_fields();
    core::StudentMapping mapping;
    for (qsizetype i = 0; i < combos.size() && i < fields.size(); ++i) {
        // A missing combo still gets its key, with an empty text as value.
        mapping.insert(fields[i],
                       combos[i] != nullptr ? combos[i]->currentText().trimmed() : QString());
    }
    return mapping;
}

} // namespace fxl::app
