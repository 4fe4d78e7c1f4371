#include "fxl_modern/app/look/platform_fixes.h"

#include "fxl_modern/app/widgets/calibration_offset_input.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>

namespace fxl::app {

namespace {

void raise_to(QWidget* widget, int height) {
    if (widget->minimumHeight() < height) {
        widget->setMinimumHeight(height);
    }
}

template <typename W>
void raise_all(QWidget* root, int height) {
    for (W* widget : root->findChildren<W*>()) {
        raise_to(widget, height);
    }
}

} // namespace

PlatformHeights platform_heights() {
#ifdef Q_OS_MACOS
    return PlatformHeights{42, 34, 30};
#else
    return PlatformHeights{38, 30, 26};
#endif
}

void raise_minimum_heights(QWidget* root, const PlatformHeights& heights) {
    raise_all<QPushButton>(root, heights.control);
    raise_all<QComboBox>(root, heights.control);
    raise_all<QDateEdit>(root, heights.control);
    raise_all<QSpinBox>(root, heights.control);
    raise_all<QDoubleSpinBox>(root, heights.control);
    for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
        // The editor inside a spin box, an editable combo box or the calibration input is sized
        // by its owner; a raised minimum would push it out of the owner's frame.
        QWidget* owner = edit->parentWidget();
        if (qobject_cast<QAbstractSpinBox*>(owner) != nullptr ||
            qobject_cast<QComboBox*>(owner) != nullptr ||
            qobject_cast<CalibrationOffsetInput*>(owner) != nullptr) {
            continue;
        }
        raise_to(edit, heights.control);
    }
    raise_all<QCheckBox>(root, heights.compact);
}

} // namespace fxl::app
