#pragma once

#include <QStyledItemDelegate>

class QComboBox;

namespace fxl::app {

// Paints the items of a combo box's popup list without the focus frame.
class ComboPopupItemDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// Installs a ComboPopupItemDelegate (owned by the popup view) and single selection on the
// combo box's popup list. Does nothing when there is no list.
void apply_combo_popup_delegate(QComboBox* combo);

} // namespace fxl::app
