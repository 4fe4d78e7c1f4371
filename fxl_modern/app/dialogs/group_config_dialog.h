#pragma once

#include "fxl_modern/core/data_table.h"
#include "fxl_modern/services/evaluation_types.h"

#include <QDate>
#include <QDialog>
#include <QStringList>
#include <optional>

class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;

namespace fxl::app {

class MessageHooks;

// Merges values of one group basis into combined groups ("Kombigruppen") and, for "Alter",
// sets the day on which ages are computed. Works on a copy; hands back result_*.
class GroupConfigDialog final : public QDialog {
    Q_OBJECT

public:
    // Notices reach the teacher through `hooks`.
    GroupConfigDialog(MessageHooks& hooks, const QString& basis,
                      const QStringList& available_values,
                      const QList<services::ExplicitGroup>& explicit_groups = {},
                      std::optional<QDate> age_reference = std::nullopt, QWidget* parent = nullptr);
    // The values taken from the students of the results. For "Alter" a new date computes the
    // ages again and re-checks the groups against them, so that the lists show the groups a
    // run will form; without a birthday the dialog says so instead of showing empty lists.
    GroupConfigDialog(MessageHooks& hooks, const QString& basis, const core::DataTable& students,
                      const QList<services::ExplicitGroup>& explicit_groups = {},
                      std::optional<QDate> age_reference = std::nullopt, QWidget* parent = nullptr);

    // The basis passed, normalised ("alter" -> "Alter").
    QString basis;
    // The values passed that are not blank, untrimmed, in the order passed.
    QStringList available_values;
    // The working list: valid explicit groups in their order.
    QList<services::ExplicitGroup> explicit_groups;

    std::optional<QList<services::ExplicitGroup>> result_groups; // set on accept
    QDate result_age_reference;

    QDateEdit* age_edit = nullptr;   // basis "Alter" only
    QWidget* body = nullptr;         // the two lists and the buttons between them
    QLabel* values_notice = nullptr; // why there is nothing to group, in place of the body
    QListWidget* lst_available = nullptr;
    QListWidget* lst_groups = nullptr;
    QPushButton* btn_combine = nullptr;
    QPushButton* btn_delete_group = nullptr;
    QPushButton* btn_group_up = nullptr;
    QPushButton* btn_group_down = nullptr;
    QPushButton* btn_reset_groups = nullptr;
    QLabel* preview_label = nullptr;
    QPushButton* btn_cancel = nullptr;
    QPushButton* btn_accept = nullptr;

    // Rebuilds both lists and the preview from the working list.
    void _reload_lists();
    void _add_group();
    void _delete_group();
    void _move_group(int step);
    void _reset_groups();
    void accept_and_store();

    // A new "Alter berechnen am:" date: the ages at it, and the groups re-checked against them
    // (when the dialog has the students), and the preview naming it.
    void _on_age_reference_changed(const QDate& date);

private:
    void _build_ui();
    QString _preview_text() const;
    // The body, or the notice when the students give no value to group.
    void _show_values_or_notice();

    std::optional<core::DataTable> students_;

    MessageHooks& hooks_;
};

} // namespace fxl::app
