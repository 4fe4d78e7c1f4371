#include "fxl_modern/app/pages/dashboard_page.h"

#include "fxl_modern/app/look/resources.h"
#include "fxl_modern/app/widgets/layout_helpers.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace fxl::app {

namespace {

// A frame that reports a press of any mouse button. Its labels take no presses themselves,
// so a press on them reaches the frame too. It is a stop of the tab chain, and Enter or Space
// there counts as a press.
class PressableFrame : public QFrame {
public:
    PressableFrame(std::function<void()> on_press, QWidget* parent)
        : QFrame(parent)
        , on_press_(std::move(on_press)) {
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        on_press_();
    }

    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            event->accept();
            on_press_();
            return;
        default:
            QFrame::keyPressEvent(event);
        }
    }

private:
    std::function<void()> on_press_;
};

// The picture frame asks for 700 px of height, which the window's minimum size gives it. A window
// fitted to a screen too low for that minimum gives it less: the frame then takes the height
// there is (down to what its cards and texts need), so the cards at its bottom are not cut off.
//
// The picture covers the frame whatever its shape: scaled to the frame's width or height,
// whichever needs the larger scale, never stretched out of proportion. What is left over is cut
// at the bottom (which the action cards cover) and evenly at the sides, so the open sky at the
// picture's top stays behind the introduction card. Without the file the frame shows only the
// sheet's background.
class HeroFrame final : public QFrame {
public:
    explicit HeroFrame(QWidget* parent)
        : QFrame(parent)
        , picture_(resource_path(QStringLiteral("assets/hero_dashboard_full.png"))) {}

    QSize minimumSizeHint() const override {
        const QSize content = QFrame::minimumSizeHint();
        return {content.width(), std::max(content.height(), kHeroHeight)};
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        if (picture_.isNull() || width() <= 0 || height() <= 0) {
            return;
        }
        // Scaled once per size: a resize is rare, a repaint (a card under the mouse) is not.
        const qreal ratio = devicePixelRatioF();
        const QSize target = (QSizeF(size()) * ratio).toSize();
        if (scaled_.isNull() || scaled_for_ != target) {
            const QSize covering = picture_.size().scaled(target, Qt::KeepAspectRatioByExpanding);
            const QImage whole =
                picture_.scaled(covering, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const QRect middle(QPoint((covering.width() - target.width()) / 2, 0), target);
            scaled_ = QPixmap::fromImage(whole.copy(middle));
            scaled_.setDevicePixelRatio(ratio);
            scaled_for_ = target;
        }
        QPainter painter(this);
        painter.drawPixmap(QPoint(0, 0), scaled_);
    }

private:
    static constexpr int kHeroHeight = 700;
    QImage picture_;
    QPixmap scaled_;
    QSize scaled_for_;
};

// An action card. The three cards of the row are equally wide, and their titles stay whole on
// one line, whatever font the system has: the titles come in the sheet's size where the row
// has room for it, and where it has not (a small screen, a large scale factor) all three step
// down together to the size at which the widest one fits.
class ActionCard final : public PressableFrame {
public:
    using PressableFrame::PressableFrame;

    void set_title(QLabel* title) { title_ = title; }

    // Room for the widest title at the smallest size.
    QSize minimumSizeHint() const override {
        return {std::max(PressableFrame::minimumSizeHint().width(), row_width(kSmallestTitle)),
                PressableFrame::minimumSizeHint().height()};
    }

    // Equal hints and equal stretch factors: the row gives the cards equal widths.
    QSize sizeHint() const override {
        return {std::max(minimumSizeHint().width(), row_width(kSheetTitle)),
                PressableFrame::sizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        PressableFrame::resizeEvent(event);
        if (title_ == nullptr) {
            return;
        }
        int size = kSheetTitle;
        while (size > kSmallestTitle && row_width(size) > width()) {
            --size;
        }
        if (size != title_size_) {
            title_size_ = size;
            // A style of the label's own outweighs the window's rule for all titles.
            title_->setStyleSheet(
                size == kSheetTitle ? QString() : QStringLiteral("font-size: %1px;").arg(size));
        }
    }

private:
    static constexpr int kSheetTitle = 25; // the sheet's size of the titles
    static constexpr int kSmallestTitle = 16;

    // The width a card of the row needs for the widest of the three titles at this size.
    int row_width(int pixel_size) const {
        int width = 0;
        for (const QObject* sibling : parentWidget()->children()) {
            if (const auto* card = dynamic_cast<const ActionCard*>(sibling)) {
                width = std::max(width, card->own_width(pixel_size));
            }
        }
        return width;
    }

    // The title on one line at this size, with the margins around it.
    int own_width(int pixel_size) const {
        if (title_ == nullptr) {
            return 0;
        }
        title_->ensurePolished();
        QFont font = title_->font();
        font.setPixelSize(pixel_size);
        // A pixel to spare: the label's own line breaking rounds the text width up.
        int width = QFontMetrics(font).horizontalAdvance(title_->text()) + 2;
        for (const QWidget* w = title_->parentWidget(); w != nullptr && w != this;
             w = w->parentWidget()) {
            const QMargins frame = w->contentsMargins();
            width += frame.left() + frame.right();
            if (w->layout() != nullptr) {
                const QMargins inner = w->layout()->contentsMargins();
                width += inner.left() + inner.right();
            }
        }
        const QMargins own = contentsMargins();
        return width + own.left() + own.right();
    }

    QLabel* title_ = nullptr;
    int title_size_ = kSheetTitle;
};

struct ActionCardInfo {
    const char* card_name;
    const char* top_name;
    const char* icon;
    const char* title;
    const char* description;
    Page page;
};

constexpr std::array<ActionCardInfo, 3> kActionCards{{
    {"HeroActionCardQR", "HeroActionTopQR", "QR", "QR-Vorbereitung",
     "Schülerlisten importieren und QR-PDFs erzeugen", Page::Qr},
    {"HeroActionCardEval", "HeroActionTopEval", "XLS", "Auswertung",
     "Disziplinen laden, Gruppen werten und Excel-Dateien exportieren", Page::Evaluation},
    {"HeroActionCardCert", "HeroActionTopCert", "PDF", "Urkundendruck",
     "Druck-PDFs für Vordrucke erzeugen", Page::Certificate},
}};

QLabel* named_label(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

QLabel* wrapping_label(const QString& text, const char* name, int min_height, QWidget* parent) {
    QLabel* label = named_label(text, name, parent);
    label->setWordWrap(true);
    label->setMinimumHeight(min_height);
    return label;
}

// A card of the action row: top bar with icon and hint, body with title and description.
QFrame* build_action_card(const ActionCardInfo& info, std::function<void()> on_press,
                          QWidget* parent) {
    auto* card = new ActionCard(std::move(on_press), parent);
    card->setObjectName(QString::fromLatin1(info.card_name));
    card->setCursor(Qt::PointingHandCursor);
    card->setMinimumHeight(176);
    QVBoxLayout* card_layout = bare_column(card, 0);

    auto* top = new QFrame(card);
    top->setObjectName(QString::fromLatin1(info.top_name));
    auto* top_layout = new QHBoxLayout(top);
    top_layout->setContentsMargins(20, 12, 20, 12);
    top_layout->setSpacing(10);
    QLabel* icon_label = named_label(QString::fromUtf8(info.icon), "HeroActionIcon", top);
    icon_label->setAlignment(Qt::AlignCenter);
    top_layout->addWidget(icon_label);
    top_layout->addStretch(1);
    top_layout->addWidget(named_label(QStringLiteral("Jetzt öffnen →"), "HeroActionHint", top));
    card_layout->addWidget(top);

    auto* body = new QFrame(card);
    body->setObjectName(QStringLiteral("HeroActionBody"));
    auto* body_layout = new QVBoxLayout(body);
    body_layout->setContentsMargins(22, 16, 22, 18);
    body_layout->setSpacing(8);
    QLabel* title = wrapping_label(QString::fromUtf8(info.title), "HeroActionTitle", 0, body);
    card->set_title(title);
    body_layout->addWidget(title);
    body_layout->addWidget(
        wrapping_label(QString::fromUtf8(info.description), "HeroActionSubtitle", 40, body));
    body_layout->addStretch(1);
    card_layout->addWidget(body, 1);
    return card;
}

} // namespace

DashboardPage::DashboardPage(QWidget* parent)
    : QWidget(parent) {
    _build_dashboard_page();
}

void DashboardPage::_build_dashboard_page() {
    QVBoxLayout* layout = bare_column(this, 0);

    auto* hero = new HeroFrame(this);
    hero->setObjectName(QStringLiteral("DashboardHero"));
    hero->setStyleSheet(QStringLiteral("#DashboardHero { border: none; }"));
    QVBoxLayout* hero_layout = bare_column(hero, 0);
    layout->addWidget(hero, 1);

    auto* overlay = new QFrame(hero);
    overlay->setObjectName(QStringLiteral("DashboardHeroOverlay"));
    auto* overlay_layout = new QVBoxLayout(overlay);
    overlay_layout->setContentsMargins(38, 34, 38, 34);
    overlay_layout->setSpacing(0);
    hero_layout->addWidget(overlay);

    QLabel* badge = named_label(QStringLiteral("TALVOREN"), "HeroBadge", overlay);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedWidth(220);
    overlay_layout->addWidget(badge, 0, Qt::AlignLeft);
    overlay_layout->addSpacing(20);

    auto* intro = new QFrame(overlay);
    intro->setObjectName(QStringLiteral("HeroIntroCard"));
    intro->setMaximumWidth(860);
    auto* intro_layout = new QVBoxLayout(intro);
    intro_layout->setContentsMargins(28, 26, 28, 26);
    intro_layout->setSpacing(12);
    intro_layout->addWidget(wrapping_label(
        QStringLiteral("Organisation und Auswertung für den Schulsport"), "HeroEyebrow", 0, intro));
    intro_layout->addWidget(wrapping_label(
        QStringLiteral("Talvoren – Wettbewerb-Modus digital verwalten"), "HeroTitle", 96, intro));
    intro_layout->addWidget(
        wrapping_label(QStringLiteral("Schülerlisten importieren, QR-PDFs erzeugen, Disziplinen "
                                      "gruppiert werten und strukturierte Excel-Listen "
                                      "exportieren."),
                       "HeroSubtitle", 52, intro));
    // Without an alignment the card takes the row's width up to its maximum, at the left.
    overlay_layout->addWidget(intro);
    overlay_layout->addStretch(1);

    auto* actions = new QFrame(overlay);
    actions->setObjectName(QStringLiteral("HeroActionsContainer"));
    actions->setMaximumWidth(1240);
    auto* actions_layout = new QHBoxLayout(actions);
    actions_layout->setContentsMargins(0, 0, 0, 0);
    actions_layout->setSpacing(20);
    for (const ActionCardInfo& info : kActionCards) {
        const Page target = info.page;
        actions_layout->addWidget(
            build_action_card(
                info, [this, target] { emit page_requested(target); }, actions),
            1);
    }
    overlay_layout->addWidget(actions);
}

} // namespace fxl::app
