#pragma once

#include <QString>
#include <initializer_list>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace fxl::app {

// Small building blocks the pages are assembled from, so that a page's build function reads
// like its layout.

// A label with the muted look of the style sheet.
QLabel* muted_label(const QString& text, QWidget* parent, bool word_wrap = false);

// A push button with the accent look of the style sheet.
QPushButton* primary_button(const QString& text, QWidget* parent);

// A horizontal row of the given widgets; a null entry stands for a stretch at that place.
QHBoxLayout* widget_row(std::initializer_list<QWidget*> widgets, int spacing = -1);

} // namespace fxl::app
