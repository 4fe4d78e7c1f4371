/*
 * Builds a page where student CSV lists are collected, their columns mapped to five fields and QR
 * sheets exported by a worker task. The list of paths and the rows of the list widget run in
 * parallel, so a removal has to hit the same index in both. The columns of the first file fill the
 * mapping combos, and the current mapping is read back from those combos whenever it is needed.
 * Changes to files or mapping end in the two status methods, which renew the hints and emit
 * student_lists_changed. An export gathers the page's settings into one options value, and its
 * result comes back to the page in a QVariant.
 */
#include "fxl_modern/app/pages/qr_page.h"

#include "fxl_modern/app/dialogs/import_assistant_dialog.h"
#include "fxl_modern/app/shell/page_host.h"
#include "fxl_modern/app/widgets/csv_file_list.h"
#include "fxl_modern/app/widgets/layout_helpers.h"
#include "fxl_modern/app/widgets/mapping_combos.h"
#include "fxl_modern/core/canonical_columns.h"
#include "fxl_modern/core/column_names.h"
#include "fxl_modern/core/csv_reader.h"
#include "fxl_modern/core/default_paths.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/services/loaders.h"
#include "fxl_modern/services/qr_sheet_export.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <functional>

// Lets the export result travel in a QVariant from the worker task to _on_qr_export_success. The
// macro has to stand at global scope and ahead of the functions that use the type with QVariant.
Q_DECLARE_METATYPE(fxl::services::QrExportResult)

namespace fxl::app {

namespace {

// The hints name the number of codes per page that is chosen.
QString hints_text(const QString& per_page) {
    // The text of the combo goes in for %1 unchanged: with "12" the line reads "eine Gesamt-PDF
    // mit 12 QR-Codes pro Seite".
    return QStringLiteral("Die QR-Vorbereitung übernimmt die fünf Kernattribute:\n"
                          "Vorname • Nachname • Klasse • Geschlecht • Geburtstag\n\n"
                          "Die Ausgabe erzeugt:\n"
                          "• eine Gesamt-PDF mit %1 QR-Codes pro Seite\n"
                          "• optional zusätzliche Klassen-PDFs\n"
                          "• eine Payload-CSV für Kontrolle / Nachverfolgung")
        .arg(per_page);
}

// The columns of a student list as the mapping sees them: read and given canonical names.
QStringList canonical_columns_of(const QString& path) {
    // Errors from reading the file are not handled here; both callers wrap the call in a try block
    // and show the message.
    return core::normalize_columns(core::read_csv_smart(path)).column_names();
}

} // namespace

QrPage::QrPage(PageHost& host, QWidget* parent)
    : QWidget(parent)
    , host_(host) {
    _build_qr_page();
}

void QrPage::_build_qr_page() {
    auto* layout = bare_column(this, 16);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    // Neither half can be dragged shut, so the mapping and the export button stay reachable.
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(_build_qr_lists_half(splitter));
    splitter->addWidget(_build_qr_output_half(splitter));
    // The stretch factors share out later changes of the width. The sizes set below count as
    // proportions: on a page 1400 pixels wide the halves start at about 800 and 600, less the
    // handle.
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 3);
    // Start in the same proportion; the size hints alone would squeeze the output half.
    splitter->setSizes({4000, 3000});
    layout->addWidget(splitter);
}

QWidget* QrPage::_build_qr_lists_half(QWidget* parent) {
    auto* half = new QWidget(parent);
    auto* layout = bare_column(half, 14);

    // Student lists.
    auto* files = new QVBoxLayout();
    files->setSpacing(8);
    student_files_hint = muted_label(QStringLiteral("Keine Schüler-CSV-Dateien geladen"), half);
    student_files_hint->setWordWrap(false);
    auto* btn_import = primary_button(QStringLiteral("Schüler-CSV auswählen…"), half);
    files->addLayout(widget_row({student_files_hint, nullptr, btn_import}));
    student_file_list = new QListWidget(half);
    // Several files can be marked at once, which is why the removal works through a list of rows.
    student_file_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The narrow height limits keep the file list to a few rows and leave the spare height to the
    // mapping group, which is added with a stretch of 1.
    student_file_list->setMinimumHeight(44);
    student_file_list->setMaximumHeight(68);
    files->addWidget(student_file_list);
    auto* btn_remove = new QPushButton(QStringLiteral("Auswahl entfernen"), half);
    files->addLayout(left_row({btn_remove}));
    layout->addWidget(titled_group_box(QStringLiteral("Schüler-CSV-Dateien"), files, half));

    // Column mapping.
    auto* form = new QFormLayout();
    // Adds one labelled row and returns its combo for the member to keep. A combo is not told
    // which field it stands for; that follows from its place in _mapping_combos.
    const auto add_mapping_row = [&](const QString& text) {
        QComboBox* combo = new_mapping_combo(half);
        form->addRow(form_label(text, half), combo);
        return combo;
    };
    cb_map_vorname = add_mapping_row(QStringLiteral("Vorname"));
    cb_map_nachname = add_mapping_row(QStringLiteral("Nachname"));
    cb_map_klasse = add_mapping_row(QStringLiteral("Klasse"));
    cb_map_geschlecht = add_mapping_row(QStringLiteral("Geschlecht"));
    cb_map_geburtstag = add_mapping_row(QStringLiteral("Geburtstag"));
    auto* btn_auto_map = new QPushButton(QStringLiteral("Auto-Zuordnung"), half);
    form->addRow(QString(), left_row({btn_auto_map}));
    // Stays empty until _update_student_mapping_status runs for the first time.
    student_mapping_hint = muted_label(QString(), half);
    form->addRow(QString(), student_mapping_hint);
    // The form keeps its natural height at the top of the group, which takes the rest.
    auto* mapping = new QVBoxLayout();
    mapping->addLayout(form);
    mapping->addStretch(1);
    layout->addWidget(titled_group_box(QStringLiteral("Spaltenzuordnung"), mapping, half), 1);

    connect(btn_import, &QPushButton::clicked, this, &QrPage::import_student_files_via_assistant);
    connect(btn_remove, &QPushButton::clicked, this, &QrPage::remove_selected_student_files);
    connect(btn_auto_map, &QPushButton::clicked, this, &QrPage::auto_map_student_columns);
    // The signal also fires when code changes a selection, so receivers of student_lists_changed
    // may see mappings in between while several combos are being set.
    for (QComboBox* combo : _mapping_combos()) {
        connect(combo, &QComboBox::currentTextChanged, this,
                &QrPage::_update_student_mapping_status);
    }
    return half;
}

QWidget* QrPage::_build_qr_output_half(QWidget* parent) {
    auto* half = new QWidget(parent);
    auto* layout = bare_column(half, 14);

    // Output file and layout.
    auto* output = new QVBoxLayout();
    output->addWidget(new QLabel(QStringLiteral("PDF-Ausgabe"), half));
    // The proposed path can be edited freely; it is not checked here, and run_qr_export trims
    // spaces around it.
    qr_output = new QLineEdit(core::default_output_path(QStringLiteral("fxl_qr_codes.pdf")), half);
    output->addWidget(qr_output);
    auto* btn_save_as = new QPushButton(QStringLiteral("Speichern unter…"), half);
    output->addLayout(button_row({btn_save_as}));
    chk_cut_guides = new QCheckBox(QStringLiteral("Schnittmarken / Kartenschablone"), half);
    chk_cut_guides->setChecked(true);
    output->addWidget(chk_cut_guides);
    chk_split_class = new QCheckBox(QStringLiteral("Zusätzlich PDF je Klasse erzeugen"), half);
    output->addWidget(chk_split_class);
    cmb_qr_per_page = new QComboBox(half);
    // The entries must stay plain whole numbers: run_qr_export turns the text into an int, and the
    // hints print it as it is. The first entry becomes the current one, so the page starts with 6.
    cmb_qr_per_page->addItems({QStringLiteral("6"), QStringLiteral("12")});
    output->addLayout(
        left_row({new QLabel(QStringLiteral("QR-Codes pro DIN A4"), half), cmb_qr_per_page}));
    output->addWidget(muted_label(QStringLiteral("QR-Payloads werden immer mit | als Trennzeichen "
                                                 "erzeugt. Auf dem Ausdruck stehen nur Name und "
                                                 "Klasse."),
                                  half));
    layout->addWidget(titled_group_box(QStringLiteral("QR-Ausgabe"), output, half));

    // Fixed hints.
    auto* hints = new QVBoxLayout();
    qr_hints = new QPlainTextEdit(half);
    qr_hints->setObjectName(QStringLiteral("ReadOnlyPane"));
    qr_hints->setReadOnly(true);
    // The combo took its first entry before the connection below exists, so the first hint text
    // has to be set by hand.
    qr_hints->setPlainText(hints_text(cmb_qr_per_page->currentText()));
    hints->addWidget(qr_hints);
    layout->addWidget(titled_group_box(QStringLiteral("Hinweise"), hints, half), 1);

    auto* btn_export = primary_button(QStringLiteral("QR-PDF erzeugen"), half);
    layout->addLayout(button_row({btn_export}));

    connect(cmb_qr_per_page, &QComboBox::currentTextChanged, this,
            [this](const QString& per_page) { qr_hints->setPlainText(hints_text(per_page)); });
    connect(btn_save_as, &QPushButton::clicked, this, &QrPage::pick_qr_output);
    connect(btn_export, &QPushButton::clicked, this, &QrPage::run_qr_export);
    return half;
}

// Callers that set up the mapping themselves pass false for refresh_mapping, which saves reading
// the first file twice. The status is renewed and the signal sent even when nothing was added; the
// return value counts the paths taken.
int QrPage::_add_student_paths(const QStringList& paths, bool refresh_mapping) {
    const int taken = append_new_csv_paths(paths, student_files, student_file_list);
    if (taken > 0 && refresh_mapping) {
        _refresh_student_mapping_from_first_file();
    }
    _update_student_files_status();
    return taken;
}

void QrPage::import_student_files_via_assistant() {
    const QStringList paths = host_._pick_open_files(
        QStringLiteral("Schüler-CSV auswählen"), core::get_default_import_dir(),
        QStringLiteral("CSV Dateien (*.csv);;Alle Dateien (*)"));
    // A cancelled file dialog gives an empty list and leaves the page as it was.
    if (paths.isEmpty()) {
        return;
    }
    // A first file it cannot read, the assistant reports itself.
    ImportAssistantDialog assistant(host_, ImportMode::students, paths, _current_student_mapping(),
                                    window());
    // Files and mapping are touched only after the assistant is accepted, so cancelling it needs
    // no undoing.
    if (assistant.exec() != QDialog::Accepted) {
        return;
    }
    // The mapping is refreshed separately on the next line because that must also happen when
    // nothing new was added. The combos need the columns of the first file before the assistant's
    // choice can be selected in them.
    const int added = _add_student_paths(paths, false);
    _refresh_student_mapping_from_first_file();
    // The assistant's choice wins over the automatic one wherever the first file has the column.
    _apply_student_mapping(assistant.result_mapping);
    // Replaces the status text left by the automatic mapping. The number is that of the files
    // added, which can be smaller than the number picked.
    host_._set_status(QStringLiteral("%1 Schülerdatei(en) per Assistent übernommen.").arg(added));
}

void QrPage::remove_selected_student_files() {
    QList<int> rows;
    for (const QListWidgetItem* item : student_file_list->selectedItems()) {
        rows.push_back(student_file_list->row(item));
    }
    // Rows go from the highest down, because each removal moves the later ones up. For rows 1 and
    // 3, taking 1 first would turn the old row 3 into row 2, and the wrong file would go next.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    // value(0) gives an empty string for an empty list, where first() would not be allowed.
    const QString first_before = student_files.value(0);
    for (const int row : rows) {
        // takeItem hands the item over to the caller, so it has to be deleted here. The same index
        // is then removed from student_files to keep both lists in step.
        delete student_file_list->takeItem(row);
        student_files.removeAt(row);
    }
    // The combos offer the columns of the first list. When that list is gone they follow the
    // new first one, mapped automatically except where it has the column chosen before, so
    // that they never name columns no listed file has while the hint calls the mapping complete.
    if (!student_files.isEmpty() && student_files.first() != first_before) {
        // Has to be read before the refresh, which refills the combos and so replaces the earlier
        // choice.
        const core::StudentMapping before = _current_student_mapping();
        _refresh_student_mapping_from_first_file();
        core::StudentMapping kept = _current_student_mapping();
        // Lays the earlier choices over the automatic mapping. A field that was empty before is
        // skipped and keeps its automatic column: if Klasse was chosen and Geburtstag was not,
        // Klasse is carried over and Geburtstag comes from the new first file.
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (!it.value().isEmpty()) {
                kept.insert(it.key(), it.value());
            }
        }
        _apply_student_mapping(kept);
    }
    host_._set_status(QStringLiteral("%1 Datei(en) entfernt.").arg(rows.size()));
    // Both calls emit student_lists_changed, so one removal reaches the receivers more than once
    // and they have to cope with repeats.
    _update_student_files_status();
    _update_student_mapping_status();
}

void QrPage::pick_qr_output() {
    // The current text is the proposal; cancelling returns an empty path and keeps it.
    const QString path = host_._pick_save_file(
        QStringLiteral("QR-PDF speichern"), qr_output->text(), QStringLiteral("PDF Datei (*.pdf)"));
    if (!path.isEmpty()) {
        qr_output->setText(path);
    }
}

void QrPage::run_qr_export() {
    if (student_files.isEmpty()) {
        host_._show_message(QMessageBox::Warning, QStringLiteral("Fehler"),
                            QStringLiteral("Bitte mindestens eine Schüler-CSV auswählen."));
        return;
    }
    // The task works on copies, so the page stays editable while it runs. An incomplete
    // mapping is left to the loader, whose message reaches the error dialog.
    const services::QrExportOptions options{
        .files = student_files,
        .mapping = _current_student_mapping(),
        .out_pdf = qr_output->text().trimmed(),
        .split_by_class = chk_split_class->isChecked(),
        .cut_guides = chk_cut_guides->isChecked(),
        .payload_separator = QStringLiteral("|"),
        .qr_per_page = cmb_qr_per_page->currentText().toInt(),
        .progress = host_._progress_callback(),
    };
    // The task captures the options by value and reads no widget, so edits made on the page
    // meanwhile do not reach a running export. Its result is wrapped in a QVariant for the second
    // function.
    host_._start_worker(
        [options] { return QVariant::fromValue(services::run_qr_export(options)); },
        [this](const QVariant& result) { _on_qr_export_success(result); },
        {QStringLiteral("Starte QR-Export…"), QStringLiteral("QR-Export fehlgeschlagen.")});
}

void QrPage::_on_qr_export_success(const QVariant& result) {
    // The type must be the one wrapped in run_qr_export: on a mismatch value() would quietly
    // return a default-made result, and the message would show empty paths.
    const auto written = result.value<services::QrExportResult>();
    host_._set_status(QStringLiteral("QR-Export fertig."));
    QString message = QStringLiteral("QR-PDF erstellt:\n") + written.out_pdf +
                      QStringLiteral("\n\n") + services::qr_export_counts(written).join(u'\n');
    // The class PDFs and the payload CSV get a paragraph only when the result names them.
    if (!written.created_class_pdfs.isEmpty()) {
        message += QStringLiteral("\n\nZusätzliche Klassen-PDFs: %1")
                       .arg(written.created_class_pdfs.size());
    }
    if (!written.out_csv.isEmpty()) {
        message += QStringLiteral("\n\nPayload-CSV:\n") + written.out_csv;
        // The path the CSV would normally have is worked out again from the PDF path. Only the
        // file names are compared, so another spelling of the same folder does not bring up the
        // note.
        const QString regular = services::qr_payload_csv_path(written.out_pdf);
        if (QFileInfo(written.out_csv).fileName() != QFileInfo(regular).fileName()) {
            // Otherwise the teacher would take the old file of the regular name for this one.
            message += QStringLiteral("\n\nHinweis: %1 war gesperrt (vermutlich in einem anderen "
                                      "Programm geöffnet). Die Payload-CSV wurde deshalb unter "
                                      "dem Namen mit Zeitstempel gespeichert.")
                           .arg(QFileInfo(regular).fileName());
        }
    }
    for (const QString& notice : written.notices) {
        message += QStringLiteral("\n\nHinweis: ") + notice;
    }
    host_._offer_to_open_file(QStringLiteral("Erfolgreich"), message, written.out_pdf,
                              QStringLiteral("PDF öffnen"));
}

// Offers the columns of the first file in all five combos and maps them automatically. This
// overwrites the current selection, so callers that want to keep a choice apply it afterwards.
void QrPage::_refresh_student_mapping_from_first_file() {
    if (student_files.isEmpty()) {
        return;
    }
    QStringList columns;
    try {
        // Reading comes before any change to the combos: if it fails, their entries and selection
        // stay as they were, and the caller carries on after the message.
        columns = canonical_columns_of(student_files.first());
    } catch (const std::exception& e) {
        host_._show_message(QMessageBox::Warning, QStringLiteral("Hinweis"),
                            QStringLiteral("Spalten konnten nicht gelesen werden:\n%1")
                                .arg(core::error_message(e)));
        return;
    }
    // The entries must be in place before the mapping selects among them.
    fill_mapping_combos(_mapping_combos(), columns);
    // The columns just read: the automatic mapping need not read the file again.
    _apply_auto_mapping(columns);
}

// Reads the first file again and selects anew, but does not refill the combos. Without a file it
// does nothing.
void QrPage::auto_map_student_columns() {
    if (student_files.isEmpty()) {
        return;
    }
    try {
        _apply_auto_mapping(canonical_columns_of(student_files.first()));
    } catch (const std::exception& e) {
        host_._show_message(QMessageBox::Critical, QStringLiteral("Fehler"),
                            core::error_message(e));
    }
}

void QrPage::_apply_student_mapping(const core::StudentMapping& mapping) {
    select_mapping(_mapping_combos(), mapping);
    // Called directly because a combo whose text stays the same sends no signal, and the hint
    // would then not be renewed.
    _update_student_mapping_status();
}

QList<QComboBox*> QrPage::_mapping_combos() const {
    // The helpers that fill, select and read the mapping receive nothing but this list, so its
    // order is what ties a combo to its field. It must not be changed here alone.
    return {cb_map_vorname, cb_map_nachname, cb_map_klasse, cb_map_geschlecht, cb_map_geburtstag};
}

void QrPage::_apply_auto_mapping(const QStringList& columns) {
    // Fields without a matching column are reported by the mapping hint, which this call renews;
    // the status text below is the same either way.
    _apply_student_mapping(services::auto_map_columns(columns));
    host_._set_status(QStringLiteral("Spalten automatisch zugeordnet."));
}

core::StudentMapping QrPage::_current_student_mapping() const {
    // Fields without a chosen column have an empty value, which the removal code and the mapping
    // hint test for.
    return mapping_from_combos(_mapping_combos());
}

void QrPage::_update_student_files_status() {
    const qsizetype n = student_files.size();
    if (n == 0) {
        student_files_hint->setText(QStringLiteral("Keine Schüler-CSV-Dateien geladen"));
    } else if (n == 1) {
        student_files_hint->setText(QStringLiteral("1 Schüler-CSV-Datei geladen"));
    } else {
        student_files_hint->setText(QStringLiteral("%1 Schüler-CSV-Dateien geladen").arg(n));
    }
    // Sent for an emptied list too, so that receivers learn that no student list is left.
    emit student_lists_changed(student_files, _current_student_mapping());
}

void QrPage::_update_student_mapping_status() {
    const core::StudentMapping mapping = _current_student_mapping();
    // Goes out before the check for missing fields, so receivers also get incomplete mappings and
    // have to test them themselves.
    emit student_lists_changed(student_files, mapping);
    const QStringList missing = core::missing_required_fields(mapping);
    if (!missing.isEmpty()) {
        student_mapping_hint->setText(QStringLiteral("Pflichtfelder fehlen: ") +
                                      missing.join(QStringLiteral(", ")));
        return;
    }
    // Reached once no required field is missing. Geburtstag can still be empty at this point, so
    // the hint says separately whether it goes into the export.
    student_mapping_hint->setText(
        QStringLiteral("Zuordnung vollständig. ") +
        (mapping.value(core::col::kGeburtstag).isEmpty()
             ? QStringLiteral("Geburtsdatum ist aktuell nicht zugeordnet.")
             : QStringLiteral("Geburtsdatum wird mit exportiert.")));
}

} // namespace fxl::app
