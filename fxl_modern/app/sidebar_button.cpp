/*
 * Builds a push button that can stay checked and shows a hand cursor.
 */
#include "fxl_modern/app/sidebar_button.h"

namespace fxl::app {

SidebarButton::SidebarButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(44);
}

} // namespace fxl::app
