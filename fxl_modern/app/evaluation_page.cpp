/*
 * Builds the evaluation page of the main window and keeps its labels in step with the loaded files
 * and the grouping settings. rebuild_profile_from_files loads the files into cached_raw_df and
 * derives profile from it; the category chips are then set from the table and the profile text
 * from the map. A change of basis or gender separation only rewrites labels and leaves table and
 * profile alone. _build_eval_page has to run first, since the other methods use its widgets
 * without testing for null.
 */
#include "fxl_modern/app/main_window.h"

#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/group_functions.h"
#include "fxl_modern/services/discipline_profile.h"
#include "fxl_modern/services/loaders.h"
#include "fxl_modern/services/required_categories.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace fxl::app {

namespace {

const QString kAllCategoriesNeeded =
    QStringLiteral("Es werden Sprint, Sprung, Wurf und Ausdauer benötigt.");
// Contains the word "Profil", by which _mark_preview_stale recognises a text it may replace.
const QString kNoProfile = QStringLiteral("Noch kein Profil aufgebaut.");

// Re-applies the style after a change of object name, so the rule of the new name applies.
void repolish(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace

QWidget* MainWindow::_build_eval_page() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    auto* files_row = new QHBoxLayout();
    eval_files_hint = new QLabel(QStringLiteral("Keine CSV-Dateien geladen"), page);
    eval_files_hint->setObjectName(QStringLiteral("MutedLabel"));
    files_row->addWidget(eval_files_hint);
    files_row->addStretch(1);
    layout->addLayout(files_row);

    eval_file_list = new QListWidget(page);
    eval_file_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    eval_file_list->setMinimumHeight(110);
    eval_file_list->setMaximumHeight(160);
    layout->addWidget(eval_file_list);

    auto* chips_row = new QHBoxLayout();
    chips_row->setSpacing(10);
    // Each chip is stored under its category key. _update_category_status walks the same list and
    // dereferences the chip it looks up, so no key may be left without one.
    for (const auto& [key, label] : services::REQUIRED_CATEGORIES()) {
        auto* chip = new QLabel(label, page);
        chip->setAlignment(Qt::AlignCenter);
        chip->setMinimumHeight(36);
        chip->setObjectName(QStringLiteral("CategoryChipMissing"));
        category_chips.insert(key, chip);
        chips_row->addWidget(chip);
    }
    layout->addLayout(chips_row);
    category_status_label = new QLabel(kAllCategoriesNeeded, page);
    category_status_label->setObjectName(QStringLiteral("MutedLabel"));
    category_status_label->setWordWrap(true);
    layout->addWidget(category_status_label);

    auto* grid = new QGridLayout();
    grid->addWidget(new QLabel(QStringLiteral("Wertungsbasis"), page), 0, 0);
    cmb_group_basis = new QComboBox(page);
    cmb_group_basis->addItems(core::group_bases());
    grid->addWidget(cmb_group_basis, 0, 1);
    group_preview_label = new QLabel(
        QStringLiteral(
            "Wertung je Klasse (einzeln), standardmäßig getrennt nach Mädchen und Jungen."),
        page);
    group_preview_label->setObjectName(QStringLiteral("MutedLabel"));
    group_preview_label->setWordWrap(true);
    grid->addWidget(group_preview_label, 1, 0, 1, 3);
    chk_separate_gender = new QCheckBox(QStringLiteral("Mädchen und Jungen getrennt werten"), page);
    chk_separate_gender->setChecked(true);
    grid->addWidget(chk_separate_gender, 2, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    profile_status_label = new QLabel(kNoProfile, page);
    profile_status_label->setObjectName(QStringLiteral("MutedLabel"));
    profile_status_label->setWordWrap(true);
    layout->addWidget(profile_status_label);
    layout->addStretch(1);

    // Connected only after the widgets are filled: addItems already changes the current text, and
    // the handler reads the check box and the profile label, which do not exist at that point. It
    // takes no arguments, so it fits both signals.
    const auto settings_changed = [this] {
        _update_group_preview();
        _mark_preview_stale();
    };
    connect(cmb_group_basis, &QComboBox::currentTextChanged, this, settings_changed);
    connect(chk_separate_gender, &QCheckBox::toggled, this, settings_changed);
    return page;
}

// `silent` suppresses the status message and the error box, but the labels are refreshed all the
// same. Without files, table and profile are cleared, so nothing of an earlier selection remains.
void MainWindow::rebuild_profile_from_files(bool silent) {
    if (eval_files.isEmpty()) {
        profile.clear();
        cached_raw_df.reset();
        _refresh_profile_table();
        _update_category_status();
        return;
    }
    try {
        // Assigned only once the loader has returned, so files that cannot be loaded leave the
        // previous table and profile in place.
        cached_raw_df = services::load_eval_raw_df(eval_files);
        // Every earlier entry goes, edits from the profile dialog included.
        profile = services::build_profile(*cached_raw_df);
        _refresh_profile_table();
        _update_category_status();
        _mark_preview_stale();
        if (!silent) {
            _set_status(QStringLiteral("Disziplin-Profil neu erzeugt."));
        }
    } catch (const std::exception& e) {
        if (!silent) {
            _show_message(QMessageBox::Critical, QStringLiteral("Fehler"), core::error_message(e));
        }
    }
}

// Wraps the text in a core::Cell for the service function, so that the page follows the same
// category rule as the services.
QString MainWindow::_normalize_required_category(const QString& value) {
    return services::_normalize_required_category(core::Cell(value));
}

// Without a table the set is empty, and every category then counts as missing.
QSet<QString>
MainWindow::_present_required_categories(const std::optional<core::DataTable>& table) const {
    return table ? services::_present_required_categories(*table) : QSet<QString>();
}

QSet<QString> MainWindow::_present_required_categories() const {
    return _present_required_categories(cached_raw_df);
}

// The chips follow cached_raw_df, while the file count and the choice of the neutral text follow
// eval_files. If two of the categories are found, their chips get a tick, the others read "fehlt",
// and the status line names those others in chip order.
void MainWindow::_update_category_status() {
    const QSet<QString> present = _present_required_categories();
    QStringList missing;
    for (const auto& [key, label] : services::REQUIRED_CATEGORIES()) {
        // The text is always built from the plain label, never from what the chip shows, so
        // repeated calls do not pile up ticks.
        QLabel* chip = category_chips.value(key);
        if (present.contains(key)) {
            chip->setText(label + QStringLiteral(" ✓"));
            chip->setObjectName(QStringLiteral("CategoryChipOk"));
        } else {
            chip->setText(label + QStringLiteral(" fehlt"));
            chip->setObjectName(QStringLiteral("CategoryChipMissing"));
            missing.push_back(label);
        }
        repolish(chip);
    }
    // Tested before `missing`, because without files every category is missing and the general
    // requirement is shown instead of a list of gaps.
    if (eval_files.isEmpty()) {
        category_status_label->setText(kAllCategoriesNeeded);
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

// The result also serves as the key into group_configs; an empty combo falls back to "Klasse".
QString MainWindow::_current_group_basis() const {
    const QString basis = cmb_group_basis->currentText().trimmed();
    return basis.isEmpty() ? QStringLiteral("Klasse") : basis;
}

void MainWindow::_update_group_preview() {
    const QString basis = _current_group_basis();
    // value() gives an empty list for a basis without stored groups and adds no entry to the map.
    const QList<services::ExplicitGroup> groups = group_configs.value(basis);
    QString text;
    if (groups.isEmpty()) {
        text =
            basis == QLatin1String("Klasse")
                ? QStringLiteral("Wertung je Klasse (einzeln).")
                : QStringLiteral("Wertung nach %1; aktuell keine zusammengefassten Untergruppen.")
                      .arg(basis);
    } else {
        // Stored groups are validated and sorted already, so their label is the values joined.
        QStringList labels;
        // The groups {5a, 5b} and {6a, 6b} become "5a+5b | 6a+6b".
        for (const services::ExplicitGroup& group : groups) {
            labels.push_back(group.join(QLatin1Char('+')));
        }
        text = QStringLiteral("Zusammengefasste Gruppen für %1: ").arg(basis) +
               labels.join(QStringLiteral(" | "));
    }
    // Both endings begin with a space, as they are appended to a finished sentence.
    text += chk_separate_gender->isChecked()
                ? QStringLiteral(" Getrennt nach Mädchen und Jungen.")
                : QStringLiteral(" Gemeinsam über beide Geschlechter.");
    group_preview_label->setText(text);
}

void MainWindow::_refresh_profile_table() {
    if (profile.isEmpty()) {
        profile_status_label->setText(kNoProfile);
        return;
    }
    QStringList names = profile.keys();
    // The order ignores case. Names that differ only in case compare as equal, and the stable sort
    // keeps them in the order of the keys.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    QStringList lines{QStringLiteral("%1 Disziplin(en) im Profil").arg(names.size())};
    // Lists at most four disciplines: with six in the profile, four lines follow the count and the
    // last line says "… und 2 weitere Disziplinen".
    for (const QString& name : names.mid(0, 4)) {
        // The names come from the map's own keys, so the subscript finds an existing entry and
        // does not create one.
        const services::DisciplineProfile& entry = profile[name];
        const QString label = entry.rule_label.trimmed();
        // A blank rule label is replaced by a text made from best_of_n, for instance "Bestes
        // Ergebnis aus 3".
        lines.push_back(QStringLiteral("%1: %2").arg(
            name, label.isEmpty() ? QStringLiteral("Bestes Ergebnis aus %1").arg(entry.best_of_n)
                                  : label));
    }
    if (names.size() > 4) {
        lines.push_back(QStringLiteral("… und %1 weitere Disziplinen").arg(names.size() - 4));
    }
    profile_status_label->setText(lines.join(QLatin1Char('\n')));
}

// Replaces the label only when it is empty or contains "Profil"; any other text stays. The new
// text lacks that word, so further calls change nothing until the label is set again.
void MainWindow::_mark_preview_stale() {
    const QString current = profile_status_label->text();
    if (current.isEmpty() || current.contains(QLatin1String("Profil"))) {
        profile_status_label->setText(
            QStringLiteral("Änderungen erkannt. Vorschau bei Bedarf über „Volle Vorschau“."));
    }
}

core::DataTable MainWindow::_compact_preview_df(const core::DataTable& table) const {
    return table;
}

} // namespace fxl::app
