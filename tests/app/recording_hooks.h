#pragma once

#include "fxl_modern/app/shell/message_hooks.h"

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

class QPrinter;

// Message hooks whose boxes are recorded and answered at once instead of blocking, and whose
// file choosers give the answers set by the test. The window's hooks are the only way the
// program shows a box or a chooser, so this answers every one of them: on the window
// (RecordingWindow) and for a dialog tested on its own (RecordingHooks).
template <typename Base>
class Recording : public Base {
public:
    struct Box {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };

    QList<Box> boxes;
    bool choose_open = false;   // answer of the open offer
    bool choose_accept = false; // answer of a two-way question
    bool desktop_opens = true;  // what the desktop reports
    QStringList opened;         // paths handed to the desktop

    // Answers of the file dialogs; each records the dialog's title. Empty: cancelled.
    QStringList open_files_answer;
    QString save_file_answer;
    QStringList file_dialogs;

    // The printers: none unless the test sets one up. The print dialog records its title and
    // is answered by `print_setup`, which may set the printer up (a PDF file stands in for a
    // printer); without it the dialog is cancelled.
    bool printers = false;
    std::function<void(QPrinter&)> print_setup;
    QStringList print_dialogs;
    // The answers of the boxes that offer a choice (Ok or Cancel): first those queued here, one
    // per such box, then `box_answer`.
    QList<QMessageBox::StandardButton> box_answers;
    QMessageBox::StandardButton box_answer = QMessageBox::Ok;

    // The boxes as "title: text", in the order shown.
    QStringList shown() const {
        QStringList lines;
        for (const Box& box : boxes) {
            lines.push_back(box.title + QStringLiteral(": ") + box.text);
        }
        return lines;
    }

    QMessageBox::StandardButton _show_message(QMessageBox::Icon icon, const QString& title,
                                              const QString& text,
                                              QMessageBox::StandardButtons buttons) override {
        boxes.push_back({icon, title, text});
        const bool choice = (buttons & ~QMessageBox::StandardButtons(QMessageBox::Ok)) != 0;
        if (!choice) {
            return QMessageBox::Ok;
        }
        const QMessageBox::StandardButton answer =
            box_answers.isEmpty() ? box_answer : box_answers.takeFirst();
        return buttons.testFlag(answer) ? answer : QMessageBox::Ok;
    }
    bool _ask_to_open(const QString& title, const QString& message, const QString&) override {
        boxes.push_back({QMessageBox::Information, title, message});
        return choose_open;
    }
    bool _ask_choice(const QString& title, const QString& text, const QString&,
                     const QString&) override {
        boxes.push_back({QMessageBox::Question, title, text});
        return choose_accept;
    }
    bool _open_with_desktop(const QString& path) override {
        opened.push_back(path);
        return desktop_opens;
    }
    QStringList _pick_open_files(const QString& title, const QString&, const QString&) override {
        file_dialogs.push_back(title);
        return open_files_answer;
    }
    QString _pick_open_file(const QString& title, const QString&, const QString&) override {
        file_dialogs.push_back(title);
        return open_files_answer.value(0);
    }
    QString _pick_save_file(const QString& title, const QString&, const QString&) override {
        file_dialogs.push_back(title);
        return save_file_answer;
    }
    bool _printer_available() override { return printers; }
    bool _ask_print_setup(QPrinter& printer, const QString& title) override {
        print_dialogs.push_back(title);
        if (!print_setup) {
            return false;
        }
        print_setup(printer);
        return true;
    }
};

// The hooks a dialog tested on its own is given.
using RecordingHooks = Recording<fxl::app::MessageHooks>;
