#include "app/recording_window.h"

#include "fxl_modern/app/dialogs/data_preview_dialog.h"
#include "fxl_modern/app/dialogs/discipline_profile_dialog.h"
#include "fxl_modern/app/dialogs/group_config_dialog.h"
#include "fxl_modern/app/dialogs/import_assistant_dialog.h"
#include "fxl_modern/app/widgets/sidebar_button.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

using fxl::app::Page;
using fxl::app::page_index;

namespace {

const QString kExamples = QStringLiteral(FXL_SOURCE_ROOT "/examples");

// The object names in the selectors of a style sheet (not the colours in its declarations),
// each with the widget classes its selectors require; "" stands for a selector without one.
QHash<QString, QSet<QString>> selector_object_names(QString sheet) {
    sheet.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"),
                                    QRegularExpression::DotMatchesEverythingOption));
    QHash<QString, QSet<QString>> names;
    static const QRegularExpression id(
        QStringLiteral("([A-Za-z_][A-Za-z0-9_]*)?#([A-Za-z_][A-Za-z0-9_]*)"));
    qsizetype from = 0;
    while (true) {
        const qsizetype open = sheet.indexOf(QLatin1Char('{'), from);
        if (open < 0) {
            break;
        }
        const QString selector = sheet.mid(from, open - from);
        for (const QRegularExpressionMatch& m : id.globalMatch(selector)) {
            names[m.captured(2)].insert(m.captured(1));
        }
        const qsizetype close = sheet.indexOf(QLatin1Char('}'), open);
        if (close < 0) {
            break;
        }
        from = close + 1;
    }
    return names;
}

// Every object name the window's style sheet styles, grouped by who sets it.
constexpr const char* kStyledNames[] = {
    // Shell.
    "Sidebar",
    "SidebarTitle",
    "Shell",
    "PageTitle",
    "MutedLabel",
    // Pages and dialogs.
    "PrimaryButton",
    "ReadOnlyPane",
    "CategoryChipOk",
    "CategoryChipMissing",
    // The offset input of the certificate page.
    "CalibrationInput",
    "CalibrationValueEditor",
    "CalibrationStepColumn",
    "CalibrationStepButton",
    // Overview.
    "DashboardHeroOverlay",
    "HeroBadge",
    "HeroIntroCard",
    "HeroEyebrow",
    "HeroTitle",
    "HeroSubtitle",
    "HeroActionsContainer",
    "HeroActionCardQR",
    "HeroActionCardEval",
    "HeroActionCardCert",
    "HeroActionTopQR",
    "HeroActionTopEval",
    "HeroActionTopCert",
    "HeroActionBody",
    "HeroActionIcon",
    "HeroActionHint",
    "HeroActionTitle",
    "HeroActionSubtitle",
};

// The classes of an object, from its own up to QObject.
QStringList class_chain(const QObject* object) {
    QStringList chain;
    for (const QMetaObject* meta = object->metaObject(); meta != nullptr;
         meta = meta->superClass()) {
        chain.push_back(QString::fromLatin1(meta->className()));
    }
    return chain;
}

// For every object name in use by the window and its dialogs, the class chains of the objects
// carrying it; both as the window starts and after the examples are loaded (some names change
// with the state).
using NamesInUse = QHash<QString, QList<QStringList>>;
NamesInUse names_in_use() {
    NamesInUse names;
    const auto collect = [&names](const QObject* root) {
        for (const QObject* object : root->findChildren<QObject*>()) {
            names[object->objectName()].push_back(class_chain(object));
        }
    };
    {
        RecordingWindow empty;
        collect(&empty);
    }
    RecordingWindow window;
    window.evaluation._add_eval_paths(
        {kExamples + QStringLiteral("/ergebnisse_sportfest_2026.csv")});
    wait_until_idle(window);
    window.qr._add_student_paths(
        {kExamples + QStringLiteral("/schuelerlisten/schuelerliste_klassen_5_6.csv")});
    using namespace fxl::app;
    const fxl::core::DataTable raw =
        window.evaluation.cached_raw_df.value_or(fxl::core::DataTable());
    // Parented to the window, so collecting from it reaches them too.
    new DataPreviewDialog(QStringLiteral("Vorschau"), raw, &window);
    new ImportAssistantDialog(window, ImportMode::evaluation, window.evaluation.eval_files, {},
                              &window);
    new ImportAssistantDialog(window, ImportMode::students, window.qr.student_files,
                              window.qr._current_student_mapping(), &window);
    new GroupConfigDialog(window, QStringLiteral("Klasse"),
                          {QStringLiteral("5a"), QStringLiteral("5b")}, {}, std::nullopt, &window);
    new DisciplineProfileDialog(window, &window, window.evaluation.profile, raw);
    collect(&window);
    return names;
}

QString colour_at(QWidget* widget, QPoint at) {
    return widget->grab().toImage().pixelColor(at).name();
}

// Whether the area holds a pixel at least this dark in every channel: an arrow or mark drawn.
bool has_ink(const QImage& image, const QRect& area, int darker_than) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < darker_than && c.green() < darker_than && c.blue() < darker_than) {
                return true;
            }
        }
    }
    return false;
}

bool has_light(const QImage& image, const QRect& area, int lighter_than) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > lighter_than && c.green() > lighter_than && c.blue() > lighter_than) {
                return true;
            }
        }
    }
    return false;
}

// A dialog holding one of each widget the sheet gives a special look.
struct SampleDialog {
    QDialog dialog;
    QTextEdit* pane = new QTextEdit();
    QTextEdit* plain = new QTextEdit();
    QPushButton* primary = new QPushButton(QStringLiteral("Übernehmen"));
    QPushButton* ordinary = new QPushButton(QStringLiteral("Abbrechen"));
    QCheckBox* check = new QCheckBox(QStringLiteral("getrennt werten"));
    QLabel* chip = new QLabel(QStringLiteral("Sprint ✓"));
    QSpinBox* spin = new QSpinBox();
    QComboBox* combo = new QComboBox();
    QDateEdit* date = new QDateEdit(QDate(2026, 6, 19));

    explicit SampleDialog(QWidget* parent)
        : dialog(parent) {
        pane->setObjectName(QStringLiteral("ReadOnlyPane"));
        primary->setObjectName(QStringLiteral("PrimaryButton"));
        chip->setObjectName(QStringLiteral("CategoryChipOk"));
        check->setChecked(true);
        combo->addItems({QStringLiteral("Klasse"), QStringLiteral("Jahrgang")});
        // as the group dialog's date field for ages
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        auto* layout = new QVBoxLayout(&dialog);
        for (QWidget* w : std::initializer_list<QWidget*>{pane, plain, primary, ordinary, check,
                                                          chip, spin, combo, date}) {
            layout->addWidget(w);
        }
        dialog.resize(400, 600);
        dialog.show();
    }
};

} // namespace

class TestStyleSheet : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { names_ = names_in_use(); }
    void object_names_data();
    void object_names();
    void table_covers_the_sheet();
    void window_look();
    void dialog_look();
    void combo_list_look();

private:
    NamesInUse names_;
};

void TestStyleSheet::object_names_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : kStyledNames) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

// A widget renamed in code silently loses its look; every name the sheet styles must be
// carried by some widget of the window or its dialogs. Where the sheet styles the name only
// on certain classes, a widget of another class carrying it loses its look as well.
void TestStyleSheet::object_names() {
    QFETCH(QString, name);
    QVERIFY2(names_.contains(name), qPrintable(name));

    RecordingWindow window;
    const QSet<QString> classes = selector_object_names(window.styleSheet()).value(name);
    if (classes.contains(QString())) {
        return;
    }
    for (const QStringList& chain : names_.value(name)) {
        const QSet<QString> own(chain.begin(), chain.end());
        QVERIFY2(own.intersects(classes),
                 qPrintable(
                     QStringLiteral("%1 is a %2, styled only as %3")
                         .arg(name, chain.first(),
                              QStringList(classes.begin(), classes.end()).join(QLatin1Char('/')))));
    }
}

// A rule for a name outside the table (a typo, or a widget nobody names) is caught too.
void TestStyleSheet::table_covers_the_sheet() {
    RecordingWindow window;
    QSet<QString> in_table;
    for (const char* name : kStyledNames) {
        in_table.insert(QString::fromLatin1(name));
    }
    const QList<QString> in_sheet = selector_object_names(window.styleSheet()).keys();
    QCOMPARE(QSet<QString>(in_sheet.begin(), in_sheet.end()), in_table);
}

void TestStyleSheet::window_look() {
    QTest::failOnWarning(QRegularExpression(QStringLiteral("(?i)could not parse")));
    RecordingWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));

    QCOMPARE(colour_at(window.sidebar, QPoint(5, window.sidebar->height() - 5)),
             QStringLiteral("#0b1324"));
    QTest::mouseClick(window.nav_buttons[page_index(Page::Evaluation)], Qt::LeftButton);
    QCOMPARE(colour_at(window.shell, QPoint(4, 4)), QStringLiteral("#f4f7fb"));
    QCOMPARE(colour_at(window.statusBar(), QPoint(window.statusBar()->width() / 2, 2)),
             QStringLiteral("#e2e8f0"));

    // The current page's button is light blue, the others white.
    for (int i = 0; i < window.nav_buttons.size(); ++i) {
        SidebarButton* button = window.nav_buttons[i];
        QCOMPARE(colour_at(button, QPoint(6, button->height() / 2)),
                 i == page_index(Page::Evaluation) ? QStringLiteral("#dbeafe")
                                                   : QStringLiteral("#ffffff"));
    }
}

// A dialog opened with the window as parent carries the window's look, one without a parent
// the plain Fusion look.
void TestStyleSheet::dialog_look() {
    RecordingWindow window;
    SampleDialog styled(&window);
    SampleDialog plain(nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(&styled.dialog));
    QVERIFY(QTest::qWaitForWindowExposed(&plain.dialog));

    const auto bottom_middle = [](QWidget* w) { return QPoint(w->width() / 2, w->height() - 8); };
    const auto left_middle = [](QWidget* w) { return QPoint(6, w->height() / 2); };
    QCOMPARE(colour_at(styled.pane, bottom_middle(styled.pane)), QStringLiteral("#f8fafc"));
    QCOMPARE(colour_at(styled.plain, bottom_middle(styled.plain)), QStringLiteral("#ffffff"));
    QCOMPARE(colour_at(styled.primary, left_middle(styled.primary)), QStringLiteral("#0ea5e9"));
    QCOMPARE(colour_at(styled.ordinary, left_middle(styled.ordinary)), QStringLiteral("#ffffff"));
    QCOMPARE(colour_at(styled.chip, left_middle(styled.chip)), QStringLiteral("#dcfce7"));
    QVERIFY(colour_at(plain.primary, left_middle(plain.primary)) != QStringLiteral("#0ea5e9"));
    QVERIFY(colour_at(plain.pane, bottom_middle(plain.pane)) != QStringLiteral("#f8fafc"));

    // The ticked box is sky blue with the white mark of its icon.
    QStyleOptionButton box;
    box.initFrom(styled.check);
    const QRect indicator =
        styled.check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &box, styled.check);
    const QImage check = styled.check->grab().toImage();
    QCOMPARE(check.pixelColor(indicator.left() + 3, indicator.center().y()).name(),
             QStringLiteral("#0ea5e9"));
    QVERIFY(has_light(check, indicator.adjusted(4, 4, -4, -4), 230));

    // The arrows of the spin box and the combo box are drawn from their icons.
    QStyleOptionSpinBox spin;
    spin.initFrom(styled.spin);
    spin.subControls = QStyle::SC_All;
    const QImage spin_image = styled.spin->grab().toImage();
    for (const auto control : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
        const QRect button =
            styled.spin->style()->subControlRect(QStyle::CC_SpinBox, &spin, control, styled.spin);
        QVERIFY(button.width() >= 20);
        QVERIFY(has_ink(spin_image, button, 0x90));
    }
    QStyleOptionComboBox combo;
    combo.initFrom(styled.combo);
    combo.subControls = QStyle::SC_All;
    const QRect arrow = styled.combo->style()->subControlRect(
        QStyle::CC_ComboBox, &combo, QStyle::SC_ComboBoxArrow, styled.combo);
    QVERIFY(has_ink(styled.combo->grab().toImage(), arrow, 0x90));

    // The date field's calendar button looks like the combo box's: the arrow of its icon, and
    // no dark frame of its own on the field's rounded edge.
    QStyleOptionComboBox date;
    date.initFrom(styled.date);
    date.subControls = QStyle::SC_All;
    date.editable = true;
    const QRect button = styled.date->style()->subControlRect(
        QStyle::CC_ComboBox, &date, QStyle::SC_ComboBoxArrow, styled.date);
    const QImage date_image = styled.date->grab().toImage();
    QVERIFY(button.width() >= 20);
    QVERIFY(has_ink(date_image, button, 0x90));
    const int w = date_image.width();
    const int h = date_image.height();
    QVERIFY(!has_ink(date_image, QRect(w - 3, 0, 3, h), 0xb0));
    QVERIFY(!has_ink(date_image, QRect(0, h - 3, w, 3), 0xb0));
}

// The chosen entry of an open combo list is yellow.
void TestStyleSheet::combo_list_look() {
    RecordingWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(window.nav_buttons[page_index(Page::Evaluation)], Qt::LeftButton);
    QComboBox* combo = window.evaluation.cmb_group_basis;
    combo->setCurrentIndex(1);
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QTRY_VERIFY(view->isVisible());
    const QRect chosen = view->visualRect(view->model()->index(1, 0));
    const QImage list = view->viewport()->grab().toImage();
    QCOMPARE(list.pixelColor(chosen.left() + 3, chosen.center().y()).name(),
             QStringLiteral("#fde047"));
    const QRect other = view->visualRect(view->model()->index(2, 0));
    QCOMPARE(list.pixelColor(other.left() + 3, other.center().y()).name(),
             QStringLiteral("#ffffff"));
    combo->hidePopup();
}

QTEST_MAIN(TestStyleSheet)
#include "tst_style_sheet.moc"
