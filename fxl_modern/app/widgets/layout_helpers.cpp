#include "fxl_modern/app/widgets/layout_helpers.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace fxl::app {

QGroupBox* titled_group_box(const QString& title, QLayout* inner, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    inner->setContentsMargins(10, 8, 10, 10);
    box->setLayout(inner);
    return box;
}

QLabel* muted_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("MutedLabel"));
    label->setWordWrap(true);
    return label;
}

QLabel* form_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // A form places a label of fixed height at the top of its row; one that may grow is given
    // the whole row and centres its text in it.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    return label;
}

QPushButton* primary_button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("PrimaryButton"));
    return button;
}

QHBoxLayout* button_row(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    for (QPushButton* button : buttons) {
        row->addWidget(button);
    }
    return row;
}

QHBoxLayout* left_row(std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout();
    for (QWidget* widget : widgets) {
        row->addWidget(widget);
    }
    row->addStretch(1);
    return row;
}

QHBoxLayout* widget_row(std::initializer_list<QWidget*> widgets, int spacing) {
    auto* row = new QHBoxLayout();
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

QVBoxLayout* bare_column(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace fxl::app
