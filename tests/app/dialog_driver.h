#pragma once

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QtTest>
#include <functional>

// Drives the window and its dialogs as a person does: buttons are found by their text, and a
// modal dialog is answered as soon as it appears.

// The one push button of `parent` with exactly this text; fails the test when there is none.
inline QPushButton* find_button(QWidget* parent, const QString& text) {
    QPushButton* found = nullptr;
    for (QPushButton* button : parent->findChildren<QPushButton*>()) {
        if (button->text() == text) {
            found = button;
        }
    }
    if (found == nullptr) {
        QTest::qFail(qPrintable(QStringLiteral("no button \"%1\"").arg(text)), __FILE__, __LINE__);
    }
    return found;
}

// Clicks the one push button of `parent` with exactly this text; fails the test when there is
// none.
inline void click_button(QWidget* parent, const QString& text) {
    if (QPushButton* button = find_button(parent, text)) {
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

// The texts of a combo box's entries, top to bottom.
inline QStringList combo_texts(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) {
        texts.push_back(combo->itemText(i));
    }
    return texts;
}

// Makes the entry with exactly this text the current one, as a person picks it.
inline void choose(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
}

// Clicks the first item of `list` with exactly this text; fails the test when there is none.
// The list must be shown, so that its items have a place on the screen.
inline void click_item(QListWidget* list, const QString& text) {
    const QList<QListWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
    if (items.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("no item \"%1\"").arg(text)), __FILE__, __LINE__);
        return;
    }
    list->scrollToItem(items.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(items.first()).center());
}

// The texts of a list's items, top to bottom.
inline QStringList item_texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        texts.push_back(list->item(i)->text());
    }
    return texts;
}

// The rows of a shown form whose label text does not sit level with its field (vertical centres
// more than a pixel apart), as "label: label centre / field centre".
inline QStringList rows_out_of_level(const QFormLayout* form) {
    QStringList off;
    for (int row = 0; row < form->rowCount(); ++row) {
        const QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole);
        const QLayoutItem* field = form->itemAt(row, QFormLayout::FieldRole);
        const auto* text = label != nullptr ? qobject_cast<QLabel*>(label->widget()) : nullptr;
        if (text == nullptr || field == nullptr || field->widget() == nullptr) {
            continue;
        }
        const int at = text->geometry().center().y();
        const int field_at = field->widget()->geometry().center().y();
        if (qAbs(at - field_at) > 1) {
            off.push_back(QStringLiteral("%1: %2 / %3").arg(text->text()).arg(at).arg(field_at));
        }
    }
    return off;
}

// Answers the next modal dialog once it is shown, while the object lives; gives up after ten
// seconds so that a dialog that never comes does not hang the test. Message boxes never come
// here: the window's hooks answer them (recording_window.h).
class ModalAnswer {
public:
    explicit ModalAnswer(std::function<void(QDialog*)> answer)
        : answer_(std::move(answer)) {
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { poll(); });
        timer_.start(10);
    }
    bool answered() const { return answered_; }
    // Lets the event loop run until the dialog has been answered (a dialog that opens once a
    // background read is in), at most `timeout_ms`.
    bool answered_soon(int timeout_ms = 20000) const {
        return QTest::qWaitFor([this] { return answered_; }, timeout_ms);
    }

private:
    void poll() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            if (++ticks_ >= 1000) {
                timer_.stop();
            }
            return;
        }
        timer_.stop();
        answered_ = true;
        answer_(dialog);
        // An answer cut short by a failed check must not leave the dialog waiting forever.
        if (dialog->isVisible()) {
            dialog->reject();
        }
    }

    std::function<void(QDialog*)> answer_;
    QTimer timer_;
    int ticks_ = 0;
    bool answered_ = false;
};
