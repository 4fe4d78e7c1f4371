#include "app/dialog_driver.h"
#include "app/recording_window.h"

#include "fxl_modern/app/look/screen_fit.h"
#include "fxl_modern/app/shell/main_window.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using fxl::app::MainWindow;
using fxl::app::Page;
using fxl::app::page_index;

namespace {

const QString kExamples = QStringLiteral(FXL_SOURCE_ROOT "/examples");
const QString kResults = kExamples + QStringLiteral("/ergebnisse_sportfest_2026.csv");
const QString kStudents =
    kExamples + QStringLiteral("/schuelerlisten/schuelerliste_klassen_5_6.csv");

// The two screens the test's platform offers, by name (see main below).
QScreen* screen_named(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name) {
            return screen;
        }
    }
    return nullptr;
}

// A desktop draws a title bar above a dialog's own area (this test's platform draws none); a
// dialog must leave room for it.
constexpr int kTitleBar = 30;

// What a person sees of an open dialog: its place on the screen, its buttons, and which of its
// controls lie over each other.
struct SeenDialog {
    QString title;
    QRect geometry;
    QHash<QString, QRect> buttons; // text → place within the dialog
    QStringList overlapping;
    QStringList cut_off;
};

QString control_name(const QWidget* control) {
    if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        return button->text();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(control)) {
        return combo->currentText();
    }
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        return QStringLiteral("„%1“").arg(label->text().left(30));
    }
    return QString::fromLatin1(control->metaObject()->className());
}

// The visible tables, lists and text boxes of `dialog` that reach beyond the box holding them,
// which cuts them off.
QStringList cut_off_views(const QDialog* dialog) {
    QStringList cut;
    for (const QAbstractScrollArea* view : dialog->findChildren<QAbstractScrollArea*>()) {
        const QWidget* holder = view->parentWidget();
        if (view->isVisible() && holder != nullptr && !holder->rect().contains(view->geometry())) {
            cut.push_back(QString::fromLatin1(view->metaObject()->className()));
        }
    }
    return cut;
}

// The pairs of visible controls within `root` that overlap: buttons, combo and spin boxes and,
// `with_texts`, text fields, lists and tables, and labels that show a text.
QStringList overlapping_controls(const QWidget* root, bool with_texts = false) {
    QList<const QWidget*> controls;
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisible()) {
            continue;
        }
        const auto* label = qobject_cast<const QLabel*>(widget);
        const bool control =
            qobject_cast<const QAbstractButton*>(widget) != nullptr ||
            qobject_cast<const QComboBox*>(widget) != nullptr ||
            qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
            (with_texts && qobject_cast<const QLineEdit*>(widget) != nullptr) ||
            (with_texts && (qobject_cast<const QAbstractItemView*>(widget) != nullptr ||
                            qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
                            (label != nullptr && !label->text().trimmed().isEmpty())));
        if (!control) {
            continue;
        }
        // Parts of a control (a combo's field, a spin box's editor, a view's header) belong to it.
        bool inside_control = false;
        for (const QWidget* up = widget->parentWidget(); up != nullptr && up != root;
             up = up->parentWidget()) {
            if (qobject_cast<const QComboBox*>(up) || qobject_cast<const QAbstractSpinBox*>(up) ||
                qobject_cast<const QAbstractItemView*>(up) ||
                qobject_cast<const QPlainTextEdit*>(up)) {
                inside_control = true;
                break;
            }
        }
        if (!inside_control) {
            controls.push_back(widget);
        }
    }
    const auto place = [root](const QWidget* w) {
        return QRect(w->mapTo(root, QPoint(0, 0)), w->size());
    };
    QStringList pairs;
    for (qsizetype i = 0; i < controls.size(); ++i) {
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            if (controls[i]->isAncestorOf(controls[j]) || controls[j]->isAncestorOf(controls[i])) {
                continue;
            }
            if (place(controls[i]).intersects(place(controls[j]))) {
                pairs.push_back(control_name(controls[i]) + QStringLiteral(" / ") +
                                control_name(controls[j]));
            }
        }
    }
    return pairs;
}

// Presses the window's button `opener` on `page` and records the modal dialog it opens, which
// is then cancelled.
SeenDialog open_from_window(RecordingWindow& window, Page page, const QString& opener) {
    SeenDialog seen;
    window.stack->setCurrentIndex(page_index(page));
    const ModalAnswer record([&seen](QDialog* dialog) {
        seen.title = dialog->windowTitle();
        seen.geometry = dialog->geometry();
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->isVisible()) {
                seen.buttons.insert(button->text(),
                                    QRect(button->mapTo(dialog, QPoint(0, 0)), button->size()));
            }
        }
        seen.overlapping = overlapping_controls(dialog);
        seen.cut_off = cut_off_views(dialog);
        dialog->reject();
    });
    QPushButton* button = find_button(window.stack->currentWidget(), opener);
    if (button == nullptr) {
        return seen; // the test has failed already
    }
    QTest::mouseClick(button, Qt::LeftButton);
    record.answered_soon();
    return seen;
}

} // namespace

class TestScreenFit : public QObject {
    Q_OBJECT

private slots:
    void large_screen_keeps_the_sizes();
    void small_screen_data();
    void small_screen();
    void pages_without_overlaps_data();
    void pages_without_overlaps();
    void dialogs_data();
    void dialogs();
};

void TestScreenFit::large_screen_keeps_the_sizes() {
    MainWindow window;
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
    QVERIFY2(window.width() <= available.width() && window.height() <= available.height() - 30,
             qPrintable(QStringLiteral("%1 × %2").arg(window.width()).arg(window.height())));

    const auto inside = [&window](const QWidget* widget) {
        return window.rect().contains(QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()));
    };
    QPushButton* export_button = find_button(&window, QStringLiteral("QR-PDF erzeugen"));
    QVERIFY(export_button != nullptr);
    QVERIFY(inside(export_button));
    QVERIFY(inside(window.status_label));
    window.stack->setCurrentIndex(page_index(Page::Evaluation));
    QVERIFY(inside(find_button(&window, QStringLiteral("Auswertung erstellen"))));
}

void TestScreenFit::pages_without_overlaps_data() {
    QTest::addColumn<QRect>("available");
    // What the desktop leaves of the screen below its task bar, in the window's own pixels.
    QTest::newRow("1366 × 768") << QRect(0, 0, 1366, 728);
    QTest::newRow("1366 × 768 at 125 %") << QRect(0, 0, 1093, 582);
    QTest::newRow("1280 × 720") << QRect(0, 0, 1280, 680);
    QTest::newRow("1920 × 1080 at 150 %") << QRect(0, 0, 1280, 693);
}

// On every page, with the example data loaded, no visible control lies over another, and on
// the working pages no text either: a page that cannot fit scrolls as a whole. (The overview's
// texts have a layout test of their own, with narrow fonts and large scales.)
void TestScreenFit::pages_without_overlaps() {
    QFETCH(QRect, available);
    RecordingWindow window;
    fxl::app::fit_window_to_screen(window, available);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.qr._add_student_paths({kStudents});
    window.evaluation._add_eval_paths({kResults});
    wait_until_idle(window);
    QStringList found;
    for (const Page page : {Page::Dashboard, Page::Qr, Page::Evaluation, Page::Certificate}) {
        window.stack->setCurrentIndex(page_index(page));
        QCoreApplication::processEvents();
        QWidget* shown = window.stack->currentWidget();
        const QStringList overlaps = overlapping_controls(shown, page != Page::Dashboard);
        if (!overlaps.isEmpty()) {
            found.push_back(window.page_title->text() + QStringLiteral(": ") +
                            overlaps.join(QStringLiteral(", ")));
        }
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));

    // A page that scrolls settles: no layout pass follows another while nothing changes, and
    // it does not scroll sideways by the few pixels of a gap.
    for (const Page page : {Page::Qr, Page::Evaluation}) {
        window.stack->setCurrentIndex(page_index(page));
        QTest::qWait(100);
        auto* area = qobject_cast<QScrollArea*>(window.stack->currentWidget());
        QVERIFY(area != nullptr);
        struct LayoutPasses : QObject {
            int count = 0;
            bool eventFilter(QObject*, QEvent* event) override {
                count += event->type() == QEvent::LayoutRequest ? 1 : 0;
                return false;
            }
        } passes;
        area->widget()->installEventFilter(&passes);
        QTest::qWait(300);
        area->widget()->removeEventFilter(&passes);
        QVERIFY2(passes.count < 3, qPrintable(QString::number(passes.count)));
        const int sideways = area->horizontalScrollBar()->maximum();
        QVERIFY2(sideways == 0 || sideways > 8, qPrintable(QString::number(sideways)));
    }
}

void TestScreenFit::dialogs_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QSize>("size"); // on the large screen

    const int qr = page_index(Page::Qr);
    const int eval = page_index(Page::Evaluation);
    struct Case {
        const char* name;
        int page;
        const char* opener;
        const char* title;
        QStringList buttons;
        QSize size;
    };
    const QStringList import_buttons{QStringLiteral("Abbrechen"),
                                     QStringLiteral("Import übernehmen")};
    const QStringList accept_buttons{QStringLiteral("Abbrechen"), QStringLiteral("Übernehmen")};
    const Case cases[] = {
        {"results import", eval, "CSV-Dateien importieren…", "Import-Assistent – Auswertung",
         import_buttons, QSize(1180, 760)},
        {"student import", qr, "Schüler-CSV auswählen…", "Import-Assistent – Schülerlisten",
         import_buttons, QSize(1180, 760)},
        {"groups", eval, "Gruppen konfigurieren…", "Wertungsgruppen konfigurieren – Klasse",
         accept_buttons, QSize(860, 560)},
        {"profile", eval, "Profil öffnen…", "Disziplin-Profil", accept_buttons, QSize(1120, 620)},
        {"raw data",
         eval,
         "Rohdaten",
         "Vorschau – Rohdaten",
         {QStringLiteral("Schließen")},
         QSize(1100, 700)},
    };
    for (const char* screen : {"klein", "sehr klein", "gross"}) {
        for (const Case& c : cases) {
            QTest::addRow("%s, %s", c.name, screen)
                << QString::fromLatin1(screen) << c.page << QString::fromUtf8(c.opener)
                << QString::fromUtf8(c.title) << c.buttons << c.size;
        }
    }
}

// Every dialog opens over the window on the window's screen. On 1280 × 720 and on 1024 × 600
// it lies on the screen with its title bar and its buttons, no control over another and no
// table cut off; on a screen with room it keeps its first size.
void TestScreenFit::dialogs() {
    QFETCH(QString, screen);
    QFETCH(int, page);
    QFETCH(QString, opener);
    QFETCH(QString, title);
    QFETCH(QStringList, buttons);
    QFETCH(QSize, size);

    QScreen* target = screen_named(screen);
    QVERIFY(target != nullptr);
    const QRect available = target->availableGeometry();
    RecordingWindow window;
    window.setScreen(target);
    window.move(available.topLeft());
    fxl::app::fit_window_to_screen(window, available);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.evaluation._add_eval_paths({kResults});
    wait_until_idle(window);
    window.open_files_answer = {page == page_index(Page::Qr) ? kStudents : kResults};

    const SeenDialog seen = open_from_window(window, static_cast<Page>(page), opener);
    QCOMPARE(seen.title, title);
    if (screen == QLatin1String("gross")) {
        // The first size; the profile dialog is wider where its table's columns need it.
        QCOMPARE(seen.geometry.height(), size.height());
        if (title == QLatin1String("Disziplin-Profil")) {
            QVERIFY2(seen.geometry.width() >= size.width(),
                     qPrintable(QString::number(seen.geometry.width())));
        } else {
            QCOMPARE(seen.geometry.width(), size.width());
        }
        return;
    }
    const QString where = QStringLiteral("%1 × %2 at %3, %4")
                              .arg(seen.geometry.width())
                              .arg(seen.geometry.height())
                              .arg(seen.geometry.x() - available.x())
                              .arg(seen.geometry.y() - available.y());
    QVERIFY2(available.contains(seen.geometry), qPrintable(where));
    QVERIFY2(seen.geometry.height() + kTitleBar <= available.height(), qPrintable(where));
    for (const QString& text : buttons) {
        QVERIFY2(seen.buttons.contains(text), qPrintable(text));
        QVERIFY2(QRect(QPoint(0, 0), seen.geometry.size()).contains(seen.buttons.value(text)),
                 qPrintable(text));
    }
    QVERIFY2(seen.overlapping.isEmpty(), qPrintable(seen.overlapping.join(QStringLiteral(", "))));
    QVERIFY2(seen.cut_off.isEmpty(), qPrintable(seen.cut_off.join(QStringLiteral(", "))));
}

// The platform gets a large screen and, beside it, two small ones (1280 × 720, and 1024 × 600
// as on a small laptop), so that a test can put the window on any of them.
int main(int argc, char** argv) {
    QTemporaryDir config_dir;
    const QString config = config_dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(R"({"screens": [
            {"name": "gross", "x": 0, "y": 0, "width": 1920, "height": 1080},
            {"name": "klein", "x": 1920, "y": 0, "width": 1280, "height": 720},
            {"name": "sehr klein", "x": 3200, "y": 0, "width": 1024, "height": 600}]})") < 0) {
        return 1;
    }
    file.close();
    qputenv("QT_QPA_PLATFORM", QStringLiteral("offscreen:configfile=%1").arg(config).toUtf8());
    QApplication app(argc, argv);
    TestScreenFit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screen_fit.moc"
