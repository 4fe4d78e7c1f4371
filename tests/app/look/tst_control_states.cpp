#include "app/recording_window.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

// The states of the styled controls as a person sees them: where the keyboard focus is, what
// is pressed, what cannot be used, and which entry of an open combo list is chosen or under
// the mouse. Checked on drawn pictures of a dialog opened over the window.

namespace {

constexpr QRgb kAccent = 0x0ea5e9;
constexpr QRgb kAccentDeep = 0x075985; // the ring on the accent-filled main button

QRgb rgb_at(const QImage& image, int x, int y) {
    return image.pixelColor(x, y).rgb() & 0xffffff;
}

QString hex(QRgb rgb) {
    return QStringLiteral("#%1").arg(rgb & 0xffffff, 6, 16, QLatin1Char('0'));
}

// A blue that is neither the fill of a control nor the grey of its text: what a focus
// rectangle of the platform style would leave inside a control.
bool bluish(QColor c) {
    return c.blue() - c.red() > 60 && c.blue() > 150;
}

// One of each control the sheet styles, in a dialog over the window.
struct Controls {
    QDialog dialog;
    QPushButton* button = new QPushButton(QStringLiteral("Vorschau"));
    QPushButton* primary = new QPushButton(QStringLiteral("Auswertung erstellen"));
    QLineEdit* field = new QLineEdit(QStringLiteral("Sportfest"));
    QComboBox* combo = new QComboBox();
    QSpinBox* spin = new QSpinBox();
    QCheckBox* check = new QCheckBox(QStringLiteral("Nach Geschlecht trennen"));
    QListWidget* list = new QListWidget();
    QTableWidget* table = new QTableWidget(3, 2);

    explicit Controls(QWidget* parent)
        : dialog(parent) {
        primary->setObjectName(QStringLiteral("PrimaryButton"));
        combo->addItems({QStringLiteral("Klasse"), QStringLiteral("Klassenstufe"),
                         QStringLiteral("Jahrgang"), QStringLiteral("Alter")});
        spin->setSpecialValueText(QStringLiteral("Automatisch"));
        list->addItems({QStringLiteral("5a"), QStringLiteral("5b"), QStringLiteral("6a")});
        table->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Platz")});
        table->verticalHeader()->setVisible(false);
        for (int row = 0; row < 3; ++row) {
            table->setItem(row, 0, new QTableWidgetItem(QStringLiteral("Kim")));
            table->setItem(row, 1, new QTableWidgetItem(QString::number(row + 1)));
        }
        auto* layout = new QVBoxLayout(&dialog);
        for (QWidget* w : all()) {
            layout->addWidget(w);
        }
        dialog.resize(420, 720);
        dialog.show();
    }

    QList<QWidget*> all() const {
        return {button, primary, field, combo, spin, check, list, table};
    }
};

// The middle of the left edge of a control, where its border is drawn; for a check box the
// left edge of its box.
QPoint left_edge(QWidget* w) {
    if (auto* check = qobject_cast<QCheckBox*>(w)) {
        QStyleOptionButton option;
        option.initFrom(check);
        const QRect box =
            check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
        return {box.left(), box.center().y()};
    }
    return {0, w->height() / 2};
}

} // namespace

class TestControlStates : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void focus_ring_data();
    void focus_ring();
    void focus_after_click();
    void pressed_is_darker();
    void disabled_look();
    void combo_list_items_data();
    void combo_list_items();
    void status_line_button();

private:
    std::unique_ptr<RecordingWindow> window_;
    std::unique_ptr<Controls> controls_;
};

void TestControlStates::init() {
    window_ = std::make_unique<RecordingWindow>();
    window_->show();
    controls_ = std::make_unique<Controls>(window_.get());
    QVERIFY(QTest::qWaitForWindowExposed(&controls_->dialog));
}

void TestControlStates::cleanup() {
    controls_.reset();
    window_.reset();
}

void TestControlStates::focus_ring_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<QRgb>("ring");
    const QStringList names = {"button",   "main button", "field", "combo box",
                               "spin box", "check box",   "list",  "table"};
    for (int i = 0; i < names.size(); ++i) {
        QTest::newRow(qPrintable(names[i])) << i << (i == 1 ? kAccentDeep : kAccent);
    }
}

// Tabbing onto a control draws a 2 px ring in the accent colour on its own edge; without the
// focus the edge has its usual colour.
void TestControlStates::focus_ring() {
    QFETCH(int, which);
    QFETCH(QRgb, ring);
    QWidget* w = controls_->all().at(which);
    const QPoint edge = left_edge(w);

    controls_->dialog.setFocus();
    QTRY_VERIFY(!w->hasFocus());
    const QImage before = w->grab().toImage();
    QVERIFY2(rgb_at(before, edge.x(), edge.y()) != ring, qPrintable(hex(ring)));

    w->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(w->hasFocus());
    const QImage after = w->grab().toImage();
    for (int dx : {0, 1}) {
        QCOMPARE(hex(rgb_at(after, edge.x() + dx, edge.y())), hex(ring));
    }
    QVERIFY(rgb_at(after, edge.x() + 3, edge.y()) != ring);
}

// A button clicked with the mouse keeps the focus, but the style's rectangle around its label
// is not drawn: inside the ring there is only the button's fill and its text.
void TestControlStates::focus_after_click() {
    QPushButton* button = controls_->button;
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(button->hasFocus());
    QTest::mouseMove(&controls_->dialog, QPoint(2, 2)); // the mouse leaves the button
    const QImage image = button->grab().toImage();
    QCOMPARE(hex(rgb_at(image, 0, image.height() / 2)), hex(kAccent));
    int blue = 0;
    for (int y = 4; y < image.height() - 4; ++y) {
        for (int x = 14; x < image.width() - 14; ++x) {
            blue += bluish(image.pixelColor(x, y)) ? 1 : 0;
        }
    }
    QCOMPARE(blue, 0);
}

// Pressed is one shade darker than the button at rest, the main button included.
void TestControlStates::pressed_is_darker() {
    for (QPushButton* button : {controls_->button, controls_->primary}) {
        const QPoint inside(8, button->height() / 2);
        const QColor rest = button->grab().toImage().pixelColor(inside);
        QTest::mousePress(button, Qt::LeftButton);
        const QColor pressed = button->grab().toImage().pixelColor(inside);
        QTest::mouseRelease(button, Qt::LeftButton);
        QVERIFY2(pressed.lightness() < rest.lightness() - 8,
                 qPrintable(QStringLiteral("%1: %2 pressed, %3 at rest")
                                .arg(button->text(), pressed.name(), rest.name())));
    }
}

// A control that cannot be used is grey with grey text, and a ticked box still shows its tick.
void TestControlStates::disabled_look() {
    for (QWidget* w : controls_->all()) {
        if (w == controls_->check) {
            continue;
        }
        // lists and tables below their rows
        const QPoint inside = qobject_cast<QAbstractItemView*>(w) != nullptr
                                  ? QPoint(w->width() / 2, w->height() - 10)
                                  : QPoint(6, w->height() / 2);
        const QColor enabled = w->grab().toImage().pixelColor(inside);
        w->setEnabled(false);
        const QColor disabled = w->grab().toImage().pixelColor(inside);
        w->setEnabled(true);
        const QString what = QString::fromLatin1(w->metaObject()->className());
        QVERIFY2(disabled != enabled, qPrintable(what));
        // grey: no colour of its own, neither white nor the accent
        QVERIFY2(disabled.hsvSaturation() < 40 && disabled.lightness() < 250 &&
                     disabled.lightness() > 200,
                 qPrintable(what + QLatin1Char(' ') + disabled.name()));
    }

    // The text of a disabled field and button is grey, not the dark text of a usable one.
    const auto darkest = [](const QImage& image) {
        int lightness = 255;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 8; x < image.width() - 30; ++x) {
                lightness = std::min(lightness, image.pixelColor(x, y).lightness());
            }
        }
        return lightness;
    };
    for (QWidget* w : std::initializer_list<QWidget*>{controls_->spin, controls_->button,
                                                      controls_->primary, controls_->table}) {
        w->setEnabled(false);
        QVERIFY2(darkest(w->grab().toImage()) > 110,
                 qPrintable(QString::fromLatin1(w->metaObject()->className())));
        w->setEnabled(true);
    }

    QCheckBox* check = controls_->check;
    check->setChecked(true);
    check->setEnabled(false);
    QStyleOptionButton option;
    option.initFrom(check);
    const QRect box = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
    const QImage image = check->grab().toImage();
    const QColor fill = image.pixelColor(box.left() + 3, box.top() + 3);
    int light = 0;
    for (int y = box.top() + 4; y < box.bottom() - 3; ++y) {
        for (int x = box.left() + 4; x < box.right() - 3; ++x) {
            light += image.pixelColor(x, y).lightness() > fill.lightness() + 60 ? 1 : 0;
        }
    }
    QVERIFY2(fill.hsvSaturation() < 80, qPrintable(fill.name()));
    QVERIFY2(light >= 6, qPrintable(QString::number(light)));
}

void TestControlStates::combo_list_items_data() {
    QTest::addColumn<bool>("by_mouse");
    QTest::newRow("mouse") << true;
    QTest::newRow("arrow keys") << false;
}

// In the open list the chosen entry is yellow, the entry under the mouse (or reached with the
// arrow keys) light orange, the others white; no item carries a frame, and the list has no
// frame of the popup around its own.
void TestControlStates::combo_list_items() {
    QFETCH(bool, by_mouse);
    QComboBox* combo = controls_->combo;
    combo->setCurrentIndex(1);
    combo->setFocus();
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QTRY_VERIFY(view->isVisible());
    const QModelIndex target = view->model()->index(3, 0);
    if (by_mouse) {
        QTest::mouseMove(view->viewport(), view->visualRect(target).center());
    } else {
        view->setCurrentIndex(view->model()->index(2, 0));
        QTest::keyClick(view, Qt::Key_Down);
    }
    QTRY_COMPARE(view->currentIndex(), target);
    const QImage list = view->viewport()->grab().toImage();
    const QStringList expected = {"#ffffff", "#fde047", "#ffffff", "#fff7ed"};
    for (int row = 0; row < expected.size(); ++row) {
        const QRect item = view->visualRect(view->model()->index(row, 0));
        const QString tag = view->model()->index(row, 0).data().toString();
        // The whole row in one colour along its top and its side: no frame of any kind.
        for (const QPoint at :
             {QPoint(item.left() + 2, item.center().y()), QPoint(item.center().x(), item.top()),
              QPoint(item.center().x(), item.bottom()), QPoint(item.left(), item.center().y()),
              QPoint(item.right(), item.center().y())}) {
            QVERIFY2(list.pixelColor(at).name() == expected[row],
                     qPrintable(QStringLiteral("%1 at %2,%3: %4")
                                    .arg(tag)
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(list.pixelColor(at).name())));
        }
    }
    // The list's own thin border is the outermost line of the popup.
    QWidget* popup = view->window();
    const QImage whole = popup->grab().toImage();
    QCOMPARE(whole.pixelColor(0, whole.height() / 2).name(), QStringLiteral("#dbe4ef"));
    QCOMPARE(whole.pixelColor(1, whole.height() / 2).name(), QStringLiteral("#ffffff"));
    combo->hidePopup();
}

// The "Abbrechen" of a running task in the status line follows the same rules, within the
// line's height: the ring when tabbed onto, darker when pressed, grey when disabled.
void TestControlStates::status_line_button() {
    controls_.reset();
    RecordingWindow& window = *window_;
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    window.task_progress->show();
    window.btn_cancel_task->show();
    QPushButton* cancel = window.btn_cancel_task;
    QTRY_VERIFY(cancel->isVisible());
    const int line = window.statusBar()->height();

    const QPoint inside(6, cancel->height() / 2);
    const QColor rest = cancel->grab().toImage().pixelColor(inside);
    cancel->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(cancel->hasFocus());
    QCoreApplication::processEvents();
    const QImage focused = cancel->grab().toImage();
    QCOMPARE(hex(rgb_at(focused, 0, focused.height() / 2)), hex(kAccent));
    QVERIFY2(cancel->height() <= line,
             qPrintable(QStringLiteral("%1 in %2").arg(cancel->height()).arg(line)));
    QCOMPARE(window.statusBar()->height(), line);

    QTest::mousePress(cancel, Qt::LeftButton);
    QVERIFY(cancel->grab().toImage().pixelColor(inside).lightness() < rest.lightness() - 8);
    QTest::mouseRelease(cancel, Qt::LeftButton, Qt::NoModifier, QPoint(-5, -5));
    cancel->setEnabled(false);
    const QColor disabled = cancel->grab().toImage().pixelColor(inside);
    QVERIFY2(disabled != rest && disabled.hsvSaturation() < 40, qPrintable(disabled.name()));
}

QTEST_MAIN(TestControlStates)
#include "tst_control_states.moc"
