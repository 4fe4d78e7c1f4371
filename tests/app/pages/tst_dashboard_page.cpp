#include "app/recording_window.h"

#include "fxl_modern/app/look/screen_fit.h"
#include "fxl_modern/app/widgets/sidebar_button.h"

#include <QFrame>
#include <QLabel>
#include <QSet>
#include <QStackedWidget>
#include <QtTest>

using fxl::app::Page;
using fxl::app::page_index;

namespace {

// The action card whose title label reads `title`, as a person finds it.
QFrame* card_titled(const QWidget* root, const QString& title) {
    for (QLabel* label : root->findChildren<QLabel*>(QStringLiteral("HeroActionTitle"))) {
        if (label->text() == title) {
            QWidget* card = label->parentWidget()->parentWidget(); // body, then the card
            return qobject_cast<QFrame*>(card);
        }
    }
    return nullptr;
}

// The widget of the card that a press lands on.
QWidget* part_of(QFrame* card, const QString& part) {
    if (part == QLatin1String("card")) {
        return card;
    }
    if (part.startsWith(QLatin1String("label:"))) {
        const QString text = part.mid(6);
        for (QLabel* label : card->findChildren<QLabel*>()) {
            if (label->text() == text) {
                return label;
            }
        }
        return nullptr;
    }
    // An object name: the top bar or the body.
    return card->findChild<QFrame*>(part);
}

QString checked_button(const RecordingWindow& window) {
    QStringList on;
    for (SidebarButton* button : window.nav_buttons) {
        if (button->isChecked()) {
            on.push_back(button->text());
        }
    }
    return on.join(QLatin1Char(','));
}

// Number of colour jumps along a row: a picture has edges, a plain gradient has none.
int edges_along_row(const QImage& image, int y, int from_x, int to_x) {
    int edges = 0;
    for (int x = from_x + 1; x < to_x; ++x) {
        const QColor a = image.pixelColor(x - 1, y);
        const QColor b = image.pixelColor(x, y);
        const int jump = qMax(qAbs(a.red() - b.red()),
                              qMax(qAbs(a.green() - b.green()), qAbs(a.blue() - b.blue())));
        if (jump >= 40) {
            ++edges;
        }
    }
    return edges;
}

// The sun of the start picture: the bounding box of the first yellow patch from the top, found
// by spreading from its first pixel. Under the overlay its yellow is darkened, but it stays far
// more red and green than blue, unlike the sky and the clouds around it.
QRect sun_in(const QImage& image) {
    const auto yellow = [&image](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return c.red() > 110 && c.green() > 90 && c.red() - c.blue() > 90;
    };
    QPoint seed(-1, -1);
    for (int y = 0; y < image.height() && seed.x() < 0; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (yellow(x, y)) {
                seed = QPoint(x, y);
                break;
            }
        }
    }
    if (seed.x() < 0) {
        return {};
    }
    QRect box(seed, seed);
    QSet<quint64> seen;
    QList<QPoint> todo{seed};
    while (!todo.isEmpty()) {
        const QPoint at = todo.takeLast();
        if (!image.rect().contains(at) ||
            seen.contains((quint64(at.y()) << 32) | quint64(at.x())) || !yellow(at.x(), at.y())) {
            continue;
        }
        seen.insert((quint64(at.y()) << 32) | quint64(at.x()));
        box = box.united(QRect(at, at));
        todo << at + QPoint(1, 0) << at - QPoint(1, 0) << at + QPoint(0, 1) << at - QPoint(0, 1);
    }
    return box;
}

} // namespace

class TestDashboardPage : public QObject {
    Q_OBJECT

private slots:
    void press_opens_page_data();
    void press_opens_page();
    void back_to_overview_hides_header();
    void layout_fits_data();
    void layout_fits();
    void picture_fills_frame();
    void picture_keeps_proportions_data();
    void picture_keeps_proportions();
    void card_under_mouse();
};

void TestDashboardPage::press_opens_page_data() {
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("part");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("page");

    const int qr = page_index(Page::Qr);
    const int eval = page_index(Page::Evaluation);
    const int cert = page_index(Page::Certificate);
    QTest::newRow("QR card, left") << "QR-Vorbereitung"
                                   << "card" << Qt::LeftButton << qr;
    QTest::newRow("QR description, middle")
        << "QR-Vorbereitung"
        << "label:Schülerlisten importieren und QR-PDFs erzeugen" << Qt::MiddleButton << qr;
    QTest::newRow("evaluation card, left") << "Auswertung"
                                           << "card" << Qt::LeftButton << eval;
    QTest::newRow("evaluation card, right") << "Auswertung"
                                            << "card" << Qt::RightButton << eval;
    QTest::newRow("evaluation card, middle") << "Auswertung"
                                             << "card" << Qt::MiddleButton << eval;
    QTest::newRow("evaluation top bar") << "Auswertung"
                                        << "HeroActionTopEval" << Qt::LeftButton << eval;
    QTest::newRow("evaluation icon, right") << "Auswertung"
                                            << "label:XLS" << Qt::RightButton << eval;
    QTest::newRow("certificate hint") << "Urkundendruck"
                                      << "label:Jetzt öffnen →" << Qt::LeftButton << cert;
    QTest::newRow("certificate title, middle") << "Urkundendruck"
                                               << "label:Urkundendruck" << Qt::MiddleButton << cert;
    QTest::newRow("certificate body, right") << "Urkundendruck"
                                             << "HeroActionBody" << Qt::RightButton << cert;
}

void TestDashboardPage::press_opens_page() {
    QFETCH(QString, card);
    QFETCH(QString, part);
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, page);

    RecordingWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QFrame* card_frame = card_titled(window.stack->widget(page_index(Page::Dashboard)), card);
    QVERIFY(card_frame != nullptr);
    QWidget* target = part_of(card_frame, part);
    QVERIFY2(target != nullptr, qPrintable(part));
    QCOMPARE(target->cursor().shape(), Qt::PointingHandCursor);

    // The press alone opens the page; no release follows.
    QTest::mousePress(target, button, Qt::NoModifier, QPoint(target->width() / 2, 4));
    QCOMPARE(window.stack->currentIndex(), page);
    QCOMPARE(checked_button(window), card);
    QVERIFY(!window.page_header->isHidden());
    QCOMPARE(window.page_title->text(), card);
    QTest::mouseRelease(target, button);
}

void TestDashboardPage::back_to_overview_hides_header() {
    RecordingWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(card_titled(&window, QStringLiteral("Auswertung")), Qt::LeftButton);
    QVERIFY(!window.page_header->isHidden());
    for (SidebarButton* button : window.nav_buttons) {
        if (button->text() == QStringLiteral("Übersicht")) {
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }
    QCOMPARE(window.stack->currentIndex(), page_index(Page::Dashboard));
    QVERIFY(window.page_header->isHidden());
    QCOMPARE(checked_button(window), QStringLiteral("Übersicht"));
}

void TestDashboardPage::layout_fits_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("screen");    // the free area the window is fitted to, if any
    QTest::addColumn<int>("hero_height"); // the picture's height at least
    QTest::newRow("first size") << QSize(1520, 980) << QRect() << 700;
    QTest::newRow("minimum size") << QSize(1300, 840) << QRect() << 700;
    // Below its minimum the window gives the picture less than 700 px.
    QTest::newRow("Full HD at 150 %") << QSize(1264, 640) << QRect(0, 0, 1280, 680) << 0;
    QTest::newRow("1366 × 768, task bar below") << QSize(1350, 688) << QRect(0, 0, 1366, 728) << 0;
}

// Badge, introduction and the three cards lie inside the picture, one below the other, none
// cut off, at the sizes a teacher sees, also where the window is fitted to a small screen.
void TestDashboardPage::layout_fits() {
    QFETCH(QSize, size);
    QFETCH(QRect, screen);
    QFETCH(int, hero_height);
    RecordingWindow window;
    if (screen.isEmpty()) {
        window.resize(size);
    } else {
        QVERIFY(fxl::app::fit_window_to_screen(window, screen));
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), size);

    auto* hero = window.findChild<QFrame*>(QStringLiteral("DashboardHero"));
    QVERIFY(hero != nullptr);
    QVERIFY(hero->height() >= hero_height);
    // The picture fills the whole shell: no margins on the overview.
    QCOMPARE(hero->mapTo(&window, QPoint(0, 0)), window.shell->mapTo(&window, QPoint(0, 0)));
    QCOMPARE(hero->size(), window.shell->size());

    const auto rect_in_hero = [hero](const QWidget* widget) {
        return QRect(widget->mapTo(hero, QPoint(0, 0)), widget->size());
    };
    const QRect inside = hero->rect();
    const QRect badge = rect_in_hero(hero->findChild<QLabel*>(QStringLiteral("HeroBadge")));
    const QRect intro = rect_in_hero(hero->findChild<QFrame*>(QStringLiteral("HeroIntroCard")));
    QCOMPARE(badge.width(), 220);
    QCOMPARE(badge.topLeft(), QPoint(38, 34));
    QCOMPARE(intro.left(), 38);
    QVERIFY(intro.top() >= badge.bottom() + 20);
    QVERIFY(intro.width() <= 860);

    int previous_right = -1;
    for (const char* title : {"QR-Vorbereitung", "Auswertung", "Urkundendruck"}) {
        QFrame* card = card_titled(hero, QString::fromUtf8(title));
        QVERIFY(card != nullptr);
        const QRect r = rect_in_hero(card);
        QVERIFY2(inside.contains(r), title);
        QVERIFY(r.height() >= 176);
        QVERIFY(r.top() > intro.bottom());
        QCOMPARE(r.bottom(), inside.bottom() - 34); // pushed down to the bottom margin
        QVERIFY(r.left() > previous_right);
        previous_right = r.right();
        // Every text of the card is shown whole.
        for (QLabel* label : card->findChildren<QLabel*>()) {
            const QRect l = QRect(label->mapTo(card, QPoint(0, 0)), label->size());
            QVERIFY2(card->rect().contains(l), qPrintable(label->text()));
            QVERIFY2(label->height() >= label->heightForWidth(label->width()) || !label->wordWrap(),
                     qPrintable(label->text()));
        }
    }
}

void TestDashboardPage::picture_fills_frame() {
    RecordingWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* hero = window.findChild<QFrame*>(QStringLiteral("DashboardHero"));
    QVERIFY(hero != nullptr);

    // The picture shows through the overlay where no card covers it: right of the
    // introduction, above the action cards.
    const QImage shot = hero->grab().toImage();
    const int y = hero->height() * 45 / 100;
    const int edges = edges_along_row(shot, y, hero->width() * 70 / 100, hero->width() - 10);
    QVERIFY2(edges >= 2, qPrintable(QString::number(edges)));

    // Behind the introduction card the picture does not show through as bands: its margins
    // around the texts are one even light colour.
    auto* intro = window.findChild<QFrame*>(QStringLiteral("HeroIntroCard"));
    QVERIFY(intro != nullptr);
    const QImage card =
        hero->grab(QRect(intro->mapTo(hero, QPoint(0, 0)), intro->size())).toImage();
    const int w = card.width();
    const int h = card.height();
    int lightest = 0;
    int darkest = 255;
    for (const QRect& margin : {QRect(6, 28, 18, h - 56), QRect(30, 4, w - 60, 16),
                                QRect(30, h - 20, w - 60, 16), QRect(w - 24, 28, 18, h - 56)}) {
        for (int y = margin.top(); y <= margin.bottom(); ++y) {
            for (int x = margin.left(); x <= margin.right(); ++x) {
                const int lightness = card.pixelColor(x, y).lightness();
                lightest = std::max(lightest, lightness);
                darkest = std::min(darkest, lightness);
            }
        }
    }
    QVERIFY2(darkest >= 238 && lightest - darkest <= 4,
             qPrintable(QStringLiteral("%1 to %2").arg(darkest).arg(lightest)));
}

void TestDashboardPage::picture_keeps_proportions_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("minimum size") << QSize(1300, 840);
    QTest::newRow("first size") << QSize(1520, 980);
    QTest::newRow("wide and low") << QSize(1920, 840);
}

// The picture covers frames of any shape without being stretched: its round sun stays round.
void TestDashboardPage::picture_keeps_proportions() {
    QFETCH(QSize, size);
    RecordingWindow window;
    window.resize(size);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* hero = window.findChild<QFrame*>(QStringLiteral("DashboardHero"));
    QVERIFY(hero != nullptr);
    const QRect sun = sun_in(hero->grab().toImage());
    QVERIFY2(sun.width() > 40, qPrintable(QString::number(sun.width())));
    QVERIFY2(qAbs(sun.width() - sun.height()) <= 3,
             qPrintable(QStringLiteral("%1 × %2").arg(sun.width()).arg(sun.height())));
}

// The card under the mouse shows a sky-blue border; the others keep their faint one.
void TestDashboardPage::card_under_mouse() {
    RecordingWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QFrame* hovered = card_titled(&window, QStringLiteral("Auswertung"));
    QFrame* other = card_titled(&window, QStringLiteral("Urkundendruck"));
    const auto left_border = [](QFrame* card) {
        return card->grab().toImage().pixelColor(0, card->height() / 2).name();
    };
    const QString faint = left_border(hovered);
    QTest::mouseMove(hovered, hovered->rect().center());
    QTRY_COMPARE(left_border(hovered), QStringLiteral("#38bdf8"));
    QCOMPARE(left_border(other), faint);
    QVERIFY(faint != QStringLiteral("#38bdf8"));
}

QTEST_MAIN(TestDashboardPage)
#include "tst_dashboard_page.moc"
