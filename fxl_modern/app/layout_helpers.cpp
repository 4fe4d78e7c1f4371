/*
 * Builds the layouts, group boxes, labels and buttons that pages are assembled from. The two style
 * helpers set an object name, which the window's sheet matches with an id selector, so renaming
 * one here means renaming its rules there.
 */
#include "fxl_modern/app/layout_helpers.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace fxl::app {

QVBoxLayout* bare_column(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QGroupBox* titled_group(const QString& title, QLayout* layout, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    // Replaces margins the caller may have set on the layout; the box then takes the layout over.
    layout->setContentsMargins(10, 8, 10, 10);
    box->setLayout(layout);
    return box;
}

QHBoxLayout* row_with_stretch(std::initializer_list<QWidget*> left,
                              std::initializer_list<QWidget*> right) {
    // Has no parent yet: the caller must add the row to a layout, which then adopts its widgets.
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    for (QWidget* widget : left) {
        row->addWidget(widget);
    }
    // Added even when `right` is empty, so the left widgets stay packed at the left edge.
    row->addStretch(1);
    for (QWidget* widget : right) {
        row->addWidget(widget);
    }
    return row;
}

QLabel* muted_label(const QString& text, QWidget* parent, bool word_wrap) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("MutedLabel"));
    label->setWordWrap(word_wrap);
    return label;
}

QPushButton* primary_button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("PrimaryButton"));
    return button;
}

} // namespace fxl::app
