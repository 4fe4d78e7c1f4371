/*
 * Sets up a sidebar button whose checked state can mark the choice.
 */
#include "fxl_modern/app/widgets/sidebar_button.h"

SidebarButton::SidebarButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(44);
}
