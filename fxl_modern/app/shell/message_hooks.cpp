/*
 * Shows the actual message boxes, file choosers and print dialog, each blocking the caller until
 * it is answered. The free functions take their parent from the caller and keep no state between
 * calls. The two MessageHooks methods at the end are default bodies for the printer hooks, which
 * an implementing class inherits unless it overrides them.
 */
#include "fxl_modern/app/shell/message_hooks.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QUrl>

namespace fxl::app {

QMessageBox::StandardButton show_message_box(QWidget* parent, QMessageBox::Icon icon,
                                             const QString& title, const QString& text,
                                             QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, title, text, buttons, parent);
    // exec returns the value of the standard button pressed, which the cast restores. This holds
    // only for standard buttons; boxes with buttons of their own compare clickedButton instead.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

bool ask_to_open_box(QWidget* parent, const QString& title, const QString& message,
                     const QString& open_label) {
    QMessageBox box(QMessageBox::Information, title, message, QMessageBox::NoButton, parent);
    QPushButton* open = box.addButton(open_label, QMessageBox::AcceptRole);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    // Enter and Escape only close the box; opening the file is a choice of its own.
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    // Compared by pointer, since a button added with its own label has no standard value. Closing
    // the box counts as `ok` and gives false.
    return box.clickedButton() == open;
}

bool ask_choice_box(QWidget* parent, const QString& title, const QString& text,
                    const QString& accept_label, const QString& reject_label) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    QPushButton* accept = box.addButton(accept_label, QMessageBox::AcceptRole);
    QPushButton* reject = box.addButton(reject_label, QMessageBox::RejectRole);
    // Enter and Escape take the answer that changes nothing.
    box.setDefaultButton(reject);
    box.setEscapeButton(reject);
    box.exec();
    return box.clickedButton() == accept;
}

// fromLocalFile turns the path into a file URL, so a drive letter or a "#" in the name is not read
// as URL syntax. True means the desktop took the request, not that a program has shown the file.
bool open_with_desktop(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QStringList pick_open_files_dialog(QWidget* parent, const QString& title, const QString& dir,
                                   const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, title, dir, filter);
}

QString pick_open_file_dialog(QWidget* parent, const QString& title, const QString& dir,
                              const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, dir, filter);
}

// `path` can include a file name, which the chooser then suggests. With no options passed, the
// chooser itself asks before an existing file is chosen.
QString pick_save_file_dialog(QWidget* parent, const QString& title, const QString& path,
                              const QString& filter) {
    return QFileDialog::getSaveFileName(parent, title, path, filter);
}

bool printer_available() {
    return !QPrinterInfo::availablePrinters().isEmpty();
}

// The dialog works on the caller's `printer`, so the choices are in that object when this returns
// true. setOptions replaces the whole set: an option not named there is off.
bool print_setup_dialog(QWidget* parent, QPrinter& printer, const QString& title) {
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    // The paper follows the form and every page of the job is printed: no size, range or
    // selection to choose that would not fit the pre-printed sheets.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintCollateCopies);
    return dialog.exec() == QDialog::Accepted;
}

bool MessageHooks::_printer_available() {
    return printer_available();
}

bool MessageHooks::_ask_print_setup(QPrinter& printer, const QString& title) {
    // This class knows no window, so the active one becomes the parent; if the program has none
    // active, the dialog opens without a parent.
    return print_setup_dialog(QApplication::activeWindow(), printer, title);
}

} // namespace fxl::app
