#pragma once

#include <QPushButton>

namespace fxl::app {

// A navigation button of the sidebar: checkable, pointing-hand cursor, 44 px high at least.
// Known to the meta-object system as "SidebarButton", so style rules can match the class.
class SidebarButton final : public QPushButton {
    Q_OBJECT

public:
    explicit SidebarButton(const QString& text, QWidget* parent = nullptr);
};

} // namespace fxl::app
