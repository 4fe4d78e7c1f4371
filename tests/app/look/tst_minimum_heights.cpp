/*
 * Shows real windows and dialogs under the application's style sheet and reads back the minimum
 * heights their widgets end up with. Each test builds its widgets, shows them, waits until the
 * window is exposed so that polishing has happened, and only then compares. The last test does
 * without the application's window: a bare parent with a one-rule style sheet exercises
 * keep_minimum_heights and repolish directly.
 */
#include "app/recording_window.h"

#include "fxl_modern/app/dialogs/import_assistant_dialog.h"
#include "fxl_modern/app/look/minimum_heights.h"
#include "fxl_modern/app/widgets/sidebar_button.h"

#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

// The window's style sheet gives inputs, lists and buttons a small height floor; heights that
// the pages and dialogs set themselves must survive it once the widgets are shown and polished.
class TestMinimumHeights : public QObject {
    Q_OBJECT

private slots:
    void window_heights_survive_the_style_sheet();
    void dialog_heights_survive_the_style_sheet_data();
    void dialog_heights_survive_the_style_sheet();
    void repolish_keeps_the_height();
};

void TestMinimumHeights::window_heights_survive_the_style_sheet() {
    RecordingWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A stacked widget hides the pages that are not current, and a widget is polished when it is
    // first shown, so the page is brought to the front before its list is measured.
    window.stack->setCurrentIndex(fxl::app::page_index(fxl::app::Page::Qr));
    QCoreApplication::processEvents();
    QCOMPARE(window.qr.student_file_list->minimumHeight(), 44);
    QVERIFY(window.qr.student_file_list->height() >= 44);
    for (SidebarButton* button : window.nav_buttons) {
        QVERIFY2(button->minimumHeight() >= 44, qPrintable(button->text()));
    }
}

void TestMinimumHeights::dialog_heights_survive_the_style_sheet_data() {
    using fxl::app::ImportMode;
    QTest::addColumn<ImportMode>("mode");
    QTest::addColumn<QStringList>("files");
    const QString examples = QStringLiteral(FXL_SOURCE_ROOT "/examples");
    QTest::newRow("no file") << ImportMode::evaluation << QStringList();
    QTest::newRow("results file") << ImportMode::evaluation
                                  << QStringList{examples +
                                                 QStringLiteral("/ergebnisse_sportfest_2026.csv")};
    QTest::newRow("student list")
        << ImportMode::students
        << QStringList{examples + QStringLiteral("/schuelerlisten/schuelerliste_klassen_5_6.csv")};
}

// Filling the preview polishes the table early; its height must survive that as well.
void TestMinimumHeights::dialog_heights_survive_the_style_sheet() {
    QFETCH(fxl::app::ImportMode, mode);
    QFETCH(QStringList, files);
    RecordingWindow window;
    // The dialog is a child of the window but lives on the stack. Declared after the window, it is
    // destroyed first; the other way round the window would delete it as its child.
    fxl::app::ImportAssistantDialog dialog(window, mode, files, {}, &window);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.overview_text->minimumHeight(), 88);
    QCOMPARE(dialog.preview_table->minimumHeight(), 320);
}

void TestMinimumHeights::repolish_keeps_the_height() {
    QWidget parent;
    parent.setStyleSheet(QStringLiteral("QLabel { min-height: 10px; }"));
    auto* label = new QLabel(QStringLiteral("Sprint"), &parent);
    label->setMinimumHeight(36);
    // The label already has its 36 here, and the first show is still to come. The rule's 10px is
    // lower, so a polish that let the style sheet win would show up as a smaller minimum.
    fxl::app::keep_minimum_heights(&parent);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QCOMPARE(label->minimumHeight(), 36);
    // A new object name can make other style sheet rules match, which takes effect only after a
    // repolish. That second polish applies the 10px rule again, and the 36 must outlast it too.
    label->setObjectName(QStringLiteral("CategoryChipOk"));
    fxl::app::repolish(label);
    QCOMPARE(label->minimumHeight(), 36);
}

QTEST_MAIN(TestMinimumHeights)
#include "tst_minimum_heights.moc"
