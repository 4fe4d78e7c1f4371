/*
 * Lets the user check and correct, per discipline, how attempts turn into a score. Editing happens
 * on working_profile: selecting a row runs on_select, which first stores the editor of the
 * previous discipline and then fills it from the chosen record, while _load_table redraws the
 * table from the map. The combos and spins feed _current_editor_values, from which both the
 * preview and the stored record come, and shown_values_ decides whether there is anything to
 * store. The caller's map is written only in accept_and_store, so cancelling leaves it as it was.
 */
#include "fxl_modern/app/dialogs/discipline_profile_dialog.h"

#include "fxl_modern/app/look/minimum_heights.h"
#include "fxl_modern/app/look/screen_fit.h"
#include "fxl_modern/app/shell/message_hooks.h"
#include "fxl_modern/app/widgets/dialog_keys.h"
#include "fxl_modern/app/widgets/layout_helpers.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/services/discipline_profile.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace fxl::app {

namespace {

// These strings are the values held in the records and attached to the combo entries as data; the
// German texts on screen are separate from them.
const QString kMax = QStringLiteral("max");
const QString kMin = QStringLiteral("min");
const QString kBest = QStringLiteral("best");
const QString kSumBest = QStringLiteral("sum_best");
const QString kSumAll = QStringLiteral("sum_all");
const QString kAvgBest = QStringLiteral("avg_best");
// Shown for an empty text in the editor's labels. label_value turns it back into an empty string,
// so writing and reading must use this one constant.
const QString kNone = QStringLiteral("–");

// Top of both spins for ordinary records; _show_record raises it for a record with larger counts.
// spin_ceiling_ in the class starts at the same number.
constexpr int kSpinMax = 20;

// The record as the dialog works on it: an empty mode counts as "best".
services::DisciplineProfile normalized(services::DisciplineProfile record) {
    if (record.scoring_mode.isEmpty()) {
        record.scoring_mode = kBest;
    }
    return record;
}

// Returns a new map rather than changing its argument: the constructor passes the caller's
// profile, which has to stay as it is until accept.
services::ProfileMap normalized(const services::ProfileMap& map) {
    services::ProfileMap out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        out.insert(it.key(), normalized(it.value()));
    }
    return out;
}

QString shown_or_dash(const QString& text) {
    return text.isEmpty() ? kNone : text;
}

// The label's text, trimmed, with the dash of an empty field read back as empty.
QString label_value(const QLabel* label) {
    const QString text = label->text().trimmed();
    return text == kNone ? QString() : text;
}

// A combo without a current entry has no valid data; the fallback then keeps an empty mode or
// direction out of the record.
QString current_data(const QComboBox* combo, const QString& fallback) {
    const QVariant data = combo->currentData();
    return data.isValid() ? data.toString() : fallback;
}

// Selects the entry whose data equals `value` trimmed and compared without regard to case, as
// the ranking reads a scoring mode, or the first entry when none does.
void select_data(QComboBox* combo, const QString& value) {
    const QString wanted = value.trimmed();
    // Index 0 doubles as the fallback, so the entries added first in _build_editor_panel, kMax and
    // kBest, are the defaults for an unknown text. " SUM_BEST " finds the second mode entry, while
    // "median" ends at "best".
    int found = 0;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toString().compare(wanted, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    }
    combo->setCurrentIndex(found);
}

// The attempts that count under `mode`: one for the best attempt, every attempt for "sum_all"
// (0 while their number is unknown), at least one for the best n; otherwise `chosen`.
int counted_attempts(const QString& mode, int chosen, int max_attempts) {
    if (mode == kBest) {
        return 1;
    }
    if (mode == kSumAll) {
        return max_attempts;
    }
    // 0 is the spin's "Automatisch". Under "sum_best" a chosen 0 becomes 1, while a chosen 3 stays
    // 3.
    if ((mode == kSumBest || mode == kAvgBest) && chosen == 0) {
        return 1;
    }
    return chosen;
}

} // namespace

// The map behind `profile` must outlive the dialog, since accept_and_store writes through the
// reference. The results table is copied, so auto_fill does not depend on the caller keeping it.
DisciplineProfileDialog::DisciplineProfileDialog(MessageHooks& hooks, QWidget* parent,
                                                 services::ProfileMap& profile,
                                                 const core::DataTable& raw_df)
    : QDialog(parent)
    , working_profile(normalized(profile))
    , hooks_(hooks)
    , caller_profile_(profile)
    , raw_df_(raw_df) {
    // The widgets must exist before the table is filled, and the table must be filled before its
    // columns can be measured for the width. No row is selected yet, so the editor starts with
    // what _build_editor_panel gave it.
    _build_ui();
    _load_table();
    _widen_for_table();
    keep_minimum_heights(this);
    // On a low screen the rule preview gives up lines before the form rows overlap.
    fit_dialog_to_screen(*this, rule_preview);
}

// The mode is compared trimmed and in lower case, so " Sum_Best " with N 3 and a maximum of 5
// gives "Beste 3 von 5 addieren". A maximum of 0 means unknown and drops the "von" part. A mode
// not named here, an empty one included, falls through to the wording for the best attempt.
QString DisciplineProfileDialog::_format_rule_label(const QString& mode, int best_of_n,
                                                    int max_attempts) {
    const QString m = mode.trimmed().toLower();
    const int n = best_of_n;
    const int top = max_attempts;
    if (m == kSumBest) {
        return top > 0 ? QStringLiteral("Beste %1 von %2 addieren").arg(n).arg(top)
                       : QStringLiteral("Beste %1 addieren").arg(n);
    }
    if (m == kSumAll) {
        return top > 0 ? QStringLiteral("Alle %1 addieren").arg(top)
                       : QStringLiteral("Alle Ergebnisse addieren");
    }
    if (m == kAvgBest) {
        return top > 0 ? QStringLiteral("Durchschnitt der besten %1 von %2").arg(n).arg(top)
                       : QStringLiteral("Durchschnitt der besten %1").arg(n);
    }
    return top > 0 ? QStringLiteral("Bestes Ergebnis aus %1").arg(top)
                   : QStringLiteral("Bestes Ergebnis");
}

void DisciplineProfileDialog::_build_ui() {
    setWindowTitle(QStringLiteral("Disziplin-Profil"));
    resize(1120, 620);
    setMinimumSize(980, 560);

    auto* layout = new QHBoxLayout(this);

    table = new QTableWidget(0, 8, this);
    table->setHorizontalHeaderLabels({"Disziplin", "Messart", "Richtung", "Wertungsmodus", "N",
                                      "Max. Versuche", "Einheit", "Regel"});
    // Every column keeps the width of its longest text, the discipline and its rule above all;
    // the rule takes the room to spare, and a table too narrow for all of them scrolls.
    QHeaderView* header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setStretchLastSection(true);
    table->verticalHeader()->setVisible(false);
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A long name or rule is shortened with "…" on its line; its tooltip shows it whole.
    table->setWordWrap(false);
    layout->addWidget(table, 1);
    // The panel has to be built before the connections below, because it creates the combos, spins
    // and buttons they name. It also has to be the second item of this layout: _widen_for_table
    // looks it up at index 1.
    layout->addWidget(_build_editor_panel());

    connect(table, &QTableWidget::itemSelectionChanged, this, &DisciplineProfileDialog::on_select);
    // The combo and spin signals below also fire when code changes a value, so _show_record and
    // _show_no_selection pass through the same handlers while they fill the editor.
    connect(cmb_direction, &QComboBox::currentIndexChanged, this,
            &DisciplineProfileDialog::_refresh_rule_preview);
    // N is brought in line with the new mode first, so the preview that follows describes the
    // corrected value.
    connect(cmb_mode, &QComboBox::currentIndexChanged, this, [this] {
        _sync_spin_state();
        _refresh_rule_preview();
    });
    connect(spn_best_of_n, &QSpinBox::valueChanged, this,
            &DisciplineProfileDialog::_refresh_rule_preview);
    // _sync_best_of_range may change N with its signals blocked, so the preview has to be
    // refreshed explicitly afterwards.
    connect(spn_max_attempts, &QSpinBox::valueChanged, this, [this] {
        _sync_best_of_range();
        _refresh_rule_preview();
    });
    connect(btn_apply, &QPushButton::clicked, this,
            &DisciplineProfileDialog::apply_current_changes);
    connect(btn_rebuild, &QPushButton::clicked, this, &DisciplineProfileDialog::auto_fill);
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_accept, &QPushButton::clicked, this, &DisciplineProfileDialog::accept_and_store);
    set_main_action(*this, btn_accept);
}

// Wider than its first size where the table's columns need it, so that every rule can be read
// without scrolling; a screen too narrow for that takes the width back as the dialog opens.
void DisciplineProfileDialog::_widen_for_table() {
    // Applies style and font now; size hints taken before that could differ from what the dialog
    // shows later.
    ensurePolished();
    const QHeaderView* header = table->horizontalHeader();
    // Room for the vertical scroll bar is counted even when the rows fit without one.
    int columns = 2 * table->frameWidth() + table->verticalScrollBar()->sizeHint().width();
    for (int col = 0; col < table->columnCount(); ++col) {
        // Header text and cells are measured apart and the larger wins. The cast is needed because
        // QTableView declares sizeHintForColumn protected while its base class has it public; the
        // call is virtual and still reaches the table's own version.
        columns += std::max(header->sectionSizeHint(col),
                            static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(col));
    }
    // Relies on _build_ui: the dialog's layout is a QHBoxLayout with the table at index 0 and the
    // panel at index 1. The static_cast checks nothing, so a change of layout type or order there
    // must be followed here.
    auto* row = static_cast<QHBoxLayout*>(layout());
    const QMargins margins = row->contentsMargins();
    const QWidget* panel = row->itemAt(1)->widget();
    // With margins of 9, columns of 800, a spacing of 6 and a panel of 360 this gives 9 + 800 + 6
    // + 360 + 9 = 1184, so a dialog 1120 wide is widened. A smaller result changes nothing; the
    // dialog is not shrunk here.
    const int wanted = margins.left() + columns + row->spacing() +
                       std::max(panel->minimumWidth(), panel->sizeHint().width()) + margins.right();
    if (wanted > width()) {
        resize(wanted, height());
    }
}

// The panel's parent is the dialog, so Qt deletes it together with the dialog. Nothing is
// connected here; _build_ui does that once the widgets exist.
QWidget* DisciplineProfileDialog::_build_editor_panel() {
    auto* panel = new QFrame(this);
    panel->setMinimumWidth(360);
    auto* layout = new QVBoxLayout(panel);
    // The dialog's own margins frame the panel; every pixel more goes to the table's columns.
    layout->setContentsMargins(0, 0, 0, 0);

    layout->addWidget(new QLabel(QStringLiteral("Ausgewählte Disziplin:"), panel));
    lbl_name = new QLabel(QStringLiteral("(keine)"), panel);
    lbl_name->setWordWrap(true);
    layout->addWidget(lbl_name);

    auto* form = new QFormLayout();
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(8);
    lbl_measurement_type = new QLabel(kNone, panel);
    lbl_measurement_type->setWordWrap(true);
    lbl_unit = new QLabel(kNone, panel);
    lbl_unit->setWordWrap(true);
    cmb_direction = new QComboBox(panel);
    cmb_direction->addItem(QStringLiteral("Höherer Wert ist besser"), kMax);
    cmb_direction->addItem(QStringLiteral("Niedrigerer Wert ist besser"), kMin);
    cmb_mode = new QComboBox(panel);
    cmb_mode->addItem(QStringLiteral("Bestes Ergebnis"), kBest);
    cmb_mode->addItem(QStringLiteral("Beste N addieren"), kSumBest);
    cmb_mode->addItem(QStringLiteral("Alle Versuche addieren"), kSumAll);
    cmb_mode->addItem(QStringLiteral("Durchschnitt der besten N"), kAvgBest);
    spn_best_of_n = new QSpinBox(panel);
    // The special text is shown at the minimum, 0, so "Automatisch" here and "Unbekannt" below
    // both stand for the value 0. Raising the minimum would tie the text to another number.
    spn_best_of_n->setRange(0, kSpinMax);
    spn_best_of_n->setSpecialValueText(QStringLiteral("Automatisch"));
    spn_max_attempts = new QSpinBox(panel);
    spn_max_attempts->setRange(0, kSpinMax);
    spn_max_attempts->setSpecialValueText(QStringLiteral("Unbekannt"));
    form->addRow(form_label(QStringLiteral("Messart"), panel), lbl_measurement_type);
    form->addRow(form_label(QStringLiteral("Einheit"), panel), lbl_unit);
    form->addRow(form_label(QStringLiteral("Richtung"), panel), cmb_direction);
    form->addRow(form_label(QStringLiteral("Wertungsmodus"), panel), cmb_mode);
    form->addRow(form_label(QStringLiteral("Gewertete Versuche"), panel), spn_best_of_n);
    form->addRow(form_label(QStringLiteral("Max. Versuche"), panel), spn_max_attempts);
    layout->addLayout(form);

    layout->addWidget(new QLabel(QStringLiteral("Regelbeschreibung:"), panel));
    rule_preview = new QTextEdit(panel);
    rule_preview->setReadOnly(true);
    rule_preview->setMinimumHeight(120);
    layout->addWidget(rule_preview);
    layout->addWidget(muted_label(
        QStringLiteral("Hier kannst du erkannte Regeln vor der Auswertung korrigieren, z. B. ob "
                       "höher oder niedriger besser ist und wie viele Versuche gezählt werden "
                       "sollen."),
        panel));

    btn_apply = new QPushButton(QStringLiteral("Änderung übernehmen"), panel);
    layout->addWidget(btn_apply);
    btn_rebuild = new QPushButton(QStringLiteral("Profil aus CSV neu aufbauen"), panel);
    layout->addWidget(btn_rebuild);

    btn_cancel = new QPushButton(QStringLiteral("Abbrechen"), panel);
    btn_accept = primary_button(QStringLiteral("Übernehmen"), panel);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(btn_cancel);
    buttons->addWidget(btn_accept);
    layout->addLayout(buttons);
    layout->addStretch(1);
    return panel;
}

void DisciplineProfileDialog::_load_table() {
    // Refilling is no choice of the user: the editor keeps its discipline until the caller
    // selects a row again.
    const QSignalBlocker blocker(table);
    table->clearSelection();
    // Dropping the rows also deletes their items, which the table owns.
    table->setRowCount(0);

    QStringList names = working_profile.keys();
    // Names that differ only in case count as equal here and keep the order keys() gave them.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    table->setRowCount(static_cast<int>(names.size()));
    for (int row = 0; row < names.size(); ++row) {
        // The name comes from keys(), so this lookup finds an existing record and does not insert
        // one.
        const services::DisciplineProfile& p = working_profile[names[row]];
        // One text per column, in the order of the header labels set in _build_ui; a new column
        // has to be added in both places, along with the column count there.
        const QStringList cells{names[row],
                                p.measurement_type,
                                p.direction,
                                p.scoring_mode,
                                QString::number(p.best_of_n),
                                QString::number(p.max_attempts),
                                p.unit,
                                p.rule_label};
        for (int col = 0; col < cells.size(); ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            item->setToolTip(cells[col]);
            table->setItem(row, col, item);
        }
    }
}

// Runs when the selection changes, by the user or through selectRow in apply_current_changes, but
// not during _load_table, which blocks the table's signals.
void DisciplineProfileDialog::on_select() {
    // The editor still holds the previous discipline here; its changes must reach the map before
    // _show_record overwrites the widgets.
    if (selected_discipline) {
        _store_current_changes();
    }
    const QList<QTableWidgetItem*> chosen = table->selectedItems();
    // With single selection of whole rows the selected items share one row, so the first is
    // enough. An empty selection, or a name missing from the map, clears the editor instead.
    const int row = chosen.isEmpty() ? -1 : chosen.first()->row();
    const QTableWidgetItem* name_item = row < 0 ? nullptr : table->item(row, 0);
    if (name_item == nullptr || !working_profile.contains(name_item->text())) {
        _show_no_selection();
        return;
    }
    const QString name = name_item->text();
    _show_record(name, working_profile.value(name));
}

void DisciplineProfileDialog::_show_no_selection() {
    // Dropped before the widgets are reset: their signals then lead _refresh_rule_preview to clear
    // the preview, and _store_current_changes has no record to write the neutral values into.
    selected_discipline.reset();
    spin_ceiling_ = kSpinMax;
    spn_max_attempts->setMaximum(kSpinMax);
    lbl_name->setText(QStringLiteral("(keine)"));
    lbl_measurement_type->setText(kNone);
    lbl_unit->setText(kNone);
    cmb_direction->setCurrentIndex(0);
    cmb_mode->setCurrentIndex(0);
    spn_max_attempts->setValue(0);
    spn_best_of_n->setValue(0);
    _sync_best_of_range();
    // The mode is "best" by now, so this leaves N at 1 rather than 0.
    _sync_spin_state();
    rule_preview->clear();
}

void DisciplineProfileDialog::_show_record(const QString& name,
                                           const services::DisciplineProfile& record) {
    selected_discipline = name;
    lbl_name->setText(name);
    lbl_measurement_type->setText(shown_or_dash(record.measurement_type));
    lbl_unit->setText(shown_or_dash(record.unit));
    select_data(cmb_direction, record.direction.isEmpty() ? kMax : record.direction);
    select_data(cmb_mode, record.scoring_mode.isEmpty() ? kBest : record.scoring_mode);
    // Room for a record's larger counts, which a bound of 20 would cut.
    spin_ceiling_ = std::max({kSpinMax, record.max_attempts, record.best_of_n});
    // The order matters: a spin cuts a value above its maximum, so the bound is set before the
    // count, and the maximum attempts go in before N because they limit it. A "sum_best" record
    // with N 5 and a maximum of 3 shows N as 3, while the map keeps 5 until the teacher edits the
    // record.
    spn_max_attempts->setMaximum(spin_ceiling_);
    spn_max_attempts->setValue(record.max_attempts);
    _sync_best_of_range();
    spn_best_of_n->setValue(record.best_of_n);
    _sync_spin_state();
    _refresh_rule_preview();
    // What the editor shows for the record as it stands: leaving the row stores the editor
    // only when the teacher changed something, so showing a record never rewrites it.
    shown_values_ = _current_editor_values();
}

// Keeps N at or below the maximum attempts; a maximum of 0 means unknown, and N may then go up to
// spin_ceiling_. Lowering the maximum from 5 to 3 pulls an N of 4 down to 3. N's signal is
// blocked, so bringing the preview up to date is left to the caller.
void DisciplineProfileDialog::_sync_best_of_range() {
    const QSignalBlocker blocker(spn_best_of_n);
    const int top = spn_max_attempts->value();
    spn_best_of_n->setMaximum(top == 0 ? spin_ceiling_ : top);
    if (top > 0 && spn_best_of_n->value() > top) {
        spn_best_of_n->setValue(top);
    }
}

void DisciplineProfileDialog::_sync_spin_state() {
    const QString mode = current_data(cmb_mode, kBest);
    spn_best_of_n->setEnabled(mode != kSumAll);
    // The disabled spin shows what "sum_all" counts: every attempt.
    spn_best_of_n->setSpecialValueText(mode == kSumAll ? QStringLiteral("Alle")
                                                       : QStringLiteral("Automatisch"));
    // Switching to "best" with N at 4 sets it to 1. "sum_all" with a maximum of 6 sets it to 6,
    // and with an unknown maximum to 0, which reads "Alle". setValue fires the spin's own signal,
    // so the preview is refreshed as well.
    const int counted = counted_attempts(mode, spn_best_of_n->value(), spn_max_attempts->value());
    if (counted != spn_best_of_n->value()) {
        spn_best_of_n->setValue(counted);
    }
}

services::DisciplineProfile DisciplineProfileDialog::_current_editor_values() const {
    services::DisciplineProfile p;
    p.direction = current_data(cmb_direction, kMax);
    p.scoring_mode = current_data(cmb_mode, kBest);
    p.max_attempts = spn_max_attempts->value();
    // N goes through counted_attempts again because a spin the user turned back to "Automatisch"
    // holds 0: under "sum_best" it is recorded as 1.
    p.best_of_n = counted_attempts(p.scoring_mode, spn_best_of_n->value(), p.max_attempts);
    p.measurement_type = label_value(lbl_measurement_type);
    p.unit = label_value(lbl_unit);
    // Built from the corrected N, so it has to follow the lines above. shown_values_ gets its
    // label here too, so a record whose stored label is worded differently does not count as
    // changed.
    p.rule_label = _format_rule_label(p.scoring_mode, p.best_of_n, p.max_attempts);
    return p;
}

void DisciplineProfileDialog::_refresh_rule_preview() {
    if (!selected_discipline) {
        rule_preview->clear();
        return;
    }
    const services::DisciplineProfile p = _current_editor_values();
    // For "sum_best" with N 3 and a maximum of 5 the lines are "Beste 3 von 5 addieren", the
    // direction, "Max. Versuche: 5" and "Gewertete Versuche: 3". Counts of 0 are left out, as both
    // are under "sum_all" without a maximum.
    QStringList lines{p.rule_label,
                      QStringLiteral("Richtung: %1")
                          .arg(p.direction == kMin ? QStringLiteral("niedriger ist besser")
                                                   : QStringLiteral("höher ist besser"))};
    if (p.max_attempts > 0) {
        lines.push_back(QStringLiteral("Max. Versuche: %1").arg(p.max_attempts));
    }
    if (p.best_of_n > 0) {
        lines.push_back(QStringLiteral("Gewertete Versuche: %1").arg(p.best_of_n));
    }
    rule_preview->setPlainText(lines.join(QLatin1Char('\n')));
}

void DisciplineProfileDialog::_store_current_changes() {
    if (!selected_discipline) {
        return;
    }
    const services::DisciplineProfile edited = _current_editor_values();
    // Compared with shown_values_ and not with the record itself: the editor may show a corrected
    // form of it, such as N 1 for a stored 0, and that alone must not overwrite the record.
    if (edited != shown_values_) {
        working_profile.insert(*selected_discipline, edited);
        // Makes the stored state the new starting point, so a second call without further edits
        // writes nothing.
        shown_values_ = edited;
    }
}

void DisciplineProfileDialog::apply_current_changes() {
    if (!selected_discipline) {
        return;
    }
    const QString name = *selected_discipline;
    _store_current_changes();
    // Rebuilding the rows drops the selection. Selecting the discipline again runs on_select,
    // which finds nothing left to store because the editor now equals shown_values_, and shows the
    // record from the map.
    _load_table();
    const QList<QTableWidgetItem*> found = table->findItems(name, Qt::MatchExactly);
    for (const QTableWidgetItem* item : found) {
        // The search covers every column, so a discipline named "m" would also match a unit cell
        // "m"; only column 0 holds names.
        if (item->column() == 0) {
            table->selectRow(item->row());
            break;
        }
    }
}

void DisciplineProfileDialog::auto_fill() {
    if (raw_df_.empty()) {
        hooks_._show_message(
            QMessageBox::Information, QStringLiteral("Hinweis"),
            QStringLiteral("Das Profil kann erst aus CSV-Dateien neu aufgebaut werden, wenn "
                           "Auswertungsdateien geladen wurden."));
        return;
    }
    // The result goes into a map of its own first, so working_profile is still intact if
    // build_profile throws.
    services::ProfileMap rebuilt;
    try {
        rebuilt = services::build_profile(raw_df_);
    } catch (const std::exception& e) {
        // Results without a discipline column: the profile stays as it is.
        hooks_._show_message(QMessageBox::Critical, QStringLiteral("Fehler"),
                             core::error_message(e));
        return;
    }
    // Replaces the whole working copy, edits made by hand included; the caller's map still waits
    // for accept.
    working_profile = normalized(rebuilt);
    // What the editor still holds belongs to the old profile; without a selected discipline it
    // cannot be stored into the rebuilt one.
    selected_discipline.reset();
    _load_table();
    _show_no_selection();
}

void DisciplineProfileDialog::accept_and_store() {
    // Takes in edits not yet applied with the button, so accepting straight after a change keeps
    // it.
    _store_current_changes();
    // Written before accept() ends the dialog, so the map is complete when the caller goes on. The
    // whole map is replaced, so a mode that was empty comes back as "best" even if nothing was
    // edited.
    caller_profile_ = working_profile;
    accept();
}

} // namespace fxl::app
