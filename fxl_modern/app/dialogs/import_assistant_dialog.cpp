/*
 * Shows the first of the picked CSV files and, for student lists, collects which of its columns
 * fills which target field. The constructor sorts the paths, builds the widgets and then loads the
 * preview, which writes into those widgets. The table as read (raw_df) feeds the preview and the
 * counts, while its normalised form (df) feeds the recognition text and the mapping combos. A read
 * failure is kept in read_error, which later blocks acceptance. result_mapping already changes
 * while loading and on automatic mapping, so it is the user's choice only once the dialog was
 * accepted.
 */
#include "fxl_modern/app/dialogs/import_assistant_dialog.h"

#include "fxl_modern/app/look/minimum_heights.h"
#include "fxl_modern/app/look/screen_fit.h"
#include "fxl_modern/app/shell/message_hooks.h"
#include "fxl_modern/app/widgets/combo_popup_delegate.h"
#include "fxl_modern/app/widgets/csv_file_list.h"
#include "fxl_modern/app/widgets/data_table_model.h"
#include "fxl_modern/app/widgets/dialog_keys.h"
#include "fxl_modern/app/widgets/layout_helpers.h"
#include "fxl_modern/app/widgets/mapping_combos.h"
#include "fxl_modern/app/widgets/table_view_setup.h"
#include "fxl_modern/core/canonical_columns.h"
#include "fxl_modern/core/column_names.h"
#include "fxl_modern/core/csv_reader.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/services/loaders.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>
#include <exception>
#include <numeric>

namespace fxl::app {

namespace {

// Limits for the overview text: a file with 20 columns has its first 15 named, followed by kMore.
constexpr int kMaxDisciplines = 8;
constexpr int kMaxColumns = 15;
// Pixel bounds of a mapping combo. The upper one also yields its minimum contents length, 220 / 6
// = 36 characters in integer division.
constexpr int kMappingWidth = 220;
constexpr int kMappingMinimumWidth = 80;

const QString kSeparator = QStringLiteral(", ");
const QString kMore = QStringLiteral(" …");

// The static is built at the first call, so it does not depend on when constants of other
// translation units are initialised. The order here is the order in which the overview names the
// columns.
const QStringList& core_columns() {
    static const QStringList names{
        core::col::kVorname,    core::col::kNachname,  core::col::kKlasse,  core::col::kGeschlecht,
        core::col::kGeburtstag, core::col::kDisziplin, core::col::kErgebnis};
    return names;
}

const QStringList& metadata_columns() {
    static const QStringList names{core::col::kEndwert,      core::col::kEndwertAnzeige,
                                   core::col::kErgebnisWert, core::col::kVersuch,
                                   core::col::kWertung,      core::col::kBesteN,
                                   core::col::kMaxVersuche,  core::col::kMessart,
                                   core::col::kKategorie,    core::col::kTimestamp};
    return names;
}

// The result follows the order of `wanted`, not that of the file. The comparison is exact and
// case-sensitive, so `columns` has to hold normalised names.
QStringList present_of(const QStringList& wanted, const QStringList& columns) {
    QStringList present;
    for (const QString& name : wanted) {
        if (columns.contains(name)) {
            present.push_back(name);
        }
    }
    return present;
}

// The first `limit` items joined by ", ", followed by " …" when there are more.
QString joined_with_limit(const QStringList& items, int limit) {
    // mid() copes with lists shorter than the limit. The marker needs at least one item too many:
    // with a limit of 8, eight items are listed plainly, nine give eight and " …".
    QString text = items.mid(0, limit).join(kSeparator);
    if (items.size() > limit) {
        text += kMore;
    }
    return text;
}

} // namespace

// The mapping passed in is stored twice: _load_preview overwrites result_mapping with the
// suggestion for the file and then needs the untouched passed_mapping_ to lay over it.
ImportAssistantDialog::ImportAssistantDialog(MessageHooks& hooks, ImportMode import_mode,
                                             const QStringList& paths,
                                             const core::StudentMapping& existing_mapping,
                                             QWidget* parent)
    : QDialog(parent)
    , mode(import_mode)
    , result_mapping(existing_mapping)
    , passed_mapping_(existing_mapping)
    , hooks_(hooks) {
    // A path that is missing or names a folder lands in neither list, so the summary counts only
    // files that existed when the dialog opened.
    for (const QString& path : paths) {
        if (QFileInfo(path).isFile()) {
            // The callers take CSV files only; another file must not be previewed as if it
            // were going to be imported.
            (has_csv_suffix(path) ? files : ignored).push_back(path);
        }
    }
    // The order matters: _load_preview writes to labels, model and combos without creating them,
    // so _build_ui has to come first.
    _build_ui();
    keep_minimum_heights(this);
    _load_preview();
    // On a low screen the preview gives up rows before the buttons leave the screen.
    fit_dialog_to_screen(*this, preview_table);
}

void ImportAssistantDialog::_build_ui() {
    setWindowTitle(mode == ImportMode::students ? QStringLiteral("Import-Assistent – Schülerlisten")
                                                : QStringLiteral("Import-Assistent – Auswertung"));
    resize(1180, 760);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);

    summary_label = new QLabel(this);
    summary_label->setWordWrap(true);
    layout->addWidget(summary_label);

    auto* overview_layout = new QVBoxLayout();
    overview_text = new QTextEdit(this);
    overview_text->setObjectName(QStringLiteral("ReadOnlyPane"));
    overview_text->setReadOnly(true);
    overview_text->setMinimumHeight(88);
    overview_text->setMaximumHeight(118);
    overview_layout->addWidget(overview_text);
    layout->addWidget(titled_group_box(QStringLiteral("Import-Überblick"), overview_layout, this));

    // In evaluation mode the combos and mapping_hint stay null, which is why the code that uses
    // them first tests mode or mapping_hint.
    if (mode == ImportMode::students) {
        layout->addWidget(_build_mapping_box());
    }

    auto* preview_layout = new QVBoxLayout();
    // The model is attached while still empty. When no file can be read, the table simply stays
    // blank, and otherwise _load_preview only has to replace the model's content.
    preview_model = new DataTableModel({}, this);
    preview_table = new QTableView(this);
    preview_table->setModel(preview_model);
    apply_standard_table_view(preview_table);
    preview_table->setMinimumHeight(320);
    preview_layout->addWidget(preview_table);
    // This is the only stretch factor in the layout, so extra height goes to the preview rows and
    // not to the boxes above.
    layout->addWidget(
        titled_group_box(QStringLiteral("Dateivorschau (erste Datei)"), preview_layout, this), 2);

    btn_cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btn_accept = primary_button(QStringLiteral("Import übernehmen"), this);
    // Cancelling closes at once, while accepting passes through _accept_and_store, which may
    // refuse and keep the dialog open.
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_accept, &QPushButton::clicked, this, &ImportAssistantDialog::_accept_and_store);
    layout->addLayout(button_row({btn_cancel, btn_accept}));
    set_main_action(*this, btn_accept);
}

// Lays out a grid of six columns: labels in 0, 2 and 4, their combos in 1, 3 and 5. Five fields
// leave the last cell of the second row free for the button, and the hint spans the row below.
QWidget* ImportAssistantDialog::_build_mapping_box() {
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);

    // The combos are kMappingWidth wide whatever their columns are called (narrower only when
    // the dialog is), and stand at the left of their cells: the spare width lies after a combo,
    // so that each label stays beside its own.
    const auto add_field = [&](const QString& label, int row, int col) {
        QComboBox* combo = new_mapping_combo(this);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // Under this size policy the width hint comes from the length set here and not from the
        // items, so long column names in a file cannot widen the combo. The maximum width then
        // caps it.
        combo->setMinimumContentsLength(kMappingWidth / 6);
        combo->setMaximumWidth(kMappingWidth);
        combo->setMinimumWidth(kMappingMinimumWidth);
        apply_combo_popup_delegate(combo);
        // Selections made by code can emit this signal as well as those of the user. It stays
        // silent when the text does not change, so _load_preview and _auto_map also refresh the
        // hint directly.
        connect(combo, &QComboBox::currentTextChanged, this,
                &ImportAssistantDialog::_update_mapping_hint);
        grid->addWidget(new QLabel(label, this), row, col);
        grid->addWidget(combo, row, col + 1, Qt::AlignLeft);
        return combo;
    };
    cb_map_vorname = add_field(QStringLiteral("Vorname"), 0, 0);
    cb_map_nachname = add_field(QStringLiteral("Nachname"), 0, 2);
    cb_map_klasse = add_field(QStringLiteral("Klasse"), 0, 4);
    cb_map_geschlecht = add_field(QStringLiteral("Geschlecht"), 1, 0);
    cb_map_geburtstag = add_field(QStringLiteral("Geburtstag"), 1, 2);

    btn_auto_map = new QPushButton(QStringLiteral("Auto-Zuordnung"), this);
    btn_auto_map->setMaximumWidth(kMappingWidth);
    connect(btn_auto_map, &QPushButton::clicked, this, &ImportAssistantDialog::_auto_map);
    grid->addWidget(btn_auto_map, 1, 5, Qt::AlignLeft);

    mapping_hint = muted_label(QString(), this);
    grid->addWidget(mapping_hint, 2, 0, 1, 6);

    for (int col : {1, 3, 5}) {
        grid->setColumnStretch(col, 1);
    }
    return titled_group_box(QStringLiteral("Spaltenzuordnung"), grid, this);
}

// The helpers receive the combos without field names, so the position alone says which field a
// combo stands for. Reordering the list would assign columns to the wrong fields.
QList<QComboBox*> ImportAssistantDialog::mapping_combos() const {
    return {cb_map_vorname, cb_map_nachname, cb_map_klasse, cb_map_geschlecht, cb_map_geburtstag};
}

// Ends in one of three states: no file, an unreadable first file, or a full preview. The first two
// return early and leave the preview table and the overview text empty.
void ImportAssistantDialog::_load_preview() {
    // Below the summary, whatever it says: the picked files the import leaves out.
    QString ignored_line;
    // The line starts with its own line break and stays empty when nothing was left out, so each
    // summary below can append it unconditionally.
    if (!ignored.isEmpty()) {
        QStringList names;
        for (const QString& path : ignored) {
            names.push_back(QFileInfo(path).fileName());
        }
        ignored_line =
            QStringLiteral("\nWird nicht übernommen (keine CSV-Datei): ") + names.join(kSeparator);
    }
    if (files.isEmpty()) {
        summary_label->setText(QStringLiteral("Keine lesbaren Dateien ausgewählt.") + ignored_line);
        if (mode == ImportMode::students) {
            _update_mapping_hint();
        }
        return;
    }
    const QString name = QFileInfo(files.first()).fileName();
    // Reading and normalising share one try block, so a failure in either step makes the file
    // count as unreadable. Nothing thrown here leaves the constructor; the message is kept for the
    // summary and for the refusal on accept.
    try {
        raw_df = core::read_csv_smart(files.first());
        df = core::normalize_columns(raw_df);
    } catch (const std::exception& e) {
        read_error = core::error_message(e);
    } catch (...) {
        read_error = QStringLiteral("Die Datei kann nicht gelesen werden.");
    }
    // Both tables are emptied, because raw_df is already filled when only the normalising step has
    // thrown.
    if (!read_error.isEmpty()) {
        // The user sees why and can cancel; the callers' own loaders report it again on import.
        raw_df = {};
        df = {};
        // Name and message go in through one two-argument arg() call, so a sequence such as "%3"
        // inside the file name is not replaced by the message.
        summary_label->setText(
            QStringLiteral(
                "%1 Datei(en) ausgewählt • erste Datei: %2 kann nicht gelesen werden.\n%3")
                .arg(files.size())
                .arg(name, read_error) +
            ignored_line);
        // The combos are never filled on this path, so the hint gets its text from a direct call.
        if (mode == ImportMode::students) {
            _update_mapping_hint();
        }
        return;
    }

    // Row indices 0 to n-1, where n is the smaller of row count and kPreviewRows: 40 rows give 0
    // to 39, 400 rows give 0 to 149, and an empty table gives none. The summary still states the
    // full row count.
    std::vector<int> head(static_cast<size_t>(std::min(raw_df.row_count(), kPreviewRows)));
    std::iota(head.begin(), head.end(), 0);
    preview_model->set_table(raw_df.take_rows(head));

    summary_label->setText(
        QStringLiteral("%1 Datei(en) ausgewählt • erste Datei: %2 • %3 Zeilen × %4 Spalten")
            .arg(files.size())
            .arg(name)
            .arg(raw_df.row_count())
            .arg(raw_df.column_count()) +
        ignored_line);

    if (mode == ImportMode::students) {
        // The combos offer the names of the normalised table, so result_mapping refers to columns
        // of df. These can differ from the headings in the preview, which shows raw_df.
        const QStringList columns = df.column_names();
        fill_mapping_combos(mapping_combos(), columns);
        // The mapping passed in wins field by field over the suggestion, where this file has
        // the column it names; elsewhere the file's own column is proposed, as the export maps
        // a list that lacks a column.
        result_mapping = services::auto_map_columns(columns);
        // If the caller passed "Gruppe" for Klasse, it replaces the suggestion only when this file
        // has a column "Gruppe". A blank entry counts as not passed and leaves the suggestion
        // standing.
        for (const QString& field : core::student_target_fields()) {
            const QString passed = passed_mapping_.value(field).trimmed();
            if (!passed.isEmpty() && columns.contains(passed)) {
                result_mapping.insert(field, passed);
            }
        }
        // The combos must have been filled by now, since a column can only be selected among their
        // items.
        _apply_mapping_to_widgets();
        _update_mapping_hint();
    }

    QStringList lines = _overview_lines();
    for (QString& line : lines) {
        line.prepend(QStringLiteral("• "));
    }
    overview_text->setPlainText(lines.join(QLatin1Char('\n')));
}

// Describes df alone and leaves the dialog unchanged. The recognised kind only chooses the
// wording: a file of the other kind is named as such but does not block acceptance.
QStringList ImportAssistantDialog::_overview_lines() const {
    const QStringList columns = df.column_names();
    QStringList lines;
    // The same test that sorts a dropped file: a file of the other kind is said to be one.
    const core::CsvKind kind = core::classify_csv_columns(columns);
    if (mode == ImportMode::evaluation) {
        switch (kind) {
        case core::CsvKind::Results:
            lines.push_back(QStringLiteral("Erkannte Struktur: Auswertungs-/App-CSV"));
            break;
        case core::CsvKind::StudentList:
            lines.push_back(QStringLiteral("Erkannte Struktur: Schülerliste, keine "
                                           "Auswertungs-/App-CSV – Schülerlisten gehören in die "
                                           "QR-Vorbereitung"));
            break;
        case core::CsvKind::Unknown:
            lines.push_back(QStringLiteral("Erkannte Struktur: keine Auswertungs-/App-CSV (weder "
                                           "Disziplin mit Ergebnis noch Endwert, Ergebnis_Wert "
                                           "oder Versuch)"));
            break;
        }
        const QStringList core_present = present_of(core_columns(), columns);
        // The line on core data appears even when no such column was found, whereas the one on
        // metadata below is left out in that case.
        lines.push_back(core_present.isEmpty() ? QStringLiteral("Erkannte Kerndaten:")
                                               : QStringLiteral("Erkannte Kerndaten: ") +
                                                     core_present.join(kSeparator));
        const QStringList meta_present = present_of(metadata_columns(), columns);
        if (!meta_present.isEmpty()) {
            lines.push_back(QStringLiteral("Erkannte Metadaten: ") + meta_present.join(kSeparator));
        }
        // Only the first file has been read, so disciplines that occur just in later files are not
        // named here. Without any discipline text the line refers to the import itself.
        const QStringList disciplines =
            core::distinct_texts(df, df.column_index(core::col::kDisziplin));
        lines.push_back(
            disciplines.isEmpty()
                ? QStringLiteral(
                      "Disziplinen: werden beim eigentlichen Import aus allen Dateien ermittelt.")
                : QStringLiteral("Disziplinen: ") +
                      joined_with_limit(disciplines, kMaxDisciplines));
    } else {
        // Only a recognised results file is called out here; an unknown structure is treated as a
        // student list, because its columns can still be mapped by hand.
        lines.push_back(kind == core::CsvKind::Results
                            ? QStringLiteral("Erkannte Struktur: Auswertungs-/App-CSV, keine "
                                             "Schülerliste – Ergebnisdateien gehören in die "
                                             "Auswertung")
                            : QStringLiteral("Erkannte Struktur: Schülerliste / QR-Quelle"));
        // Shows the plain suggestion for this file, not result_mapping, so it can differ from the
        // combos when a passed mapping won or the user chose otherwise.
        const core::StudentMapping suggestion = services::auto_map_columns(columns);
        QStringList pairs;
        for (const QString& field : core::student_target_fields()) {
            const QString column = suggestion.value(field);
            // Fields without a matching column stay in the list with a dash, as in "Klasse → —",
            // so the user sees what has to be chosen by hand.
            pairs.push_back(QStringLiteral("%1 → %2").arg(
                field, column.isEmpty() ? QStringLiteral("—") : column));
        }
        lines.push_back(QStringLiteral("Vorschlag Spaltenzuordnung: ") + pairs.join(kSeparator));
    }
    lines.push_back(QStringLiteral("Spalten: ") + joined_with_limit(columns, kMaxColumns));
    return lines;
}

void ImportAssistantDialog::_apply_mapping_to_widgets() {
    select_mapping(mapping_combos(), result_mapping);
}

// Reads the widgets afresh. After a manual change result_mapping lags behind the combos until
// acceptance, so checks have to use this method.
core::StudentMapping ImportAssistantDialog::_current_mapping() const {
    return mapping_from_combos(mapping_combos());
}

void ImportAssistantDialog::_update_mapping_hint() {
    // Besides evaluation mode this covers the time while the box is being built, when combos are
    // already connected but the label does not exist yet.
    if (mapping_hint == nullptr) {
        return;
    }
    const core::StudentMapping mapping = _current_mapping();
    // _accept_and_store applies the same test, so the hint announces exactly the fields for which
    // accepting would be refused.
    const QStringList missing = core::missing_required_fields(mapping);
    if (!missing.isEmpty()) {
        mapping_hint->setText(QStringLiteral("Pflichtfelder fehlen: ") + missing.join(kSeparator));
        return;
    }
    mapping_hint->setText(QStringLiteral("Zuordnung vollständig (%1).")
                              .arg(mapping.value(core::col::kGeburtstag).isEmpty()
                                       ? QStringLiteral("ohne Geburtsdatum")
                                       : QStringLiteral("mit Geburtsdatum")));
}

// Starts again from the file's columns alone. Manual choices are replaced, and the mapping passed
// in is not laid over the suggestion as it is in _load_preview.
void ImportAssistantDialog::_auto_map() {
    if (mode != ImportMode::students) {
        return;
    }
    result_mapping = services::auto_map_columns(df.column_names());
    _apply_mapping_to_widgets();
    _update_mapping_hint();
}

void ImportAssistantDialog::_accept_and_store() {
    // Taken over, the files would be listed as loaded although the first one says nothing.
    if (!read_error.isEmpty()) {
        hooks_._show_message(
            QMessageBox::Warning, QStringLiteral("Hinweis"),
            QStringLiteral("Der Import wird nicht übernommen, weil die erste Datei nicht gelesen "
                           "werden kann:\n%1")
                .arg(read_error));
        return;
    }
    if (mode == ImportMode::students) {
        const core::StudentMapping mapping = _current_mapping();
        const QStringList missing = core::missing_required_fields(mapping);
        if (!missing.isEmpty()) {
            hooks_._show_message(QMessageBox::Warning, QStringLiteral("Hinweis"),
                                 QStringLiteral("Bitte Pflichtfelder zuordnen: ") +
                                     missing.join(kSeparator));
            return;
        }
        // Stored only after the check, so a refused attempt leaves result_mapping as it was.
        // Evaluation mode skips this block and keeps the copy passed in.
        result_mapping = mapping;
    }
    accept();
}

} // namespace fxl::app
