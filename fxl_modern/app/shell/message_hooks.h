#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

namespace fxl::app {

// The one way the program asks or tells the teacher something: every message box and file
// chooser of a page or a dialog goes through these, so that a test answers all of them alike.
// The window implements them (MainWindow); a dialog is handed the window's.
class MessageHooks {
public:
    virtual ~MessageHooks() = default;

    virtual QMessageBox::StandardButton
    _show_message(QMessageBox::Icon icon, const QString& title, const QString& text,
                  QMessageBox::StandardButtons buttons = QMessageBox::Ok) = 0;
    // The open offer's box: true when the open button was chosen.
    virtual bool _ask_to_open(const QString& title, const QString& message,
                              const QString& open_label) = 0;
    // A question with two answers: true for `accept_label`; false for `reject_label`, Escape
    // or closing the box.
    virtual bool _ask_choice(const QString& title, const QString& text, const QString& accept_label,
                             const QString& reject_label) = 0;
    // Asks the desktop to open the file; false when it cannot.
    virtual bool _open_with_desktop(const QString& path) = 0;
    // The file choosers. Empty when cancelled.
    virtual QStringList _pick_open_files(const QString& title, const QString& dir,
                                         const QString& filter) = 0;
    virtual QString _pick_open_file(const QString& title, const QString& dir,
                                    const QString& filter) = 0;
    virtual QString _pick_save_file(const QString& title, const QString& path,
                                    const QString& filter) = 0;
    // Whether the system offers any printer at all.
    virtual bool _printer_available();
    // The system's print dialog for `printer` (which printer, copies); false when cancelled.
    virtual bool _ask_print_setup(QPrinter& printer, const QString& title);

protected:
    MessageHooks() = default;
    MessageHooks(const MessageHooks&) = default;
    MessageHooks& operator=(const MessageHooks&) = default;
};

// The boxes and choosers themselves, shown modal over `parent`: what the window's hooks do.
QMessageBox::StandardButton show_message_box(QWidget* parent, QMessageBox::Icon icon,
                                             const QString& title, const QString& text,
                                             QMessageBox::StandardButtons buttons);
bool ask_to_open_box(QWidget* parent, const QString& title, const QString& message,
                     const QString& open_label);
bool ask_choice_box(QWidget* parent, const QString& title, const QString& text,
                    const QString& accept_label, const QString& reject_label);
bool open_with_desktop(const QString& path);
QStringList pick_open_files_dialog(QWidget* parent, const QString& title, const QString& dir,
                                   const QString& filter);
QString pick_open_file_dialog(QWidget* parent, const QString& title, const QString& dir,
                              const QString& filter);
QString pick_save_file_dialog(QWidget* parent, const QString& title, const QString& path,
                              const QString& filter);
bool printer_available();
bool print_setup_dialog(QWidget* parent, QPrinter& printer, const QString& title);

} // namespace fxl::app
