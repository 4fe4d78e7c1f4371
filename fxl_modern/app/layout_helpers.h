#pragma once

#include <QString>
#include <initializer_list>

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace fxl::app {

// Small builders the pages share, so that a page's _build_… function reads like its layout.

// A vertical layout on `widget` without margins, for pages and the parts of a page.
QVBoxLayout* bare_column(QWidget* widget, int spacing);

// A titled group box holding `layout`, with the standard inner margins (10, 8, 10, 10).
QGroupBox* titled_group(const QString& title, QLayout* layout, QWidget* parent);

// A row: the `left` widgets, a stretch, then the `right` widgets.
QHBoxLayout* row_with_stretch(std::initializer_list<QWidget*> left,
                              std::initializer_list<QWidget*> right = {});

// A label in the muted style ("MutedLabel").
QLabel* muted_label(const QString& text, QWidget* parent, bool word_wrap = false);

// A push button in the primary style ("PrimaryButton").
QPushButton* primary_button(const QString& text, QWidget* parent);

} // namespace fxl::app
