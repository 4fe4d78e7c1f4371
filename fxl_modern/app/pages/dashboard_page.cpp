#include "fxl_modern/app/pages/dashboard_page.h"

#include "fxl_modern/app/look/style_sheet.h"
#include "fxl_modern/app/widgets/layout_helpers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace fxl::app {

namespace {

// A frame that reports a press of any mouse button. Its labels take no presses themselves,
// so a press on them reaches the frame too.
class PressableFrame final : public QFrame {
public:
    PressableFrame(std::function<void()> on_press, QWidget* parent)
        : QFrame(parent)
        , on_press_(std::move(on_press)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        on_press_();
    }

private:
    std::function<void()> on_press_;
};

// The picture frame asks for 700 px of height, which the window's minimum size gives it. A window
// fitted to a screen too low for that minimum gives it less: the frame then takes the height
// there is (down to what its cards and texts need), so the cards at its bottom are not cut off.
class HeroFrame final : public QFrame {
public:
    using QFrame::QFrame;

    QSize minimumSizeHint() const override {
        const QSize content = QFrame::minimumSizeHint();
        return {content.width(), std::max(content.height(), kHeroHeight)};
    }

private:
    static constexpr int kHeroHeight = 700;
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

// The picture scaled to the whole frame; without the file the frame simply shows no image.
QString hero_frame_style() {
    const QString picture = style_sheet_path(QStringLiteral("assets/hero_dashboard_full.png"));
    return QStringLiteral("#DashboardHero { border: none; border-image: url(\"%1\") 0 0 0 0 "
                          "stretch stretch; }")
        .arg(picture);
}

// A card of the action row: top bar with icon and hint, body with title and description.
QFrame* build_action_card(const ActionCardInfo& info, std::function<void()> on_press,
                          QWidget* parent) {
    auto* card = new PressableFrame(std::move(on_press), parent);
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
    body_layout->addWidget(
        wrapping_label(QString::fromUtf8(info.title), "HeroActionTitle", 0, body));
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
    hero->setStyleSheet(hero_frame_style());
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
    overlay_layout->addWidget(intro, 0, Qt::AlignLeft);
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
    overlay_layout->addWidget(actions, 0, Qt::AlignLeft | Qt::AlignBottom);
}

} // namespace fxl::app
