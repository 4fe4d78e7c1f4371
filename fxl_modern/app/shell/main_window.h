#pragma once

#include "fxl_modern/app/shell/page.h"
#include "fxl_modern/app/shell/page_host.h"
#include "fxl_modern/app/shell/worker_thread.h"

#include <QList>
#include <QMainWindow>
#include <deque>
#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class SidebarButton;

namespace fxl::app {

class CertificatePage;
class DashboardPage;
class EvaluationPage;
class QrPage;

// The one window of the program, the shell around its four pages: sidebar, page header, the
// stack of pages, status line, files dropped onto the window and the one background task. It
// is the host through which the pages reach the status line, the task and the teacher, and it
// passes on what one page hands to another (the finished evaluation to the certificate page).
// The pages own their widgets and state (pages/).
class MainWindow : public QMainWindow, public PageHost {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    DashboardPage& dashboard_page() const { return *dashboard_page_; }
    QrPage& qr_page() const { return *qr_page_; }
    EvaluationPage& evaluation_page() const { return *evaluation_page_; }
    CertificatePage& certificate_page() const { return *certificate_page_; }

    std::unique_ptr<WorkerThread> current_worker; // the one background task, while it runs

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
    // Beside the status line while a task runs: its progress (a count where the progress text
    // names one, else busy) and the button that cancels it.
    QProgressBar* task_progress = nullptr;
    QPushButton* btn_cancel_task = nullptr;

    void _build_ui();
    void _build_menu();
    void _build_task_status();
    void _apply_styles();
    void _apply_platform_fixes();
    void _sync_nav_and_title(int index);
    // A press on an action card of the overview opens the card's page.
    void _on_dashboard_card_pressed(Page page);
    void _set_status(const QString& text) override;
    // "eval" for a results export, "student" for a student list.
    QString _classify_csv_for_import(const QString& path);

    // ---- Background task, error dialog, open offer (main_window_task.cpp) -----------------

    bool _start_worker(WorkerThread::Task fn,
                       std::function<void(const QVariant&)> on_success = nullptr,
                       const TaskStatus& status = {}) override;
    bool _start_read(WorkerThread::Task fn, std::function<void(const QVariant&)> on_success,
                     bool queued) override;
    bool _reading() const override;
    void _when_idle(std::function<void()> action) override;
    services::ProgressFn _progress_callback() const override;
    // "Abbrechen" in the status bar: asks the running task to stop at its next progress point.
    void _cancel_task();
    // The error dialog of a failed task; `failed_status`, when not empty, replaces the status
    // line first, so that it no longer shows the task's last progress text.
    void _on_worker_error(const QString& report, const QString& failed_status = QString());
    void _offer_to_open_file(const QString& title, const QString& message, const QString& path,
                             const QString& open_label = QStringLiteral("Öffnen")) override;

    // ---- Message hooks (main_window_messages.cpp) -----------------------------------------
    // Every box and file chooser of the pages and their dialogs passes through these, so that
    // tests can answer them.

    QMessageBox::StandardButton
    _show_message(QMessageBox::Icon icon, const QString& title, const QString& text,
                  QMessageBox::StandardButtons buttons = QMessageBox::Ok) override;
    bool _ask_to_open(const QString& title, const QString& message,
                      const QString& open_label) override;
    bool _ask_choice(const QString& title, const QString& text, const QString& accept_label,
                     const QString& reject_label) override;
    bool _open_with_desktop(const QString& path) override;
    QStringList _pick_open_files(const QString& title, const QString& dir,
                                 const QString& filter) override;
    QString _pick_open_file(const QString& title, const QString& dir,
                            const QString& filter) override;
    QString _pick_save_file(const QString& title, const QString& path,
                            const QString& filter) override;

protected:
    // While a task runs the window asks whether to cancel it or to wait, and stays open until
    // the task has ended: no file is written after the window is gone.
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Files dragged over a text field of the window are the window's drop, not text to insert.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window a box or chooser stands over: the dialog that asks, else the window itself.
    QWidget* _message_parent();
    void _clear_current_worker();
    void _show_task_progress(const QString& text);
    void _set_busy(bool busy);
    // Starts a task in the empty slot; `cancellable` shows "Abbrechen" beside its progress.
    void _launch_worker(WorkerThread::Task fn, std::function<void(const QVariant&)> on_success,
                        const TaskStatus& status, bool cancellable);
    // Reads the window started while another task ran, started one after the other.
    struct QueuedRead {
        WorkerThread::Task fn;
        std::function<void(const QVariant&)> on_success;
    };

    DashboardPage* dashboard_page_ = nullptr;
    QrPage* qr_page_ = nullptr;
    EvaluationPage* evaluation_page_ = nullptr;
    CertificatePage* certificate_page_ = nullptr;
    std::shared_ptr<ProgressChannel> progress_channel_ = std::make_shared<ProgressChannel>();
    quint64 worker_generation_ = 0;
    bool close_after_task_ = false; // the teacher closed the window while a task ran
    bool worker_cancellable_ = false;
    std::deque<QueuedRead> queued_reads_;
    std::vector<std::function<void()>> when_idle_;
};

} // namespace fxl::app
