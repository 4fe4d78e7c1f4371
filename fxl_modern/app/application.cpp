#include "fxl_modern/app/application.h"

#include "fxl_modern/app/app_constants.h"
#include "fxl_modern/app/main_window.h"
#include "fxl_modern/app/resources.h"
#include "fxl_modern/app/windows_app_id.h"

#include <QApplication>
#include <QIcon>

namespace fxl::app {

int run(int argc, char** argv) {
    // Before the application exists, so the taskbar groups the window under our identity.
    apply_windows_app_id();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(APP_TITLE));
    if (const auto icon = app_icon_path()) {
        QApplication::setWindowIcon(QIcon(*icon));
    }
    MainWindow window;
    window.show();
    return QApplication::exec();
}

} // namespace fxl::app
