#include "fxl_modern/app/screen_fit.h"

#include <QRect>
#include <QWidget>

namespace fxl::app {

namespace {

// Room for the frame and title bar that the desktop draws around the window.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 40;

} // namespace

bool fit_window_to_screen(QWidget& window, const QRect& available) {
    if (available.isEmpty()) {
        return false;
    }
    const QSize usable(available.width() - kFrameWidth, available.height() - kFrameHeight);
    if (window.width() <= usable.width() && window.height() <= usable.height()) {
        return false;
    }
    window.setMinimumSize(window.minimumSize().boundedTo(usable));
    window.resize(window.size().boundedTo(usable));
    return true;
}

} // namespace fxl::app
