#pragma once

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

    // The basis passed, normalised ("alter" -> "Alter").
    QString basis;
    // The values passed that are not blank, untrimmed, in the order passed.
    QStringList available_values;
    // The working list: valid explicit groups in their order.
    QList<services::ExplicitGroup> explicit_groups;

    std::optional<QList<services::ExplicitGroup>> result_groups; // set on accept
    QDate result_age_reference;

    QDateEdit* age_edit = nullptr; // basis "Alter" only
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

private:
    void _build_ui();
    QString _preview_text() const;

    MessageHooks& hooks_;
};

} // namespace fxl::app
