// Loads the example files into the window, drives each page as a person would (preview on the
// evaluation page, latest evaluation on the certificate page) and writes one PNG per page.
// Run through scripts/screenshots.sh. The pictures are stored with a palette of 256 colours,
// which keeps them small without a visible change.
//
//   fxl-screenshots <output dir> [--size WIDTHxHEIGHT] [--screen WIDTHxHEIGHT] [--dialogs]
//                   [--focus] [--examples DIR]
//
// --size gives the window's size before it is fitted to the screen (default: its first size).
// --screen gives the size of the screen in device pixels (default 2560x1600); on a screen too
// small for the window, the window is fitted to it and fills it, as at a real start. Scaling
// comes from QT_SCALE_FACTOR.
// --dialogs also writes the dialogs, opened from the window so that they carry its look.
// --focus also writes the evaluation page with the keyboard focus on a button, reached by Tab.
// --examples names the folder holding the example files (default: examples/ of the sources).

#include "palette_image.h"

#include "fxl_modern/app/dialogs/data_preview_dialog.h"
#include "fxl_modern/app/dialogs/discipline_profile_dialog.h"
#include "fxl_modern/app/dialogs/group_config_dialog.h"
#include "fxl_modern/app/dialogs/import_assistant_dialog.h"
#include "fxl_modern/app/look/screen_fit.h"
#include "fxl_modern/app/pages/evaluation_page.h"
#include "fxl_modern/app/pages/qr_page.h"
#include "fxl_modern/app/shell/main_window.h"
#include "fxl_modern/app/widgets/sidebar_button.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace {

using fxl::app::MainWindow;
using fxl::app::Page;
using fxl::app::page_index;

// A window whose message boxes and file dialogs answer at once, so nothing blocks.
class ScreenshotWindow final : public MainWindow {
public:
    QMessageBox::StandardButton _show_message(QMessageBox::Icon, const QString& title,
                                              const QString& text,
                                              QMessageBox::StandardButtons) override {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(title), qPrintable(text));
        return QMessageBox::Ok;
    }
    bool _ask_to_open(const QString&, const QString&, const QString&) override { return false; }
    bool _open_with_desktop(const QString&) override { return false; }
    QStringList _pick_open_files(const QString&, const QString&, const QString&) override {
        return {};
    }
    QString _pick_open_file(const QString&, const QString&, const QString&) override { return {}; }
    QString _pick_save_file(const QString&, const QString&, const QString&) override { return {}; }
};

void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
}

bool save(QWidget* widget, const QDir& dir, const QString& name) {
    settle();
    const QString path = dir.filePath(name);
    QImageWriter writer(path, "png");
    writer.setQuality(0); // strongest compression
    if (!writer.write(to_palette_image(widget->grab().toImage()))) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// Clicks the button with this text on the page, when it is there and enabled.
bool click_button(QWidget* page, const QString& text) {
    for (QPushButton* button : page->findChildren<QPushButton*>()) {
        if (button->text() == text && button->isEnabled() && button->isVisible()) {
            button->click();
            return true;
        }
    }
    return false;
}

void wait_for_task(MainWindow& window) {
    QDeadlineTimer deadline(60000);
    while (window.current_worker && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    settle();
}

// Runs `action` and closes each modal dialog it opens, saved as `name` first when given.
bool with_modals_answered(const std::function<void()>& action, const QDir& dir, const QString& name,
                          MainWindow& window) {
    bool ok = true;
    QTimer catcher;
    catcher.setInterval(50);
    QObject::connect(&catcher, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        if (!name.isEmpty()) {
            ok &= save(dialog, dir, name);
        }
        dialog->reject();
    });
    catcher.start();
    action();
    wait_for_task(window);
    return ok;
}

bool save_dialog(QDialog* dialog, const QDir& dir, const QString& name) {
    dialog->show();
    const bool ok = save(dialog, dir, name);
    dialog->reject();
    delete dialog;
    return ok;
}

QSize parse_size(const char* text, QSize fallback) {
    const QStringList parts = QString::fromLocal8Bit(text).split(QLatin1Char('x'));
    if (parts.size() == 2 && parts[0].toInt() > 0 && parts[1].toInt() > 0) {
        return {parts[0].toInt(), parts[1].toInt()};
    }
    return fallback;
}

// The screen of the offscreen platform, which otherwise is 800 × 600 and would make every
// dialog give way to it. Read before the application starts, as the platform is chosen then.
bool use_screen(QSize screen, const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("screens.json"));
    QFile file(path);
    const QByteArray json = QStringLiteral(R"({"screens": [{"name": "bildschirm", "x": 0, "y": 0, )"
                                           R"("width": %1, "height": %2}]})")
                                .arg(screen.width())
                                .arg(screen.height())
                                .toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size()) {
        return false;
    }
    file.close();
    qputenv("QT_QPA_PLATFORM", QStringLiteral("offscreen:configfile=%1").arg(path).toUtf8());
    return true;
}

// Tabs from the page's sidebar button until the button with this text has the focus.
bool tab_to(MainWindow& window, Page page, const QString& text) {
    // The dialogs opened before took the activation with them.
    window.activateWindow();
    QDeadlineTimer deadline(5000);
    while (QApplication::activeWindow() != &window && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    QWidget* start = window.nav_buttons[page_index(page)];
    start->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 60; ++i) {
        QWidget* focused = QApplication::focusWidget();
        if (focused == nullptr) {
            return false;
        }
        if (const auto* button = qobject_cast<QPushButton*>(focused);
            button != nullptr && button->text() == text) {
            return true;
        }
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(focused, &tab);
        settle();
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QSize size(1520, 980);
    QSize screen_size(2560, 1600);
    bool dialogs = false;
    bool focus = false;
    QString examples_path = QStringLiteral(FXL_SOURCE_ROOT "/examples");
    for (int i = 2; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--dialogs") {
            dialogs = true;
        } else if (arg == "--focus") {
            focus = true;
        } else if (arg == "--examples" && i + 1 < argc) {
            examples_path = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--size" && i + 1 < argc) {
            size = parse_size(argv[++i], size);
        } else if (arg == "--screen" && i + 1 < argc) {
            screen_size = parse_size(argv[++i], screen_size);
        }
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: fxl-screenshots <output dir> [--size WxH] [--screen WxH] "
                             "[--dialogs] [--focus] [--examples DIR]\n");
        return 2;
    }
    const QTemporaryDir config_dir;
    if (!config_dir.isValid() || !use_screen(screen_size, config_dir)) {
        std::fprintf(stderr, "no room for the screen's description\n");
        return 1;
    }
    QApplication app(argc, argv);
    const QDir examples(examples_path);
    QDir out(QString::fromLocal8Bit(argv[1]));
    out.mkpath(QStringLiteral("."));
    // The workbook goes to a folder of its own, wherever the home folder is, so that a run
    // never leaves files in the folder it was started from.
    const QTemporaryDir results;

    ScreenshotWindow window;
    window.resize(size);
    QScreen* screen = window.screen();
    if (screen != nullptr && fit_window_to_screen(window, screen->availableGeometry())) {
        // shown maximised, as at a start on this screen
        window.setGeometry(screen->availableGeometry());
    }
    window.show();
    settle();

    bool ok = true;
    const auto show_page = [&window](Page page) {
        window.stack->setCurrentIndex(page_index(page));
        settle();
        return window.stack->currentWidget();
    };
    // The overview as it greets a teacher, before anything is loaded.
    show_page(Page::Dashboard);
    ok &= save(&window, out, QStringLiteral("01_uebersicht.png"));
    window.evaluation_page()._add_eval_paths(
        {examples.filePath(QStringLiteral("ergebnisse_sportfest_2026.csv"))});
    window.qr_page()._add_student_paths(
        {examples.filePath(QStringLiteral("schuelerlisten/schuelerliste_klassen_5_6.csv"))});
    wait_for_task(window); // the results are read in the background
    show_page(Page::Qr);
    ok &= save(&window, out, QStringLiteral("02_qr_vorbereitung.png"));
    // The ranking preview opens in a dialog; the export hands its result to the certificate
    // page. Its files go to the default folder of the (throw-away) home folder.
    QWidget* evaluation = show_page(Page::Evaluation);
    ok &=
        with_modals_answered([&] { click_button(evaluation, QStringLiteral("Vorschau")); }, out,
                             dialogs ? QStringLiteral("dialog_rangliste.png") : QString(), window);
    QLineEdit* output = window.evaluation_page().eval_output;
    const QString shown_output = output->text();
    output->setText(QDir(results.path()).filePath(QFileInfo(shown_output).fileName()));
    ok &= with_modals_answered(
        [&] { click_button(evaluation, QStringLiteral("Auswertung erstellen")); }, out, QString(),
        window);
    output->setText(shown_output);
    ok &= save(&window, out, QStringLiteral("03_auswertung.png"));
    show_page(Page::Certificate);
    ok &= save(&window, out, QStringLiteral("04_urkundendruck.png"));
    if (focus) {
        show_page(Page::Evaluation);
        if (!tab_to(window, Page::Evaluation, QStringLiteral("Gruppen konfigurieren…"))) {
            std::fprintf(stderr, "Tab did not reach the button\n");
            ok = false;
        }
        ok &= save(&window, out, QStringLiteral("05_tastatur_fokus.png"));
        window.nav_buttons[page_index(Page::Evaluation)]->setFocus();
    }

    if (dialogs) {
        using namespace fxl::app;
        const fxl::core::DataTable raw =
            window.evaluation_page().cached_raw_df.value_or(fxl::core::DataTable());
        ok &= save_dialog(new DataPreviewDialog(QStringLiteral("Rohdaten-Vorschau"), raw, &window,
                                                QStringLiteral("Klasse")),
                          out, QStringLiteral("dialog_datenvorschau.png"));
        ok &=
            save_dialog(new ImportAssistantDialog(window, ImportMode::evaluation,
                                                  window.evaluation_page().eval_files, {}, &window),
                        out, QStringLiteral("dialog_import_auswertung.png"));
        ok &= save_dialog(
            new ImportAssistantDialog(window, ImportMode::students, window.qr_page().student_files,
                                      window.qr_page()._current_student_mapping(), &window),
            out, QStringLiteral("dialog_import_schueler.png"));
        QStringList classes;
        const int klasse = raw.column_index(QStringLiteral("Klasse"));
        for (int row = 0; klasse >= 0 && row < raw.row_count(); ++row) {
            const QString value = raw.cell_text(row, klasse);
            if (!value.isEmpty() && !classes.contains(value)) {
                classes.push_back(value);
            }
        }
        ok &= save_dialog(new GroupConfigDialog(window, QStringLiteral("Klasse"), classes, {},
                                                std::nullopt, &window),
                          out, QStringLiteral("dialog_gruppen.png"));
        ok &= save_dialog(
            new DisciplineProfileDialog(window, &window, window.evaluation_page().profile, raw),
            out, QStringLiteral("dialog_disziplinprofil.png"));
    }
    return ok ? 0 : 1;
}
