#include "fxl_modern/app/shell/application.h"

#include "fxl_modern/app/look/qt_translation.h"
#include "fxl_modern/app/look/resources.h"
#include "fxl_modern/app/look/screen_fit.h"
#include "fxl_modern/app/shell/app_constants.h"
#include "fxl_modern/app/shell/main_window.h"
#include "fxl_modern/app/shell/version_option.h"
#include "fxl_modern/app/shell/windows_app_id.h"
#include "fxl_modern/version.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>

namespace fxl::app {

int run(int argc, char** argv) {
    if (print_version_if_asked(argc, argv)) {
        return 0;
    }
    // Before the application exists, so the taskbar groups the window under our identity.
    apply_windows_app_id();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(APP_TITLE));
    QApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    install_german_qt_texts(app, qt_translation_folders());
    // the desktop entry of the installed program, so the desktop shows its icon for the window
    QGuiApplication::setDesktopFileName(QStringLiteral("fxl-auswertung"));
    if (const auto icon = app_icon_path()) {
        QApplication::setWindowIcon(QIcon(*icon));
    }
    MainWindow window;
    QScreen* screen = window.screen();
    if (screen != nullptr && fit_window_to_screen(window, screen->availableGeometry())) {
        window.showMaximized();
    } else {
        window.show();
    }
    return QApplication::exec();
}

} // namespace fxl::app
