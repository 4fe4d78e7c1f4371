#pragma once

class QWidget;

namespace fxl::app {

// Minimum control heights of this platform (taller on macOS).
struct PlatformHeights {
    int control = 38;   // push buttons, combo boxes, line edits, date and spin boxes
    int compact = 30;   // check boxes
    int table_row = 26; // default row height of the certificate preview
};

PlatformHeights platform_heights();

// Raises, never lowers, the minimum height of every control below `root` to the platform
// height. Editors that are part of a spin box or combo box follow their owner.
void raise_minimum_heights(QWidget* root, const PlatformHeights& heights);

} // namespace fxl::app
