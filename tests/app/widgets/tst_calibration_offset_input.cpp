/*
 * Exercises the millimetre input through its editor, its two step buttons and its setters.
 * Whichever way a number arrives, the tests expect it to be clamped to the range, rounded to the
 * set decimals, shown with a decimal comma and suffix, and announced by valueChanged if the stored
 * value really changed. Text that cannot be read puts the last value back. The focus tests place
 * the input among other fields in a shown and activated form, since keyboard focus needs an active
 * window.
 */
#include "fxl_modern/app/widgets/calibration_offset_input.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using fxl::app::CalibrationOffsetInput;

namespace {

// Replaces the editor's text as a person would and presses Return.
void type_and_return(CalibrationOffsetInput& input, const QString& text) {
    // Select and Backspace empty the editor even when the text to type is empty; Return then
    // commits an empty field.
    input.editor->selectAll();
    QTest::keyClick(input.editor, Qt::Key_Backspace);
    QTest::keyClicks(input.editor, text);
    QTest::keyClick(input.editor, Qt::Key_Return);
}

} // namespace

class TestCalibrationOffsetInput : public QObject {
    Q_OBJECT

private slots:
    void construction();
    void typed_text_data();
    void typed_text();
    void leaving_the_editor_commits();
    void destruction_commits_nothing();
    void equal_value_refreshes_without_signal();
    void step_buttons();
    void range_decimals_suffix();
    void focus_selects_and_backtab_leaves();
};

void TestCalibrationOffsetInput::construction() {
    CalibrationOffsetInput input;
    QCOMPARE(input.objectName(), QStringLiteral("CalibrationInput"));
    QCOMPARE(input.minimumSize(), QSize(128, 26));
    QCOMPARE(input.maximumSize(), QSize(128, 26));
    QCOMPARE(input.focusPolicy(), Qt::StrongFocus);
    QCOMPARE(input.value(), 0.0);
    QCOMPARE(input.editor->text(), QStringLiteral("0,0 mm"));
    QCOMPARE(input.editor->objectName(), QStringLiteral("CalibrationValueEditor"));
    QVERIFY(!input.editor->hasFrame());
    QCOMPARE(input.editor->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(input.editor->textMargins(), QMargins());
    for (QToolButton* button : {input.btn_up, input.btn_down}) {
        QCOMPARE(button->objectName(), QStringLiteral("CalibrationStepButton"));
        QCOMPARE(button->iconSize(), QSize(10, 6));
        QVERIFY(button->autoRepeat());
        // Without a focus policy of their own the buttons leave the keyboard focus where it is
        // when clicked.
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    }
    QWidget* column = input.findChild<QWidget*>(QStringLiteral("CalibrationStepColumn"));
    QVERIFY(column != nullptr);
    QCOMPARE(column->minimumWidth(), 22);
    QCOMPARE(column->maximumWidth(), 22);
    QCOMPARE(input.btn_up->parentWidget(), column);
    QCOMPARE(input.btn_down->parentWidget(), column);

    input.show();
    QVERIFY(QTest::qWaitForWindowExposed(&input));
    // Editor left, taking the rest; the column at the right edge, up above down.
    QCOMPARE(input.editor->geometry().left(), 0);
    // QRect::right() is left plus width minus one, so the last column of a 128 pixel wide input is
    // 127.
    QCOMPARE(column->geometry().right(), 127);
    QCOMPARE(input.editor->geometry().right() + 1, column->geometry().left());
    QVERIFY(input.btn_up->geometry().bottom() < input.btn_down->geometry().top());
}

void TestCalibrationOffsetInput::typed_text_data() {
    QTest::addColumn<double>("start");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("signalled");

    QTest::newRow("comma") << 0.0 << "2,5" << 2.5 << "2,5 mm" << true;
    QTest::newRow("point") << 0.0 << "2.5" << 2.5 << "2,5 mm" << true;
    QTest::newRow("with suffix") << 0.0 << "2,5 mm" << 2.5 << "2,5 mm" << true;
    QTest::newRow("blanks around, minus") << 0.0 << "  -1,5 " << -1.5 << "-1,5 mm" << true;
    QTest::newRow("plus sign") << 0.0 << "+3" << 3.0 << "3,0 mm" << true;
    // The suffix is " mm" including its blank, so "2,5mm" keeps its letters and is not read as a
    // number; the start value 1.0 returns.
    QTest::newRow("suffix without its blank is no number")
        << 1.0 << "2,5mm" << 1.0 << "1,0 mm" << false;
    QTest::newRow("garbage restores") << -2.0 << "abc" << -2.0 << "-2,0 mm" << false;
    QTest::newRow("empty restores") << 4.5 << "" << 4.5 << "4,5 mm" << false;
    QTest::newRow("two separators") << 0.0 << "1,2,3" << 0.0 << "0,0 mm" << false;
    QTest::newRow("exponent is no number") << 0.0 << "1e1" << 0.0 << "0,0 mm" << false;
    // The limits are -30 and 30. An entry beyond them is accepted at the limit, not refused, and
    // the signal carries the clamped number.
    QTest::newRow("clamped to the top") << 0.0 << "45" << 30.0 << "30,0 mm" << true;
    QTest::newRow("clamped to the bottom") << 0.0 << "-45" << -30.0 << "-30,0 mm" << true;
    QTest::newRow("rounded") << 0.0 << "1,27" << 1.3 << "1,3 mm" << true;
    // 1.25 and 1.75 are exact in binary and so real ties at one decimal; they go to the even
    // digit, 1.2 and 1.8.
    QTest::newRow("tie to even, down") << 0.0 << "1,25" << 1.2 << "1,2 mm" << true;
    QTest::newRow("tie to even, up") << 0.0 << "1,75" << 1.8 << "1,8 mm" << true;
    // 0.05 lies just above the tie in binary.
    QTest::newRow("no false tie") << 0.0 << "0,05" << 0.1 << "0,1 mm" << true;
    // -0.04 rounds to zero, which is the start value: no signal, and the text must not read "-0,0
    // mm".
    QTest::newRow("tiny negative shows no minus") << 0.0 << "-0,04" << 0.0 << "0,0 mm" << false;
    // The comparison comes after rounding: 1.24 becomes 1.2, which the input already holds.
    QTest::newRow("same value after rounding") << 1.2 << "1,24" << 1.2 << "1,2 mm" << false;
}

void TestCalibrationOffsetInput::typed_text() {
    QFETCH(double, start);
    QFETCH(QString, typed);
    QFETCH(double, value);
    QFETCH(QString, shown);
    QFETCH(bool, signalled);

    CalibrationOffsetInput input;
    // Set before the spy exists, so the start value's own signal is not counted.
    input.setValue(start);
    QSignalSpy changes(&input, &CalibrationOffsetInput::valueChanged);
    type_and_return(input, typed);
    QCOMPARE(input.value(), value);
    QCOMPARE(input.editor->text(), shown);
    QCOMPARE(changes.count(), signalled ? 1 : 0);
    if (signalled) {
        QCOMPARE(changes.at(0).at(0).toDouble(), value);
    }
}

void TestCalibrationOffsetInput::leaving_the_editor_commits() {
    QWidget form;
    auto* layout = new QHBoxLayout(&form);
    auto* input = new CalibrationOffsetInput(&form);
    auto* other = new QLineEdit(&form);
    layout->addWidget(input);
    layout->addWidget(other);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QApplication::setActiveWindow(&form);

    // Focus given to the input arrives in its editor. Coming by Tab it also selects the text, so
    // the typed "7,5" replaces "0,0 mm" instead of mixing with it.
    input->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(input->editor->hasFocus());
    QTest::keyClicks(input->editor, QStringLiteral("7,5"));
    other->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(input->value(), 7.5);
    QCOMPARE(input->editor->text(), QStringLiteral("7,5 mm"));

    // Unreadable text is dropped on leaving as it is on Return: 7.5 stays and its text comes back.
    input->editor->setFocus(Qt::MouseFocusReason);
    input->editor->setText(QStringLiteral("kaputt"));
    other->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(input->editor->text(), QStringLiteral("7,5 mm"));
    QCOMPARE(input->value(), 7.5);
}

// The editor loses its focus while the window around it goes away; by then the input's own
// parts are destroyed, so that late "editing finished" must not reach them.
void TestCalibrationOffsetInput::destruction_commits_nothing() {
    // Created on the heap so that the test decides when it is destroyed, with an uncommitted "4,5"
    // still in the editor.
    auto* input = new CalibrationOffsetInput;
    input->show();
    QVERIFY(QTest::qWaitForWindowExposed(input));
    QApplication::setActiveWindow(input);
    input->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(input->editor->hasFocus());
    QTest::keyClicks(input->editor, QStringLiteral("4,5"));
    // The spy is no child of the input, so its count can still be read after the delete.
    QSignalSpy changed(input, &CalibrationOffsetInput::valueChanged);
    delete input;
    QCOMPARE(changed.count(), 0);
}

void TestCalibrationOffsetInput::equal_value_refreshes_without_signal() {
    CalibrationOffsetInput input;
    input.setValue(2.5);
    QSignalSpy changes(&input, &CalibrationOffsetInput::valueChanged);
    // Changes the shown text behind the value's back; setting the equal value must still rewrite
    // it.
    input.editor->setText(QStringLiteral("irgendwas"));
    input.setValue(2.5);
    QCOMPARE(input.editor->text(), QStringLiteral("2,5 mm"));
    input.setValue(2.54); // rounds to the value it has
    // Not a number is ignored altogether: 2.5 stays and nothing is signalled.
    input.setValue(std::nan(""));
    QCOMPARE(changes.count(), 0);
    QCOMPARE(input.value(), 2.5);
}

// The default step is 0.5, so one click up and two down run 0.5, 0.0, -0.5 with one signal each.
void TestCalibrationOffsetInput::step_buttons() {
    CalibrationOffsetInput input;
    input.show();
    QVERIFY(QTest::qWaitForWindowExposed(&input));
    QSignalSpy changes(&input, &CalibrationOffsetInput::valueChanged);

    QTest::mouseClick(input.btn_up, Qt::LeftButton);
    QCOMPARE(input.value(), 0.5);
    QCOMPARE(input.editor->text(), QStringLiteral("0,5 mm"));
    QTest::mouseClick(input.btn_down, Qt::LeftButton);
    QTest::mouseClick(input.btn_down, Qt::LeftButton);
    QCOMPARE(input.value(), -0.5);
    QCOMPARE(input.editor->text(), QStringLiteral("-0,5 mm"));
    QCOMPARE(changes.count(), 3);

    // At the top a step changes nothing and says nothing.
    input.setValue(30.0);
    // Forgets the signal that setting 30.0 has just caused.
    changes.clear();
    QTest::mouseClick(input.btn_up, Qt::LeftButton);
    QCOMPARE(input.value(), 30.0);
    QCOMPARE(changes.count(), 0);

    // Many small steps do not drift off the decimal grid.
    input.setValue(0.0);
    input.setSingleStep(0.1);
    for (int i = 0; i < 7; ++i) {
        input.stepBy(1);
    }
    QCOMPARE(input.value(), 0.7);
    input.stepBy(-3);
    QCOMPARE(input.editor->text(), QStringLiteral("0,4 mm"));
}

void TestCalibrationOffsetInput::range_decimals_suffix() {
    CalibrationOffsetInput input;
    input.setValue(12.5);
    QSignalSpy changes(&input, &CalibrationOffsetInput::valueChanged);

    // 12.5 lies outside the new range and is pulled to 5.0, which counts as a change and is
    // signalled once.
    input.setRange(-5.0, 5.0);
    QCOMPARE(input.value(), 5.0);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toDouble(), 5.0);
    input.setRange(-10.0, 10.0); // the value lies inside: no change
    QCOMPARE(changes.count(), 1);

    input.setRange(3.0, 1.0); // reversed: collapses onto the minimum
    QCOMPARE(input.minimum(), 3.0);
    QCOMPARE(input.maximum(), 3.0);
    QCOMPARE(input.value(), 3.0);

    // Opens the range again; with both limits at 3.0 the entries typed below would all end at 3.0.
    input.setRange(-30.0, 30.0);
    input.setDecimals(2);
    QCOMPARE(input.editor->text(), QStringLiteral("3,00 mm"));
    type_and_return(input, QStringLiteral("1,255"));
    QCOMPARE(input.value(), 1.25); // 1.255 lies just below the tie in binary
    input.setDecimals(1);          // the text follows, the value is kept
    QCOMPARE(input.value(), 1.25);
    QCOMPARE(input.editor->text(), QStringLiteral("1,2 mm"));
    // A negative count of decimals is raised to 0, and 1.25 is shown as "1 mm".
    input.setDecimals(-3);
    QCOMPARE(input.decimals(), 0);
    QCOMPARE(input.editor->text(), QStringLiteral("1 mm"));

    // One decimal shows "1,2" again because the stored 1.25 was never cut down to the display.
    input.setDecimals(1);
    // The suffix serves both directions: it is appended to the text and stripped from what is
    // typed.
    input.setSuffix(QStringLiteral(" cm"));
    QCOMPARE(input.editor->text(), QStringLiteral("1,2 cm"));
    type_and_return(input, QStringLiteral("4,5 cm"));
    QCOMPARE(input.value(), 4.5);
    type_and_return(input, QStringLiteral("4,5 mm")); // not this suffix any more
    QCOMPARE(input.value(), 4.5);
    QCOMPARE(input.editor->text(), QStringLiteral("4,5 cm"));
}

void TestCalibrationOffsetInput::focus_selects_and_backtab_leaves() {
    QWidget form;
    auto* layout = new QHBoxLayout(&form);
    auto* before = new QLineEdit(&form);
    auto* input = new CalibrationOffsetInput(&form);
    auto* after = new QLineEdit(&form);
    layout->addWidget(before);
    layout->addWidget(input);
    layout->addWidget(after);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QApplication::setActiveWindow(&form);
    input->setValue(-1.5);

    before->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(before->hasFocus());
    QTest::keyClick(before, Qt::Key_Tab);
    QTRY_VERIFY(input->editor->hasFocus());
    // The selection includes the suffix, so typing replaces the entire text.
    QCOMPARE(input->editor->selectedText(), QStringLiteral("-1,5 mm"));

    QTest::keyClick(input->editor, Qt::Key_Tab);
    QTRY_VERIFY(after->hasFocus());
    QTest::keyClick(after, Qt::Key_Backtab);
    QTRY_VERIFY(input->editor->hasFocus());
    // Backwards out of the editor reaches the field before, not this widget again.
    QTest::keyClick(input->editor, Qt::Key_Backtab);
    QTRY_VERIFY(before->hasFocus());
}

QTEST_MAIN(TestCalibrationOffsetInput)
#include "tst_calibration_offset_input.moc"
