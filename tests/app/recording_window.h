#pragma once

#include "fxl_modern/app/shell/main_window.h"

#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

// A main window whose message boxes are recorded and answered at once instead of blocking.
class RecordingWindow : public fxl::app::MainWindow {
public:
    struct Box {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };

    using fxl::app::MainWindow::dragEnterEvent;
    using fxl::app::MainWindow::dropEvent;

    QList<Box> boxes;
    bool choose_open = false;  // answer of the open offer
    bool desktop_opens = true; // what the desktop reports
    QStringList opened;        // paths handed to the desktop

    QMessageBox::StandardButton _show_message(QMessageBox::Icon icon, const QString& title,
                                              const QString& text,
                                              QMessageBox::StandardButtons) override {
        boxes.push_back({icon, title, text});
        return QMessageBox::Ok;
    }
    bool _ask_to_open(const QString& title, const QString& message, const QString&) override {
        boxes.push_back({QMessageBox::Information, title, message});
        return choose_open;
    }
    bool _open_with_desktop(const QString& path) override {
        opened.push_back(path);
        return desktop_opens;
    }

    // Answers of the file dialogs; each records the dialog's title. Empty: cancelled.
    QStringList open_files_answer;
    QString save_file_answer;
    QStringList file_dialogs;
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

    // The status line as the person reads it.
    QString status() const { return status_label->text(); }
};
