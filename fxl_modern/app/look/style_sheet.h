#pragma once

#include <QString>

namespace fxl::app {

// Absolute paths, with forward slashes, of the three images the style sheet draws.
struct StyleSheetIcons {
    QString checkbox_mark;
    QString spin_up;
    QString spin_down;
};

// The three images as found by the resource lookup.
StyleSheetIcons resolve_style_sheet_icons();

// A resource file (resource_path) as a style sheet's url() takes it on every platform:
// absolute, with forward slashes.
QString style_sheet_path(const QString& relative_path);

// The one style sheet of the window: the whole look, addressed by widget class and object name.
QString window_style_sheet(const StyleSheetIcons& icons);

// Sets Qt's "Fusion" style for the application; the platform style stays when it is missing.
void apply_fusion_style();

} // namespace fxl::app
