/*
 * Turns evaluation results into certificates: takes a source, filters its rows, previews the
 * pages, and exports them as PDF or prints them. Each source passes through
 * _show_certificate_source into certificate_source_df; _apply_certificate_filters derives
 * certificate_filtered_df from it for the table and the print preview. Preview, export and
 * printing share _certificate_job_refusal and _certificate_job_options, so they agree on which
 * rows belong to a job; the options are built only after the refusal check has passed. File reads,
 * exports and print jobs are tasks handed to host_, and their callbacks bring the results back to
 * the page.
 */
#include "fxl_modern/app/pages/certificate_page.h"

#include "fxl_modern/app/look/minimum_heights.h"
#include "fxl_modern/app/pages/certificate_printing.h"
#include "fxl_modern/app/pages/compact_preview.h"
#include "fxl_modern/app/shell/page_host.h"
#include "fxl_modern/app/shell/release_in_background.h"
#include "fxl_modern/app/widgets/calibration_offset_input.h"
#include "fxl_modern/app/widgets/certificate_print_preview.h"
#include "fxl_modern/app/widgets/data_table_model.h"
#include "fxl_modern/app/widgets/layout_helpers.h"
#include "fxl_modern/app/widgets/table_view_setup.h"
#include "fxl_modern/core/certificate_kind.h"
#include "fxl_modern/core/column_names.h"
#include "fxl_modern/core/default_paths.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/services/certificate_order.h"
#include "fxl_modern/services/certificate_source.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QVBoxLayout>
#include <array>
#include <exception>
#include <memory>
#include <vector>

namespace fxl::app {

namespace {

// The first three texts are shown in combo boxes and also compared with their current text, so
// entry and comparison have to use the same constant: a differing text would be taken for the name
// of a kind or a group.
const QString kAllKinds = QStringLiteral("Alle Urkunden");
const QString kAllGroups = QStringLiteral("Alle Gruppen");
const QString kCurrentFilter = QStringLiteral("Aktueller Filter");
const QString kNothingImported = QStringLiteral("Noch keine Ergebnisse importiert.");
// The source label of the latest evaluation, taken over by its button or handed on after an
// export.
const QString kLatestEvaluation = QStringLiteral("Letzte Auswertung aus diesem Projekt");
// The rows the preview shows at least (the print button stays in view at the first window
// size); where the window is too low for them, the page scrolls.
constexpr int kPreviewRows = 4;

const QString kPrintHint =
    QStringLiteral("Druckablauf:\n"
                   "1. Pro Urkundentyp eigenes PDF erzeugen.\n"
                   "2. Ehrenurkunden: A4 hochkant einlegen.\n"
                   "3. Sieger- und Teilnahmeurkunden: A5 hochkant einlegen.\n"
                   "4. Im Druckdialog immer 100% / tatsächliche Größe wählen.");

// "Ehrenurkunde", "Siegerurkunde", "Teilnahmeurkunde": the choices of a kind.
QStringList kind_names() {
    QStringList names;
    for (const core::CertificateKind kind : core::kCertificateKinds) {
        names.push_back(core::certificate_kind_name(kind));
    }
    return names;
}

QComboBox* combo_with(const QStringList& items, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->addItems(items);
    return combo;
}

// The height of a header line, as the style draws a section of text; also before the table
// has columns (the header's own size hint is 0 then).
int header_line_height(const QHeaderView* header) {
    QStyleOptionHeader option;
    option.initFrom(header);
    option.text = QStringLiteral("Urkunde");
    return header->style()
        ->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header)
        .height();
}

// Keeps the rows for which `keep(row)` holds, in order.
template <typename Keep>
void keep_rows(std::vector<int>& rows, Keep keep) {
    // std::erase_if removes what its predicate accepts, hence the negation. The list is narrowed
    // in place, so calling this once per filter joins the filters with a logical AND.
    std::erase_if(rows, [&keep](int row) { return !keep(row); });
}

// "1 Seite", "3 Seiten".
QString pages_text(int pages) {
    return pages == 1 ? QStringLiteral("1 Seite") : QStringLiteral("%1 Seiten").arg(pages);
}

} // namespace

CertificatePage::CertificatePage(PageHost& host, QWidget* parent)
    : QScrollArea(parent)
    , host_(host) {
    _build_certificate_page();
}

// The signals are connected only after the controls have been filled, so filling them starts no
// slot. A new control of the print job has to be connected below as well, or the preview will not
// follow it.
void CertificatePage::_build_certificate_page() {
    // The three groups need more height than the smallest window offers: below that the page
    // scrolls instead of squeezing the form rows over each other.
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(this);
    QVBoxLayout* layout = bare_column(page, 16);

    // 1. Where the results come from.
    auto* import_layout = new QVBoxLayout();
    cert_source_info = muted_label(QStringLiteral("Keine Auswertungsdatei geladen"), page);
    btn_use_latest_eval = new QPushButton(QStringLiteral("Letzte Auswertung übernehmen"), page);
    auto* btn_import = primary_button(QStringLiteral("Auswertung importieren…"), page);
    import_layout->addLayout(
        widget_row({cert_source_info, nullptr, btn_use_latest_eval, btn_import}));
    cert_source_path = new QLineEdit(page);
    cert_source_path->setReadOnly(true);
    cert_source_path->setPlaceholderText(QStringLiteral("Excel- oder CSV-Auswertung"));
    import_layout->addWidget(cert_source_path);
    layout->addWidget(
        titled_group_box(QStringLiteral("Ergebnisse importieren"), import_layout, page), 0);

    // 2. Filters and the preview of the rows they leave.
    auto* preview_layout = new QVBoxLayout();
    auto* filter_row = new QHBoxLayout();
    cmb_cert_type_filter = combo_with(QStringList{kAllKinds} + kind_names(), page);
    cmb_cert_group = combo_with({kAllGroups}, page);
    cmb_cert_gender = combo_with(
        {QStringLiteral("Alle"), QStringLiteral("m"), QStringLiteral("w"), QStringLiteral("d")},
        page);
    edt_cert_search = new QLineEdit(page);
    edt_cert_search->setPlaceholderText(QStringLiteral("Name, Klasse oder Gruppe filtern…"));
    filter_row->addWidget(new QLabel(QStringLiteral("Urkunde"), page));
    filter_row->addWidget(cmb_cert_type_filter);
    filter_row->addWidget(new QLabel(QStringLiteral("Gruppe"), page));
    filter_row->addWidget(cmb_cert_group);
    filter_row->addWidget(new QLabel(QStringLiteral("Geschlecht"), page));
    filter_row->addWidget(cmb_cert_gender);
    filter_row->addWidget(edt_cert_search, 1);
    preview_layout->addLayout(filter_row);
    cert_meta_label = muted_label(kNothingImported, page);
    preview_layout->addWidget(cert_meta_label);
    cert_preview_model = new DataTableModel({}, page);
    cert_preview_table = new QTableView(page);
    cert_preview_table->setModel(cert_preview_model);
    apply_standard_table_view(cert_preview_table);
    // Columns are sized from the visible rows and a sample of 200 more: measuring the texts of
    // thousands of rows after every keystroke in the search field would be a visible pause.
    cert_preview_table->horizontalHeader()->setResizeContentsPrecision(200);
    preview_layout->addWidget(cert_preview_table, 1);
    layout->addWidget(titled_group_box(QStringLiteral("Urkunden-Vorschau"), preview_layout, page),
                      3);

    // 3. The print job.
    auto* form = new QFormLayout();
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* output_row = new QHBoxLayout();
    cert_output = new QLineEdit(page);
    auto* btn_pick_output = new QPushButton(QStringLiteral("Speichern unter…"), page);
    output_row->addWidget(cert_output, 1);
    output_row->addWidget(btn_pick_output);
    form->addRow(form_label(QStringLiteral("PDF-Ausgabe"), page), output_row);
    // The entries work in three ways. "Aktueller Filter" takes the kind from the filter combo
    // above, "Alle Urkunden" uses the full source whatever the filters and the checkbox say, and
    // the name of a kind is handed to the export as it stands.
    cert_print_kind = combo_with(QStringList{kCurrentFilter, kAllKinds} + kind_names(), page);
    QStringList orders;
    // The labels go in the order of kCertificateOrders, because _certificate_job_options uses the
    // chosen position as an index into that array; sorting the entries or inserting one here would
    // select the wrong order.
    for (const services::CertificateOrder order : services::kCertificateOrders) {
        orders << services::certificate_order_label(order);
    }
    cmb_cert_order = combo_with(orders, page);
    auto* job_row = new QHBoxLayout();
    job_row->addWidget(cert_print_kind);
    job_row->addSpacing(14);
    job_row->addWidget(new QLabel(QStringLiteral("Reihenfolge"), page));
    job_row->addWidget(cmb_cert_order);
    job_row->addStretch(1);
    form->addRow(form_label(QStringLiteral("Druckjob"), page), job_row);
    cert_sport_hint = muted_label(
        QStringLiteral("Leichtathletik wird auf dem Vordruck nur mit X markiert."), page);
    // The page's labels keep to one line: a wrapping label would make the scroll area size the
    // page by its preferred height and scroll although everything fits.
    for (QLabel* label : {cert_source_info, cert_meta_label, cert_sport_hint}) {
        label->setWordWrap(false);
    }
    // The source's file name may be longer than the row: the label then gives way (its end is
    // cut; the whole path stands in the field below), since the page does not scroll sideways
    // and would push the buttons out of the window.
    cert_source_info->setMinimumWidth(1);
    form->addRow(form_label(QStringLiteral("Sportart"), page), cert_sport_hint);
    cert_organizer = new QLineEdit(page);
    cert_organizer->setPlaceholderText(QStringLiteral("z. B. Schule / Veranstalter"));
    form->addRow(form_label(QStringLiteral("Veranstalter"), page), cert_organizer);

    auto* offsets = new QWidget(page);
    auto* offsets_row = new QHBoxLayout(offsets);
    offsets_row->setContentsMargins(0, 0, 0, 0);
    offsets_row->setSpacing(10);
    const auto make_offset = [offsets] {
        auto* input = new CalibrationOffsetInput(offsets);
        input->setRange(-30.0, 30.0);
        input->setDecimals(1);
        input->setSingleStep(0.5);
        input->setSuffix(QStringLiteral(" mm"));
        return input;
    };
    cert_offset_x = make_offset();
    cert_offset_y = make_offset();
    offsets_row->addWidget(new QLabel(QStringLiteral("X"), offsets), 0, Qt::AlignVCenter);
    offsets_row->addWidget(cert_offset_x, 0, Qt::AlignVCenter);
    offsets_row->addSpacing(14);
    offsets_row->addWidget(new QLabel(QStringLiteral("Y"), offsets), 0, Qt::AlignVCenter);
    offsets_row->addWidget(cert_offset_y, 0, Qt::AlignVCenter);
    offsets_row->addStretch(1);
    form->addRow(form_label(QStringLiteral("Korrektur"), page), offsets);

    chk_cert_filtered =
        new QCheckBox(QStringLiteral("Nur aktuell gefilterte Vorschau exportieren"), page);
    // Checked from the start, so a job covers just the rows the filters leave until the teacher
    // unticks it or picks "Alle Urkunden".
    chk_cert_filtered->setChecked(true);
    form->addRow(QString(), chk_cert_filtered);
    chk_cert_test_page = new QCheckBox(QStringLiteral("Kalibrier-Testseite voranstellen"), page);
    form->addRow(QString(), chk_cert_test_page);
    cert_print_hint = new QPlainTextEdit(page);
    cert_print_hint->setObjectName(QStringLiteral("ReadOnlyPane"));
    cert_print_hint->setReadOnly(true);
    // All five lines at every window size: where the page is too low, it scrolls instead of
    // squeezing the pane to a line or two.
    cert_print_hint->setFixedHeight(110);
    cert_print_hint->setPlainText(kPrintHint);
    form->addRow(QStringLiteral("Hinweis"), cert_print_hint);
    auto* btn_print = primary_button(QStringLiteral("Druck-PDF erzeugen"), page);
    btn_cert_print = new QPushButton(QStringLiteral("Drucken…"), page);
    auto* print_row = new QHBoxLayout();
    print_row->addWidget(btn_print);
    print_row->addWidget(btn_cert_print);
    print_row->addStretch(1);
    form->addRow(QString(), print_row);

    // 4. Beside the print job, the pages it prints, changing with every control of the job.
    auto* preview_box_layout = new QVBoxLayout();
    cert_print_preview = new CertificatePrintPreview(page);
    preview_box_layout->addWidget(cert_print_preview);
    auto* job_columns = new QHBoxLayout();
    job_columns->setSpacing(16);
    job_columns->addWidget(titled_group_box(QStringLiteral("Druck-PDFs für Vordrucke"), form, page),
                           1);
    job_columns->addWidget(
        titled_group_box(QStringLiteral("Druckvorschau"), preview_box_layout, page), 1);
    layout->addLayout(job_columns, 0);

    connect(btn_import, &QPushButton::clicked, this, &CertificatePage::import_certificate_results);
    connect(btn_use_latest_eval, &QPushButton::clicked, this,
            &CertificatePage::use_latest_evaluation_for_certificates);
    connect(cmb_cert_type_filter, &QComboBox::currentTextChanged, this,
            &CertificatePage::_apply_certificate_filters);
    connect(cmb_cert_type_filter, &QComboBox::currentTextChanged, this,
            &CertificatePage::_update_certificate_output_name);
    connect(cmb_cert_group, &QComboBox::currentTextChanged, this,
            &CertificatePage::_apply_certificate_filters);
    connect(cmb_cert_gender, &QComboBox::currentTextChanged, this,
            &CertificatePage::_apply_certificate_filters);
    connect(edt_cert_search, &QLineEdit::textChanged, this,
            &CertificatePage::_apply_certificate_filters);
    connect(cert_print_kind, &QComboBox::currentTextChanged, this,
            &CertificatePage::_update_certificate_output_name);
    // textEdited is sent for typing but not for setText, so the names written by
    // _update_certificate_output_name do not count as the teacher's choice. With textChanged the
    // first proposal would already fix the name for good.
    connect(cert_output, &QLineEdit::textEdited, this,
            &CertificatePage::_on_certificate_output_edited);
    connect(btn_pick_output, &QPushButton::clicked, this,
            &CertificatePage::pick_certificate_output);
    connect(btn_print, &QPushButton::clicked, this, &CertificatePage::run_certificate_export);
    connect(btn_cert_print, &QPushButton::clicked, this, &CertificatePage::print_certificates);
    // Every control of the job changes the preview (the filters through
    // _apply_certificate_filters).
    for (QComboBox* combo : {cert_print_kind, cmb_cert_order}) {
        connect(combo, &QComboBox::currentIndexChanged, this,
                &CertificatePage::_update_print_preview);
    }
    for (QCheckBox* check : {chk_cert_filtered, chk_cert_test_page}) {
        connect(check, &QCheckBox::toggled, this, &CertificatePage::_update_print_preview);
    }
    // The organiser and the offsets change only what a page shows, not which pages there are.
    connect(cert_organizer, &QLineEdit::textChanged, this,
            &CertificatePage::_update_print_preview_drawing);
    for (CalibrationOffsetInput* offset : {cert_offset_x, cert_offset_y}) {
        connect(offset, &CalibrationOffsetInput::valueChanged, this,
                &CertificatePage::_update_print_preview_drawing);
    }

    // No signal has been sent for the starting state, so both updates are called once by hand.
    // With "Aktueller Filter" and "Alle Urkunden" selected, the first proposes
    // fxl_urkundendruck_alle_urkunden.pdf in the default folder; the second shows that nothing has
    // been imported.
    _update_certificate_output_name();
    _update_print_preview();
    setWidget(page);
    // The shell's background shows through, as on the other pages.
    viewport()->setAutoFillBackground(false);
    // setWidget turns this property on for the widget it takes over, so it can only be switched
    // off after that call.
    page->setAutoFillBackground(false);
    // While the page scrolls, a gap keeps the boxes' corners clear of the scroll bar.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, page, [layout](int, int maximum) {
        // The maximum is above 0 when the page is higher than the viewport: 0 gives a right margin
        // of 0, 120 gives 8. The connection has `page` as its context and ends with it, so
        // `layout` is not used after the page is gone.
        layout->setContentsMargins(0, 0, maximum > 0 ? 8 : 0, 0);
    });
}

void CertificatePage::_set_preview_row_height(int height) {
    cert_preview_table->verticalHeader()->setDefaultSectionSize(height);
    _reserve_certificate_preview_rows();
}

void CertificatePage::_reserve_certificate_preview_rows() {
    QTableView* table = cert_preview_table;
    table->ensurePolished(); // the style sheet's border and padding make the margins
    const QMargins margins = table->contentsMargins();
    // With margins of 1 px above and below, a header of 30, rows of 28 and a scroll bar of 14,
    // this gives 1 + 30 + 4 * 28 + 14 + 1 = 158 px. The scroll bar is counted even while it is
    // hidden, so the fourth row stays visible when it appears.
    table->setMinimumHeight(margins.top() + header_line_height(table->horizontalHeader()) +
                            kPreviewRows * table->verticalHeader()->defaultSectionSize() +
                            table->horizontalScrollBar()->sizeHint().height() + margins.bottom());
    // Has to follow setMinimumHeight, because it records the minimum height set in code; otherwise
    // the next polish would put the style sheet's floor in its place.
    keep_minimum_heights(table);
}

void CertificatePage::import_certificate_results() {
    const QString path = host_._pick_open_file(
        QStringLiteral("Auswertung für Urkunden importieren"), core::get_default_import_dir(),
        QStringLiteral("Auswertung (*.xlsx *.xls *.csv);;Alle "
                       "Dateien (*)"));
    if (path.isEmpty()) {
        return;
    }
    _load_certificate_source(path);
}

void CertificatePage::_load_certificate_source(const QString& path) {
    // Read and prepared in the background: a district's workbook, or an .xls file converted by
    // a program of its own, would otherwise hold the window.
    struct Loaded {
        core::DataTable table;
        QString error;
    };
    // Shared by the task, which fills it, and the callback, which reads it. The shared pointer
    // keeps it alive after this method has returned, and the table does not have to travel through
    // the QVariant result.
    auto loaded = std::make_shared<Loaded>();
    // The closure holds no `this`: the task touches neither widgets nor members of the page, only
    // `loaded` and its own copy of the path. Exceptions end here as a text, and the callback takes
    // an empty error for success.
    auto task = [loaded, path]() -> QVariant {
        try {
            loaded->table =
                services::prepare_certificate_source(services::_read_certificate_source(path));
        } catch (const std::exception& e) {
            loaded->error = core::error_message(e);
        } catch (...) {
            loaded->error = QStringLiteral("Die Datei konnte nicht gelesen werden.");
        }
        return {};
    };
    const QString shown_before = cert_source_info->text();
    // The callback keeps the value source_changes_ has now. Suppose it is 2 when the read begins
    // and the teacher takes over the latest evaluation meanwhile: _show_certificate_source raises
    // it to 3, the numbers differ, and the file's table is dropped with a status message instead
    // of replacing the newer choice.
    auto take_over = [this, loaded, path, shown_before,
                      changes_before = source_changes_](const QVariant&) {
        // The teacher chose another source while the file was read: that choice stands.
        const bool chosen_meanwhile = source_changes_ != changes_before;
        if (!loaded->error.isEmpty()) {
            if (!chosen_meanwhile) {
                cert_source_info->setText(shown_before);
            }
            host_._show_message(QMessageBox::Critical, QStringLiteral("Fehler"), loaded->error);
            return;
        }
        if (chosen_meanwhile) {
            host_._set_status(QStringLiteral("„%1“ wurde nicht übernommen: Inzwischen wurde eine "
                                             "andere Auswertung gewählt.")
                                  .arg(QFileInfo(path).fileName()));
            return;
        }
        _show_certificate_source(std::move(loaded->table), QFileInfo(path).fileName(), path);
        host_._set_status(QStringLiteral("Auswertung für Urkunden importiert."));
    };
    if (host_._start_read(std::move(task), std::move(take_over), false)) {
        cert_source_info->setText(
            QStringLiteral("„%1“ wird gelesen…").arg(QFileInfo(path).fileName()));
    }
}

void CertificatePage::use_latest_evaluation_for_certificates() {
    if (latest_summary_df.empty()) {
        host_._show_message(QMessageBox::Information,
                            QStringLiteral("Keine Auswertung im Speicher"),
                            QStringLiteral("Bitte zuerst eine Auswertung erstellen."));
        return;
    }
    try {
        _set_certificate_source_df(latest_summary_df, kLatestEvaluation);
        host_._set_status(QStringLiteral("Letzte Auswertung für Urkundendruck übernommen."));
    } catch (const std::exception& e) {
        host_._show_message(QMessageBox::Critical, QStringLiteral("Fehler"),
                            core::error_message(e));
    }
}

// Only stores the table for the button "Letzte Auswertung übernehmen". The source on show, its
// filters and the preview do not change here.
void CertificatePage::_keep_latest_summary(const core::DataTable& summary) {
    replace_in_background(latest_summary_df, summary);
}

void CertificatePage::_take_over_exported_summary(const core::DataTable& summary) {
    try {
        _set_certificate_source_df(summary, kLatestEvaluation);
    } catch (...) {
        // The workbook is written; the page can still load it from the file.
        return;
    }
    emit exported_summary_taken_over();
}

void CertificatePage::_set_certificate_source_df(const core::DataTable& table, const QString& label,
                                                 const QString& source_path) {
    // Throws before anything changes, so a refused table leaves the page as it was.
    _show_certificate_source(services::prepare_certificate_source(table), label, source_path);
}

// File, latest evaluation and export all end here, with a table that must already have been
// through prepare_certificate_source. Table, counter and path are replaced first, then the texts
// and the group list; the filters run last because they work on the new table and the new list.
void CertificatePage::_show_certificate_source(core::DataTable prepared, const QString& label,
                                               const QString& source_path) {
    replace_in_background(certificate_source_df, std::move(prepared));
    ++source_changes_;
    certificate_source_file = source_path;

    cert_source_path->setText(source_path.isEmpty() ? label : source_path);
    // One pass of arg(): a "%2" inside a file name stays as it is.
    cert_source_info->setText(QStringLiteral("%1 • %2 Zeilen")
                                  .arg(label, QString::number(certificate_source_df.row_count())));

    {
        // clear() and the first addItem() change the current text and would each run the filters
        // on a half-filled list. The inner block ends the blocker before the one deliberate call
        // below.
        const QSignalBlocker blocker(cmb_cert_group);
        cmb_cert_group->clear();
        cmb_cert_group->addItem(kAllGroups);
        // The source holds no missing cells: every row's group is among these.
        cmb_cert_group->addItems(core::distinct_texts(
            certificate_source_df, certificate_source_df.column_index(core::col::kWertungsgruppe)));
        // The choice of group goes back to all, since its values belong to the former source.
        // Kind, sex and search text are left alone and apply to the new rows at once.
        cmb_cert_group->setCurrentIndex(0);
    }
    _apply_certificate_filters();
}

// The filters narrow one list of row numbers in turn, and rows are copied only at the end. With
// five rows, the kind may leave 0, 2 and 4, the group 2 and 4, and the search 4: only row 4 is
// then taken. The order of the filters does not change the result, as a row has to pass all of
// them.
void CertificatePage::_apply_certificate_filters() {
    const core::DataTable& source = certificate_source_df;
    if (source.empty()) {
        certificate_filtered_df = core::DataTable();
        cert_preview_model->set_table({});
        cert_meta_label->setText(kNothingImported);
        _update_print_preview();
        return;
    }

    std::vector<int> rows(static_cast<size_t>(source.row_count()));
    for (int row = 0; row < source.row_count(); ++row) {
        rows[static_cast<size_t>(row)] = row;
    }
    // A negative index stands for a missing column. Each filter below checks for it, so a missing
    // column switches its filter off instead of removing every row.
    const int urkunde = source.column_index(core::col::kUrkunde);
    const int group = source.column_index(core::col::kWertungsgruppe);
    const int sex = source.column_index(core::col::kGeschlecht);
    const auto lowered = [&source](int row, int col) {
        return source.cell_text(row, col).toLower();
    };

    // "Alle Urkunden" names no kind. A row passes as the renderer would print it.
    const auto kind = core::read_certificate_kind(cmb_cert_type_filter->currentText());
    if (kind && urkunde >= 0) {
        keep_rows(rows, [&](int row) {
            // Two optionals are compared here: a cell that names no kind yields an empty one,
            // which is unequal to the chosen kind, so the row is dropped.
            return core::read_certificate_kind(source.at(row, urkunde)) == kind;
        });
    }

    const QString group_value = cmb_cert_group->currentText().trimmed();
    if (!group_value.isEmpty() && group_value != kAllGroups && group >= 0) {
        keep_rows(rows, [&](int row) { return source.cell_text(row, group) == group_value; });
    }

    // Both sides are lowered, so a cell "W" passes for the choice "w", and "Alle" becomes the
    // "alle" that switches the filter off.
    const QString sex_value = cmb_cert_gender->currentText().trimmed().toLower();
    if (!sex_value.isEmpty() && sex_value != QLatin1String("alle") && sex >= 0) {
        keep_rows(rows, [&](int row) { return lowered(row, sex) == sex_value; });
    }

    const QString search = edt_cert_search->text().trimmed().toLower();
    if (!search.isEmpty()) {
        // One text per row over neighbouring columns, so "anna m" finds Anna Meyer.
        std::vector<int> searched;
        for (const QLatin1StringView name :
             {core::col::kVorname, core::col::kNachname, core::col::kKlasse,
              core::col::kWertungsgruppe, core::col::kUrkunde}) {
            const int col = source.column_index(name);
            if (col >= 0) {
                searched.push_back(col);
            }
        }
        keep_rows(rows, [&](int row) {
            // Each cell gets a space before it, so neighbouring words stay apart: Anna, Meyer and
            // 5a are searched as "anna meyer 5a". The order of the columns counts: "meyer 5a"
            // finds this row, "meyer anna" does not. The search text is trimmed, so the spaces at
            // the start do not affect a match.
            QString text = QStringLiteral(" ");
            for (int col : searched) {
                text += u' ';
                text += source.cell_text(row, col);
            }
            return text.toLower().contains(search);
        });
    }

    // Without a filter that leaves a row out, the source itself is shown: no copy of its cells.
    replace_in_background(
        certificate_filtered_df,
        static_cast<int>(rows.size()) == source.row_count() ? source : source.take_rows(rows));
    cert_preview_model->set_table(_compact_preview_df(certificate_filtered_df));

    QString meta = QStringLiteral("%1 Datensätze in der Vorschau").arg(rows.size());
    if (urkunde >= 0) {
        // Counted as the renderer reads a row, so the counts are the certificates it prints.
        std::array<int, core::kCertificateKinds.size()> per_kind{};
        for (int row = 0; row < certificate_filtered_df.row_count(); ++row) {
            if (const auto row_kind =
                    core::read_certificate_kind(certificate_filtered_df.at(row, urkunde))) {
                // The kind's numeric value is the index, so the values of the enum have to run
                // from 0 without gaps and stay below the length of kCertificateKinds. A row whose
                // kind cannot be read is not counted here, though it is part of the total.
                ++per_kind[static_cast<size_t>(*row_kind)];
            }
        }
        QStringList counts;
        for (const core::CertificateKind each : core::kCertificateKinds) {
            // Kinds without a row are left out. Three rows of Ehrenurkunde and nine of
            // Siegerurkunde give "12 Datensätze in der Vorschau • Ehrenurkunde: 3 | Siegerurkunde:
            // 9".
            if (const int count = per_kind[static_cast<size_t>(each)]; count > 0) {
                counts.push_back(
                    QStringLiteral("%1: %2").arg(core::certificate_kind_name(each)).arg(count));
            }
        }
        if (!counts.isEmpty()) {
            meta += QStringLiteral(" • ") + counts.join(QStringLiteral(" | "));
        }
    }
    cert_meta_label->setText(meta);
    _update_print_preview();
}

QString CertificatePage::_certificate_output_slug() const {
    QString source = cert_print_kind->currentText();
    // With "Aktueller Filter" selected the name follows the filter combo: "Siegerurkunde" there
    // gives the slug of that kind. "Alle Urkunden", in either combo, names no kind and ends at the
    // fixed text below.
    if (source == kCurrentFilter) {
        source = cmb_cert_type_filter->currentText();
    }
    // The renderer's own reading of a kind request, so the name says what will be printed.
    if (const auto kind = core::read_certificate_kind(source)) {
        return core::certificate_kind_slug(*kind);
    }
    return QStringLiteral("alle_urkunden");
}

void CertificatePage::_update_certificate_output_name() {
    const QString current = cert_output->text().trimmed();
    // The teacher's name stays (the renderer adds the kind where it writes several files); a
    // proposed one follows the job.
    const QString name =
        certificate_output_chosen
            ? QFileInfo(current).fileName()
            : QStringLiteral("fxl_urkundendruck_%1.pdf").arg(_certificate_output_slug());
    // The folder is kept while the name changes: /drucke/a.pdf becomes /drucke/ plus the new
    // proposal. A bare name such as a.pdf has the path ".", and an empty field has none; both go
    // to the default folder.
    const QString folder = current.isEmpty() ? QString() : QFileInfo(current).path();
    if (folder.isEmpty() || folder == QLatin1String(".")) {
        cert_output->setText(core::default_output_path(name));
    } else {
        cert_output->setText(QDir::toNativeSeparators(QDir(folder).filePath(name)));
    }
}

void CertificatePage::pick_certificate_output() {
    const QString path =
        host_._pick_save_file(QStringLiteral("Druck-PDF speichern"), cert_output->text(),
                              QStringLiteral("PDF Datei (*.pdf)"));
    if (!path.isEmpty()) {
        cert_output->setText(QDir::toNativeSeparators(path));
        // setText does not send textEdited, so the choice made in the dialog has to be recorded
        // here.
        certificate_output_chosen = true;
    }
}

void CertificatePage::_on_certificate_output_edited(const QString& text) {
    // Emptying the field, or leaving only blanks, gives the name back to the page: the next change
    // of the filter kind or the print kind writes a proposal again.
    certificate_output_chosen = !text.trimmed().isEmpty();
}

// The one check before preview, export and printing; no value means the job may go ahead. The
// empty source is asked about first, because it leaves the filtered table empty too and the
// message about the filter would then mislead.
std::optional<CertificatePage::Refusal> CertificatePage::_certificate_job_refusal() const {
    if (certificate_source_df.empty()) {
        return Refusal{QMessageBox::Warning, QStringLiteral("Fehler"),
                       QStringLiteral("Bitte zuerst eine fertige Auswertung importieren.")};
    }
    const bool full_source = cert_print_kind->currentText().trimmed() == kAllKinds;
    // A filter that leaves no row would otherwise print the whole school as "gefilterten".
    if (!full_source && chk_cert_filtered->isChecked() &&
        certificate_filtered_df.row_count() == 0) {
        return Refusal{QMessageBox::Warning, QStringLiteral("Hinweis"),
                       QStringLiteral("Der aktuelle Filter enthält keine Datensätze.")};
    }
    return std::nullopt;
}

services::CertificateOptions CertificatePage::_certificate_job_options() const {
    const QString job = cert_print_kind->currentText().trimmed();
    const bool full_source = job == kAllKinds;
    // The filtered table already reflects kind, group, sex and search. With the checkbox off the
    // full source goes out, yet under "Aktueller Filter" the kind of the filter combo is still
    // handed on, while group, sex and search no longer count. _certificate_job_refusal makes the
    // same decision, so both have to change together.
    const bool filtered = !full_source && chk_cert_filtered->isChecked();
    services::CertificateOptions options;
    options.summary_df = filtered ? certificate_filtered_df : certificate_source_df;
    QString kind = job;
    // "Aktueller Filter" with "Siegerurkunde" in the filter becomes "Siegerurkunde"; with "Alle
    // Urkunden" in the filter it becomes "Alle"; a job chosen as "Alle Urkunden" is passed on
    // unchanged.
    if (job == kCurrentFilter) {
        kind = cmb_cert_type_filter->currentText();
        if (kind == kAllKinds) {
            kind = QStringLiteral("Alle");
        }
    }
    options.out_pdf = cert_output->text().trimmed();
    options.certificate_kind = kind;
    options.competition = QStringLiteral("Leichtathletik");
    options.organizer = cert_organizer->text().trimmed();
    options.offset_x_mm = cert_offset_x->value();
    options.offset_y_mm = cert_offset_y->value();
    options.include_test_page = chk_cert_test_page->isChecked();
    options.filtered_only = filtered;
    options.source_path = certificate_source_file; // no PDF may replace the file read
    // currentIndex() is -1 while nothing is selected; cast to size_t that would be a huge index,
    // so it is raised to 0, the first order.
    options.order = services::kCertificateOrders[static_cast<size_t>(
        std::max(0, cmb_cert_order->currentIndex()))];
    return options;
}

void CertificatePage::_update_print_preview() {
    _show_print_preview(true);
}

void CertificatePage::_update_print_preview_drawing() {
    _show_print_preview(false);
}

// `replan` is true when rows, kind, order or test page may have changed, and with them the set of
// pages. It only reaches set_job, since clearing the preview needs no such distinction.
void CertificatePage::_show_print_preview(bool replan) {
    if (cert_print_preview == nullptr) {
        return; // still being built
    }
    if (certificate_source_df.empty()) {
        cert_print_preview->clear(kNothingImported);
    } else if (const auto refusal = _certificate_job_refusal()) {
        cert_print_preview->clear(refusal->text);
    } else {
        cert_print_preview->set_job(_certificate_job_options(), replan);
    }
}

void CertificatePage::run_certificate_export() {
    if (const auto refusal = _certificate_job_refusal()) {
        host_._show_message(refusal->icon, refusal->title, refusal->text);
        return;
    }
    services::CertificateOptions options = _certificate_job_options();
    // Set here rather than in _certificate_job_options, because the preview takes its job from the
    // same method and gets no progress callback.
    options.progress = host_._progress_callback();

    host_._start_worker(
        [options = std::move(options)]() -> QVariant {
            return QVariant::fromValue(services::run_certificate_export(options));
        },
        [this](const QVariant& result) {
            _on_certificate_export_success(result.value<services::CertificateExportResult>());
        },
        {QStringLiteral("Erstelle Urkunden-PDF…"), QStringLiteral("Urkunden-PDF fehlgeschlagen.")});
}

void CertificatePage::_on_certificate_export_success(
    const services::CertificateExportResult& result) {
    QStringList files = result.created_pdfs;
    if (files.isEmpty() && !result.out_pdf.isEmpty()) {
        files.push_back(result.out_pdf);
    }
    QStringList shown;
    for (const QString& file : files) {
        shown.push_back(QDir::toNativeSeparators(file));
    }
    host_._set_status(QStringLiteral("Urkunden-PDF fertig."));
    const QString message =
        QStringLiteral(
            "Druck-PDF erstellt:\n%1\n\nDatensätze: %2\nQuelle: %3 importierten Ergebnisse")
            .arg(shown.join(u'\n'), QString::number(result.count),
                 result.filtered_only ? QStringLiteral("gefilterten") : QStringLiteral("vollen"));
    // One file is offered even when several were written: out_pdf if it is set, else the first of
    // the list. value(0) returns an empty string for an empty list, where access by index would
    // not be allowed.
    host_._offer_to_open_file(QStringLiteral("Erfolgreich"), message,
                              result.out_pdf.isEmpty() ? files.value(0) : result.out_pdf,
                              QStringLiteral("PDF öffnen"));
}

// One "Drucken…": the printer as the teacher set it up, the job and what was printed so far.
struct CertificatePage::PrintRun {
    // Each step's closure holds the run by shared pointer, so the printer, the options and the
    // planned documents live until the last step is over, although print_certificates has returned
    // before.
    std::unique_ptr<QPrinter> printer;
    services::CertificateOptions options;
    std::vector<services::CertificateDocument> documents;
    QString file; // the printer's output file, when it writes one
    QStringList printed;
};

void CertificatePage::print_certificates() {
    if (const auto refusal = _certificate_job_refusal()) {
        host_._show_message(refusal->icon, refusal->title, refusal->text);
        return;
    }
    if (!host_._printer_available()) {
        host_._show_message(
            QMessageBox::Information, QStringLiteral("Hinweis"),
            QStringLiteral("Es ist kein Drucker eingerichtet. Bitte zuerst einen Drucker in den "
                           "Systemeinstellungen einrichten – oder mit „Druck-PDF erzeugen“ eine "
                           "PDF-Datei schreiben und diese später drucken."));
        return;
    }
    auto run = std::make_shared<PrintRun>();
    run->options = _certificate_job_options();
    run->options.progress = host_._progress_callback();
    try {
        run->documents = services::plan_certificate_documents(run->options);
    } catch (const std::exception& e) {
        host_._show_message(QMessageBox::Critical, QStringLiteral("Fehler"),
                            core::error_message(e));
        return;
    }
    run->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Gives the dialog the settings of the first document to start from. Each document, the first
    // included, is prepared again in _print_next_document, then with the chosen file name.
    prepare_printer_for(*run->printer, run->documents.front(), QString(), false);
    if (!host_._ask_print_setup(*run->printer, QStringLiteral("Urkunden drucken"))) {
        return;
    }
    // Read once after the dialog, as each document is prepared from this original name while the
    // printer's own output file may change from one to the next. It stays empty when the output is
    // not a PDF, and the later steps use that to tell the two cases apart.
    run->file = run->printer->outputFormat() == QPrinter::PdfFormat ? run->printer->outputFileName()
                                                                    : QString();
    _print_next_document(run, 0);
}

// Handles one document, then calls itself with index + 1 from the callback of the print task, so
// the next request for paper waits for that callback. For two documents it is entered with 0, 1
// and 2; the last call finds index equal to the number of documents and shows the summary.
void CertificatePage::_print_next_document(const std::shared_ptr<PrintRun>& run, size_t index) {
    if (index == run->documents.size()) {
        host_._set_status(QStringLiteral("Urkunden gedruckt."));
        host_._show_message(QMessageBox::Information, QStringLiteral("Erfolgreich"),
                            QStringLiteral("Gedruckt:\n%1").arg(run->printed.join(u'\n')));
        return;
    }
    const services::CertificateDocument& document = run->documents[index];
    const QString form = form_to_load(document);
    const QString ask = QStringLiteral("Druckjob %1 von %2: %3 %4.\n\nBitte jetzt die Vordrucke "
                                       "%5 in den Drucker legen und dann „OK“ wählen.")
                            .arg(index + 1)
                            .arg(run->documents.size())
                            .arg(pages_text(document.page_count()))
                            .arg(core::certificate_kind_label(document.kind), form);
    // Cancelling ends the whole run, not just this document: jobs already printed stay printed,
    // and the closing summary is not shown.
    if (host_._show_message(QMessageBox::Information, QStringLiteral("Vordrucke einlegen"), ask,
                            QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
        host_._set_status(QStringLiteral("Drucken abgebrochen."));
        return;
    }
    prepare_printer_for(*run->printer, document, run->file, run->documents.size() > 1);
    // Read after prepare_printer_for, which is given the file name and whether there are several
    // documents, so the text names the output file as set for this document.
    const QString target = run->file.isEmpty()
                               ? QStringLiteral("an „%1“").arg(run->printer->printerName())
                               : QDir::toNativeSeparators(run->printer->outputFileName());
    host_._start_worker(
        [run, index]() -> QVariant {
            print_certificate_document(*run->printer, run->options, run->documents[index],
                                       run->options.progress);
            return {};
        },
        [this, run, index, form, target](const QVariant&) {
            // `form` and `target` were fixed before the task began, because the printer is
            // prepared anew for the next document. The line is added only now, so `printed` lists
            // finished jobs and not planned ones.
            run->printed << QStringLiteral("%1: %2 %3")
                                .arg(form)
                                .arg(pages_text(run->documents[index].page_count()))
                                .arg(target);
            _print_next_document(run, index + 1);
        },
        {QStringLiteral("Drucke %1…").arg(core::certificate_kind_label(document.kind)),
         QStringLiteral("Drucken fehlgeschlagen.")});
}

} // namespace fxl::app
