#pragma once

#include <QString>
#include <initializer_list>

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace fxl::app {

// Small building blocks the dialogs and pages share, so that each _build function reads like its
// layout.

// A group box titled `title` holding `inner`, with the inner margins 10, 8, 10, 10 px.
QGroupBox* titled_group_box(const QString& title, QLayout* inner, QWidget* parent);

// A secondary text (object name MutedLabel) with word wrap.
QLabel* muted_label(const QString& text, QWidget* parent);

// The label of a form row. It is as tall as its row, so that its text sits level with a field
// the style sheet makes taller than the label.
QLabel* form_label(const QString& text, QWidget* parent);

// The main action of a dialog (object name PrimaryButton).
QPushButton* primary_button(const QString& text, QWidget* parent);

// A row of buttons pushed to the right by a stretch.
QHBoxLayout* button_row(std::initializer_list<QPushButton*> buttons);

// A row of widgets on the left, followed by a stretch.
QHBoxLayout* left_row(std::initializer_list<QWidget*> widgets);

// A row of the given widgets; a null entry stands for a stretch at that place. A spacing below
// 0 keeps the style's.
QHBoxLayout* widget_row(std::initializer_list<QWidget*> widgets, int spacing = -1);

// A vertical layout on `widget` without margins, `spacing` between its items: a page, or a
// part of one.
QVBoxLayout* bare_column(QWidget* widget, int spacing);

// `page` in a frameless scroll area that lets the shell's background show through: on a screen
// too small for the page's minimum size the page scrolls as a whole instead of squeezing its
// controls over each other. While it scrolls, a gap keeps the boxes clear of the scroll bar.
QScrollArea* scrolling_page(QWidget* page, QWidget* parent);

} // namespace fxl::app
