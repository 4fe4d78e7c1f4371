/*
 * Runs the evaluation of results files: the teacher collects CSV files, sets grouping and
 * discipline profile, then previews or exports the ranking. Files are read in a background task
 * begun by _read_results; _take_reading moves the outcome into the page and drops it if the file
 * list has changed since. The raw table it leaves behind feeds the category chips, the grouping
 * dialog and the check before a run. A run works on a snapshot of the settings and returns its
 * evaluation together with the data findings, which _store_latest_results takes over as far as the
 * page has not changed meanwhile. While a reading is pending, an action of the teacher's waits in
 * one slot and then starts again from its beginning.
 */
#include "fxl_modern/app/pages/evaluation_page.h"

#include "fxl_modern/app/dialogs/data_findings_dialog.h"
#include "fxl_modern/app/dialogs/data_preview_dialog.h"
#include "fxl_modern/app/dialogs/discipline_profile_dialog.h"
#include "fxl_modern/app/dialogs/group_config_dialog.h"
#include "fxl_modern/app/dialogs/import_assistant_dialog.h"
#include "fxl_modern/app/look/minimum_heights.h"
#include "fxl_modern/app/shell/page_host.h"
#include "fxl_modern/app/shell/release_in_background.h"
#include "fxl_modern/app/widgets/csv_file_list.h"
#include "fxl_modern/app/widgets/layout_helpers.h"
#include "fxl_modern/core/column_names.h"
#include "fxl_modern/core/default_paths.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/group_functions.h"
#include "fxl_modern/core/student_master.h"
#include "fxl_modern/services/data_check.h"
#include "fxl_modern/services/data_findings_report.h"
#include "fxl_modern/services/discipline_profile.h"
#include "fxl_modern/services/evaluation_export.h"
#include "fxl_modern/services/loaders.h"
#include "fxl_modern/services/ranking_engine.h"
#include "fxl_modern/services/required_categories.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <utility>

namespace fxl::app {

namespace {

const QString kAllCategoriesNeeded =
    QStringLiteral("Es werden Sprint, Sprung, Wurf und Ausdauer benötigt.");
const QString kNoProfile = QStringLiteral("Noch kein Profil aufgebaut.");
const QString kStaleNote =
    QStringLiteral("Änderungen erkannt. Vorschau bei Bedarf über „Vorschau“.");
const QString kNoFilesForRun = QStringLiteral("Bitte mindestens eine CSV-Datei auswählen.");
// Beside a results file in the list that cannot be read; the tooltip gives the cause.
const QString kUnreadableMark = QStringLiteral("  – nicht lesbar");
// The profile summary names this many disciplines, between its count line and the line for
// the others.
constexpr int kSummaryDisciplines = 4;

// A muted text that keeps the height of its longest form from the start, so that what stands
// below it does not move when the text grows: the profile summary runs from one line (no
// profile) to the count line, four disciplines and the closing line.
class ReservedLinesLabel final : public QLabel {
public:
    // The number of lines counts text lines as written, without wrapping. The profile summary
    // passes 6: the count line, four disciplines and the closing line.
    ReservedLinesLabel(const QString& text, int lines, QWidget* parent)
        : QLabel(text, parent)
        , lines_(lines) {
        setObjectName(QStringLiteral("MutedLabel"));
        // With wrapping on, the label's height depends on its width, so the reserve has to be
        // applied in heightForWidth as well as in the two size hints.
        setWordWrap(true);
        // A short text stands where the first line of the long one does.
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    // Layouts ask a wrapping label for this height rather than for its size hint. Without the
    // override a one-line text would get one line of room, and the widgets below would jump once
    // the summary grows.
    int heightForWidth(int width) const override {
        return std::max(QLabel::heightForWidth(width), reserved());
    }
    // Both hints carry the reserve: the preferred one so that the layout grants the room, the
    // minimum one so that a small window does not take it back.
    QSize sizeHint() const override { return with_reserve(QLabel::sizeHint()); }
    QSize minimumSizeHint() const override { return with_reserve(QLabel::minimumSizeHint()); }

private:
    // Taken from the font each time: the style sheet sets the muted size after construction.
    int reserved() const {
        // With 6 lines, a line spacing of 16 pixels and no margins this gives 96 pixels. The
        // label's own margins are added because its text is drawn inside them.
        const QMargins margins = contentsMargins();
        return lines_ * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
    }
    // Raises the height and leaves the width alone. A text that needs more than the reserve keeps
    // its larger height, so wrapped lines are not cut off.
    QSize with_reserve(QSize size) const {
        size.setHeight(std::max(size.height(), reserved()));
        return size;
    }

    int lines_;
};

// A titled group box whose first line is plain text: without more room above, the text
// touches the box's title.
QGroupBox* text_first_group_box(const QString& title, QLayout* inner, QWidget* parent) {
    // The margins are set after the box is built, so that they replace whatever titled_group_box
    // gave the layout. The top gets 14 pixels, the other sides 10.
    QGroupBox* box = titled_group_box(title, inner, parent);
    inner->setContentsMargins(10, 14, 10, 10);
    return box;
}

// The end of the line that opens the findings.
const QString kShowFindings = QStringLiteral(" – anzeigen…");

} // namespace

// What a run of the page brings back: the evaluation and its data check.
struct CheckedEvaluation {
    // The order of the two fields matters: checked() fills this struct by position, the run's
    // result first and empty findings second.
    services::EvaluationResult result;
    services::DataFindings findings;
};

} // namespace fxl::app

// Lets the struct travel in a QVariant from the task to the callback that ends a run. The macro
// specialises a Qt template, so it stands outside the page's namespace, after the complete type
// and before its use in fromValue and value.
Q_DECLARE_METATYPE(fxl::app::CheckedEvaluation)

namespace fxl::app {

namespace {

// A run's task: the evaluation, then the data check of its result against the roster, which is
// read here, away from the window.
template <typename Run>
WorkerThread::Task checked(Run run, services::DataCheckOptions check, QStringList roster_files,
                           core::StudentMapping roster_mapping) {
    // The task owns copies of all it needs. The teacher may change the grouping or load another
    // roster while it runs, and the check still uses what was set when the button was pressed.
    return [run = std::move(run), check = std::move(check), roster_files = std::move(roster_files),
            roster_mapping = std::move(roster_mapping)] {
        // The evaluation has to come first, since the check works on its result. Exceptions are
        // not caught here: they leave the task, so no result without its findings is passed on.
        CheckedEvaluation checked_run{run(), {}};
        checked_run.findings = services::check_evaluation_data(
            checked_run.result, services::with_roster(check, roster_files, roster_mapping));
        return QVariant::fromValue(std::move(checked_run));
    };
}

} // namespace

// The group lists and the age reference are set before the widgets are built, so that both exist
// by the time a widget's signal can reach a method that reads them.
EvaluationPage::EvaluationPage(PageHost& host, QWidget* parent)
    : QWidget(parent)
    , host_(host) {
    // Gives each basis an empty list, which stands for "no merged groups". The lists are kept per
    // basis, so switching the combo box to another basis and back loses none of them.
    for (const QString& basis : core::group_bases()) {
        group_configs.insert(basis, {});
    }
    // Ages count from today until the grouping dialog is accepted with another date;
    // _open_group_dialog then stores that date here for the next runs.
    age_reference = QDate::currentDate();
    _build_eval_page();
}

// Creates the widgets pane by pane and connects them at the very end. What later methods read or
// change is kept in fields; buttons that are needed for their click alone stay local and belong to
// their parent widget.
void EvaluationPage::_build_eval_page() {
    QVBoxLayout* layout = bare_column(this, 16);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    // Keeps either pane from being dragged shut, which would hide its buttons.
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter);

    // ---- Left pane: files, required categories, grouping.
    auto* left = new QWidget(splitter);
    QVBoxLayout* left_layout = bare_column(left, 14);

    auto* files_layout = new QVBoxLayout();
    eval_files_hint = muted_label(QStringLiteral("Keine CSV-Dateien geladen"), left);
    eval_files_hint->setWordWrap(false);
    auto* btn_import = primary_button(QStringLiteral("CSV-Dateien importieren…"), left);
    files_layout->addLayout(widget_row({eval_files_hint, nullptr, btn_import}));
    eval_file_list = new QListWidget(left);
    // Several rows can be marked at once; remove_selected_eval_files is written for that and also
    // copes with gaps between them.
    eval_file_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    eval_file_list->setMinimumHeight(110);
    eval_file_list->setMaximumHeight(160);
    files_layout->addWidget(eval_file_list);
    auto* btn_remove = new QPushButton(QStringLiteral("Auswahl entfernen"), left);
    auto* btn_raw = new QPushButton(QStringLiteral("Rohdaten"), left);
    files_layout->addLayout(widget_row({btn_remove, nullptr, btn_raw}));
    left_layout->addWidget(
        titled_group_box(QStringLiteral("Auswertungsdateien (CSV)"), files_layout, left));

    auto* status_layout = new QVBoxLayout();
    auto* chips_row = new QHBoxLayout();
    chips_row->setSpacing(10);
    // A chip is stored under its category's key, and _update_category_status walks the same list
    // and uses the pointer it finds without a test. A category shown there therefore needs its
    // chip from here. The chips start as missing because no file has been read yet.
    for (const auto& [key, label] : services::REQUIRED_CATEGORIES()) {
        auto* chip = new QLabel(label, left);
        chip->setAlignment(Qt::AlignCenter);
        chip->setMinimumHeight(36);
        chip->setObjectName(QStringLiteral("CategoryChipMissing"));
        category_chips.insert(key, chip);
        chips_row->addWidget(chip);
    }
    status_layout->addLayout(chips_row);
    category_status_label = muted_label(kAllCategoriesNeeded, left);
    status_layout->addWidget(category_status_label);
    left_layout->addWidget(
        titled_group_box(QStringLiteral("Import-Status (Pflichtkategorien)"), status_layout, left));

    auto* grid = new QGridLayout();
    grid->addWidget(new QLabel(QStringLiteral("Wertungsbasis"), left), 0, 0);
    cmb_group_basis = new QComboBox(left);
    // The entries come from the same list that filled group_configs in the constructor, so a basis
    // that can be chosen here has its group list.
    cmb_group_basis->addItems(core::group_bases());
    grid->addWidget(cmb_group_basis, 0, 1);
    auto* btn_groups = new QPushButton(QStringLiteral("Gruppen konfigurieren…"), left);
    grid->addWidget(btn_groups, 0, 2);
    // The construction step right after the pages replaces this text by the current one.
    group_preview_label = muted_label(
        QStringLiteral(
            "Wertung je Klasse (einzeln), standardmäßig getrennt nach Mädchen und Jungen."),
        left);
    grid->addWidget(group_preview_label, 1, 0, 1, 3);
    chk_separate_gender = new QCheckBox(QStringLiteral("Mädchen und Jungen getrennt werten"), left);
    chk_separate_gender->setChecked(true);
    grid->addWidget(chk_separate_gender, 2, 0, 1, 3);
    chk_class_sheets = new QCheckBox(
        QStringLiteral("Bei Klassenstufe zusätzliche Klassenblätter exportieren"), left);
    grid->addWidget(chk_class_sheets, 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    left_layout->addWidget(titled_group_box(QStringLiteral("Gruppierung"), grid, left));
    left_layout->addStretch(1);

    // ---- Right pane: profile, export settings, the two runs.
    auto* right = new QWidget(splitter);
    QVBoxLayout* right_layout = bare_column(right, 14);

    auto* profile_layout = new QVBoxLayout();
    // The reserve is 1 + 4 + 1 = 6 lines and must match what _update_profile_status can write.
    // Whoever adds a line to the summary has to raise it here too.
    profile_status_label = new ReservedLinesLabel(kNoProfile, 1 + kSummaryDisciplines + 1, right);
    profile_layout->addWidget(profile_status_label);
    // Below the summary, which stays readable after a load or rebuild; its room is kept while
    // it is hidden, so that the buttons below do not move when it comes and goes.
    preview_stale_label = muted_label(kStaleNote, right);
    QSizePolicy keep_room = preview_stale_label->sizePolicy();
    keep_room.setRetainSizeWhenHidden(true);
    preview_stale_label->setSizePolicy(keep_room);
    preview_stale_label->setVisible(false);
    profile_layout->addWidget(preview_stale_label);
    auto* btn_profile = new QPushButton(QStringLiteral("Profil öffnen…"), right);
    auto* btn_rebuild = new QPushButton(QStringLiteral("Profil neu aufbauen"), right);
    profile_layout->addLayout(widget_row({btn_profile, btn_rebuild, nullptr}));
    right_layout->addWidget(
        text_first_group_box(QStringLiteral("Disziplin-Profil"), profile_layout, right));

    auto* form = new QFormLayout();
    // The label above its field: beside it the label and the button would leave the path
    // field too narrow for a folder and a file name in the narrower of the two panes.
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    // The path can also be typed. It is read from the field, with outer spaces cut off, when a run
    // starts or the name of the findings file is needed.
    eval_output = new QLineEdit(core::default_evaluation_output_path(), right);
    auto* btn_save_as = new QPushButton(QStringLiteral("Speichern unter…"), right);
    form->addRow(QStringLiteral("Excel-Datei"), widget_row({eval_output, btn_save_as}));
    chk_export_csv = new QCheckBox(QStringLiteral("Zusätzlich Gesamt-CSV exportieren"), right);
    form->addRow(chk_export_csv);
    chk_export_compact_pdf =
        new QCheckBox(QStringLiteral("Zusätzlich kompakte Ergebnis-PDF exportieren"), right);
    form->addRow(chk_export_compact_pdf);
    right_layout->addWidget(text_first_group_box(QStringLiteral("Export"), form, right));

    auto* btn_preview = new QPushButton(QStringLiteral("Vorschau"), right);
    auto* btn_export = primary_button(QStringLiteral("Auswertung erstellen"), right);
    right_layout->addLayout(widget_row({btn_preview, btn_export, nullptr}, 12));
    // Below the runs whose findings it counts; nothing of it stands in the way of the export.
    btn_findings = new QPushButton(right);
    btn_findings->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    btn_findings->setVisible(false);
    right_layout->addLayout(widget_row({btn_findings, nullptr}));
    right_layout->addStretch(1);

    splitter->addWidget(left);
    splitter->addWidget(right);
    // Width gained by resizing is shared 4 to 3: a window that grows by 70 pixels gives about 40
    // to the left pane and 30 to the right.
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 3);
    // Start in the same proportion; the size hints alone would squeeze the right pane.
    splitter->setSizes({4000, 3000});

    // Nothing offers another method; the combo only holds the one every run uses.
    cmb_rank_method = new QComboBox(this);
    // The first entry, "min", is what _build_preview_options passes on as the ranking method. The
    // box is in no layout and hidden, so its index stays as set below unless code changes it.
    cmb_rank_method->addItems({QStringLiteral("min"), QStringLiteral("dense")});
    cmb_rank_method->setCurrentIndex(0);
    cmb_rank_method->hide();

    // The connections come last on purpose. Filling the basis box and ticking the gender box above
    // already emit their signals; connected earlier, those would call _on_group_settings_changed
    // while the labels it writes to do not exist yet.
    connect(btn_import, &QPushButton::clicked, this,
            &EvaluationPage::import_eval_files_via_assistant);
    connect(btn_remove, &QPushButton::clicked, this, &EvaluationPage::remove_selected_eval_files);
    connect(btn_raw, &QPushButton::clicked, this, &EvaluationPage::preview_eval_raw_data);
    connect(btn_groups, &QPushButton::clicked, this, &EvaluationPage::open_group_config);
    connect(btn_profile, &QPushButton::clicked, this, &EvaluationPage::open_profile_dialog);
    // A lambda, because clicked carries a bool that a direct connection would pass on as the
    // "silent" argument. Here the call is fixed as not silent: failures are shown and success is
    // put in the status line.
    connect(btn_rebuild, &QPushButton::clicked, this,
            [this] { rebuild_profile_from_files(false); });
    connect(btn_save_as, &QPushButton::clicked, this, &EvaluationPage::pick_eval_output);
    connect(btn_preview, &QPushButton::clicked, this, &EvaluationPage::open_full_ranking_preview);
    connect(btn_export, &QPushButton::clicked, this, &EvaluationPage::run_eval_export);
    connect(btn_findings, &QPushButton::clicked, this, &EvaluationPage::open_findings_dialog);
    connect(cmb_group_basis, &QComboBox::currentTextChanged, this,
            &EvaluationPage::_on_group_settings_changed);
    connect(chk_separate_gender, &QCheckBox::toggled, this,
            &EvaluationPage::_on_group_settings_changed);
    // The class sheets do not appear in the grouping text, so this box marks the preview as stale
    // without rewriting that text.
    connect(chk_class_sheets, &QCheckBox::toggled, this, &EvaluationPage::_mark_preview_stale);
}

// Nothing is computed again here. The text follows the new setting at once, while the ranking
// waits for the next preview or export.
void EvaluationPage::_on_group_settings_changed() {
    _update_group_preview();
    _mark_preview_stale();
}

// ---- Results files -----------------------------------------------------------------------

int EvaluationPage::_add_eval_paths(const QStringList& paths, bool rebuild) {
    // The helper below extends eval_files in place, so the earlier list has to be kept to tell
    // which paths are new. With a and b before and a, b and c after, c alone is entered as not yet
    // reported.
    const QStringList before = eval_files;
    const int taken = append_new_csv_paths(paths, eval_files, eval_file_list);
    if (taken > 0 && rebuild) {
        // Said as the files are read: otherwise the teacher learns it from missing categories.
        for (const QString& path : eval_files) {
            if (!before.contains(path)) {
                unreported_files_.insert(path);
            }
        }
        // The rebuild is silent and keeps the teacher's edits. The paths noted above still make
        // _take_reading name a new file that cannot be read, which a silent reading otherwise does
        // not do.
        rebuild_profile_from_files(true, true);
    }
    // Without a rebuild the files are merely listed here, not read; the hint with the file count
    // and the stale note still have to follow.
    if (taken > 0) {
        _update_category_status();
        _mark_preview_stale();
    }
    return taken;
}

// Nothing on the page changes until both the file choice and the assistant are accepted. The
// status line gives the number the list really took, which can be smaller than the number picked.
void EvaluationPage::import_eval_files_via_assistant() {
    const QStringList paths = host_._pick_open_files(
        QStringLiteral("Auswertungs-CSV auswählen"), core::get_default_import_dir(),
        QStringLiteral("CSV Dateien (*.csv);;Alle Dateien (*)"));
    if (paths.isEmpty()) {
        return;
    }
    ImportAssistantDialog assistant(host_, ImportMode::evaluation, paths, {}, window());
    if (assistant.exec() != QDialog::Accepted) {
        return;
    }
    const int added = _add_eval_paths(paths);
    host_._set_status(
        QStringLiteral("%1 Auswertungsdatei(en) per Assistent übernommen.").arg(added));
}

void EvaluationPage::remove_selected_eval_files() {
    std::vector<int> rows;
    for (const QListWidgetItem* item : eval_file_list->selectedItems()) {
        rows.push_back(eval_file_list->row(item));
    }
    // Rows are removed from the bottom up, because each removal moves the later rows up by one.
    // With rows 1 and 3 marked, taking 3 first leaves row 1 where it was; the other way round, the
    // second step would hit what used to be row 4.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (const int row : rows) {
        // takeItem hands the item over to the caller, so it has to be deleted here. The path at
        // the same index goes with it, as list and eval_files must keep the same order.
        delete eval_file_list->takeItem(row);
        if (row < eval_files.size()) {
            eval_files.removeAt(row);
        }
    }
    // If the last file went, this clears the profile and the raw table at once; otherwise it
    // starts a new reading. Edits to the profile are carried over into the rebuilt one.
    rebuild_profile_from_files(true, true);
    _update_category_status();
    host_._set_status(QStringLiteral("%1 Datei(en) entfernt.").arg(rows.size()));
    _mark_preview_stale();
}

void EvaluationPage::preview_eval_raw_data() {
    // When a reading is pending, this whole method is handed over as the action and runs from the
    // top afterwards, so its checks see the files as they are then. The other actions of the page
    // that need read files begin the same way.
    if (_after_reading([this] { preview_eval_raw_data(); })) {
        return;
    }
    if (eval_files.isEmpty()) {
        host_._show_message(QMessageBox::Warning, QStringLiteral("Fehler"),
                            QStringLiteral("Bitte zuerst Disziplin-CSV-Dateien auswählen."));
        return;
    }
    // Read again: the teacher may have changed a file since it was added.
    _read_results({.by_teacher = true, .report = true, .rebuild_profile = false},
                  [this] { _open_raw_preview(); });
}

void EvaluationPage::_open_raw_preview() {
    // A table alone is not enough: if none of the files could be read, a table without results may
    // still be stored.
    if (!cached_raw_df || _readable_eval_files().isEmpty()) {
        return; // the box has said why
    }
    DataPreviewDialog dialog(QStringLiteral("Vorschau – Rohdaten"), *cached_raw_df, window());
    dialog.exec();
}

// ---- Reading the results files -------------------------------------------------------------

bool EvaluationPage::_after_reading(std::function<void()> action) {
    // True tells the caller to stop, either because its action has been put off or because the box
    // below has turned it down. False means that no reading is pending and the caller goes on
    // itself.
    if (reads_pending == 0) {
        return false;
    }
    if (!host_._reading()) {
        // A task of the teacher's runs, and the reading waits behind it.
        host_._show_message(QMessageBox::Information, QStringLiteral("Hinweis"),
                            QStringLiteral("Es läuft bereits ein Vorgang."));
        return true;
    }
    // There is one slot, so a later action replaces an earlier one. Pressing "Rohdaten" and then
    // "Vorschau" during a reading runs the preview alone.
    after_reading_ = std::move(action);
    return true;
}

// What a reading in the background hands back to the page.
struct EvaluationPage::Reading {
    // The list as it stood when the reading started. Comparing it with the page's list later shows
    // whether the outcome still applies.
    QStringList files;
    services::EvalReading reading;
    std::optional<services::ProfileMap> built; // none when not asked for or not built
    QString error;                             // why the reading or the profile failed
};

// The steps build on each other: the causes are stored before the marks and the box look them up,
// and the table is stored before the chips are judged by it. The follow-up action comes last and
// is skipped after an error.
void EvaluationPage::_take_reading(Reading& done, const ReadRequest& request,
                                   const std::function<void()>& then) {
    // The order of the files counts as well. If c is added while a and b are being read, the
    // outcome for a and b is dropped. unreported_files_ is left untouched here, so the next
    // reading still reports what is new.
    if (done.files != eval_files) {
        _update_category_status();
        return; // the files changed meanwhile; the reading of the new list follows
    }
    unreadable_files.clear();
    QStringList unreadable;
    for (const services::UnreadableFile& file : done.reading.unreadable) {
        unreadable_files.insert(file.path, file.cause);
        // A reading the teacher asked for names all unreadable files, a silent one just those
        // added since the last report. Removing one file therefore does not bring up the known
        // warning about another.
        if (request.report || unreported_files_.contains(file.path)) {
            unreadable.push_back(file.path);
        }
    }
    unreported_files_.clear();
    _update_file_marks();
    // The table is moved out, so done must not be asked for it afterwards. The profile does not
    // need it any more, since the task has already built that from it.
    replace_in_background(cached_raw_df, std::move(done.reading.table));
    if (done.built) {
        // Merging needs three profiles: the new one, the current one with its edits and the one
        // built last time, against which edits can be told apart. built_profile may therefore be
        // overwritten only after this.
        profile = request.keep_edits
                      ? services::keep_profile_edits(*done.built, profile, built_profile)
                      : *done.built;
        built_profile = std::move(*done.built);
        _refresh_profile_table();
        _mark_preview_stale();
    }
    _update_category_status();
    _report_unreadable(unreadable);
    // What was stored above stays in place after an error. If just the profile failed, the raw
    // table is there and the chips are right, while the former profile and its edits remain.
    if (!done.error.isEmpty()) {
        // A profile the data cannot give (no "Disziplin" column) is said by the runs; a
        // reading the teacher asked for says it at once.
        if (request.report) {
            host_._show_message(QMessageBox::Critical, QStringLiteral("Fehler"), done.error);
        }
        return;
    }
    if (then) {
        then();
    }
}

// False means the host refused to start: the page is then unchanged and "then" will not be called.
// Otherwise "then" runs after the outcome has been taken over, provided that it still fits the
// file list and brought no error.
bool EvaluationPage::_read_results(const ReadRequest& request, std::function<void()> then) {
    // Shared by the task, which fills it, and the take-over, which reads it once the task is done.
    // The task's own return value stays empty for that reason, and the task touches no field of
    // the page.
    auto done = std::make_shared<Reading>();
    done->files = eval_files;
    auto task = [done, rebuild = request.rebuild_profile]() -> QVariant {
        // A failure becomes text in done->error, so that the task ends normally and the take-over
        // still runs. That is what counts reads_pending down again and lets a waiting action go
        // ahead.
        try {
            done->reading = services::read_eval_files(done->files);
            if (rebuild) {
                done->built = services::build_profile(done->reading.table);
            }
        } catch (const std::exception& e) {
            done->error = core::error_message(e);
        } catch (...) {
            done->error = QStringLiteral("Die Ergebnisdateien konnten nicht gelesen werden.");
        }
        return {};
    };
    auto take_over = [this, done, request, then = std::move(then)](const QVariant&) {
        // Counted down first, because _take_reading refreshes the category line, which says that
        // files are being read as long as the count is above zero.
        --reads_pending;
        _take_reading(*done, request, then);
        // Whatever the reading brought, an action put off for it runs once the reading's task
        // has left the slot, so that the action may start a task of its own.
        if (reads_pending == 0 && after_reading_) {
            // The slot is emptied before the action is handed on, so an action that has to be put
            // off once more finds it free.
            host_._when_idle(std::exchange(after_reading_, nullptr));
        }
    };
    if (!host_._start_read(std::move(task), std::move(take_over), !request.by_teacher)) {
        return false;
    }
    // Only a reading that really started is counted, as only that one reaches the take-over that
    // counts it down. The category line is refreshed afterwards to show that reading is under way.
    ++reads_pending;
    _update_category_status();
    return true;
}

// Leaves out the files known to have failed and keeps the order of the list. A file that has not
// been read yet still counts as readable.
QStringList EvaluationPage::_readable_eval_files() const {
    QStringList readable;
    for (const QString& path : eval_files) {
        if (!unreadable_files.contains(path)) {
            readable.push_back(path);
        }
    }
    return readable;
}

// Relies on row n of the list showing eval_files[n]. The item's text may carry the mark, so code
// that needs a path must take it from eval_files, not from the item. Rows without a cause are
// reset, which clears the mark of a file that can be read again.
void EvaluationPage::_update_file_marks() {
    for (int row = 0; row < eval_file_list->count() && row < eval_files.size(); ++row) {
        QListWidgetItem* item = eval_file_list->item(row);
        const QString& path = eval_files[row];
        const auto cause = unreadable_files.constFind(path);
        if (cause == unreadable_files.constEnd()) {
            item->setText(path);
            item->setIcon(QIcon());
            item->setToolTip(QString());
        } else {
            item->setText(path + kUnreadableMark);
            item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
            item->setToolTip(*cause);
        }
    }
}

// Expects paths that are entered in unreadable_files, as the causes shown come from there. All
// files go into one box, so a batch of bad files does not open one box after another.
void EvaluationPage::_report_unreadable(const QStringList& paths) {
    if (paths.isEmpty()) {
        return;
    }
    QStringList causes;
    for (const QString& path : paths) {
        causes.push_back(unreadable_files.value(path));
    }
    const QString lead =
        paths.size() == 1
            ? QStringLiteral("Diese Datei kann nicht gelesen werden und wird nicht ausgewertet:")
            : QStringLiteral("Diese Dateien können nicht gelesen werden und werden nicht "
                             "ausgewertet:");
    host_._show_message(QMessageBox::Warning, QStringLiteral("Hinweis"),
                        lead + QStringLiteral("\n\n") + causes.join(QLatin1Char('\n')));
}

// ---- Required categories -----------------------------------------------------------------

QString EvaluationPage::_normalize_required_category(const QString& value) {
    return services::_normalize_required_category(core::Cell(value));
}

QSet<QString>
EvaluationPage::_present_required_categories(const std::optional<core::DataTable>& table) const {
    // Without a table no category is present, so before a reading is in, all of them count as
    // missing.
    return table ? services::_present_required_categories(*table) : QSet<QString>();
}

QSet<QString> EvaluationPage::_present_required_categories() const {
    return _present_required_categories(cached_raw_df);
}

// The chips follow the cached raw table, whereas the line below them also looks at the file list
// and at pending readings.
void EvaluationPage::_update_category_status() {
    const QSet<QString> present = _present_required_categories();
    QStringList missing;
    for (const auto& [key, label] : services::REQUIRED_CATEGORIES()) {
        QLabel* chip = category_chips.value(key);
        if (present.contains(key)) {
            chip->setText(label + QStringLiteral(" ✓"));
            chip->setObjectName(QStringLiteral("CategoryChipOk"));
        } else {
            chip->setText(label + QStringLiteral(" fehlt"));
            chip->setObjectName(QStringLiteral("CategoryChipMissing"));
            missing.push_back(label);
        }
        // Qt does not apply a style sheet again just because an object name has changed; without
        // this step the chip would keep its old colours.
        repolish(chip);
    }
    // The order of the cases matters. During a rebuild the table is empty and everything looks
    // missing, so "being read" is tested before the missing names are listed.
    if (eval_files.isEmpty()) {
        category_status_label->setText(kAllCategoriesNeeded);
    } else if (reads_pending > 0) {
        category_status_label->setText(QStringLiteral("Die Dateien werden gelesen…"));
    } else if (!missing.isEmpty()) {
        category_status_label->setText(QStringLiteral("Es fehlen noch: ") +
                                       missing.join(QStringLiteral(", ")));
    } else {
        category_status_label->setText(QStringLiteral("Alle Pflichtkategorien sind vorhanden."));
    }
    eval_files_hint->setText(
        eval_files.isEmpty() ? QStringLiteral("Keine CSV-Dateien geladen")
                             : QStringLiteral("%1 CSV-Datei(en) geladen").arg(eval_files.size()));
}

// True means a run may go ahead. Without a table an empty one is judged, which lacks all
// categories, so a run cannot start before a reading has come in.
bool EvaluationPage::_validate_required_categories(bool show_dialog) {
    // Only the results already read count; the check never reads a file itself.
    const QStringList missing =
        services::missing_required_category_labels(cached_raw_df.value_or(core::DataTable()));
    if (missing.isEmpty()) {
        return true;
    }
    if (show_dialog) {
        QString message = services::missing_categories_message(missing);
        // The categories may well be in a file that could not be read.
        if (!unreadable_files.isEmpty()) {
            QStringList names;
            // Goes through the file list rather than the stored causes, so that the names appear
            // in the order the teacher sees.
            for (const QString& path : eval_files) {
                if (unreadable_files.contains(path)) {
                    names.push_back(QStringLiteral("„%1“").arg(QFileInfo(path).fileName()));
                }
            }
            message += QStringLiteral("\n\nNicht mitgezählt, weil nicht lesbar: ") +
                       names.join(QStringLiteral(", "));
        }
        host_._show_message(QMessageBox::Warning, QStringLiteral("Pflichtkategorien fehlen"),
                            message);
    }
    return false;
}

// ---- Grouping ----------------------------------------------------------------------------

QString EvaluationPage::_current_group_basis() const {
    const QString basis = cmb_group_basis->currentText().trimmed();
    return basis.isEmpty() ? QStringLiteral("Klasse") : basis;
}

// With the basis "Klasse", no merged groups and the gender box ticked the text reads "Wertung je
// Klasse (einzeln). Getrennt nach Mädchen und Jungen." Merged groups are joined by a bar instead.
void EvaluationPage::_update_group_preview() {
    const QString basis = _current_group_basis();
    const QList<services::ExplicitGroup> groups = group_configs.value(basis);
    QString text;
    if (groups.isEmpty()) {
        text =
            basis == QLatin1String("Klasse")
                ? QStringLiteral("Wertung je Klasse (einzeln).")
                : QStringLiteral("Wertung nach %1; aktuell keine zusammengefassten Untergruppen.")
                      .arg(basis);
    } else {
        QStringList labels;
        for (const services::ExplicitGroup& group : groups) {
            labels.push_back(core::group_values_to_label(group));
        }
        text = QStringLiteral("Zusammengefasste Gruppen für %1: ").arg(basis) +
               labels.join(QStringLiteral(" | "));
    }
    text += chk_separate_gender->isChecked()
                ? QStringLiteral(" Getrennt nach Mädchen und Jungen.")
                : QStringLiteral(" Gemeinsam über beide Geschlechter.");
    group_preview_label->setText(text);
}

// The files are read again before the dialog opens, because the values it offers come from the
// students in them. The profile is not rebuilt for this, so it keeps its edits.
void EvaluationPage::open_group_config() {
    if (_after_reading([this] { open_group_config(); })) {
        return;
    }
    if (eval_files.isEmpty()) {
        host_._show_message(
            QMessageBox::Warning, QStringLiteral("Hinweis"),
            QStringLiteral(
                "Die Gruppierung kann erst konfiguriert werden, wenn CSV-Dateien geladen sind."));
        return;
    }
    _read_results({.by_teacher = true, .report = true, .rebuild_profile = false},
                  [this] { _open_group_dialog(); });
}

void EvaluationPage::_open_group_dialog() {
    if (!cached_raw_df || _readable_eval_files().isEmpty()) {
        return; // the box has said why
    }
    try {
        // Reading the students, the dialog and the clean-up of its groups share one try. The
        // page's fields are assigned after these steps, so a failure leaves the former grouping
        // and date in force.
        const core::DataTable students = core::build_student_master_from_long_df(*cached_raw_df);
        const QString basis = _current_group_basis();
        GroupConfigDialog dialog(host_, basis, students, group_configs.value(basis), age_reference,
                                 window());
        if (dialog.exec() != QDialog::Accepted) {
            return;
        }
        // Against the values at the date chosen in the dialog, where the ages may differ.
        group_configs[basis] = core::normalize_explicit_group_config(
            dialog.result_groups.value_or(QList<services::ExplicitGroup>()),
            dialog.available_values);
        // Taken together with the groups, which were matched to the values at this date. A
        // cancelled dialog changes neither.
        age_reference = dialog.result_age_reference;
        _update_group_preview();
        _mark_preview_stale();
    } catch (const std::exception& e) {
        host_._show_message(QMessageBox::Critical, QStringLiteral("Fehler"),
                            core::error_message(e));
    }
}

// ---- Discipline profile ------------------------------------------------------------------

void EvaluationPage::rebuild_profile_from_files(bool silent, bool keep_edits) {
    // With no files there is nothing to read, so everything drawn from them is cleared at once.
    // built_profile goes too, or the next merge would measure edits against the profile of files
    // that are gone.
    if (eval_files.isEmpty()) {
        profile.clear();
        built_profile.clear();
        cached_raw_df.reset();
        unreadable_files.clear();
        unreported_files_.clear();
        _refresh_profile_table();
        _update_category_status();
        return;
    }
    // Silent calls skip the waiting slot, since they follow a change of the file list and must not
    // displace an action the teacher has put off. The postponed call passes false because only
    // calls that are not silent get here.
    if (!silent &&
        _after_reading([this, keep_edits] { rebuild_profile_from_files(false, keep_edits); })) {
        return;
    }
    // The files that can be read count, as in the runs; the others are marked in the list.
    const bool started = _read_results(
        {.by_teacher = !silent, .report = !silent, .keep_edits = keep_edits}, [this, silent] {
            if (!silent) {
                host_._set_status(QStringLiteral("Disziplin-Profil neu erzeugt."));
            }
        });
    // Until the reading is in, nothing counts as read; a refused start keeps what was read.
    if (started) {
        // _read_results has already refreshed the chips, but from the old table. After the reset
        // they have to be drawn again to fall back to missing.
        cached_raw_df.reset();
        _update_category_status();
    }
}

void EvaluationPage::open_profile_dialog() {
    if (_after_reading([this] { open_profile_dialog(); })) {
        return;
    }
    // Files without a profile are read first, and the dialog opens on the profile built from them;
    // there are no edits to keep. Without files it opens at once, with an empty profile and an
    // empty table.
    if (profile.isEmpty() && !eval_files.isEmpty()) {
        _read_results({.by_teacher = true, .keep_edits = false},
                      [this] { _open_profile_dialog(); });
        return;
    }
    _open_profile_dialog();
}

void EvaluationPage::_open_profile_dialog() {
    // The dialog works on a copy of the table, so a reading that ends while it is open can replace
    // the page's own.
    const core::DataTable raw = cached_raw_df.value_or(core::DataTable());
    DisciplineProfileDialog dialog(host_, window(), profile, raw);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    _refresh_profile_table();
    _update_category_status();
    _mark_preview_stale();
}

// Also takes back the stale note. A caller that wants the note shown has to call
// _mark_preview_stale after this, not before.
void EvaluationPage::_refresh_profile_table() {
    preview_stale = false;
    _update_profile_status();
}

void EvaluationPage::_mark_preview_stale() {
    preview_stale = true;
    _update_profile_status();
}

// Seven disciplines give the count line, four names and "… und 3 weitere Disziplinen", the six
// lines the label reserves. With exactly four the closing line is dropped.
void EvaluationPage::_update_profile_status() {
    preview_stale_label->setHidden(!preview_stale);
    if (profile.isEmpty()) {
        profile_status_label->setText(kNoProfile);
        return;
    }
    QStringList names = profile.keys();
    // Sorted without regard to case, so that a small initial letter does not push a name to the
    // end. Names that differ in case alone keep the order of the keys.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QStringList lines{QStringLiteral("%1 Disziplin(en) im Profil").arg(names.size())};
    for (const QString& name : names.mid(0, kSummaryDisciplines)) {
        const services::DisciplineProfile& entry = profile[name];
        const QString label = entry.rule_label.trimmed();
        // Both values go into one arg call, so a percent sign with a digit in a discipline's name
        // is not taken for a placeholder. Without a rule label, a best_of_n of 3 reads "Bestes
        // Ergebnis aus 3".
        lines.push_back(QStringLiteral("%1: %2").arg(
            name, label.isEmpty() ? QStringLiteral("Bestes Ergebnis aus %1").arg(entry.best_of_n)
                                  : label));
    }
    if (names.size() > kSummaryDisciplines) {
        lines.push_back(
            QStringLiteral("… und %1 weitere Disziplinen").arg(names.size() - kSummaryDisciplines));
    }
    profile_status_label->setText(lines.join(QLatin1Char('\n')));
}

// Fills empty fields in a copy and leaves the page's profile as it is. The comparison at the end
// of a run uses that unfilled profile, so the defaults added here do not look like an edit.
services::ProfileMap EvaluationPage::_profile_from_table() const {
    services::ProfileMap normalized;
    for (auto it = profile.cbegin(); it != profile.cend(); ++it) {
        services::DisciplineProfile entry = it.value();
        if (entry.direction.isEmpty()) {
            entry.direction = QStringLiteral("max");
        }
        if (entry.scoring_mode.isEmpty()) {
            entry.scoring_mode = QStringLiteral("best");
        }
        normalized.insert(it.key(), entry);
    }
    return normalized;
}

// ---- Runs --------------------------------------------------------------------------------

void EvaluationPage::pick_eval_output() {
    const QString path =
        host_._pick_save_file(QStringLiteral("Excel-Ausgabe speichern"), eval_output->text(),
                              QStringLiteral("Excel Datei (*.xlsx)"));
    if (!path.isEmpty()) {
        eval_output->setText(path);
    }
}

// Reads the widgets once, before the task starts, so that the run need not touch them. It hands
// over paths, not the cached table.
services::EvaluationOptions EvaluationPage::_build_preview_options() const {
    const QString basis = _current_group_basis();
    services::EvaluationOptions options;
    // The files the categories were judged by; the unreadable ones are left out, and said so.
    options.files = _readable_eval_files();
    options.out_xlsx = eval_output->text().trimmed();
    options.profile = _profile_from_table();
    options.group_basis = basis;
    options.rank_method = cmb_rank_method->currentText();
    // No overall number of best results is set; the profile's entries each carry their own
    // best_of_n.
    options.best_n = std::nullopt;
    options.also_class_sheets = chk_class_sheets->isChecked();
    options.export_wide_csv = chk_export_csv->isChecked();
    options.export_compact_pdf = chk_export_compact_pdf->isChecked();
    // Only the groups of the chosen basis go along; those kept for another basis have no effect on
    // this run.
    options.custom_grouping = group_configs.value(basis);
    options.age_reference = age_reference;
    options.separate_by_gender = chk_separate_gender->isChecked();
    options.progress = host_._progress_callback();
    return options;
}

// The checks run in this order because the category check judges the cached table, which is
// settled only when no reading is pending.
void EvaluationPage::open_full_ranking_preview() {
    if (_after_reading([this] { open_full_ranking_preview(); })) {
        return;
    }
    if (eval_files.isEmpty()) {
        host_._show_message(QMessageBox::Warning, QStringLiteral("Fehler"), kNoFilesForRun);
        return;
    }
    if (!_validate_required_categories(true)) {
        return;
    }
    services::EvaluationOptions options = _build_preview_options();
    // The preview reports no progress: the start text stays until its end text.
    options.progress = nullptr;
    host_._start_worker(
        checked([options] { return services::build_evaluation_preview(options); },
                _data_check_options(), roster_files, roster_mapping),
        [this, started = _run_start()](const QVariant& value) {
            // The type asked for must be exactly the one checked() stored; for a type it cannot
            // convert, a QVariant gives a default-made value instead of an error.
            const auto run = value.value<CheckedEvaluation>();
            _on_full_preview_success(run.result, run.findings, started);
        },
        {QStringLiteral("Berechne Vorschau…"), QStringLiteral("Vorschau fehlgeschlagen.")});
}

void EvaluationPage::run_eval_export() {
    if (_after_reading([this] { run_eval_export(); })) {
        return;
    }
    if (eval_files.isEmpty()) {
        host_._show_message(QMessageBox::Warning, QStringLiteral("Fehler"), kNoFilesForRun);
        return;
    }
    if (!_validate_required_categories(true)) {
        return;
    }
    const services::EvaluationOptions options = _build_preview_options();
    // The roster, the check's options and the run's starting state are all copied at this call.
    // The start text and the text for a failure go along for the host to show.
    host_._start_worker(
        checked([options] { return services::run_evaluation_export(options); },
                _data_check_options(), roster_files, roster_mapping),
        [this, started = _run_start()](const QVariant& value) {
            const auto run = value.value<CheckedEvaluation>();
            _on_eval_export_success(run.result, run.findings, started);
        },
        {QStringLiteral("Starte Auswertung…"), QStringLiteral("Auswertung fehlgeschlagen.")});
}

// Keeps the files and the profile for the comparison at the end of the run, and the notices
// because the marks of unreadable files may have changed by then.
EvaluationPage::EvaluationRunStart EvaluationPage::_run_start() const {
    EvaluationRunStart start{eval_files, profile, {}};
    for (const QString& path : eval_files) {
        if (const auto cause = unreadable_files.constFind(path); cause != unreadable_files.cend()) {
            start.notices.push_back(QStringLiteral("Nicht ausgewertet: ") + *cause);
        }
    }
    return start;
}

// Returns true when the page has moved on and the result no longer matches it; the callers then
// mark the preview as stale. The result itself is stored and shown either way.
bool EvaluationPage::_store_latest_results(const services::EvaluationResult& result,
                                           const EvaluationRunStart& started) {
    // Files removed or a profile edited while the run went on must not come back with its end.
    const bool files_kept = eval_files == started.files;
    // Changed files rule out the profile too. If just the profile was edited, the raw table is
    // taken, the edits stay and the function returns true; if nothing changed, both are taken and
    // it returns false.
    const bool profile_kept = files_kept && profile == started.profile;
    if (files_kept) {
        replace_in_background(cached_raw_df, result.raw_df);
    }
    if (profile_kept) {
        // Has to be tested before profile is overwritten below. An empty profile means the run
        // made its own, which then becomes the base for telling later edits.
        if (profile.isEmpty()) {
            built_profile = result.profile; // the run built it from the data
        }
        profile = result.profile;
    }
    replace_in_background(preview_summary_df, result.summary_df);
    preview_discipline_info_df = result.discipline_info_df;
    replace_in_background(preview_clean_long_df, result.clean_long);
    // The page has no filters: the filtered view is the whole summary.
    replace_in_background(preview_filtered_df, preview_summary_df);
    // Emitted after all the tables are in place, so that a receiver that asks the page finds the
    // new state.
    emit latest_summary_changed(preview_summary_df);
    return !profile_kept;
}

// Describes the run to the data check, including the files it leaves out and why. The roster is
// not read here; checked() adds it inside the task.
services::DataCheckOptions EvaluationPage::_data_check_options() const {
    services::DataCheckOptions check;
    check.group_basis = _current_group_basis();
    check.separate_by_gender = chk_separate_gender->isChecked();
    for (const QString& path : eval_files) {
        if (const auto cause = unreadable_files.constFind(path); cause != unreadable_files.cend()) {
            check.unreadable_files.push_back({path, *cause});
        }
    }
    return check;
}

void EvaluationPage::_on_full_preview_success(const services::EvaluationResult& result,
                                              const services::DataFindings& findings,
                                              const EvaluationRunStart& started) {
    const bool changed = _store_latest_results(result, started);
    latest_findings = findings;
    _update_findings_line();
    // Clears the stale note, since a new preview is about to be shown. The test for changes below
    // must follow it, or its mark would be wiped out.
    _refresh_profile_table();
    _update_category_status();
    if (changed) {
        _mark_preview_stale(); // the preview shows the files and rules it started with
    }
    host_._set_status(QStringLiteral("Vorschau bereit."));
    // An empty ranking gets a box instead of an empty table. The results and the findings line
    // have been updated by then.
    if (preview_filtered_df.row_count() == 0) {
        host_._show_message(
            QMessageBox::Information, QStringLiteral("Hinweis"),
            QStringLiteral("Es wurden keine Ranglisten-Daten erzeugt (leere Vorschau)."));
        return;
    }
    DataPreviewDialog dialog(QStringLiteral("Vorschau – Rangliste"), preview_filtered_df, window(),
                             _preview_grouping_column(preview_filtered_df),
                             started.notices + result.notices);
    // Blocks until the dialog is closed, so everything on the page is brought up to date before
    // it.
    dialog.exec();
}

void EvaluationPage::_on_eval_export_success(const services::EvaluationResult& result,
                                             const services::DataFindings& findings,
                                             const EvaluationRunStart& started) {
    const bool changed = _store_latest_results(result, started);
    latest_findings = findings;
    _update_findings_line();
    _refresh_profile_table();
    _update_category_status();
    if (changed) {
        _mark_preview_stale(); // the workbook holds the files and rules it started with
    }
    // Handed on before the box below, which tells whether the certificate page took it.
    summary_taken_over = false;
    // A receiver reports back through _note_summary_taken_over while this call runs, so it has to
    // be connected directly. A queued connection would answer after the message below has been put
    // together.
    emit summary_exported(preview_summary_df);

    // Two failed outputs A and B give "Auswertung fertig, ohne A und B." in the status line; the
    // box further down gives the full message for each.
    QStringList missing;
    for (const services::FailedOutput& failed : result.failed_outputs) {
        missing.push_back(failed.what);
    }
    host_._set_status(missing.isEmpty() ? QStringLiteral("Auswertung fertig.")
                                        : QStringLiteral("Auswertung fertig, ohne %1.")
                                              .arg(missing.join(QStringLiteral(" und "))));

    QString message =
        QStringLiteral("Auswertung erstellt:\n") + result.out_xlsx.value_or(QString());
    // The two extra outputs are named only if the run returned a path for them, so the box does
    // not announce a file that was not asked for or not written.
    if (result.out_csv) {
        message += QStringLiteral("\n\nZusätzliche CSV:\n") + *result.out_csv;
    }
    if (result.out_compact_pdf) {
        message += QStringLiteral("\n\nKompakte Ergebnis-PDF:\n") + *result.out_compact_pdf;
    }
    for (const services::FailedOutput& failed : result.failed_outputs) {
        message += QStringLiteral("\n\n") + services::failed_output_message(failed);
    }
    if (summary_taken_over) {
        message += QStringLiteral("\n\nDie Auswertung wurde direkt für den Bereich "
                                  "Urkundendruck übernommen.");
    }
    for (const QString& notice : started.notices + result.notices) {
        message += QStringLiteral("\n\nHinweis: ") + notice;
    }
    if (latest_findings.total() > 0) {
        message += QStringLiteral("\n\n") + services::findings_count_text(latest_findings.total()) +
                   QStringLiteral(" – zu sehen unter dem Knopf „Auswertung erstellen“.");
    }
    // The workbook stands either way; a missing extra makes it a warning.
    if (result.failed_outputs.isEmpty()) {
        host_._show_message(QMessageBox::Information, QStringLiteral("Erfolgreich"), message);
    } else {
        host_._show_message(QMessageBox::Warning, QStringLiteral("Hinweis"), message);
    }
}

// Takes effect with the next run. One already under way has its own copy, and results already
// shown are not checked again.
void EvaluationPage::_set_roster(const QStringList& files, const core::StudentMapping& mapping) {
    roster_files = files;
    roster_mapping = mapping;
}

// Without findings the button disappears instead of showing a zero. Both success handlers call
// this right after they replace latest_findings, so count and dialog belong to the same run.
void EvaluationPage::_update_findings_line() {
    const int count = latest_findings.total();
    btn_findings->setText(count > 0 ? services::findings_count_text(count) + kShowFindings
                                    : QString());
    btn_findings->setVisible(count > 0);
}

QString EvaluationPage::_findings_csv_path() const {
    const QString workbook = eval_output->text().trimmed();
    if (workbook.isEmpty()) {
        return core::default_output_path(QStringLiteral("fxl_datenlage.csv"));
    }
    const QFileInfo info(workbook);
    // The file stands beside the workbook and takes its name without the last suffix:
    // "sport.neu.xlsx" becomes "sport.neu_datenlage.csv".
    return QDir(info.path()).filePath(info.completeBaseName() + QStringLiteral("_datenlage.csv"));
}

void EvaluationPage::open_findings_dialog() {
    DataFindingsDialog dialog(host_, latest_findings, _findings_csv_path(), window());
    dialog.exec();
}

// Meant to be called while summary_exported is being emitted. The export handler clears the flag
// before each emit, so an earlier answer does not carry over.
void EvaluationPage::_note_summary_taken_over() {
    summary_taken_over = true;
}

QString EvaluationPage::_preview_grouping_column(const core::DataTable& table) {
    // The order is a preference: if the table has both columns, kWertungsklasse wins. An empty
    // name is returned if it has neither.
    for (const QLatin1StringView name : {core::col::kWertungsklasse, core::col::kWertungsgruppe}) {
        if (table.has_column(name)) {
            return name;
        }
    }
    return QString();
}

} // namespace fxl::app
