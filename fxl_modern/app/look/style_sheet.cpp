/*
 * Holds the window's whole look as one text with placeholders for image paths, and sets the Fusion
 * style it is written against. resolve_style_sheet_icons finds the images through the resource
 * lookup, and window_style_sheet puts their paths into the text and returns it; applying the
 * result is left to the caller. The sheet and the style belong together, since several rules
 * switch off Fusion's own focus rectangles and draw a coloured border instead. Rules reach widgets
 * by class, by object name or, for the calibration input, by a "focused" property, so those names
 * are part of the contract with the widgets.
 */
#include "fxl_modern/app/look/style_sheet.h"

#include "fxl_modern/app/look/resources.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStyle>
#include <QStyleFactory>

namespace fxl::app {

namespace {

// Placeholders for the image paths; the sheet has no other "@".
constexpr const char* kCheckboxMark = "@CHECKBOX_MARK@";
// Stands in the sheet once, for the upper arrow of both spin box classes.
constexpr const char* kSpinUp = "@SPIN_UP@";
// Stands in the sheet twice: for the lower arrow of spin boxes and for the drop-down arrow of
// combo boxes and date fields, so a change of this image shows in all of them.
constexpr const char* kSpinDown = "@SPIN_DOWN@";

// Sizes in px. Specificity decides between rules, so a rule for an object name wins over the
// rule for its class wherever they stand; among equal selectors the later one wins, which is
// why the checked sidebar button comes after the hovered one.
constexpr const char* kSheet = R"QSS(
/* ---- Base and shell ---- */
QWidget {
    font-family: "Segoe UI", Arial, sans-serif;
}
QMainWindow {
    background: #0f172a;
}
#Sidebar {
    background: #0b1324;
    border: none;
    border-right: 1px solid rgba(255, 255, 255, 0.05);
}
#SidebarTitle {
    color: #f8fafc;
    font-size: 26px;
    font-weight: 800;
    margin-bottom: 14px;
}
#Shell {
    background: #f4f7fb;
}
/* Dialogs and message boxes stand on the pages' background. */
QDialog {
    background: #f4f7fb;
}
#PageTitle {
    color: #0f172a;
    font-size: 28px;
    font-weight: 800;
}
QLabel {
    color: #0f172a;
}
#MutedLabel {
    color: #64748b;
    font-size: 12px;
}
QStatusBar {
    background: #e2e8f0;
    color: #334155;
}
/* The status text is a label, which the general label colour would reach first. */
QStatusBar QLabel {
    color: #334155;
}
/* The progress and "Abbrechen" of a running task stay within the line's height. */
QStatusBar QPushButton {
    padding: 0px 10px;
    min-height: 0px;
    border-radius: 6px;
}
QStatusBar QProgressBar {
    border: 1px solid #cbd5e1;
    border-radius: 4px;
    background: #ffffff;
}
QStatusBar QProgressBar::chunk {
    background: #0ea5e9;
    border-radius: 3px;
}

/* ---- Buttons ---- */
SidebarButton, QPushButton {
    border: 1px solid #d6dde8;
    background: #ffffff;
    color: #0f172a;
    border-radius: 12px;
    padding: 9px 14px;
    min-height: 22px;
    font-weight: 600;
}
SidebarButton:hover, QPushButton:hover {
    border-color: #b8c4d6;
    background: #f8fafc;
}
SidebarButton:checked {
    background: #dbeafe;
    border-color: #60a5fa;
    color: #0f172a;
    font-weight: 700;
}
#PrimaryButton {
    background: #0ea5e9;
    border-color: #0ea5e9;
    color: #ffffff;
    font-weight: 700;
}
#PrimaryButton:hover {
    background: #0284c7;
    border-color: #0284c7;
}
/* Pressed is one shade darker than under the mouse. */
SidebarButton:pressed, QPushButton:pressed {
    background: #e2e8f0;
    border-color: #94a3b8;
}
SidebarButton:checked:pressed {
    background: #bfdbfe;
}
#PrimaryButton:pressed {
    background: #0369a1;
    border-color: #0369a1;
}
/* The focus is a 2 px ring in the accent colour on the button's own rounded edge, never Fusion's
   rectangle around the label; the padding gives up the extra pixel, so the label stays put. */
SidebarButton, QPushButton {
    outline: none;
}
SidebarButton:focus, QPushButton:focus {
    border: 2px solid #0ea5e9;
    padding: 8px 13px;
}
/* On the accent fill itself the ring is the darkest accent shade. */
#PrimaryButton:focus {
    border: 2px solid #075985;
    padding: 8px 13px;
}
/* Disabled: a grey button with grey text, the main action included. */
SidebarButton:disabled, QPushButton:disabled {
    background: #f1f5f9;
    border-color: #e2e8f0;
    color: #94a3b8;
}
#PrimaryButton:disabled {
    background: #e2e8f0;
    border-color: #e2e8f0;
    color: #94a3b8;
}

/* ---- Group boxes, input fields, lists and tables ---- */
QGroupBox {
    background: #ffffff;
    border: 1px solid #e2e8f0;
    border-radius: 16px;
    margin-top: 12px;
    font-weight: 700;
    color: #0f172a;
}
QGroupBox::title {
    subcontrol-origin: margin;
    subcontrol-position: top left;
    left: 14px;
    padding: 0px 8px;
}
QListWidget, QTableWidget, QTableView, QTextEdit, QPlainTextEdit, QLineEdit, QComboBox, QDateEdit,
QSpinBox, QDoubleSpinBox {
    background: #ffffff;
    border: 1px solid #dbe4ef;
    border-radius: 12px;
    padding: 6px 10px;
    color: #0f172a;
    min-height: 22px;
}
/* A date field with a calendar popup has the combo box's drop-down button. */
QComboBox, QDateEdit {
    padding-right: 28px;
}
QComboBox::drop-down, QDateEdit::drop-down {
    border: none;
    width: 26px;
}
/* A styled drop-down button loses the platform arrow; the spin box arrow stands in for it. */
QComboBox::down-arrow, QDateEdit::down-arrow {
    image: url("@SPIN_DOWN@");
    width: 10px;
    height: 6px;
}
QSpinBox, QDoubleSpinBox {
    padding-right: 30px;
}
/* A plain text box is no text edit to the sheet; both serve as read-only panes. */
QTextEdit#ReadOnlyPane, QPlainTextEdit#ReadOnlyPane {
    background: #f8fafc;
}
QHeaderView::section {
    background: #eff6ff;
    color: #0f172a;
    padding: 8px;
    border: none;
    border-bottom: 1px solid #dbe4ef;
    font-weight: 600;
}
/* Focus: the 2 px accent ring on the rounded edge; the padding gives up the extra pixel. */
QListWidget:focus, QTextEdit:focus, QPlainTextEdit:focus,
QLineEdit:focus, QComboBox:focus, QDateEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus {
    border: 2px solid #0ea5e9;
    padding: 5px 9px;
}
QComboBox:focus, QDateEdit:focus {
    padding-right: 27px;
}
QSpinBox:focus, QDoubleSpinBox:focus {
    padding-right: 29px;
}
/* Disabled: grey text on a grey field. */
QListWidget:disabled, QTableWidget:disabled, QTableView:disabled, QTextEdit:disabled,
QPlainTextEdit:disabled, QLineEdit:disabled, QComboBox:disabled, QDateEdit:disabled,
QSpinBox:disabled, QDoubleSpinBox:disabled {
    background: #f1f5f9;
    border-color: #e2e8f0;
    color: #94a3b8;
}
/* In the status line the focus ring gives up a pixel of the button's slim padding instead. */
QStatusBar QPushButton:focus {
    padding: 0px 9px;
}
/* Tables show their focus as the fields do; the table's padding is none, so its content moves by
   the ring's extra pixel. */
QTableView:focus, QTableWidget:focus {
    border: 2px solid #0ea5e9;
}
/* The row under the keyboard cursor is framed in the accent colour, not with Fusion's dotted
   rectangle; in a list of several choices it is the only mark of where the arrow keys are. */
QListWidget, QTableView, QTableWidget {
    outline: none;
}
/* Rows with room around their text, the current row light blue, as the sidebar marks its page. */
QListWidget::item {
    padding: 4px 5px;
    border: 1px solid transparent;
    border-radius: 6px;
}
QListWidget::item:focus {
    border-color: #0ea5e9;
}
QListWidget::item:hover {
    background: #f8fafc;
}
QListWidget::item:selected {
    background: #dbeafe;
    color: #0f172a;
}
/* The header row reaches the table's frame (no white band around it), its outer sections
   rounded with the frame. */
QTableView QHeaderView {
    background: transparent;
}
QTableView QHeaderView::section:horizontal:first {
    border-top-left-radius: 11px;
}
QTableView QHeaderView::section:horizontal:last {
    border-top-right-radius: 11px;
}
QHeaderView::section:disabled {
    background: #f1f5f9;
    color: #94a3b8;
}
QTableView, QTableWidget {
    padding: 0px;
    gridline-color: #e2e8f0;
    selection-background-color: #dbeafe;
    selection-color: #0f172a;
}

/* ---- Spin box buttons ---- */
QSpinBox::up-button, QDoubleSpinBox::up-button {
    subcontrol-origin: padding;
    subcontrol-position: top right;
    width: 22px;
    border: none;
    border-left: 1px solid #dbe4ef;
    border-bottom: 1px solid #dbe4ef;
    border-top-right-radius: 12px;
    background: #f8fafc;
}
QSpinBox::down-button, QDoubleSpinBox::down-button {
    subcontrol-origin: padding;
    subcontrol-position: bottom right;
    width: 22px;
    border: none;
    border-left: 1px solid #dbe4ef;
    border-bottom-right-radius: 12px;
    background: #f8fafc;
}
QSpinBox::up-button:hover, QSpinBox::down-button:hover,
QDoubleSpinBox::up-button:hover, QDoubleSpinBox::down-button:hover {
    background: #eef6ff;
}
QSpinBox::up-button:disabled, QSpinBox::down-button:disabled,
QDoubleSpinBox::up-button:disabled, QDoubleSpinBox::down-button:disabled {
    background: #f1f5f9;
    border-color: #e2e8f0;
}
QSpinBox::up-arrow, QDoubleSpinBox::up-arrow {
    image: url("@SPIN_UP@");
    width: 10px;
    height: 6px;
}
QSpinBox::down-arrow, QDoubleSpinBox::down-arrow {
    image: url("@SPIN_DOWN@");
    width: 10px;
    height: 6px;
}

/* ---- Combo box lists ---- */
/* The list opens below the field as a plain list: the menu-like popup of the style would put a
   square frame and margins of its own around the sheet's list. */
QComboBox {
    combobox-popup: 0;
}
QComboBox QAbstractItemView {
    background: #ffffff;
    color: #0f172a;
    border: 1px solid #dbe4ef;
    border-radius: 0px;
    outline: none;
    padding: 4px;
    selection-background-color: transparent;
    selection-color: #0f172a;
}
QComboBox QAbstractItemView::item {
    padding: 8px 10px;
    border-radius: 0px;
    border: 1px solid transparent;
}
QComboBox QAbstractItemView::item:hover {
    background: #fff7ed;
    color: #0f172a;
    border: 1px solid transparent;
}
QComboBox QAbstractItemView::item:selected {
    background: #fde047;
    color: #0f172a;
    border: 1px solid transparent;
}
QComboBox QAbstractItemView::item:focus {
    outline: none;
    border: 1px solid transparent;
}

/* ---- Check boxes ---- */
QCheckBox {
    color: #0f172a;
    spacing: 8px;
    padding-top: 4px;
    padding-bottom: 4px;
}
QCheckBox::indicator {
    width: 18px;
    height: 18px;
    border-radius: 5px;
    border: 2px solid #cbd5e1;
    background: #ffffff;
}
QCheckBox::indicator:hover {
    border-color: #94a3b8;
}
QCheckBox::indicator:checked {
    background: #0ea5e9;
    border-color: #0ea5e9;
    image: url("@CHECKBOX_MARK@");
}
QCheckBox::indicator:checked:hover {
    background: #0284c7;
    border-color: #0284c7;
}
/* The focus shows on the box, not as a rectangle around the text. */
QCheckBox {
    outline: none;
}
QCheckBox::indicator:focus {
    border-color: #0ea5e9;
}
QCheckBox::indicator:checked:focus {
    border-color: #075985;
}
QCheckBox::indicator:disabled {
    background: #f1f5f9;
    border-color: #e2e8f0;
}
/* A ticked box that is disabled keeps its white mark, on grey. */
QCheckBox::indicator:checked:disabled {
    background: #94a3b8;
    border-color: #94a3b8;
}
QCheckBox:disabled {
    color: #94a3b8;
}

/* ---- Category chips ---- */
#CategoryChipOk, #CategoryChipMissing {
    border-radius: 12px;
    padding: 6px 12px;
    font-weight: 700;
}
#CategoryChipOk {
    background: #dcfce7;
    color: #166534;
    border: 1px solid #86efac;
}
#CategoryChipMissing {
    background: #fff7ed;
    color: #9a3412;
    border: 1px solid #fdba74;
}

/* ---- Calibration offset input ---- */
QWidget#CalibrationInput {
    background: #ffffff;
    border: 1px solid #dbe4ef;
    border-radius: 8px;
}
QWidget#CalibrationInput[focused="true"] {
    border: 2px solid #0ea5e9;
}
QWidget#CalibrationInput:disabled {
    background: #f1f5f9;
    border-color: #e2e8f0;
}
QLineEdit#CalibrationValueEditor {
    background: transparent;
    border: none;
    border-radius: 0px;
    min-height: 24px;
    max-height: 24px;
    padding: 0px 8px 0px 10px;
    margin: 0px;
}
QWidget#CalibrationStepColumn {
    background: #f8fafc;
    border: none;
    border-left: 1px solid #dbe4ef;
    border-top-right-radius: 8px;
    border-bottom-right-radius: 8px;
}
QToolButton#CalibrationStepButton {
    background: transparent;
    border: none;
    border-radius: 0px;
    min-height: 12px;
    max-height: 12px;
    padding: 0px;
    margin: 0px;
}
QToolButton#CalibrationStepButton:hover {
    background: #eef6ff;
}

/* ---- Overview hero ---- */
#DashboardHeroOverlay {
    background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 1,
        stop: 0 rgba(10, 18, 34, 0.64), stop: 0.45 rgba(10, 18, 34, 0.40),
        stop: 1 rgba(10, 18, 34, 0.20));
    border: none;
    border-radius: 0px;
}
#HeroBadge {
    background: rgba(9, 16, 30, 0.78);
    color: #f8fafc;
    border: 1px solid rgba(255, 255, 255, 0.16);
    border-radius: 14px;
    padding: 8px 14px;
    font-size: 12px;
    font-weight: 800;
    letter-spacing: 1px;
}
/* Nearly opaque: the picture behind it only tints it, it never shows through as shapes. */
#HeroIntroCard {
    background: rgba(255, 255, 255, 0.94);
    border: 1px solid rgba(255, 255, 255, 0.22);
    border-radius: 26px;
}
#HeroEyebrow {
    color: #0f172a;
    font-size: 12px;
    font-weight: 800;
    letter-spacing: 0.6px;
}
#HeroTitle {
    color: #0b1220;
    font-size: 24px;
    font-weight: 900;
}
#HeroSubtitle {
    color: #334155;
    font-size: 14px;
}
#HeroActionsContainer, #HeroActionBody {
    background: transparent;
    border: none;
}
#HeroActionCardQR, #HeroActionCardEval, #HeroActionCardCert {
    background: rgba(255, 255, 255, 0.98);
    border: 1px solid rgba(9, 16, 30, 0.10);
    border-radius: 26px;
}
#HeroActionCardQR:hover, #HeroActionCardEval:hover, #HeroActionCardCert:hover {
    background: #ffffff;
    border-color: #38bdf8;
}
#HeroActionCardQR:focus, #HeroActionCardEval:focus, #HeroActionCardCert:focus {
    background: #ffffff;
    border: 2px solid #0ea5e9;
}
#HeroActionTopQR {
    background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0,
        stop: 0 rgba(14, 165, 233, 0.22), stop: 1 rgba(14, 165, 233, 0.06));
    border: none;
    border-top-left-radius: 26px;
    border-top-right-radius: 26px;
    border-bottom: 1px solid rgba(14, 165, 233, 0.18);
}
#HeroActionTopEval {
    background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0,
        stop: 0 rgba(16, 185, 129, 0.22), stop: 1 rgba(16, 185, 129, 0.06));
    border: none;
    border-top-left-radius: 26px;
    border-top-right-radius: 26px;
    border-bottom: 1px solid rgba(16, 185, 129, 0.18);
}
#HeroActionTopCert {
    background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0,
        stop: 0 rgba(245, 158, 11, 0.24), stop: 1 rgba(245, 158, 11, 0.07));
    border: none;
    border-top-left-radius: 26px;
    border-top-right-radius: 26px;
    border-bottom: 1px solid rgba(245, 158, 11, 0.20);
}
#HeroActionIcon {
    color: #0b1220;
    background: rgba(255, 255, 255, 0.84);
    border: 1px solid rgba(9, 16, 30, 0.10);
    border-radius: 11px;
    padding: 4px 8px;
    font-size: 11px;
    font-weight: 900;
    min-width: 28px;
}
#HeroActionHint {
    color: #0f172a;
    font-size: 11px;
    font-weight: 800;
    letter-spacing: 0.3px;
}
#HeroActionTitle {
    color: #0b1220;
    font-size: 25px;
    font-weight: 900;
}
#HeroActionSubtitle {
    color: #475569;
    font-size: 13px;
    font-weight: 600;
}
)QSS";

} // namespace

// Gives a resource path in the form a url("…") in the sheet needs: absolute, because a relative
// one would depend on the folder the program was started from, and with forward slashes, because a
// backslash starts an escape in a style sheet. For a program in /opt/app, "assets/ui_spin_up.svg"
// found beside it becomes /opt/app/assets/ui_spin_up.svg.
QString style_sheet_path(const QString& relative_path) {
    // Does not test whether the file is there: resource_path answers with a path in any case, so a
    // missing image ends up in the sheet as a path that loads nothing, and the control is drawn
    // without its mark or arrow.
    return QDir::fromNativeSeparators(QFileInfo(resource_path(relative_path)).absoluteFilePath());
}

// Looks the three images up on the disk at each call and keeps no cache. It is separate from
// window_style_sheet so that the text can also be built from paths given by hand, without touching
// the disk.
StyleSheetIcons resolve_style_sheet_icons() {
    // Designated initialisers must follow the order in which the struct declares its fields; a
    // field added there and left out here would silently start with its default value.
    return StyleSheetIcons{
        .checkbox_mark = style_sheet_path(QStringLiteral("assets/ui_checkbox_x.svg")),
        .spin_up = style_sheet_path(QStringLiteral("assets/ui_spin_up.svg")),
        .spin_down = style_sheet_path(QStringLiteral("assets/ui_spin_down.svg")),
    };
}

// Depends on nothing but `icons`, so equal paths give equal text. When changing sizes in the
// sheet, keep border plus padding constant between the normal and the focused state, or labels
// jump as focus moves. A button has 1 + 9 px above its text normally and 2 + 8 px with focus, and
// 1 + 14 against 2 + 13 px at the side. A combo box keeps 1 + 28 = 2 + 27 px at the right for its
// arrow, a spin box 1 + 30 = 2 + 29 px.
QString window_style_sheet(const StyleSheetIcons& icons) {
    // Some rules look doubled but are needed because of specificity. #PrimaryButton outranks
    // QPushButton:disabled, so without #PrimaryButton:disabled a disabled main action would stay
    // blue. QPushButton:focus outranks "QStatusBar QPushButton", so without the status line's own
    // focus rule a focused button there would take the normal 8 px vertical padding and outgrow
    // the line. Between rules of equal weight the order counts: the disabled rules follow those
    // for hover, pressed and focus, so grey wins.
    QString sheet = QString::fromUtf8(kSheet);
    // Each replace changes every occurrence, which the twice-used down arrow relies on. The path
    // lands between the double quotes already in the sheet, so spaces in a folder name do no harm:
    // url("@CHECKBOX_MARK@") becomes url("/opt/my app/assets/ui_checkbox_x.svg").
    sheet.replace(QLatin1String(kCheckboxMark), icons.checkbox_mark);
    // The replacements run one after another over the same text, so a later one also searches the
    // paths put in before it; this works as long as no path contains a placeholder.
    sheet.replace(QLatin1String(kSpinUp), icons.spin_up);
    sheet.replace(QLatin1String(kSpinDown), icons.spin_down);
    // No placeholder is left at this point. A new image needs four things: a constant, a field in
    // StyleSheetIcons, its path in resolve_style_sheet_icons and a replace above; if the replace
    // is forgotten, the sheet names a file called like the placeholder and the image stays blank.
    return sheet;
}

// Puts the whole application on Fusion, so that controls have the same base on every platform and
// the sheet's corrections fit it. May be called repeatedly, since a second call finds the style by
// its name, compared without regard to case, and leaves. It works on the application's style and
// therefore belongs after the QApplication has been created; called before the widgets are built,
// it spares them a second polish.
void apply_fusion_style() {
    // Setting the style again re-polishes every widget; skip that when it is already in place.
    if (QApplication::style() != nullptr &&
        QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0) {
        return;
    }
    // The factory returns null for a style it does not know; the application then keeps the style
    // it has, and the sheet is laid over that one.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        // The application takes ownership of the new style and disposes of the one it replaces, so
        // neither is deleted here and no pointer to the earlier style may be used afterwards.
        QApplication::setStyle(fusion);
    }
}

} // namespace fxl::app
