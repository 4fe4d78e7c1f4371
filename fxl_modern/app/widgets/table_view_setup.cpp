#include "fxl_modern/app/widgets/table_view_setup.h"

#include <QHeaderView>
#include <QTableView>

namespace fxl::app {

namespace {
constexpr int kSizingSampleRows = 60;
} // namespace

void apply_standard_table_view(QTableView* view) {
    QHeaderView* header = view->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Sized from the rows in view and a sample around them: measuring every row of a large
    // school through the style sheet would keep the window busy for a noticeable time.
    header->setResizeContentsPrecision(kSizingSampleRows);
    header->setStretchLastSection(true);
    view->verticalHeader()->setVisible(false);
    view->setAlternatingRowColors(true);
}

} // namespace fxl::app
