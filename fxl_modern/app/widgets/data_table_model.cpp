#include "fxl_modern/app/widgets/data_table_model.h"

namespace fxl::app {

DataTableModel::DataTableModel(const core::DataTable& table, QObject* parent)
    : QAbstractTableModel(parent) {
    set_table(table);
}

void DataTableModel::set_table(const core::DataTable& table) {
    beginResetModel();
    table_ = table;
    for (int c = 0; c < table_.column_count(); ++c) {
        for (core::Cell& cell : table_.mutable_column(c).cells) {
            if (core::is_missing(cell)) {
                cell = QString();
            }
        }
    }
    endResetModel();
}

int DataTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.row_count();
}

int DataTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table_.column_count();
}

QVariant DataTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= table_.row_count() ||
        index.column() >= table_.column_count()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return table_.cell_text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (core::is_number(table_.at(index.row(), index.column()))) {
            return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
        }
        return {};
    default:
        return {};
    }
}

QVariant DataTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || section < 0) {
        return {};
    }
    if (orientation == Qt::Horizontal) {
        if (section >= table_.column_count()) {
            return {};
        }
        return table_.column_name(section);
    }
    return QString::number(section + 1);
}

} // namespace fxl::app
