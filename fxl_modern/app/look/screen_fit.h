#pragma once

class QDialog;
class QRect;
class QWidget;

namespace fxl::app {

// Fits the main window to the screen it opens on. Where the screen's free area (`available`,
// without task bars) holds the window's first size, nothing changes. On a smaller screen (a
// laptop at 1366 × 768, or Full HD at 150 % scaling) the minimum size gives way to the free
// area less the window frame, so that no button and not the status line lie beyond the
// screen's edge; returns true, and the window is then best shown maximised.
bool fit_window_to_screen(QWidget& window, const QRect& available);

// Fits `dialog` to the free area of the screen it opens on (its parent's), each time just before
// it shows: on a screen that holds its size nothing changes; on a smaller one its size and
// minimum give way as the window's do. Where its content would still be taller than the dialog,
// the minimum height of `yielding` (the part that takes the spare height, such as a preview
// table) gives way by the difference, so that the buttons at the bottom stay on the screen.
void fit_dialog_to_screen(QDialog& dialog, QWidget* yielding = nullptr);

} // namespace fxl::app
