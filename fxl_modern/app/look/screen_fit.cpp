#include "fxl_modern/app/look/screen_fit.h"

#include "fxl_modern/app/look/minimum_heights.h"

#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace fxl::app {

namespace {

// Room for the frame and title bar that the desktop draws around the window.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 40;
// A part that gives way keeps at least this height: a table's header and two rows.
constexpr int kYieldingFloor = 100;

// The height the dialog's content needs at its width.
int content_minimum_height(const QDialog& dialog) {
    const QLayout* layout = dialog.layout();
    if (layout == nullptr) {
        return 0;
    }
    int needed = layout->totalMinimumSize().height();
    if (layout->hasHeightForWidth()) {
        needed = std::max(needed, layout->minimumHeightForWidth(dialog.width()));
    }
    return needed;
}

// Fits the dialog when it is about to show. The show event reaches a filter before the dialog
// itself, whose own handling then centres it over its parent with the size fitted here.
class DialogScreenFit final : public QObject {
public:
    DialogScreenFit(QDialog& dialog, QWidget* yielding)
        : QObject(&dialog)
        , dialog_(dialog)
        , yielding_(yielding) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &dialog_ && event->type() == QEvent::Show && !event->spontaneous()) {
            fit();
        }
        return false;
    }

private:
    void fit() {
        const QWidget* anchor =
            dialog_.parentWidget() != nullptr ? dialog_.parentWidget()->window() : &dialog_;
        const QScreen* screen = anchor->screen();
        // The minimum the layout gave the dialog must be current: one that the fit leaves as it
        // is stays the layout's, which raises it again to the content's as soon as it runs.
        if (dialog_.layout() != nullptr) {
            dialog_.layout()->activate();
        }
        if (screen == nullptr || !fit_window_to_screen(dialog_, screen->availableGeometry())) {
            return;
        }
        // A minimum set in the dialog's code is guarded against the style sheet; the guard must
        // keep the lowered one.
        lower_minimum_height(&dialog_, dialog_.minimumHeight());
        if (yielding_.isNull()) {
            return;
        }
        const int overflow = content_minimum_height(dialog_) - dialog_.height();
        if (overflow > 0) {
            lower_minimum_height(yielding_,
                                 std::max(yielding_->minimumHeight() - overflow, kYieldingFloor));
        }
    }

    QDialog& dialog_;
    QPointer<QWidget> yielding_;
};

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

void fit_dialog_to_screen(QDialog& dialog, QWidget* yielding) {
    dialog.installEventFilter(new DialogScreenFit(dialog, yielding));
}

} // namespace fxl::app
