#include "app/recording_window.h"

#include "fxl_modern/app/widgets/sidebar_button.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QtTest>

// The window without a mouse: the pages switch with Ctrl+1 to Ctrl+4, the tab key visits the
// controls of a page in order, and wherever the focus is, it can be seen.

using fxl::app::Page;
using fxl::app::page_index;

namespace {

const QString kExamples = QStringLiteral(FXL_SOURCE_ROOT "/examples");

QString describe(const QWidget* w) {
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        text = button->text();
    } else if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
        text = combo->currentText();
    }
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), text);
}

} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT

private slots:
    void shortcuts_switch_pages_data();
    void shortcuts_switch_pages();
    void tab_chain_data();
    void tab_chain();
};

void TestKeyboard::shortcuts_switch_pages_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("Strg+2") << int(Qt::Key_2) << page_index(Page::Qr)
                            << "QR-Vorbereitung öffnen (Strg+2)";
    QTest::newRow("Strg+3") << int(Qt::Key_3) << page_index(Page::Evaluation)
                            << "Auswertung öffnen (Strg+3)";
    QTest::newRow("Strg+4") << int(Qt::Key_4) << page_index(Page::Certificate)
                            << "Urkundendruck öffnen (Strg+4)";
    QTest::newRow("Strg+1") << int(Qt::Key_1) << page_index(Page::Dashboard)
                            << "Übersicht öffnen (Strg+1)";
}

// The shortcut works while the focus is in a text field of another page, and the sidebar
// button of the page says which shortcut it has.
void TestKeyboard::shortcuts_switch_pages() {
    QFETCH(int, key);
    QFETCH(int, page);
    QFETCH(QString, tooltip);
    RecordingWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    const int start = page == page_index(Page::Dashboard) ? page_index(Page::Evaluation)
                                                          : page_index(Page::Dashboard);
    window.nav_buttons[start]->click();
    if (start == page_index(Page::Evaluation)) {
        window.evaluation.eval_output->setFocus();
        QTRY_VERIFY(window.evaluation.eval_output->hasFocus());
    }
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                : static_cast<QWidget*>(&window),
                    Qt::Key(key), Qt::ControlModifier);
    QTRY_COMPARE(window.stack->currentIndex(), page);
    QVERIFY(window.nav_buttons[page]->isChecked());
    QCOMPARE(window.nav_buttons[page]->toolTip(), tooltip);
}

void TestKeyboard::tab_chain_data() {
    QTest::addColumn<int>("page");
    QTest::newRow("Übersicht") << page_index(Page::Dashboard);
    QTest::newRow("QR-Vorbereitung") << page_index(Page::Qr);
    QTest::newRow("Auswertung") << page_index(Page::Evaluation);
    QTest::newRow("Urkundendruck") << page_index(Page::Certificate);
}

// From the page's sidebar button the tab key visits every control of the page once and comes
// back round; each stop is a control that can be seen and changes its look when it has the
// focus, and none is an invisible container such as a scrolling page.
void TestKeyboard::tab_chain() {
    QFETCH(int, page);
    RecordingWindow window;
    window.evaluation._add_eval_paths(
        {kExamples + QStringLiteral("/ergebnisse_sportfest_2026.csv")});
    wait_until_idle(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    SidebarButton* start = window.nav_buttons[page];
    start->click();
    start->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(start->hasFocus());

    QList<QWidget*> stops;
    QWidget* page_widget = window.stack->widget(page);
    for (int i = 0; i < 80; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused != nullptr);
        if (focused == start) {
            break;
        }
        QVERIFY2(!stops.contains(focused), qPrintable(describe(focused)));
        stops.push_back(focused);
    }
    QCOMPARE(QApplication::focusWidget(), start);

    int on_page = 0;
    for (QWidget* stop : stops) {
        const QString what = describe(stop);
        QVERIFY2(stop->isVisible() && stop->width() > 0 && stop->height() > 0, qPrintable(what));
        QVERIFY2(stop != page_widget, qPrintable(what));
        if (page_widget->isAncestorOf(stop)) {
            ++on_page;
        } else {
            QVERIFY2(window.sidebar->isAncestorOf(stop), qPrintable(what));
        }
        // Focused, the control looks different from the same control without the focus.
        stop->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(stop->hasFocus());
        const QImage focused = stop->grab().toImage();
        start->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!stop->hasFocus());
        QVERIFY2(stop->grab().toImage() != focused, qPrintable(what));
    }
    QVERIFY(on_page >= 3);
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
