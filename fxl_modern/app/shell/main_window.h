#pragma once

#include "fxl_modern/app/shell/worker_thread.h"
#include "fxl_modern/core/data_table.h"
#include "fxl_modern/core/student_mapping.h"
#include "fxl_modern/services/certificate_export.h"
#include "fxl_modern/services/evaluation_types.h"
#include "fxl_modern/services/progress.h"

#include <QDate>
#include <QMainWindow>
#include <QMap>
#include <QMessageBox>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QVBoxLayout;
class SidebarButton;

namespace fxl::app {

class CalibrationOffsetInput;
class DataTableModel;

// Fixed stack indexes of the four pages.
enum class Page : int { Dashboard = 0, Qr = 1, Evaluation = 2, Certificate = 3 };

inline constexpr int page_index(Page page) {
    return static_cast<int>(page);
}

// The one window of the program. It owns all working state while it is open; the widgets and
// operations of its four pages live on it, so that every page can reach the others. The
// implementation is split by page: main_window.cpp (construction, sidebar, header, status,
// drops, platform fixes), dashboard_page.cpp, qr_page.cpp, evaluation_page.cpp,
// certificate_page.cpp, and worker.cpp (background task, error dialog, open offer).
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // ---- Working state -------------------------------------------------------------------

    QStringList eval_files;                       // results files, normalised, in the order added
    QStringList student_files;                    // student lists, normalised, in the order added
    std::optional<core::DataTable> cached_raw_df; // all results files read together
    services::ProfileMap profile;
    // The profile as build_profile last made it: where `profile` differs, the teacher edited it.
    services::ProfileMap built_profile;
    services::GroupConfigs group_configs;         // explicit groups per group basis
    QDate age_reference;                          // reference day of age-based groups
    std::unique_ptr<WorkerThread> current_worker; // the one background task, while it runs
    core::DataTable preview_summary_df;           // summary of the latest preview or export
    core::DataTable preview_filtered_df;
    core::DataTable preview_discipline_info_df;
    core::DataTable preview_clean_long_df;
    core::DataTable certificate_source_df;
    core::DataTable certificate_filtered_df;
    QString certificate_source_file; // file the certificate rows came from; empty: in memory
    // The teacher chose the certificate output name (picked or typed): it stays when the print
    // job or the type filter changes; a proposed name follows them.
    bool certificate_output_chosen = false;

    // ---- Shell: sidebar, header, pages, status line (main_window.cpp) ---------------------

    QFrame* sidebar = nullptr;
    QList<SidebarButton*> nav_buttons; // in page order
    QFrame* shell = nullptr;
    QVBoxLayout* shell_layout = nullptr;
    QWidget* page_header = nullptr;
    QLabel* page_title = nullptr;
    QLabel* page_subtitle = nullptr;
    QStackedWidget* stack = nullptr;
    QLabel* status_label = nullptr;

    void _build_ui();
    void _build_menu();
    void _apply_styles();
    void _apply_platform_fixes();
    void _sync_nav_and_title(int index);
    void _set_status(const QString& text);
    // "eval" for a results export, "student" for a student list.
    QString _classify_csv_for_import(const QString& path);
    int _add_eval_paths(const QStringList& paths, bool rebuild = true);
    int _add_student_paths(const QStringList& paths, bool refresh_mapping = true);

    // ---- Overview page (dashboard_page.cpp) ------------------------------------------------

    QWidget* _build_dashboard_page();
    // A press of any mouse button on an action card opens the card's page.
    void _on_dashboard_card_pressed(Page page);

    // ---- QR preparation page (qr_page.cpp) -------------------------------------------------

    QListWidget* student_file_list = nullptr;
    QLabel* student_files_hint = nullptr;
    QComboBox* cb_map_vorname = nullptr;
    QComboBox* cb_map_nachname = nullptr;
    QComboBox* cb_map_klasse = nullptr;
    QComboBox* cb_map_geschlecht = nullptr;
    QComboBox* cb_map_geburtstag = nullptr;
    QLabel* student_mapping_hint = nullptr;
    QLineEdit* qr_output = nullptr; // requested path of the QR sheet PDF
    QCheckBox* chk_cut_guides = nullptr;
    QCheckBox* chk_split_class = nullptr;
    QComboBox* cmb_qr_per_page = nullptr; // "6" or "12"

    QWidget* _build_qr_page();
    QWidget* _build_qr_lists_half(QWidget* parent);
    QWidget* _build_qr_output_half(QWidget* parent);
    void import_student_files_via_assistant();
    void remove_selected_student_files();
    void pick_qr_output();
    // Starts the QR sheet export in the background (the service of the same name).
    void run_qr_export();
    void _on_qr_export_success(const QVariant& result);
    void _refresh_student_mapping_from_first_file();
    void auto_map_student_columns();
    void _apply_student_mapping(const core::StudentMapping& mapping);
    core::StudentMapping _current_student_mapping() const;
    void _update_student_files_status();
    void _update_student_mapping_status();

    // ---- Evaluation page (evaluation_page.cpp) ---------------------------------------------

    QListWidget* eval_file_list = nullptr;
    QLabel* eval_files_hint = nullptr;
    QMap<QString, QLabel*> category_chips; // by category key
    QLabel* category_status_label = nullptr;
    QComboBox* cmb_group_basis = nullptr;
    QLabel* group_preview_label = nullptr;
    QCheckBox* chk_separate_gender = nullptr;
    QCheckBox* chk_class_sheets = nullptr;
    QLabel* profile_status_label = nullptr;
    QLineEdit* eval_output = nullptr;
    QCheckBox* chk_export_csv = nullptr;
    QCheckBox* chk_export_compact_pdf = nullptr;
    QComboBox* cmb_rank_method = nullptr; // hidden; every run ranks with "min"

    QWidget* _build_eval_page();
    void import_eval_files_via_assistant();
    void remove_selected_eval_files();
    void preview_eval_raw_data();
    void open_group_config();
    void open_profile_dialog();
    // `keep_edits`: the teacher's edits of disciplines still present stay (files added or
    // removed); otherwise the profile starts from the data again ("Profil neu aufbauen").
    void rebuild_profile_from_files(bool silent, bool keep_edits = false);
    void pick_eval_output();
    void open_full_ranking_preview();
    void run_eval_export();
    // What a run started from, so that its end keeps what the teacher changed meanwhile.
    struct EvaluationRunStart {
        QStringList files;
        services::ProfileMap profile;
    };
    void _on_full_preview_success(const services::EvaluationResult& result,
                                  const EvaluationRunStart& started);
    void _on_eval_export_success(const services::EvaluationResult& result,
                                 const EvaluationRunStart& started);
    // Keeps a finished preview or export as the latest results. The raw table and the profile
    // of the run are taken only where the files and the profile are still those it started
    // from; true when the teacher changed them while it ran.
    bool _store_latest_results(const services::EvaluationResult& result,
                               const EvaluationRunStart& started);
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
    void _refresh_profile_table();
    void _mark_preview_stale();
    QString _current_group_basis() const;
    services::EvaluationOptions _build_preview_options() const;
    services::ProfileMap _profile_from_table() const;
    // "Wertungsklasse", else "Wertungsgruppe", else empty: the column the ranking preview
    // splits by.
    static QString _preview_grouping_column(const core::DataTable& table);
    // The summary reduced to the columns the compact result preview shows.
    core::DataTable _compact_preview_df(const core::DataTable& table) const;

    // ---- Certificate page (certificate_page.cpp) -------------------------------------------

    QLabel* cert_source_info = nullptr;
    QPushButton* btn_use_latest_eval = nullptr;
    QLineEdit* cert_source_path = nullptr;
    QComboBox* cmb_cert_type_filter = nullptr;
    QComboBox* cmb_cert_group = nullptr;
    QComboBox* cmb_cert_gender = nullptr;
    QLineEdit* edt_cert_search = nullptr;
    QLabel* cert_meta_label = nullptr;
    QTableView* cert_preview_table = nullptr;
    DataTableModel* cert_preview_model = nullptr;
    QLineEdit* cert_output = nullptr;
    QComboBox* cert_print_kind = nullptr;
    QLabel* cert_sport_hint = nullptr;
    QLineEdit* cert_organizer = nullptr;
    CalibrationOffsetInput* cert_offset_x = nullptr;
    CalibrationOffsetInput* cert_offset_y = nullptr;
    QCheckBox* chk_cert_filtered = nullptr;
    QCheckBox* chk_cert_test_page = nullptr;
    QPlainTextEdit* cert_print_hint = nullptr;

    QWidget* _build_certificate_page();
    // Gives the preview table the height of its header and eight rows, once the style and the
    // row height are set.
    void _reserve_certificate_preview_rows();
    void import_certificate_results();
    // Reads the file and makes it the source; a failure is shown and keeps the old source.
    void _load_certificate_source(const QString& path);
    void use_latest_evaluation_for_certificates();
    // Makes `table` the certificate source; also the hand-over of the evaluation page. Throws
    // core::DataError for an empty table or one that lacks a required column, and then leaves
    // the previous source, filters and preview as they were.
    void _set_certificate_source_df(const core::DataTable& table, const QString& label,
                                    const QString& source_path = QString());
    // The one place that turns the source and the four filters into the filtered table, the
    // preview and the meta label.
    void _apply_certificate_filters();
    void _update_certificate_output_name();
    // A name typed into the output field is the teacher's; an emptied field is not.
    void _on_certificate_output_edited(const QString& text);
    QString _certificate_output_slug() const;
    void pick_certificate_output();
    void run_certificate_export();
    void _on_certificate_export_success(const services::CertificateExportResult& result);

    // ---- Background task, error dialog, open offer (worker.cpp) ----------------------------

    // Starts `fn` as the one background task; refused with a notice while another one runs.
    void _start_worker(WorkerThread::Task fn,
                       std::function<void(const QVariant&)> on_success = nullptr);
    // A progress callback for a service: its texts reach the status line while a task runs.
    services::ProgressFn _progress_callback() const;
    void _on_worker_error(const QString& report);
    void _offer_to_open_file(const QString& title, const QString& message, const QString& path,
                             const QString& open_label = QStringLiteral("Öffnen"));

    // Every message box of the window passes through these, so that tests can answer them.
    virtual QMessageBox::StandardButton
    _show_message(QMessageBox::Icon icon, const QString& title, const QString& text,
                  QMessageBox::StandardButtons buttons = QMessageBox::Ok);
    // The open offer's box: true when the open button was chosen.
    virtual bool _ask_to_open(const QString& title, const QString& message,
                              const QString& open_label);
    // Asks the desktop to open the file; false when it cannot.
    virtual bool _open_with_desktop(const QString& path);
    // The file dialogs of the pages, so that tests can answer them. Empty when cancelled.
    virtual QStringList _pick_open_files(const QString& title, const QString& dir,
                                         const QString& filter);
    virtual QString _pick_open_file(const QString& title, const QString& dir,
                                    const QString& filter);
    virtual QString _pick_save_file(const QString& title, const QString& path,
                                    const QString& filter);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Files dragged over a text field of the window are the window's drop, not text to insert.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _clear_current_worker();

    std::shared_ptr<ProgressChannel> progress_channel_ = std::make_shared<ProgressChannel>();
    quint64 worker_generation_ = 0;
};

} // namespace fxl::app
