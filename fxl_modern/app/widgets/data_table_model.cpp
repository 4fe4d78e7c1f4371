/*
 * Presents a DataTable to Qt's item views. The model keeps its own table object and answers each
 * request from it, so new contents arrive only through set_table, which wraps the exchange in a
 * model reset. Requests outside the table or for other roles get an empty QVariant.
 */
#include "fxl_modern/app/widgets/data_table_model.h"

#include "fxl_modern/app/shell/release_in_background.h"

namespace fxl::app {

DataTableModel::DataTableModel(const core::DataTable& table, QObject* parent)
    : QAbstractTableModel(parent) {
    set_table(table);
}

void DataTableModel::set_table(const core::DataTable& table) {
    // Views drop their indexes and selection on a reset, so the table may change its shape between
    // the begin and end calls.
    beginResetModel();
    // Shares the table's columns: a large school's table is not copied cell by cell.
    replace_in_background(table_, table);
    endResetModel();
}

int DataTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children: the model stays flat.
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
        // A missing cell shows as empty.
        if (core::is_missing(table_.at(index.row(), index.column()))) {
            return QString();
        }
        return table_.cell_text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        // Alignment goes by the single cell, so a text within a column of numbers keeps the view's
        // default.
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
    // Row headers count from 1: section 0 shows "1".
    return QString::number(section + 1);
}

} // namespace fxl::app
