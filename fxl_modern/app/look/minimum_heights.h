#pragma once

class QWidget;

namespace fxl::app {

// The style sheet's "min-height" replaces a widget's own minimum height whenever Qt polishes
// the widget, so a list meant to be at least 44 px high would shrink to the sheet's floor.
// Records the minimum heights set in code on `root` and its children, before the sheet reaches
// them, and restores the larger one after every later polish.
void keep_minimum_heights(QWidget* root);

// Re-applies the style after a change of object name, keeping the recorded minimum height.
void repolish(QWidget* widget);

// Lowers the minimum height of `widget` to `height` (a part that gives way on a small screen);
// later polishes keep the lower one instead of the height recorded before.
void lower_minimum_height(QWidget* widget, int height);

} // namespace fxl::app
