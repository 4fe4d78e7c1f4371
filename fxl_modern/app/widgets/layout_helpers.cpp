#include "fxl_modern/app/widgets/layout_helpers.h"

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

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

namespace {

// Gives its page the whole view, and never less than the page's minimum size: the scroll area's
// own resizing follows a layout's height for width, which for a page holding a splitter can lie
// below the height its controls need.
class PageScroller final : public QScrollArea {
public:
    PageScroller(QWidget* page, QWidget* parent)
        : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(false);
        setWidget(page);
        viewport()->setAutoFillBackground(false);
        page->setAutoFillBackground(false);
        page->installEventFilter(this);
        if (QLayout* layout = page->layout()) {
            margins_ = layout->contentsMargins();
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        fit();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget() && event->type() == QEvent::LayoutRequest) {
            fit();
        }
        return QScrollArea::eventFilter(watched, event);
    }

private:
    void fit() {
        QWidget* page = widget();
        QLayout* layout = page != nullptr ? page->layout() : nullptr;
        if (layout == nullptr || fitting_) {
            return;
        }
        fitting_ = true;
        const QSize area = maximumViewportSize();
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        // The page's minimum without the gaps that keep its boxes clear of a scroll bar.
        const QMargins current = layout->contentsMargins();
        const QSize base =
            layout->totalMinimumSize().expandedTo(page->minimumSize()) -
            QSize(current.right() - margins_.right(), current.bottom() - margins_.bottom());
        bool down = base.height() > area.height();
        bool across = base.width() > area.width() - (down ? bar : 0);
        down = base.height() > area.height() - (across ? bar : 0);
        const int view_width = area.width() - (down ? bar : 0);
        const int view_height = area.height() - (across ? bar : 0);
        // A gap only where it fits: it must not make the page scroll the other way.
        const int right = down && base.width() + kGap <= view_width ? kGap : 0;
        const int bottom = across && base.height() + kGap <= view_height ? kGap : 0;
        const QMargins wanted(margins_.left(), margins_.top(), margins_.right() + right,
                              margins_.bottom() + bottom);
        // Set only when it changes: a change asks for a layout, which would fit again.
        if (current != wanted) {
            layout->setContentsMargins(wanted);
        }
        const int width = std::max(base.width() + right, view_width);
        int height = std::max(base.height() + bottom, view_height);
        if (layout->hasHeightForWidth()) {
            height = std::max(height, layout->totalHeightForWidth(width));
        }
        page->resize(width, height);
        fitting_ = false;
    }

    static constexpr int kGap = 8;
    QMargins margins_;
    bool fitting_ = false;
};

} // namespace

QScrollArea* scrolling_page(QWidget* page, QWidget* parent) {
    return new PageScroller(page, parent);
}

} // namespace fxl::app
