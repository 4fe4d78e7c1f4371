// Loads the example files into the window, drives each page as a person would (preview on the
// evaluation page, latest evaluation on the certificate page) and writes one PNG per page.
// Run through scripts/screenshots.sh. The pictures are stored with a palette of 256 colours,
// which keeps them small without a visible change.
//
//   fxl-screenshots <output dir> [--size WIDTHxHEIGHT] [--dialogs] [--examples DIR]
//
// --dialogs also writes the dialogs, opened from the window so that they carry its look.
// --examples names the folder holding the example files (default: examples/ of the sources).

#include "palette_image.h"

#include "fxl_modern/app/dialogs/data_preview_dialog.h"
#include "fxl_modern/app/dialogs/discipline_profile_dialog.h"
#include "fxl_modern/app/dialogs/group_config_dialog.h"
#include "fxl_modern/app/dialogs/import_assistant_dialog.h"
#include "fxl_modern/app/pages/evaluation_page.h"
#include "fxl_modern/app/pages/qr_page.h"
#include "fxl_modern/app/shell/main_window.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImageWriter>
#include <QPushButton>
#include <QStackedWidget>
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

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: fxl-screenshots <output dir> [--size WxH] [--dialogs] "
                             "[--examples DIR]\n");
        return 2;
    }
    QSize size(1520, 980);
    bool dialogs = false;
    QDir examples(QStringLiteral(FXL_SOURCE_ROOT "/examples"));
    for (int i = 2; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--dialogs")) {
            dialogs = true;
        } else if (args[i] == QLatin1String("--examples") && i + 1 < args.size()) {
            examples.setPath(args[++i]);
        } else if (args[i] == QLatin1String("--size") && i + 1 < args.size()) {
            const QStringList parts = args[++i].split(QLatin1Char('x'));
            if (parts.size() == 2) {
                size = QSize(parts[0].toInt(), parts[1].toInt());
            }
        }
    }
    QDir out(args[1]);
    out.mkpath(QStringLiteral("."));

    ScreenshotWindow window;
    window.resize(size);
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
    show_page(Page::Qr);
    ok &= save(&window, out, QStringLiteral("02_qr_vorbereitung.png"));
    // The ranking preview opens in a dialog; the export hands its result to the certificate
    // page. Its files go to the default folder of the (throw-away) home folder.
    QWidget* evaluation = show_page(Page::Evaluation);
    ok &=
        with_modals_answered([&] { click_button(evaluation, QStringLiteral("Vorschau")); }, out,
                             dialogs ? QStringLiteral("dialog_rangliste.png") : QString(), window);
    ok &= with_modals_answered(
        [&] { click_button(evaluation, QStringLiteral("Auswertung erstellen")); }, out, QString(),
        window);
    ok &= save(&window, out, QStringLiteral("03_auswertung.png"));
    show_page(Page::Certificate);
    ok &= save(&window, out, QStringLiteral("04_urkundendruck.png"));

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
