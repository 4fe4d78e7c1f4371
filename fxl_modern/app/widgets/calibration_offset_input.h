#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace fxl::app {

// A compact millimetre input for the print calibration offsets: a text field showing the value
// with a decimal comma and a unit suffix ("-1,5 mm"), and two narrow step buttons. Typed text
// may use a comma or a point; text that is not a number restores the last valid value. Built
// from plain widgets so that the style sheet can address every piece by its object name.
class CalibrationOffsetInput final : public QWidget {
    Q_OBJECT

public:
    explicit CalibrationOffsetInput(QWidget* parent = nullptr);
    ~CalibrationOffsetInput() override;

    // Stores the range and sets the current value again, so that it is clamped into it.
    void setRange(double minimum, double maximum);
    // At least 0. The stored value is not rounded again; only the text follows.
    void setDecimals(int decimals);
    void setSingleStep(double step);
    void setSuffix(const QString& suffix);

    double value() const { return value_; }
    // Clamps into the range and rounds to the decimals (exact ties to the even digit); emits
    // valueChanged only when the stored value changes.
    void setValue(double value);
    void stepBy(int steps);

    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    int decimals() const { return decimals_; }
    double singleStep() const { return single_step_; }
    const QString& suffix() const { return suffix_; }

    QLineEdit* editor = nullptr;
    QToolButton* btn_up = nullptr;
    QToolButton* btn_down = nullptr;

signals:
    void valueChanged(double value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _sync_text();
    void _commit_editor();
    void _step_up();
    void _step_down();

    double minimum_ = -30.0;
    double maximum_ = 30.0;
    int decimals_ = 1;
    double single_step_ = 0.5;
    QString suffix_ = QStringLiteral(" mm");
    double value_ = 0.0;
};

} // namespace fxl::app
