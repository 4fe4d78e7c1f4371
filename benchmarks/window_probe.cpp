// Drives the window offscreen through what a teacher does, on generated schools, and prints
// the longest time the window thread was busy (no 5 ms tick got through) during each action:
//
//   fxl-window-probe FOLDER STUDENTS…
//
// FOLDER holds ergebnisse_N.csv and schueler_N.csv of fxl-bench-data for every N given
// (benchmarks/window_probe.sh makes them and runs this under the offscreen platform). The
// window's boxes are answered at once and its file choosers with paths in FOLDER, so nothing
// waits for a person; an action ends when its background task has ended.
#include "fxl_modern/app/look/qt_translation.h"
#include "fxl_modern/app/pages/certificate_page.h"
#include "fxl_modern/app/pages/evaluation_page.h"
#include "fxl_modern/app/pages/qr_page.h"
#include "fxl_modern/app/shell/main_window.h"
#include "fxl_modern/app/shell/page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

using fxl::app::Page;
using fxl::app::page_index;

namespace {

// The window with every box answered at once (the open offer declined) and the file choosers
// answered by the probe.
class ProbeWindow final : public fxl::app::MainWindow {
public:
    QString open_answer;
    QString save_answer;

    QMessageBox::StandardButton _show_message(QMessageBox::Icon, const QString&, const QString&,
                                              QMessageBox::StandardButtons) override {
        return QMessageBox::Ok;
    }
    bool _ask_to_open(const QString&, const QString&, const QString&) override { return false; }
    bool _ask_choice(const QString&, const QString&, const QString&, const QString&) override {
        return false;
    }
    QStringList _pick_open_files(const QString&, const QString&, const QString&) override {
        return {open_answer};
    }
    QString _pick_open_file(const QString&, const QString&, const QString&) override {
        return open_answer;
    }
    QString _pick_save_file(const QString&, const QString&, const QString&) override {
        return save_answer;
    }
};

// The longest gap between two ticks of a 5 ms timer on the window thread, while it runs.
class StallMeter final : public QObject {
public:
    StallMeter() {
        timer_.setInterval(5);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    }
    void start() {
        longest_ = 0;
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    // Milliseconds; counts the gap up to now as well.
    double stop() {
        tick();
        timer_.stop();
        return static_cast<double>(longest_) / 1e6;
    }

private:
    void tick() {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = qMax(longest_, now - last_);
        last_ = now;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

QPushButton* button_on(QWidget* root, const QString& text) {
    for (QPushButton* button : root->findChildren<QPushButton*>()) {
        if (button->text() == text && button->isVisible()) {
            return button;
        }
    }
    std::fprintf(stderr, "Kein Knopf „%s“ gefunden.\n", qPrintable(text));
    std::exit(1);
}

// Closes a dialog (the ranking preview) once it is shown. A timer, because the dialog runs its
// own event loop inside the action's callback.
class DialogCloser final : public QObject {
public:
    DialogCloser() {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                if (dialog->isVisible()) {
                    dialog->reject();
                }
            }
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

// Lets the event loop run until the window's task has ended and no dialog is open.
void settle(ProbeWindow& window) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (QApplication::activeModalWidget()) {
            continue;
        }
        if (!window.current_worker && waited.elapsed() > 20) {
            return;
        }
        if (waited.elapsed() > 600000) {
            std::fprintf(stderr, "Zeitüberschreitung.\n");
            std::exit(1);
        }
    }
}

struct Action {
    const char* name;
    std::function<void(ProbeWindow&, const QString& folder, int students)> run;
};

QWidget* page(ProbeWindow& window, Page which) {
    return window.stack->widget(page_index(which));
}

const std::vector<Action>& actions() {
    static const std::vector<Action> list{
        {"Ergebnisdatei hinzufügen",
         [](ProbeWindow& w, const QString& folder, int n) {
             w.stack->setCurrentIndex(page_index(Page::Evaluation));
             w.evaluation_page()._add_eval_paths(
                 {QDir(folder).filePath(QStringLiteral("ergebnisse_%1.csv").arg(n))});
         }},
        {"Vorschau (Rangliste)",
         [](ProbeWindow& w, const QString&, int) {
             QTest::mouseClick(button_on(page(w, Page::Evaluation), QStringLiteral("Vorschau")),
                               Qt::LeftButton);
         }},
        {"Auswertung erstellen",
         [](ProbeWindow& w, const QString& folder, int n) {
             w.evaluation_page().eval_output->setText(
                 QDir(folder).filePath(QStringLiteral("auswertung_%1.xlsx").arg(n)));
             QTest::mouseClick(
                 button_on(page(w, Page::Evaluation), QStringLiteral("Auswertung erstellen")),
                 Qt::LeftButton);
         }},
        {"Urkundendruck öffnen",
         [](ProbeWindow& w, const QString&, int) {
             w.stack->setCurrentIndex(page_index(Page::Certificate));
         }},
        {"Suche: eine Taste",
         [](ProbeWindow& w, const QString&, int) {
             QTest::keyClick(w.certificate_page().edt_cert_search, Qt::Key_A);
         }},
        {"Suche leeren", [](ProbeWindow& w, const QString&,
                            int) { w.certificate_page().edt_cert_search->clear(); }},
        {"Druck-PDF erzeugen",
         [](ProbeWindow& w, const QString& folder, int n) {
             w.certificate_page().cert_output->setText(
                 QDir(folder).filePath(QStringLiteral("urkunden_%1.pdf").arg(n)));
             QTest::mouseClick(
                 button_on(page(w, Page::Certificate), QStringLiteral("Druck-PDF erzeugen")),
                 Qt::LeftButton);
         }},
        {"Urkundenquelle importieren (Excel)",
         [](ProbeWindow& w, const QString& folder, int n) {
             w.open_answer = QDir(folder).filePath(QStringLiteral("auswertung_%1.xlsx").arg(n));
             w.certificate_page().import_certificate_results();
         }},
        {"Schülerliste hinzufügen",
         [](ProbeWindow& w, const QString& folder, int n) {
             w.stack->setCurrentIndex(page_index(Page::Qr));
             w.qr_page()._add_student_paths(
                 {QDir(folder).filePath(QStringLiteral("schueler_%1.csv").arg(n))});
         }},
        {"QR-PDF erzeugen",
         [](ProbeWindow& w, const QString& folder, int n) {
             w.qr_page().qr_output->setText(
                 QDir(folder).filePath(QStringLiteral("qr_%1.pdf").arg(n)));
             QTest::mouseClick(button_on(page(w, Page::Qr), QStringLiteral("QR-PDF erzeugen")),
                               Qt::LeftButton);
         }},
    };
    return list;
}

QString grouped(int n) {
    return QLocale(QLocale::German).toString(n);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    fxl::app::install_german_qt_texts(app, fxl::app::qt_translation_folders());
    if (argc < 3) {
        std::fprintf(stderr, "Aufruf: fxl-window-probe ORDNER SCHÜLERZAHL…\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) {
        sizes.push_back(std::atoi(argv[i]));
    }

    const DialogCloser closer;
    std::map<int, std::vector<double>> stalls;
    for (int n : sizes) {
        ProbeWindow window;
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            std::fprintf(stderr, "Das Fenster wurde nicht gezeigt.\n");
            return 1;
        }
        settle(window);
        StallMeter meter;
        for (const Action& action : actions()) {
            meter.start();
            action.run(window, folder, n);
            settle(window);
            stalls[n].push_back(meter.stop());
        }
        window.close();
    }

    std::printf("| Aktion (längste Pause des Fensters) |");
    for (int n : sizes) {
        std::printf(" %s |", qPrintable(grouped(n)));
    }
    std::printf("\n|---|");
    for (size_t i = 0; i < sizes.size(); ++i) {
        std::printf("---|");
    }
    std::printf("\n");
    for (size_t a = 0; a < actions().size(); ++a) {
        std::printf("| %s |", actions()[a].name);
        for (int n : sizes) {
            std::printf(" %.0f ms |", stalls[n][a]);
        }
        std::printf("\n");
    }
    return 0;
}
