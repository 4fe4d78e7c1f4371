#pragma once

#include "fxl_modern/core/data_table.h"

#include <QDialog>
#include <QStringList>
#include <vector>

class QComboBox;
class QLabel;
class QTabWidget;
class QTableView;

namespace fxl::app {

class DataTableModel;

// Modal look at a whole table: one table view, or, split by a group column, one tab per
// value (up to 8 values, each filled when first shown) or a "Gruppe:" filter (more than 8). A
// snapshot of the table.
class DataPreviewDialog final : public QDialog {
    Q_OBJECT

public:
    // `notices`: sentences about what the table leaves out, shown above it.
    DataPreviewDialog(const QString& title, const core::DataTable& table, QWidget* parent = nullptr,
                      const QString& group_column = QString(),
                      const QStringList& notices = QStringList());

    // Column that splits the view; empty when none applies.
    const QString& group_column() const { return group_column_; }
    // The distinct group values as text, in order of first appearance.
    const QStringList& group_labels() const { return labels_; }

    QLabel* info_label = nullptr;
    // The notices, one paragraph each; none without notices.
    QLabel* notice_label = nullptr;
    // Tab layout only.
    QTabWidget* tabs = nullptr;
    // Filter layout only.
    QComboBox* cmb_group = nullptr;
    // One-table and filter layouts.
    QTableView* view = nullptr;
    DataTableModel* model = nullptr;

private:
    // Rows whose group value, as text, equals the label, in table order.
    core::DataTable rows_of_group(const QString& label) const;
    void apply_group_filter();
    // Takes the rows of the tab's group into its view, the first time it is shown.
    void fill_tab(int index);
    QTableView* make_view(DataTableModel* view_model);

    core::DataTable table_;
    QString group_column_;
    QStringList labels_;
    std::vector<bool> filled_tabs_;
};

} // namespace fxl::app
