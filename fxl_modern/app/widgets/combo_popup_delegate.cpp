/*
 * Makes a combo box's popup mark the combo's chosen entry instead of the row the list has
 * selected. A sweep over a window equips the combo boxes it already holds, and an application-wide
 * event filter catches later ones when they are polished. Both use the same installer, which can
 * run again on a combo box without replacing its delegate.
 */
#include "fxl_modern/app/widgets/combo_popup_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>

namespace fxl::app {

namespace {

constexpr const char* kName = "ComboPopupWatcher";

// Watches the application for combo boxes of one window (or of its dialogs) being polished.
class ComboPopupWatcher final : public QObject {
public:
    explicit ComboPopupWatcher(QWidget* window)
        : QObject(window)
        , window_(window) {
        // The name is how apply_combo_popup_delegates_within recognises a window that already has
        // its watcher.
        setObjectName(QString::fromLatin1(kName));
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) {
            if (auto* combo = qobject_cast<QComboBox*>(watched); combo != nullptr && owned(combo)) {
                apply_combo_popup_delegate(combo);
            }
        }
        // The polish event is only observed: returning true would keep it from the combo box.
        return false;
    }

private:
    // A combo box of the window, or of a dialog whose parent chain leads to it.
    bool owned(const QWidget* widget) const {
        for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
            if (w == window_) {
                return true;
            }
        }
        return false;
    }

    QWidget* window_;
};

} // namespace

ComboPopupItemDelegate::ComboPopupItemDelegate(QComboBox* combo, QObject* parent)
    : QStyledItemDelegate(parent)
    , combo_(combo) {}

void ComboPopupItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    QStyleOptionViewItem copy(option);
    copy.state &= ~QStyle::State_HasFocus;
    if (combo_ != nullptr) {
        // With no current entry currentIndex() is -1, which matches no row, so nothing is marked.
        const bool chosen =
            index.row() == combo_->currentIndex() && index.parent() == combo_->rootModelIndex();
        const QAbstractItemView* view = combo_->view();
        const bool under_cursor = (option.state & QStyle::State_MouseOver) ||
                                  (view != nullptr && view->currentIndex() == index);
        copy.state.setFlag(QStyle::State_Selected, chosen);
        // Selected wins over hovered: with entry 2 chosen and the cursor on 4, 2 is selected and 4
        // hovered; with the cursor on 2, it is only selected.
        copy.state.setFlag(QStyle::State_MouseOver, under_cursor && !chosen);
    }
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
    if (qobject_cast<ComboPopupItemDelegate*>(view->itemDelegate()) == nullptr) {
        view->setItemDelegate(new ComboPopupItemDelegate(combo, view));
    }
    view->setSelectionMode(QAbstractItemView::SingleSelection);
}

void apply_combo_popup_delegates_within(QWidget* window) {
    if (window == nullptr) {
        return;
    }
    for (QComboBox* combo : window->findChildren<QComboBox*>()) {
        apply_combo_popup_delegate(combo);
    }
    // The watcher is a direct child of the window, so a second call finds it and adds no second
    // filter.
    if (window->findChild<QObject*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly) ==
        nullptr) {
        new ComboPopupWatcher(window);
    }
}

} // namespace fxl::app
