#include "fxl_modern/app/shell/main_window.h"

#include "fxl_modern/app/look/minimum_heights.h"
#include "fxl_modern/app/look/platform_fixes.h"
#include "fxl_modern/app/look/resources.h"
#include "fxl_modern/app/look/style_sheet.h"
#include "fxl_modern/app/pages/certificate_page.h"
#include "fxl_modern/app/pages/dashboard_page.h"
#include "fxl_modern/app/pages/evaluation_page.h"
#include "fxl_modern/app/pages/qr_page.h"
#include "fxl_modern/app/shell/app_constants.h"
#include "fxl_modern/app/widgets/combo_popup_delegate.h"
#include "fxl_modern/app/widgets/csv_file_list.h"
#include "fxl_modern/app/widgets/layout_helpers.h"
#include "fxl_modern/app/widgets/sidebar_button.h"
#include "fxl_modern/core/canonical_columns.h"
#include "fxl_modern/core/csv_reader.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace fxl::app {

namespace {

struct PageInfo {
    const char* button;
    const char* title;
    const char* subtitle;
};

constexpr std::array<PageInfo, 4> kPages{{
    {"Übersicht", "Übersicht", "QR-Vorbereitung und Auswertung für die Talvoren zentral starten."},
    {"QR-Vorbereitung", "QR-Vorbereitung", "Schülerlisten importieren und QR-PDFs erzeugen."},
    {"Auswertung", "Auswertung", "CSV-Dateien laden, Kategorien prüfen und Rangliste erzeugen."},
    {"Urkundendruck", "Urkundendruck",
     "Text-Overlays für Ehren-, Sieger- und Teilnahmeurkunden auf Vordrucke erzeugen."},
}};

// Whether a drag brings files of this computer (dropped files are the window's business).
bool carries_local_files(const QMimeData* mime) {
    if (mime == nullptr) {
        return false;
    }
    const QList<QUrl> urls = mime->urls();
    return std::any_of(urls.cbegin(), urls.cend(),
                       [](const QUrl& url) { return url.isLocalFile(); });
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent) {
    // 1. Title, icon, size.
    setWindowTitle(QString::fromUtf8(APP_TITLE));
    if (const auto icon = app_icon_path()) {
        setWindowIcon(QIcon(*icon));
    }
    resize(1520, 980);

    // 2.-6. Widgets and the pages with their state, menu, look, control heights.
    _build_ui();
    _build_menu();
    _apply_styles();
    _apply_platform_fixes();
    _build_task_status();
    // Set after the fixes, which guard the minimum heights of the widgets against the style
    // sheet: the window's own minimum is no such height and gives way on a small screen.
    setMinimumSize(1300, 840);

    // 7. Drops anywhere on the window, also over the widgets that take drops of their own
    // (text fields would otherwise swallow the files as a line of text).
    setAcceptDrops(true);
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->acceptDrops()) {
            child->installEventFilter(this);
        }
    }

    // 8. Page texts in line with the empty state.
    evaluation_page_->_update_group_preview();
    qr_page_->_update_student_mapping_status();

    // 9.
    _set_status(QStringLiteral("Bereit."));
}

MainWindow::~MainWindow() {
    // A task still running must finish before the window and its state go away; its last
    // signals are dropped with the window.
    progress_channel_->detach();
    if (current_worker) {
        current_worker->disconnect(this);
        current_worker->wait();
        current_worker.reset();
    }
}

void MainWindow::_build_ui() {
    auto* central = new QWidget(this);
    auto* root = new QHBoxLayout(central);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    sidebar = new QFrame(central);
    sidebar->setObjectName(QStringLiteral("Sidebar"));
    sidebar->setFixedWidth(210);
    auto* side = new QVBoxLayout(sidebar);
    side->setContentsMargins(18, 20, 18, 20);
    side->setSpacing(10);
    auto* side_title = new QLabel(QStringLiteral("FXL\nDesktop"), sidebar);
    side_title->setObjectName(QStringLiteral("SidebarTitle"));
    side->addWidget(side_title);
    for (int i = 0; i < static_cast<int>(kPages.size()); ++i) {
        auto* button = new SidebarButton(QString::fromUtf8(kPages[i].button), sidebar);
        // Ctrl+1 to Ctrl+4 press the page's button from anywhere in the window.
        button->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + i)));
        button->setToolTip(QStringLiteral("%1 öffnen (Strg+%2)")
                               .arg(QString::fromUtf8(kPages[i].title))
                               .arg(i + 1));
        connect(button, &QPushButton::clicked, this, [this, i] {
            stack->setCurrentIndex(i);
            // Also when the page was already shown: its button stays checked.
            _sync_nav_and_title(stack->currentIndex());
        });
        nav_buttons.push_back(button);
        side->addWidget(button);
    }
    side->addStretch(1);
    root->addWidget(sidebar);

    shell = new QFrame(central);
    shell->setObjectName(QStringLiteral("Shell"));
    shell_layout = new QVBoxLayout(shell);
    shell_layout->setContentsMargins(24, 18, 24, 18);
    shell_layout->setSpacing(16);

    page_header = new QWidget(shell);
    auto* header_row = new QHBoxLayout(page_header);
    header_row->setContentsMargins(0, 0, 0, 0);
    auto* header_texts = new QVBoxLayout();
    page_title = new QLabel(QStringLiteral("Übersicht"), page_header);
    page_title->setObjectName(QStringLiteral("PageTitle"));
    page_subtitle = new QLabel(page_header);
    page_subtitle->setObjectName(QStringLiteral("MutedLabel"));
    header_texts->addWidget(page_title);
    header_texts->addWidget(page_subtitle);
    header_row->addLayout(header_texts);
    header_row->addStretch(1);
    shell_layout->addWidget(page_header);

    // The pages in stack order; each builds its widgets and sets up its state.
    stack = new QStackedWidget(shell);
    dashboard_page_ = new DashboardPage(stack);
    qr_page_ = new QrPage(*this, stack);
    evaluation_page_ = new EvaluationPage(*this, stack);
    certificate_page_ = new CertificatePage(*this, stack);
    // The certificate page scrolls by itself; the QR and evaluation pages scroll as a whole
    // only where the screen is too small for them.
    for (QWidget* page : std::initializer_list<QWidget*>{
             dashboard_page_, scrolling_page(qr_page_, stack),
             scrolling_page(evaluation_page_, stack), certificate_page_}) {
        stack->addWidget(page);
    }
    shell_layout->addWidget(stack, 1);
    root->addWidget(shell, 1);

    // What one page hands to another passes through here.
    connect(dashboard_page_, &DashboardPage::page_requested, this,
            &MainWindow::_on_dashboard_card_pressed);
    connect(evaluation_page_, &EvaluationPage::latest_summary_changed, certificate_page_,
            &CertificatePage::_keep_latest_summary);
    connect(evaluation_page_, &EvaluationPage::summary_exported, certificate_page_,
            &CertificatePage::_take_over_exported_summary);
    // The QR page's student lists are the roster the evaluation's data check compares with.
    connect(qr_page_, &QrPage::student_lists_changed, evaluation_page_,
            &EvaluationPage::_set_roster);
    // Delivered at once, within the export's success handler: its box says whether it happened.
    connect(certificate_page_, &CertificatePage::exported_summary_taken_over, evaluation_page_,
            &EvaluationPage::_note_summary_taken_over);

    setCentralWidget(central);

    status_label = new QLabel(this);
    statusBar()->addPermanentWidget(status_label, 1);

    // A page that scrolls as a whole is no stop of the tab chain (it would take the focus
    // without showing it); its controls are, and it scrolls to each as it takes the focus.
    for (QScrollArea* area : stack->findChildren<QScrollArea*>()) {
        area->setFocusPolicy(Qt::NoFocus);
    }

    connect(stack, &QStackedWidget::currentChanged, this, &MainWindow::_sync_nav_and_title);
    stack->setCurrentIndex(page_index(Page::Dashboard));
    nav_buttons[0]->setChecked(true);
    _sync_nav_and_title(page_index(Page::Dashboard));
}

void MainWindow::_build_task_status() {
    // The status line keeps its height with or without a task (it makes room for hidden
    // widgets too), so the bar and the button are no taller than its text: made after the
    // platform fixes, which would raise the button to the height of the page controls.
    const int line = qMax(status_label->sizeHint().height(), statusBar()->sizeHint().height() - 2);
    task_progress = new QProgressBar(this);
    task_progress->setObjectName(QStringLiteral("TaskProgress"));
    task_progress->setTextVisible(false);
    task_progress->setFixedSize(180, line / 2);
    task_progress->hide();
    statusBar()->addPermanentWidget(task_progress);
    btn_cancel_task = new QPushButton(QStringLiteral("Abbrechen"), this);
    btn_cancel_task->setToolTip(QStringLiteral("Bricht den laufenden Vorgang ab."));
    btn_cancel_task->setMaximumHeight(line);
    // The window shows a busy cursor while a task runs; the way out keeps the normal one.
    btn_cancel_task->setCursor(Qt::ArrowCursor);
    btn_cancel_task->hide();
    connect(btn_cancel_task, &QPushButton::clicked, this, &MainWindow::_cancel_task);
    statusBar()->addPermanentWidget(btn_cancel_task);
}

void MainWindow::_build_menu() {
    menuBar()->clear();
    menuBar()->hide();
}

void MainWindow::_apply_styles() {
    keep_minimum_heights(this);
    apply_fusion_style();
    setStyleSheet(window_style_sheet(resolve_style_sheet_icons()));
}

void MainWindow::_apply_platform_fixes() {
    const PlatformHeights heights = platform_heights();
    raise_minimum_heights(this, heights);
    keep_minimum_heights(this);
    apply_combo_popup_delegates_within(this);
    certificate_page_->_set_preview_row_height(heights.table_row);
}

void MainWindow::_sync_nav_and_title(int index) {
    if (index < 0 || index >= static_cast<int>(kPages.size())) {
        return;
    }
    for (int i = 0; i < nav_buttons.size(); ++i) {
        nav_buttons[i]->setChecked(i == index);
    }
    page_title->setText(QString::fromUtf8(kPages[index].title));
    page_subtitle->setText(QString::fromUtf8(kPages[index].subtitle));
    if (index == page_index(Page::Dashboard)) {
        page_header->setVisible(false);
        shell_layout->setContentsMargins(0, 0, 0, 0);
        shell_layout->setSpacing(0);
    } else {
        page_header->setVisible(true);
        shell_layout->setContentsMargins(24, 18, 24, 18);
        shell_layout->setSpacing(16);
    }
}

void MainWindow::_on_dashboard_card_pressed(Page page) {
    // The page change checks the sidebar button and shows the header.
    stack->setCurrentIndex(page_index(page));
}

void MainWindow::_set_status(const QString& text) {
    status_label->setText(text);
}

QString MainWindow::_classify_csv_for_import(const QString& path) {
    try {
        // The header decides; a large export is read whole once, by the profile rebuild.
        const core::DataTable table = core::normalize_columns(core::read_csv_head(path));
        switch (core::classify_csv_columns(table.column_names())) {
        case core::CsvKind::Results:
            return QStringLiteral("eval");
        case core::CsvKind::StudentList:
            return QStringLiteral("student");
        case core::CsvKind::Unknown:
            break;
        }
    } catch (...) {
        // An unreadable file is placed by the page shown, like an unknown one.
    }
    return stack->currentIndex() == page_index(Page::Qr) ? QStringLiteral("student")
                                                         : QStringLiteral("eval");
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData() != nullptr && event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (carries_local_files(drag->mimeData())) {
            drag->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (carries_local_files(drop->mimeData())) {
            dropEvent(drop);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::dropEvent(QDropEvent* event) {
    QStringList local_paths;
    if (event->mimeData() != nullptr) {
        for (const QUrl& url : event->mimeData()->urls()) {
            if (url.isLocalFile()) {
                local_paths.push_back(url.toLocalFile());
            }
        }
    }
    if (local_paths.isEmpty()) {
        event->ignore();
        return;
    }
    QStringList eval_paths;
    QStringList student_paths;
    for (const QString& path : local_paths) {
        // A folder is never a CSV file, whatever its name.
        if (!has_csv_suffix(path) || QFileInfo(path).isDir()) {
            continue;
        }
        if (_classify_csv_for_import(path) == QLatin1String("eval")) {
            eval_paths.push_back(path);
        } else {
            student_paths.push_back(path);
        }
    }
    const int added_eval = eval_paths.isEmpty() ? 0 : evaluation_page_->_add_eval_paths(eval_paths);
    const int added_students =
        student_paths.isEmpty() ? 0 : qr_page_->_add_student_paths(student_paths);
    if (added_eval + added_students == 0) {
        event->ignore();
        return;
    }
    _set_status(
        QStringLiteral("Per Drag & Drop hinzugefügt: %1 Auswertungsdatei(en), %2 Schülerdatei(en).")
            .arg(added_eval)
            .arg(added_students));
    event->acceptProposedAction();
}

} // namespace fxl::app
