#pragma once

class QRect;
class QWidget;

namespace fxl::app {

// Fits the main window to the screen it opens on. Where the screen's free area (`available`,
// without task bars) holds the window's first size, nothing changes. On a smaller screen (a
// laptop at 1366 × 768, or Full HD at 150 % scaling) the minimum size gives way to the free
// area less the window frame, so that no button and not the status line lie beyond the
// screen's edge; returns true, and the window is then best shown maximised.
bool fit_window_to_screen(QWidget& window, const QRect& available);

} // namespace fxl::app
