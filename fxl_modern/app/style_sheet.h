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

// The one style sheet of the window: the whole look, addressed by widget class and object name.
QString window_style_sheet(const StyleSheetIcons& icons);

// Sets Qt's "Fusion" style for the application; the platform style stays when it is missing.
void apply_fusion_style();

} // namespace fxl::app
