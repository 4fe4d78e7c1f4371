/*
 * Builds the certificate page around one preview table and supplies its data. The setter writes
 * into the model the builder creates, so the page must be built first.
 */
#include "fxl_modern/app/main_window.h"

#include "fxl_modern/app/data_table_model.h"
#include "fxl_modern/app/table_view_setup.h"

#include <QTableView>
#include <QVBoxLayout>

namespace fxl::app {

QWidget* MainWindow::_build_certificate_page() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    cert_preview_model = new DataTableModel({}, page);
    cert_preview_table = new QTableView(page);
    cert_preview_table->setModel(cert_preview_model);
    apply_standard_table_view(cert_preview_table);
    layout->addWidget(cert_preview_table, 3);
    return page;
}

void MainWindow::_set_certificate_source_df(const core::DataTable& table, const QString&,
                                            const QString&) {
    // Both start equal, so a new source discards any narrower selection.
    certificate_source_df = table;
    certificate_filtered_df = table;
    // Only the preview gets the _compact_preview_df result.
    cert_preview_model->set_table(_compact_preview_df(table));
}

} // namespace fxl::app
