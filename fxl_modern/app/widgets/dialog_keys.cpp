#include "fxl_modern/app/widgets/dialog_keys.h"

#include <QAbstractSpinBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVariant>

namespace fxl::app {

namespace {

bool is_enter(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The value a number or date field holds; a text typed but not yet taken is not part of it.
QVariant taken_value(const QAbstractSpinBox* field) {
    if (const auto* date = qobject_cast<const QDateTimeEdit*>(field)) {
        return date->dateTime();
    }
    if (const auto* number = qobject_cast<const QSpinBox*>(field)) {
        return number->value();
    }
    if (const auto* real = qobject_cast<const QDoubleSpinBox*>(field)) {
        return real->value();
    }
    return {};
}

// Watches the Enter of the fields, before they take it, and the Enter they pass on to the
// dialog afterwards: when the field's value changed in between, the Enter was the field's.
class FieldEnter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!is_enter(event)) {
            return QObject::eventFilter(watched, event);
        }
        if (auto* field = qobject_cast<QAbstractSpinBox*>(watched)) {
            field_ = field;
            before_ = taken_value(field);
            return false;
        }
        if (field_ && watched == parent()) {
            const bool taken_by_field = taken_value(field_) != before_;
            field_ = nullptr;
            if (taken_by_field) {
                event->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QAbstractSpinBox> field_;
    QVariant before_;
};

} // namespace

void set_main_action(QDialog& dialog, QPushButton* main) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
    }
    main->setDefault(true);
    auto* filter = new FieldEnter(&dialog);
    dialog.installEventFilter(filter);
    for (QAbstractSpinBox* field : dialog.findChildren<QAbstractSpinBox*>()) {
        field->installEventFilter(filter);
    }
}

} // namespace fxl::app
