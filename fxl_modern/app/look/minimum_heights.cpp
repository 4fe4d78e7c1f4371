/*
 * Remembers the minimum height of each recorded widget in one keeper object and puts it back
 * whenever a polish has made it smaller. keep_minimum_heights fills the record, an event filter
 * restores from it, and lower_minimum_height and repolish work on the same record.
 */
#include "fxl_modern/app/look/minimum_heights.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QStyle>
#include <QWidget>

namespace fxl::app {

namespace {

// Holds the recorded heights (not as dynamic properties: setting one makes the style sheet
// polish the widget again) and restores them after each polish.
class MinimumHeightKeeper final : public QObject {
public:
    using QObject::QObject;

    void record(QWidget* widget) {
        const int height = widget->minimumHeight();
        // Zero means no minimum was set, so there is nothing to defend and no filter is needed.
        if (height <= 0) {
            return;
        }
        const auto found = heights_.find(widget);
        if (found == heights_.end()) {
            heights_.insert(widget, height);
            widget->installEventFilter(this);
            // The key is a bare pointer; a later widget at the same address would otherwise
            // inherit this height.
            connect(widget, &QObject::destroyed, this,
                    [this](QObject* gone) { heights_.remove(gone); });
        } else if (*found < height) {
            *found = height;
        }
    }

    void lower(QWidget* widget, int height) {
        const auto found = heights_.find(widget);
        if (found != heights_.end() && *found > height) {
            *found = height;
        }
    }

    void restore(QWidget* widget) const {
        const auto found = heights_.constFind(widget);
        if (found != heights_.constEnd() && widget->minimumHeight() < *found) {
            widget->setMinimumHeight(*found);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The cast holds because record() is where the filter gets installed, and it takes
        // widgets.
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::StyleChange:
        case QEvent::Show:
            restore(widget);
            break;
        case QEvent::DynamicPropertyChange: {
            // The sheet polishes the widget again after this event; restore once it has.
            QPointer<QWidget> guarded(widget);
            QMetaObject::invokeMethod(
                this,
                [this, guarded] {
                    if (guarded) {
                        restore(guarded);
                    }
                },
                Qt::QueuedConnection);
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    QHash<QObject*, int> heights_;
};

MinimumHeightKeeper* keeper() {
    // Becomes null when the application object deletes the keeper, so a later application gets a
    // fresh one.
    static QPointer<MinimumHeightKeeper> instance;
    if (instance.isNull()) {
        instance = new MinimumHeightKeeper(QCoreApplication::instance());
    }
    return instance.data();
}

} // namespace

void keep_minimum_heights(QWidget* root) {
    MinimumHeightKeeper* heights = keeper();
    heights->record(root);
    for (QWidget* child : root->findChildren<QWidget*>()) {
        heights->record(child);
    }
}

void lower_minimum_height(QWidget* widget, int height) {
    // The record goes down first: with 200 recorded and 100 wanted, the next restore would
    // otherwise bring back 200.
    keeper()->lower(widget, height);
    if (widget->minimumHeight() > height) {
        widget->setMinimumHeight(height);
    }
}

void repolish(QWidget* widget) {
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    // Polishing through the style directly need not send an event the filter sees, so the height
    // is restored here.
    keeper()->restore(widget);
}

} // namespace fxl::app
