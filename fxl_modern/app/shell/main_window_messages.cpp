/*
 * Implements the window's message hooks by forwarding each call to the matching free function of
 * message_hooks. The box and chooser hooks add one thing, the parent widget, which _message_parent
 * works out anew for each call. Answers come back unchanged, so a cancelled chooser or a rejected
 * question reaches the caller just as the free function reported it.
 */
#include "fxl_modern/app/shell/main_window.h"

#include <QApplication>

namespace fxl::app {

// activeModalWidget is null while no modal dialog is open, and then the window itself is the
// parent. With a dialog open, a box parented to the window could end up behind the dialog that
// asked.
QWidget* MainWindow::_message_parent() {
    QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr ? modal : this;
}

QMessageBox::StandardButton MainWindow::_show_message(QMessageBox::Icon icon, const QString& title,
                                                      const QString& text,
                                                      QMessageBox::StandardButtons buttons) {
    return show_message_box(_message_parent(), icon, title, text, buttons);
}

bool MainWindow::_ask_to_open(const QString& title, const QString& message,
                              const QString& open_label) {
    return ask_to_open_box(_message_parent(), title, message, open_label);
}

bool MainWindow::_ask_choice(const QString& title, const QString& text, const QString& accept_label,
                             const QString& reject_label) {
    return ask_choice_box(_message_parent(), title, text, accept_label, reject_label);
}

// No parent is passed, because the file opens outside this program.
bool MainWindow::_open_with_desktop(const QString& path) {
    return open_with_desktop(path);
}

QStringList MainWindow::_pick_open_files(const QString& title, const QString& dir,
                                         const QString& filter) {
    return pick_open_files_dialog(_message_parent(), title, dir, filter);
}

QString MainWindow::_pick_open_file(const QString& title, const QString& dir,
                                    const QString& filter) {
    return pick_open_file_dialog(_message_parent(), title, dir, filter);
}

QString MainWindow::_pick_save_file(const QString& title, const QString& path,
                                    const QString& filter) {
    return pick_save_file_dialog(_message_parent(), title, path, filter);
}

} // namespace fxl::app
