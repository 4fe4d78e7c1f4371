#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class QComboBox;
class QWidget;

namespace fxl::app {

// Paints the items of a combo box's popup list without the focus frame. The list's own
// selection follows the mouse and the arrow keys, so it is not what the sheet's "selected" rule
// should mark: the delegate marks the combo's chosen entry as selected and the entry under the
// mouse or the keyboard cursor as hovered, and leaves the drawing to the style sheet's rules.
class ComboPopupItemDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ComboPopupItemDelegate(QComboBox* combo, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    QPointer<QComboBox> combo_;
};

// Installs a ComboPopupItemDelegate (owned by the popup view) and single selection on the
// combo box's popup list, and takes away the popup's extra frame around the list. Does nothing
// when there is no list.
void apply_combo_popup_delegate(QComboBox* combo);

// Does the same for every combo box of `window` and of the dialogs opened over it: at once for
// those there are, and for those made later as each is readied for its first showing.
void apply_combo_popup_delegates_within(QWidget* window);

} // namespace fxl::app
