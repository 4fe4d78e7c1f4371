#include "fxl_modern/app/widgets/table_view_setup.h"

#include <QHeaderView>
#include <QTableView>

namespace fxl::app {

void apply_standard_table_view(QTableView* view) {
    QHeaderView* header = view->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setStretchLastSection(true);
    view->verticalHeader()->setVisible(false);
    view->setAlternatingRowColors(true);
}

} // namespace fxl::app
