// Starts the window exactly as the program does and reports, in milliseconds since the launch
// time given on the command line, when the first frame of the window has been painted.
// Run through scripts/measure_start.sh, under a real X server.
//
//   fxl-measure-start <launch time in ns since the epoch>

#include "fxl_modern/app/look/resources.h"
#include "fxl_modern/app/shell/app_constants.h"
#include "fxl_modern/app/shell/main_window.h"
#include "fxl_modern/app/shell/windows_app_id.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

qint64 now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Notes the first paint of any widget; the whole frame is painted and flushed in the same
// pass, so a zero timer started then runs once the frame is on screen.
class FirstPaint final : public QObject {
public:
    explicit FirstPaint(std::function<void()> done)
        : done_(std::move(done)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
            seen_ = true;
            QTimer::singleShot(0, this, done_);
        }
        return false;
    }

private:
    std::function<void()> done_;
    bool seen_ = false;
};

} // namespace

int main(int argc, char** argv) {
    const qint64 launched = argc > 1 ? std::atoll(argv[1]) : now_ns();
    const auto ms = [launched](qint64 at) { return double(at - launched) / 1e6; };
    const qint64 entered = now_ns();

    fxl::app::apply_windows_app_id();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(fxl::app::APP_TITLE));
    if (const auto icon = fxl::app::app_icon_path()) {
        QApplication::setWindowIcon(QIcon(*icon));
    }
    const qint64 app_ready = now_ns();
    fxl::app::MainWindow window;
    const qint64 built = now_ns();
    FirstPaint first_paint([&] {
        const qint64 painted = now_ns();
        std::printf("main entered %.1f ms, application %.1f ms, window built %.1f ms, "
                    "first frame painted %.1f ms\n",
                    ms(entered), ms(app_ready), ms(built), ms(painted));
        QApplication::quit();
    });
    app.installEventFilter(&first_paint);
    window.show();
    return QApplication::exec();
}
