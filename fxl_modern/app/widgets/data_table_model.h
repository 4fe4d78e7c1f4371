#pragma once

#include "fxl_modern/core/data_table.h"

#include <QAbstractTableModel>

namespace fxl::app {

// The one read-only item model over a DataTable. Whole-number columns show plain digits,
// real columns the shortest round-trip decimal text (13.0); numbers are right-aligned.
class DataTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit DataTableModel(const core::DataTable& table = {}, QObject* parent = nullptr);

    // Replaces the shown table in one model reset; missing cells are shown as empty text.
    void set_table(const core::DataTable& table = {});
    const core::DataTable& table() const { return table_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    core::DataTable table_;
};

} // namespace fxl::app
