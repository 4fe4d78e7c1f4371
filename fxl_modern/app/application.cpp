#include "fxl_modern/app/application.h"

#include "fxl_modern/app/main_window.h"

#include <QApplication>

namespace fxl::app {

int run(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(APP_TITLE));
    MainWindow window;
    window.show();
    return QApplication::exec();
}

} // namespace fxl::app
