#include "fxl_modern/app/widgets/calibration_offset_input.h"

#include "fxl_modern/app/look/resources.h"
#include "fxl_modern/core/number_syntax.h"

#include <QEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace fxl::app {

namespace {

QToolButton* make_step_button(QWidget* parent, const QString& icon_file) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("CalibrationStepButton"));
    // A missing picture leaves the button without an icon.
    if (const QString path = resource_path(icon_file); QFileInfo::exists(path)) {
        button->setIcon(QIcon(path));
    }
    button->setIconSize(QSize(10, 6));
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return button;
}

} // namespace

CalibrationOffsetInput::CalibrationOffsetInput(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("CalibrationInput"));
    setFixedSize(128, 26);
    setFocusPolicy(Qt::StrongFocus);

    editor = new QLineEdit(this);
    editor->setObjectName(QStringLiteral("CalibrationValueEditor"));
    editor->setFrame(false);
    editor->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    editor->setTextMargins(0, 0, 0, 0);
    // Tab stops at this widget, which hands the focus on; a click may still place the cursor.
    editor->setFocusPolicy(Qt::ClickFocus);

    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("CalibrationStepColumn"));
    column->setFixedWidth(22);
    auto* column_layout = new QVBoxLayout(column);
    column_layout->setContentsMargins(0, 0, 0, 0);
    column_layout->setSpacing(0);
    btn_up = make_step_button(column, QStringLiteral("assets/ui_spin_up.svg"));
    btn_down = make_step_button(column, QStringLiteral("assets/ui_spin_down.svg"));
    column_layout->addWidget(btn_up);
    column_layout->addWidget(btn_down);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(editor, 1);
    row->addWidget(column);

    // The editor has no border of its own: the whole input shows the focus ring while it types.
    editor->installEventFilter(this);
    connect(editor, &QLineEdit::editingFinished, this, &CalibrationOffsetInput::_commit_editor);
    connect(btn_up, &QToolButton::clicked, this, &CalibrationOffsetInput::_step_up);
    connect(btn_down, &QToolButton::clicked, this, &CalibrationOffsetInput::_step_down);
    _sync_text();
}

CalibrationOffsetInput::~CalibrationOffsetInput() {
    // The base class takes the focus from the editor while it destroys the children, and the
    // editor then reports "editing finished": this object's members are gone by that time.
    editor->disconnect(this);
    editor->removeEventFilter(this);
}

bool CalibrationOffsetInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        setProperty("focused", event->type() == QEvent::FocusIn);
        style()->unpolish(this);
        style()->polish(this);
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void CalibrationOffsetInput::setRange(double minimum, double maximum) {
    minimum_ = minimum;
    // A reversed range collapses onto its minimum, as the toolkit's spin boxes do.
    maximum_ = std::max(minimum, maximum);
    setValue(value_);
}

void CalibrationOffsetInput::setDecimals(int decimals) {
    decimals_ = std::max(0, decimals);
    _sync_text();
}

void CalibrationOffsetInput::setSingleStep(double step) {
    single_step_ = step;
}

void CalibrationOffsetInput::setSuffix(const QString& suffix) {
    suffix_ = suffix;
    _sync_text();
}

void CalibrationOffsetInput::setValue(double value) {
    if (std::isnan(value)) {
        _sync_text();
        return;
    }
    double rounded = core::round_half_even(std::clamp(value, minimum_, maximum_), decimals_);
    if (rounded == 0.0) {
        rounded = 0.0; // never "-0,0"
    }
    if (rounded == value_) {
        _sync_text();
        return;
    }
    value_ = rounded;
    _sync_text();
    emit valueChanged(value_);
}

void CalibrationOffsetInput::stepBy(int steps) {
    setValue(value_ + steps * single_step_);
}

void CalibrationOffsetInput::_step_up() {
    stepBy(1);
}

void CalibrationOffsetInput::_step_down() {
    stepBy(-1);
}

void CalibrationOffsetInput::_sync_text() {
    double shown = core::round_half_even(value_, decimals_);
    if (shown == 0.0) {
        shown = 0.0; // never "-0,0"
    }
    editor->setText(QString::number(shown, 'f', decimals_).replace(u'.', u',') + suffix_);
}

void CalibrationOffsetInput::_commit_editor() {
    QString text = editor->text();
    if (!suffix_.isEmpty()) {
        text.remove(suffix_);
    }
    text = text.trimmed().replace(u',', u'.');
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    if (number.match(text).hasMatch()) {
        setValue(text.toDouble());
    } else {
        _sync_text();
    }
}

void CalibrationOffsetInput::focusInEvent(QFocusEvent* event) {
    editor->setFocus(event->reason());
    editor->selectAll();
    QWidget::focusInEvent(event);
}

void CalibrationOffsetInput::paintEvent(QPaintEvent*) {
    // A subclass of QWidget draws the style sheet's background and border itself.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

bool CalibrationOffsetInput::focusNextPrevChild(bool next) {
    // Backwards from the editor the focus chain meets this widget first, which would hand the
    // focus straight back to the editor: step over it.
    if (!next && editor->hasFocus()) {
        setFocusPolicy(Qt::NoFocus);
        const bool moved = QWidget::focusNextPrevChild(next);
        setFocusPolicy(Qt::StrongFocus);
        return moved;
    }
    return QWidget::focusNextPrevChild(next);
}

} // namespace fxl::app
