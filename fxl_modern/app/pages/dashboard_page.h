#pragma once

#include "fxl_modern/app/shell/page.h"

#include <QWidget>

namespace fxl::app {

// The overview: the start picture with the program's purpose and three action cards, each of
// which opens its page.
class DashboardPage final : public QWidget {
    Q_OBJECT

public:
    explicit DashboardPage(QWidget* parent = nullptr);

signals:
    // A press of any mouse button on an action card: the card's page is wanted.
    void page_requested(fxl::app::Page page);

private:
    void _build_dashboard_page();
};

} // namespace fxl::app
