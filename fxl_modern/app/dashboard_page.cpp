/*
 * Builds the dashboard page as a bare widget whose layout has no margins and one stretch.
 */
#include "fxl_modern/app/main_window.h"

#include <QVBoxLayout>
#include <QWidget>

namespace fxl::app {

QWidget* MainWindow::_build_dashboard_page() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    return page;
}

} // namespace fxl::app
