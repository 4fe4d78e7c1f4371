#include "fxl_modern/app/widgets/combo_popup_delegate.h"

#include <QAbstractItemView>
#include <QComboBox>

namespace fxl::app {

void ComboPopupItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    QStyleOptionViewItem copy(option);
    copy.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, copy, index);
}

void apply_combo_popup_delegate(QComboBox* combo) {
    if (combo == nullptr) {
        return;
    }
    QAbstractItemView* view = combo->view();
    if (view == nullptr) {
        return;
    }
    view->setItemDelegate(new ComboPopupItemDelegate(view));
    view->setSelectionMode(QAbstractItemView::SingleSelection);
}

} // namespace fxl::app
