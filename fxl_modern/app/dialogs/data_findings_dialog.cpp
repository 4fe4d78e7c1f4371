/*
 * Lays out a finished set of findings as tabs and writes the same set to a CSV file on request.
 * The constructor builds everything once: intro, optional notices, then a tab for each kind that
 * has findings, so later actions change only the remembered path and the saved label. Choosing a
 * file and reporting an error both go through the hooks object, which lets a caller answer them
 * without a person. The dialog works on its own copy of the findings.
 */
#include "fxl_modern/app/dialogs/data_findings_dialog.h"

#include "fxl_modern/app/look/minimum_heights.h"
#include "fxl_modern/app/look/screen_fit.h"
#include "fxl_modern/app/shell/message_hooks.h"
#include "fxl_modern/app/widgets/data_table_model.h"
#include "fxl_modern/app/widgets/dialog_keys.h"
#include "fxl_modern/app/widgets/layout_helpers.h"
#include "fxl_modern/app/widgets/table_view_setup.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/services/data_findings_report.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <exception>

namespace fxl::app {

namespace {

QString intro_text(const services::DataFindings& findings) {
    QString text =
        services::findings_count_text(findings.total()) +
        QStringLiteral(": was die letzte Vorschau oder Auswertung nicht verwenden konnte. Nichts "
                       "davon hält die Auswertung auf; was zu berichtigen ist, entscheiden Sie.");
    if (findings.roster_compared) {
        // The count is filled in only for the plural text: 1 list gives the fixed singular
        // sentence, 3 lists give "mit den 3 Schülerlisten".
        text += findings.roster_lists == 1
                    ? QStringLiteral(" Verglichen mit der Schülerliste der QR-Vorbereitung.")
                    : QStringLiteral(" Verglichen mit den %1 Schülerlisten der QR-Vorbereitung.")
                          .arg(findings.roster_lists);
    } else {
        text += QStringLiteral(" Wer ganz ohne Ergebnis ist, zeigt der Abgleich mit den "
                               "Schülerlisten, die auf der Seite QR-Vorbereitung geladen sind.");
    }
    return text;
}

} // namespace

// The findings are copied, but the hooks are kept as a reference, so the hooks object must outlive
// the dialog.
DataFindingsDialog::DataFindingsDialog(MessageHooks& hooks, const services::DataFindings& findings,
                                       const QString& csv_path, QWidget* parent)
    : QDialog(parent)
    , hooks_(hooks)
    , findings_(findings)
    , csv_path_(csv_path) {
    setWindowTitle(QStringLiteral("Hinweise zur Datenlage"));
    // Wide enough for the tabs of all kinds side by side.
    resize(1280, 700);
    setMinimumSize(760, 480);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);

    intro_label = muted_label(intro_text(findings_), this);
    layout->addWidget(intro_label);
    if (!findings_.notices.isEmpty()) {
        QStringList lines;
        for (const QString& notice : findings_.notices) {
            lines.push_back(QStringLiteral("Hinweis: ") + notice);
        }
        notice_label = new QLabel(lines.join(u'\n'), this);
        notice_label->setWordWrap(true);
        layout->addWidget(notice_label);
    }

    tabs = new QTabWidget(this);
    tabs->setDocumentMode(true);
    for (const services::FindingKind kind : services::finding_kinds()) {
        const int count = findings_.count(kind);
        if (count == 0) {
            continue;
        }
        // "&" in a title would mark a shortcut and vanish; none of the titles has one.
        tabs->addTab(_build_tab(kind),
                     QStringLiteral("%1 (%2)").arg(services::finding_kind_title(kind)).arg(count));
        // Added only for kinds that got a tab, so tab i, tab_kinds[i] and views[i] belong
        // together. With counts 3, 0 and 2 there are two tabs, and index 1 stands for the third
        // kind.
        tab_kinds.push_back(kind);
    }
    layout->addWidget(tabs, 1);

    btn_save = new QPushButton(QStringLiteral("Als CSV speichern…"), this);
    saved_label = muted_label(QString(), this);
    saved_label->setWordWrap(false);
    auto* close = new QPushButton(QStringLiteral("Schließen"), this);
    layout->addLayout(widget_row({btn_save, saved_label, nullptr, close}));
    connect(btn_save, &QPushButton::clicked, this, &DataFindingsDialog::save_as_csv);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    set_main_action(*this, close);
    keep_minimum_heights(this);
    fit_dialog_to_screen(*this, tabs);
}

QWidget* DataFindingsDialog::_build_tab(services::FindingKind kind) {
    auto* page = new QWidget(tabs);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(8);
    QString explanation = services::finding_kind_explanation(kind);
    // On a line of its own, the overview begins as a sentence does.
    QString summary = findings_.summaries.value(kind);
    // A kind without a summary yields an empty string, which has no first character to change.
    if (!summary.isEmpty()) {
        summary[0] = summary[0].toUpper();
        explanation += QStringLiteral("\n") + summary;
    }
    auto* label = new QLabel(explanation, page);
    label->setWordWrap(true);
    column->addWidget(label);
    auto* view = new QTableView(page);
    // The view does not take ownership of a model set on it, so the model is made its child and is
    // deleted with it.
    view->setModel(new DataTableModel(services::findings_table(findings_, kind), view));
    apply_standard_table_view(view);
    column->addWidget(view, 1);
    views.push_back(view);
    return page;
}

void DataFindingsDialog::save_as_csv() {
    QString path = hooks_._pick_save_file(QStringLiteral("Hinweise als CSV speichern"), csv_path_,
                                          QStringLiteral("CSV Datei (*.csv)"));
    // An empty path means nothing was chosen; the remembered path and the label stay as they are.
    if (path.isEmpty()) {
        return;
    }
    // Only a name without any suffix is extended: "liste" becomes "liste.csv", while "liste.txt"
    // is kept.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".csv");
    }
    // A failed write arrives as an exception. Returning from the handler skips the lines below, so
    // the label never announces a file that was not written.
    try {
        services::write_findings_csv(findings_, path);
    } catch (const std::exception& e) {
        hooks_._show_message(QMessageBox::Critical, QStringLiteral("Fehler"),
                             core::error_message(e));
        return;
    }
    // The next save proposes this path, including an added suffix.
    csv_path_ = path;
    saved_label->setText(QStringLiteral("Gespeichert: ") + QDir::toNativeSeparators(path));
}

} // namespace fxl::app
