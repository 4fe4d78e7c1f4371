#include "app/recording_window.h"

#include "fxl_modern/app/look/screen_fit.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QtTest>

// The overview's widths come from its own rules, not from the width of its texts: with the
// program's font or a narrow one (as a stand-in for the fonts of another system), and at the
// scale factors a teacher's screen may have (this test also runs with QT_SCALE_FACTOR 1.25 and
// 1.5), the introduction and the card row take the room there is up to their maxima, the three
// cards are equally wide and no card title is split or cut.

namespace {

QRect rect_in(const QWidget* widget, const QWidget* ancestor) {
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

} // namespace

class TestOverviewLayout : public QObject {
    Q_OBJECT

private slots:
    void widths_data();
    void widths();
    void cleanup() { QFont::removeSubstitutions(QStringLiteral("Segoe UI")); }
};

void TestOverviewLayout::widths_data() {
    QTest::addColumn<QString>("font"); // stands in for "Segoe UI", or empty for the usual one
    QTest::addColumn<QSize>("size");
    const QString narrow = QStringLiteral("DejaVu Sans Condensed");
    for (const QString& font : {QString(), narrow}) {
        const QString tag = font.isEmpty() ? QStringLiteral("usual font") : font;
        QTest::addRow("%s, first size", qPrintable(tag)) << font << QSize(1520, 980);
        QTest::addRow("%s, minimum size", qPrintable(tag)) << font << QSize(1300, 840);
        QTest::addRow("%s, wide", qPrintable(tag)) << font << QSize(1920, 1000);
        // Screens lower than the window's minimum, which the window is fitted to and fills.
        QTest::addRow("%s, laptop", qPrintable(tag)) << font << QSize(1366, 768);
        QTest::addRow("%s, laptop at 125 %%", qPrintable(tag)) << font << QSize(1093, 614);
        QTest::addRow("%s, 1280 × 720", qPrintable(tag)) << font << QSize(1280, 720);
    }
}

void TestOverviewLayout::widths() {
    QFETCH(QString, font);
    QFETCH(QSize, size);
    if (!font.isEmpty()) {
        if (!QFontDatabase::hasFamily(font)) {
            QSKIP("the narrow font (fonts-dejavu-extra) is not installed");
        }
        QFont::insertSubstitution(QStringLiteral("Segoe UI"), font);
    }
    RecordingWindow window;
    fxl::app::fit_window_to_screen(window, QRect(QPoint(0, 0), size));
    window.resize(size);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto* overlay = window.findChild<QFrame*>(QStringLiteral("DashboardHeroOverlay"));
    auto* intro = window.findChild<QFrame*>(QStringLiteral("HeroIntroCard"));
    auto* row = window.findChild<QFrame*>(QStringLiteral("HeroActionsContainer"));
    QVERIFY(overlay && intro && row);
    QCOMPARE(window.size(), size);
    const int room = overlay->contentsRect().width() - 2 * 38;
    QCOMPARE(intro->width(), std::min(room, 860));
    QCOMPARE(row->width(), std::min(room, 1240));

    QList<QLabel*> titles = row->findChildren<QLabel*>(QStringLiteral("HeroActionTitle"));
    QCOMPARE(titles.size(), 3);
    if (!font.isEmpty()) {
        QCOMPARE(QFontInfo(titles.first()->font()).family(), font);
    }
    QList<int> widths;
    for (QLabel* title : titles) {
        QWidget* card = title->parentWidget()->parentWidget();
        widths.push_back(card->width());
        // On one line and whole: the label is as wide as its text and as high as its lines.
        const QFontMetrics metrics = title->fontMetrics();
        QVERIFY2(title->width() >= metrics.horizontalAdvance(title->text()),
                 qPrintable(title->text()));
        QVERIFY2(title->heightForWidth(title->width()) <= metrics.lineSpacing() + 1,
                 qPrintable(title->text()));
        QVERIFY2(title->height() >= title->heightForWidth(title->width()),
                 qPrintable(title->text()));
        QVERIFY2(card->rect().contains(rect_in(title, card)), qPrintable(title->text()));
    }
    // Equal shares of the row; the remainder of a division by three may make one a pixel wider.
    const auto [narrowest, widest] = std::minmax_element(widths.cbegin(), widths.cend());
    QVERIFY2(*widest - *narrowest <= 1,
             qPrintable(QStringLiteral("%1 to %2").arg(*narrowest).arg(*widest)));
    QVERIFY(*widest * 3 + 2 * 20 <= row->width() + 2);
}

QTEST_MAIN(TestOverviewLayout)
#include "tst_overview_layout.moc"
