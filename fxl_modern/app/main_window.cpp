/*
 * Gives the main window its title, its first size and its smallest size.
 */
#include "fxl_modern/app/main_window.h"

namespace fxl::app {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QString::fromUtf8(APP_TITLE));
    resize(1520, 980);
    setMinimumSize(1300, 840);
}

} // namespace fxl::app
