#pragma once

#include "fxl_modern/core/data_table.h"
#include "fxl_modern/services/evaluation_types.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTextEdit;

namespace fxl::app {

class MessageHooks;

// Reviews and corrects the rule record of every discipline. Edits a working copy and writes
// it into the caller's map, in place, only on accept.
class DisciplineProfileDialog final : public QDialog {
    Q_OBJECT

public:
    // Notices and errors reach the teacher through `hooks`.
    DisciplineProfileDialog(MessageHooks& hooks, QWidget* parent, services::ProfileMap& profile,
                            const core::DataTable& raw_df = {});

    // The label this dialog writes for a rule; unlike the profile builder's, "sum_all" without
    // a maximum reads "Alle Ergebnisse addieren" and "best" never names N.
    static QString _format_rule_label(const QString& mode, int best_of_n, int max_attempts);

    // The working copy, normalised at construction.
    services::ProfileMap working_profile;
    // The discipline shown in the editor.
    std::optional<QString> selected_discipline;

    QTableWidget* table = nullptr;
    QLabel* lbl_name = nullptr;
    QLabel* lbl_measurement_type = nullptr;
    QLabel* lbl_unit = nullptr;
    QComboBox* cmb_direction = nullptr;
    QComboBox* cmb_mode = nullptr;
    QSpinBox* spn_best_of_n = nullptr;
    QSpinBox* spn_max_attempts = nullptr;
    QTextEdit* rule_preview = nullptr;
    QPushButton* btn_apply = nullptr;
    QPushButton* btn_rebuild = nullptr;
    QPushButton* btn_cancel = nullptr;
    QPushButton* btn_accept = nullptr;

    void _load_table();
    void on_select();
    void _sync_best_of_range();
    void _sync_spin_state();
    // The record the editor shows, with N normalised for its mode and this dialog's label.
    services::DisciplineProfile _current_editor_values() const;
    void _refresh_rule_preview();
    // Stores the editor into the working map for the selected discipline, when the teacher
    // changed something there.
    void _store_current_changes();
    void apply_current_changes();
    void auto_fill();
    void accept_and_store();

private:
    void _build_ui();
    void _widen_for_table();
    QWidget* _build_editor_panel();
    void _show_no_selection();
    void _show_record(const QString& name, const services::DisciplineProfile& record);

    MessageHooks& hooks_;
    services::ProfileMap& caller_profile_;
    core::DataTable raw_df_;
    // The editor values as the selected record was shown; the record is stored only when the
    // editor differs from them.
    services::DisciplineProfile shown_values_;
    // The spins' top: 20, or more for a record that counts more.
    int spin_ceiling_ = 20;
};

} // namespace fxl::app
