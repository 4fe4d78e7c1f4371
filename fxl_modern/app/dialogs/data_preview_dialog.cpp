/*
 * Picks a layout once, in the constructor, from the group column, the row count and the number of
 * distinct labels. Both grouped layouts then draw their rows from the dialog's own table through
 * the same selection by label, started by a tab change or by the selector. That table is not
 * altered after construction, so a tab filled once stays correct, while the selector layout reuses
 * one model and replaces its rows on each change.
 */
#include "fxl_modern/app/dialogs/data_preview_dialog.h"

#include "fxl_modern/app/look/minimum_heights.h"
#include "fxl_modern/app/look/screen_fit.h"
#include "fxl_modern/app/widgets/data_table_model.h"
#include "fxl_modern/app/widgets/dialog_keys.h"
#include "fxl_modern/app/widgets/table_view_setup.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace fxl::app {

namespace {

constexpr int kMaxTabs = 8;
const QString kAll = QStringLiteral("Alle");

// A tab title shows the label as it is: "&" would otherwise mark a shortcut and vanish.
QString tab_title(const QString& label) {
    // "Lauf & Sprung" becomes "Lauf && Sprung", which the tab bar draws with a single "&".
    QString title = label;
    return title.replace(QLatin1Char('&'), QLatin1String("&&"));
}

} // namespace

DataPreviewDialog::DataPreviewDialog(const QString& title, const core::DataTable& table,
                                     QWidget* parent, const QString& group_column,
                                     const QStringList& notices)
    : QDialog(parent)
    , table_(table) {
    setWindowTitle(title);
    resize(1100, 700);
    setMinimumSize(940, 620);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);

    info_label = new QLabel(this);
    info_label->setObjectName(QStringLiteral("MutedLabel"));
    info_label->setWordWrap(true);
    layout->addWidget(info_label);
    if (!notices.isEmpty()) {
        QStringList lines;
        for (const QString& notice : notices) {
            lines.push_back(QStringLiteral("Hinweis: ") + notice);
        }
        notice_label = new QLabel(lines.join(u'\n'), this);
        notice_label->setWordWrap(true);
        layout->addWidget(notice_label);
    }

    // An empty name and a negative index both mean no grouping; group_column_ is then left empty.
    const int group_col = group_column.isEmpty() ? -1 : table_.column_index(group_column);
    if (group_col >= 0) {
        group_column_ = group_column;
    }
    const int rows = table_.row_count();

    // Without rows there are no labels to split by, so an empty table takes the plain layout even
    // when its group column exists.
    if (group_col < 0 || rows == 0) {
        info_label->setText(QStringLiteral("%1 Zeilen").arg(rows));
        model = new DataTableModel(table_, this);
        view = make_view(model);
        layout->addWidget(view, 1);
    } else {
        labels_ = core::distinct_texts(table_, group_col);
        info_label->setText(
            QStringLiteral("%1 Zeilen • Gruppiert nach %2").arg(rows).arg(group_column_));

        // The limit counts labels, not tabs: 8 labels give 9 tabs with "Alle" in front, and 9
        // labels switch to the selector.
        if (labels_.size() <= kMaxTabs) {
            tabs = new QTabWidget(this);
            tabs->setDocumentMode(true);
            tabs->addTab(make_view(new DataTableModel(table_, tabs)), kAll);
            // A group's rows are taken when its tab is first shown, so opening the dialog
            // costs the same however many groups there are.
            for (const QString& label : labels_) {
                tabs->addTab(make_view(new DataTableModel({}, tabs)), tab_title(label));
            }
            // One flag per tab, "Alle" included. Tab 0 already holds the whole table and is marked
            // filled; the others start with empty models.
            filled_tabs_.assign(static_cast<size_t>(tabs->count()), false);
            filled_tabs_[0] = true;
            connect(tabs, &QTabWidget::currentChanged, this,
                    [this](int index) { fill_tab(index); });
            layout->addWidget(tabs, 1);
        } else {
            auto* filter_row = new QHBoxLayout();
            filter_row->addWidget(new QLabel(QStringLiteral("Gruppe:"), this));
            cmb_group = new QComboBox(this);
            cmb_group->addItem(kAll);
            cmb_group->addItems(labels_);
            filter_row->addWidget(cmb_group);
            filter_row->addStretch(1);
            layout->addLayout(filter_row);

            model = new DataTableModel({}, this);
            view = make_view(model);
            layout->addWidget(view, 1);
            connect(cmb_group, &QComboBox::currentTextChanged, this,
                    [this] { apply_group_filter(); });
            // The selector settled on "Alle" before the signal was connected, so this direct call
            // is what first fills the empty model.
            apply_group_filter();
        }
    }

    auto* button_row = new QHBoxLayout();
    button_row->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Schließen"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    button_row->addWidget(close);
    layout->addLayout(button_row);
    set_main_action(*this, close);
    keep_minimum_heights(this);
    fit_dialog_to_screen(*this);
}

QTableView* DataPreviewDialog::make_view(DataTableModel* view_model) {
    auto* table_view = new QTableView(this);
    table_view->setModel(view_model);
    apply_standard_table_view(table_view);
    return table_view;
}

core::DataTable DataPreviewDialog::rows_of_group(const QString& label) const {
    const int group_col = table_.column_index(group_column_);
    std::vector<int> rows;
    for (int r = 0; r < table_.row_count(); ++r) {
        // A row with a missing group value is left out of every group and appears only under
        // "Alle".
        if (!core::is_missing(table_.at(r, group_col)) && table_.cell_text(r, group_col) == label) {
            rows.push_back(r);
        }
    }
    return table_.take_rows(rows);
}

void DataPreviewDialog::fill_tab(int index) {
    // Besides tabs already filled, this turns away index 0, which needs no filling, and -1, which
    // Qt sends when no tab is current.
    if (index <= 0 || index >= static_cast<int>(filled_tabs_.size()) ||
        filled_tabs_[static_cast<size_t>(index)]) {
        return;
    }
    filled_tabs_[static_cast<size_t>(index)] = true;
    auto* tab_view = qobject_cast<QTableView*>(tabs->widget(index));
    if (auto* tab_model = qobject_cast<DataTableModel*>(tab_view->model())) {
        // Labels start at 0 but their tabs at 1, because "Alle" comes first: tab 3 shows
        // labels_[2].
        tab_model->set_table(rows_of_group(labels_[index - 1]));
    }
}

void DataPreviewDialog::apply_group_filter() {
    const QString choice = cmb_group->currentText().trimmed();
    // "Alle" is recognised by its text, not its position, and brings back the whole table; other
    // choices are looked up as labels.
    model->set_table(choice == kAll ? table_ : rows_of_group(choice));
}

} // namespace fxl::app
