/*
 * Checks that the main window shrinks to a small screen and is left as it is on a large one. The
 * data rows hand rectangles of available screen space to one test, which fits the window first,
 * then shows it and measures where its widgets ended up. Widgets without a public member are found
 * by their caption, so a changed caption breaks these tests.
 */
#include "fxl_modern/app/main_window.h"
#include "fxl_modern/app/screen_fit.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

using fxl::app::MainWindow;
using fxl::app::Page;
using fxl::app::page_index;

namespace {

// Searches all descendants, not just direct children, and compares the whole caption. The first
// match wins; no match gives nullptr.
QPushButton* button_with_text(QWidget* parent, const QString& text) {
    for (QPushButton* button : parent->findChildren<QPushButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

} // namespace

class TestScreenFit : public QObject {
    Q_OBJECT

private slots:
    void large_screen_keeps_the_sizes();
    void small_screen_data();
    void small_screen();
};

void TestScreenFit::large_screen_keeps_the_sizes() {
    MainWindow window;
    // False means nothing was resized: 1520 × 980 fits into 1920 × 1040.
    QVERIFY(!fxl::app::fit_window_to_screen(window, QRect(0, 0, 1920, 1040)));
    QCOMPARE(window.size(), QSize(1520, 980));
    QCOMPARE(window.minimumSize(), QSize(1300, 840));
}

void TestScreenFit::small_screen_data() {
    QTest::addColumn<QRect>("available");
    QTest::newRow("1366 × 768") << QRect(0, 0, 1366, 768);
    QTest::newRow("Full HD at 150 %, task bar below") << QRect(0, 0, 1280, 680);
    QTest::newRow("1600 × 900 with a task bar at the top") << QRect(0, 40, 1600, 860);
}

// Everything a page ends in (its main button, the status line) lies on the screen.
void TestScreenFit::small_screen() {
    QFETCH(QRect, available);
    MainWindow window;
    QVERIFY(fxl::app::fit_window_to_screen(window, available));
    window.stack->setCurrentIndex(page_index(Page::Qr));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A widget's width and height leave out the window frame, so 30 pixels stay free: with 680
    // available the window may be 650 high.
    QVERIFY2(window.width() <= available.width() && window.height() <= available.height() - 30,
             qPrintable(QStringLiteral("%1 × %2").arg(window.width()).arg(window.height())));

    // Maps the widget's corner into window coordinates first, because its own position is relative
    // to its parent.
    const auto inside = [&window](const QWidget* widget) {
        return window.rect().contains(QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()));
    };
    QPushButton* export_button = button_with_text(&window, QStringLiteral("QR-PDF erzeugen"));
    QVERIFY(export_button != nullptr);
    QVERIFY(inside(export_button));
    QVERIFY(inside(window.status_label));
    window.stack->setCurrentIndex(page_index(Page::Evaluation));
    QVERIFY(inside(button_with_text(&window, QStringLiteral("Auswertung erstellen"))));
}

QTEST_MAIN(TestScreenFit)
#include "tst_screen_fit.moc"
