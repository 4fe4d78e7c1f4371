/*
 * Builds labels, buttons and rows for the pages; the object names set here are what the style
 * sheet matches.
 */
#include "fxl_modern/app/page_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace fxl::app {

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

QHBoxLayout* widget_row(std::initializer_list<QWidget*> widgets, int spacing) {
    // The layout has no parent yet: the caller has to add it to another layout or widget, which
    // then owns it.
    auto* row = new QHBoxLayout();
    // A negative spacing, the default, leaves the row at the style's own spacing.
    if (spacing >= 0) {
        row->setSpacing(spacing);
    }
    for (QWidget* widget : widgets) {
        if (widget == nullptr) {
            row->addStretch(1);
        } else {
            row->addWidget(widget);
        }
    }
    return row;
}

} // namespace fxl::app
