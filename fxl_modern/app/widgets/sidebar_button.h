#pragma once

#include <QPushButton>

// A navigation button of the sidebar: checkable, pointing-hand cursor, 44 px high at least.
// Declared outside our namespace on purpose: the meta-object system then knows it as plain
// "SidebarButton", which is the name the style sheet's class rules match.
class SidebarButton final : public QPushButton {
    Q_OBJECT

public:
    explicit SidebarButton(const QString& text, QWidget* parent = nullptr);
};

namespace fxl::app {
using ::SidebarButton;
} // namespace fxl::app
