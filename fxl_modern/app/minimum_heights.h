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

} // namespace fxl::app
