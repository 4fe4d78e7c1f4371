#pragma once

#include "fxl_modern/core/data_table.h"
#include "fxl_modern/core/student_mapping.h"
#include "fxl_modern/services/data_check.h"
#include "fxl_modern/services/evaluation_types.h"
#include "fxl_modern/services/loaders.h"

#include <QDate>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace fxl::app {

class PageHost;

// The evaluation page: the results files and their required categories, the grouping, the
// discipline profile, and the two runs of the ranking (the preview and the workbook export).
// It keeps the latest results; a finished export is handed on through summary_exported.
class EvaluationPage final : public QWidget {
    Q_OBJECT

public:
    EvaluationPage(PageHost& host, QWidget* parent = nullptr);

    // ---- Working state -------------------------------------------------------------------

    QStringList eval_files;                       // results files, normalised, in the order added
    std::optional<core::DataTable> cached_raw_df; // the readable results files read together
    // Results files the latest reading could not read -> the reader's sentence. They are marked
    // in the list and left out of the categories and the runs.
    QMap<QString, QString> unreadable_files;
    services::ProfileMap profile;
    // The profile as build_profile last made it: where `profile` differs, the teacher edited it.
    services::ProfileMap built_profile;
    services::GroupConfigs group_configs; // explicit groups per group basis
    QDate age_reference;                  // reference day of age-based groups
    core::DataTable preview_summary_df;   // summary of the latest preview or export
    core::DataTable preview_filtered_df;
    core::DataTable preview_discipline_info_df;
    core::DataTable preview_clean_long_df;
    // Files, groups or rules changed since the latest run: the profile summary says so.
    bool preview_stale = false;
    // Whether the certificate page took over the summary of the export just finished.
    bool summary_taken_over = false;
    // The student lists of the QR page with their mapping, handed over by the window: the
    // roster the data check compares the results with.
    QStringList roster_files;
    core::StudentMapping roster_mapping;
    // The data check of the latest preview or export.
    services::DataFindings latest_findings;

    // ---- Widgets -------------------------------------------------------------------------

    QListWidget* eval_file_list = nullptr;
    QLabel* eval_files_hint = nullptr;
    QMap<QString, QLabel*> category_chips; // by category key
    QLabel* category_status_label = nullptr;
    QComboBox* cmb_group_basis = nullptr;
    QLabel* group_preview_label = nullptr;
    QCheckBox* chk_separate_gender = nullptr;
    QCheckBox* chk_class_sheets = nullptr;
    QLabel* profile_status_label = nullptr; // the profile summary
    QLabel* preview_stale_label = nullptr;  // shown while preview_stale
    QLineEdit* eval_output = nullptr;
    QCheckBox* chk_export_csv = nullptr;
    QCheckBox* chk_export_compact_pdf = nullptr;
    QComboBox* cmb_rank_method = nullptr; // hidden; every run ranks with "min"
    // "12 Hinweise zur Datenlage – anzeigen…", shown while the latest run has findings.
    QPushButton* btn_findings = nullptr;

    // ---- Operations ----------------------------------------------------------------------

    // Adds the CSV paths not listed yet and, with `rebuild`, reads the results again; returns
    // how many were added.
    int _add_eval_paths(const QStringList& paths, bool rebuild = true);
    void import_eval_files_via_assistant();
    void remove_selected_eval_files();
    void preview_eval_raw_data();
    void open_group_config();
    void open_profile_dialog();
    // `keep_edits`: the teacher's edits of disciplines still present stay (files added or
    // removed); otherwise the profile starts from the data again ("Profil neu aufbauen").
    void rebuild_profile_from_files(bool silent, bool keep_edits = false);
    // How a reading of the results files is started and taken over.
    struct ReadRequest {
        bool by_teacher = false; // refused while a task runs; else queued behind it
        bool report = false;     // names every unreadable file in a box (else only new ones)
        bool rebuild_profile = true;
        bool keep_edits = true; // the teacher's profile edits stay (else a fresh profile)
    };
    // Reads every results file on its own in the background and builds the profile from what
    // can be read; then marks the unreadable files in the list, takes the reading and the
    // profile over and runs `then` on the window thread. A reading of files that have changed
    // since is dropped: the change has queued a reading of its own. False when refused.
    bool _read_results(const ReadRequest& request, std::function<void()> then = {});
    // Readings started and not yet taken over: the page says that it is reading.
    int reads_pending = 0;
    // While the files are being read, an action of the teacher that needs the reading (a run,
    // a dialog over the results) waits for it instead of judging files not yet read; the
    // latest one asked for runs once the reading is in. While a reading waits behind another
    // task, the action is refused as any task is then. True when `action` was put off or
    // refused.
    bool _after_reading(std::function<void()> action);
    // The results files the latest reading could read: what the categories and runs use.
    QStringList _readable_eval_files() const;
    void pick_eval_output();
    void open_full_ranking_preview();
    void run_eval_export();
    // What a run started from, so that its end keeps what the teacher changed meanwhile.
    struct EvaluationRunStart {
        QStringList files;
        services::ProfileMap profile;
        QStringList notices; // the results files left out because they cannot be read
    };
    EvaluationRunStart _run_start() const;
    // The data check of a run as the page stands: basis, sex switch, the files left out (the
    // roster is read by the run itself).
    services::DataCheckOptions _data_check_options() const;
    void _on_full_preview_success(const services::EvaluationResult& result,
                                  const services::DataFindings& findings,
                                  const EvaluationRunStart& started);
    void _on_eval_export_success(const services::EvaluationResult& result,
                                 const services::DataFindings& findings,
                                 const EvaluationRunStart& started);
    // The QR page's student lists changed: the next run compares the results with them.
    void _set_roster(const QStringList& files, const core::StudentMapping& mapping);
    // "… anzeigen…": the findings of the latest run, one tab per kind.
    void open_findings_dialog();
    // Where "Als CSV speichern…" proposes to save the findings: beside the workbook.
    QString _findings_csv_path() const;
    // Keeps a finished preview or export as the latest results. The raw table and the profile
    // of the run are taken only where the files and the profile are still those it started
    // from; true when the teacher changed them while it ran.
    bool _store_latest_results(const services::EvaluationResult& result,
                               const EvaluationRunStart& started);
    // The certificate page took the summary of summary_exported over as its source.
    void _note_summary_taken_over();
    // Group basis or gender switch changed.
    void _on_group_settings_changed();
    void _update_category_status();
    // True when all four required categories are among the loaded results.
    bool _validate_required_categories(bool show_dialog);
    // The required category keys found in the table (the loaded results when none is given).
    QSet<QString> _present_required_categories(const std::optional<core::DataTable>& table) const;
    QSet<QString> _present_required_categories() const;
    static QString _normalize_required_category(const QString& value);
    void _update_group_preview();
    // The profile summary of the current profile; the latest run matches the page again.
    void _refresh_profile_table();
    // Something the latest run used has changed: the profile summary says so instead.
    void _mark_preview_stale();
    QString _current_group_basis() const;
    services::EvaluationOptions _build_preview_options() const;
    services::ProfileMap _profile_from_table() const;
    // "Wertungsklasse", else "Wertungsgruppe", else empty: the column the ranking preview
    // splits by.
    static QString _preview_grouping_column(const core::DataTable& table);

signals:
    // The summary of the latest preview or export, whenever one is kept.
    void latest_summary_changed(const fxl::core::DataTable& summary);
    // The summary of a workbook just written, for the certificate page to take over.
    void summary_exported(const fxl::core::DataTable& summary);

private:
    void _build_eval_page();
    void _update_file_marks();
    // What a reading in the background hands back, and its taking over on the window thread.
    struct Reading;
    void _take_reading(Reading& done, const ReadRequest& request,
                       const std::function<void()>& then);
    void _open_raw_preview();
    void _open_group_dialog();
    void _open_profile_dialog();
    // Names the unreadable files among `paths` with their causes.
    void _report_unreadable(const QStringList& paths);
    // The profile box's texts: the summary of the profile, and the stale note below it.
    void _update_profile_status();
    // The findings line: shown with its count while the latest run has findings.
    void _update_findings_line();

    PageHost& host_;
    // Files added since the latest reading: said as unreadable when it finds them so.
    QSet<QString> unreported_files_;
    std::function<void()> after_reading_;
};

} // namespace fxl::app
