/*
 * Lets the user assign the columns of a student CSV file to the student fields and keeps the hint
 * texts in step. Only the first entry of student_files has its columns read here. They fill the
 * five combos, the automatic mapping selects among them, and _current_student_mapping reads the
 * choice back, so the combos themselves hold the mapping. _build_qr_page has to run first, because
 * the other methods reach its widgets through the member pointers.
 */
#include "fxl_modern/app/main_window.h"

#include "fxl_modern/core/canonical_columns.h"
#include "fxl_modern/core/csv_reader.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/services/loaders.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <exception>

namespace fxl::app {

QWidget* MainWindow::_build_qr_page() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    student_files_hint = new QLabel(QStringLiteral("Keine Schüler-CSV-Dateien geladen"), page);
    student_files_hint->setObjectName(QStringLiteral("MutedLabel"));
    layout->addWidget(student_files_hint);

    student_file_list = new QListWidget(page);
    student_file_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    student_file_list->setMinimumHeight(44);
    student_file_list->setMaximumHeight(68);
    layout->addWidget(student_file_list);

    auto* form = new QFormLayout();
    const auto add_mapping_row = [&](const QString& label) {
        auto* combo = new QComboBox(page);
        // Fires for changes made by code as well as by the user. The slot uses all five combos and
        // student_mapping_hint; no combo gets entries during the build, so it cannot run before
        // these exist.
        connect(combo, &QComboBox::currentTextChanged, this,
                [this] { _update_student_mapping_status(); });
        form->addRow(label, combo);
        return combo;
    };
    cb_map_vorname = add_mapping_row(QStringLiteral("Vorname"));
    cb_map_nachname = add_mapping_row(QStringLiteral("Nachname"));
    cb_map_klasse = add_mapping_row(QStringLiteral("Klasse"));
    cb_map_geschlecht = add_mapping_row(QStringLiteral("Geschlecht"));
    cb_map_geburtstag = add_mapping_row(QStringLiteral("Geburtstag"));
    student_mapping_hint = new QLabel(page);
    student_mapping_hint->setObjectName(QStringLiteral("MutedLabel"));
    student_mapping_hint->setWordWrap(true);
    form->addRow(QString(), student_mapping_hint);
    layout->addLayout(form);
    layout->addStretch(1);
    return page;
}

void MainWindow::_refresh_student_mapping_from_first_file() {
    if (student_files.isEmpty()) {
        return;
    }
    QStringList columns;
    try {
        // Read before any combo is cleared: if the file fails to load, the entries and choices of
        // the earlier file stay as they were.
        columns =
            core::normalize_columns(core::read_csv_smart(student_files.first())).column_names();
    } catch (const std::exception& e) {
        _show_message(QMessageBox::Warning, QStringLiteral("Hinweis"),
                      QStringLiteral("Spalten konnten nicht gelesen werden:\n%1")
                          .arg(core::error_message(e)));
        return;
    }
    for (QComboBox* combo :
         {cb_map_vorname, cb_map_nachname, cb_map_klasse, cb_map_geschlecht, cb_map_geburtstag}) {
        combo->clear();
        // The blank entry comes first, so a refilled combo starts on it, meaning "not mapped", and
        // the user can return to it.
        combo->addItem(QString());
        combo->addItems(columns);
    }
    auto_map_student_columns();
}

// Selects among entries already in the combos and does not refill them, so they must come from the
// same first file. It reads that file itself, which lets it run without a preceding refresh.
void MainWindow::auto_map_student_columns() {
    if (student_files.isEmpty()) {
        return;
    }
    try {
        const QStringList columns =
            core::normalize_columns(core::read_csv_smart(student_files.first())).column_names();
        _apply_student_mapping(services::auto_map_columns(columns));
        _set_status(QStringLiteral("Spalten automatisch zugeordnet."));
    } catch (const std::exception& e) {
        _show_message(QMessageBox::Critical, QStringLiteral("Fehler"), core::error_message(e));
    }
}

void MainWindow::_apply_student_mapping(const core::StudentMapping& mapping) {
    const QList<QComboBox*> combos{cb_map_vorname, cb_map_nachname, cb_map_klasse,
                                   cb_map_geschlecht, cb_map_geburtstag};
    // Fields and combos are paired by position, so this combo order must follow
    // student_target_fields(), here and in _current_student_mapping.
    const QStringList& fields = core::student_target_fields();
    for (int i = 0; i < combos.size() && i < fields.size(); ++i) {
        const int entry = combos[i]->findText(mapping.value(fields[i]), Qt::MatchExactly);
        // A column that is not among the entries gives -1 and the combo keeps its selection, which
        // right after a refresh is the blank entry.
        if (entry >= 0) {
            combos[i]->setCurrentIndex(entry);
        }
    }
    // The combos signal only when their text changes; this call sets the hint even if every
    // selection stayed the same.
    _update_student_mapping_status();
}

core::StudentMapping MainWindow::_current_student_mapping() const {
    const QList<QComboBox*> combos{cb_map_vorname, cb_map_nachname, cb_map_klasse,
                                   cb_map_geschlecht, cb_map_geburtstag};
    const QStringList& fields = core::student_target_fields();
    core::StudentMapping mapping;
    for (int i = 0; i < combos.size() && i < fields.size(); ++i) {
        // An unmapped field is stored too, with an empty text, so test the value for emptiness and
        // not the key for presence.
        mapping.insert(fields[i], combos[i]->currentText().trimmed());
    }
    return mapping;
}

void MainWindow::_update_student_files_status() {
    const qsizetype n = student_files.size();
    if (n == 0) {
        student_files_hint->setText(QStringLiteral("Keine Schüler-CSV-Dateien geladen"));
    } else if (n == 1) {
        student_files_hint->setText(QStringLiteral("1 Schüler-CSV-Datei geladen"));
    } else {
        student_files_hint->setText(QStringLiteral("%1 Schüler-CSV-Dateien geladen").arg(n));
    }
}

// Missing required fields take precedence: the remark on the birthday appears only once none is
// missing, since that field may stay blank without blocking the "vollständig" text.
void MainWindow::_update_student_mapping_status() {
    const core::StudentMapping mapping = _current_student_mapping();
    QStringList missing;
    for (const QString& field : core::student_required_fields()) {
        if (mapping.value(field).isEmpty()) {
            missing.push_back(field);
        }
    }
    if (!missing.isEmpty()) {
        student_mapping_hint->setText(QStringLiteral("Pflichtfelder fehlen: ") +
                                      missing.join(QStringLiteral(", ")));
        return;
    }
    student_mapping_hint->setText(
        QStringLiteral("Zuordnung vollständig. ") +
        (mapping.value(QStringLiteral("Geburtstag")).isEmpty()
             ? QStringLiteral("Geburtsdatum ist aktuell nicht zugeordnet.")
             : QStringLiteral("Geburtsdatum wird mit exportiert.")));
}

} // namespace fxl::app
