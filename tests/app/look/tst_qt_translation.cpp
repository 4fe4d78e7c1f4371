/*
 * Installs the German translation of Qt's own texts into the running application and reads the
 * result off freshly built Qt widgets. One test feeds hand-made folder lists to the installer and
 * compares its return value and two sample texts; the other uses the program's own folder list and
 * looks into a file dialog. Installed translators outlive a test, so cleanup removes them after
 * every case.
 */
#include "fxl_modern/app/look/qt_translation.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>
#include <memory>

namespace {

// What a person reads in Qt's own widgets: the first entry of a text field's context menu and
// the cancel button of a message box.
QStringList qt_texts() {
    QLineEdit field;
    // createStandardContextMenu hands the menu over to its caller, so the pointer deletes it.
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QMessageBox box(QMessageBox::Warning, QStringLiteral("t"), QStringLiteral("x"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    // The action's text may carry its shortcut after a tab: "&Undo\tCtrl+Z" is cut to "&Undo",
    // which keeps the comparison free of key names.
    return {menu->actions().value(0)->text().section(u'\t', 0, 0),
            box.button(QMessageBox::Cancel)->text()};
}

} // namespace

class TestQtTranslation : public QObject {
    Q_OBJECT

private slots:
    void german_whatever_the_system_language_data();
    void german_whatever_the_system_language();
    void file_dialog_in_german();
    void cleanup();

private:
    // Holds the folders that the data rows name. It is a member because the rows run after the
    // data function has returned.
    QTemporaryDir dir_;
};

void TestQtTranslation::cleanup() {
    // Each case starts from Qt's untranslated texts.
    qDeleteAll(qApp->findChildren<QTranslator*>());
}

void TestQtTranslation::german_whatever_the_system_language_data() {
    const QString qt_folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QString empty = dir_.filePath(QStringLiteral("empty"));
    const QString beside_program = dir_.filePath(QStringLiteral("translations"));
    QVERIFY(QDir().mkpath(empty));
    QVERIFY(QDir().mkpath(beside_program));
    // QFile::copy does not overwrite and returns false when the target exists, so this setup works
    // once per test object.
    QVERIFY(QFile::copy(QDir(qt_folder).filePath(QStringLiteral("qtbase_de.qm")),
                        QDir(beside_program).filePath(QStringLiteral("qtbase_de.qm"))));

    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QStringList>("texts");
    const QStringList german{QStringLiteral("&Rückgängig"), QStringLiteral("Abbrechen")};
    QTest::newRow("Qt's folder") << QStringList{qt_folder} << true << german;
    QTest::newRow("beside the program when Qt's folder has none")
        << QStringList{empty, beside_program} << true << german;
    QTest::newRow("nowhere: Qt's own texts stay")
        << QStringList{empty} << false
        << QStringList{QStringLiteral("&Undo"), QStringLiteral("Cancel")};
}

void TestQtTranslation::german_whatever_the_system_language() {
    QFETCH(QStringList, folders);
    QFETCH(bool, installed);
    QFETCH(QStringList, texts);
    // The tests run with LANG=C.UTF-8: the German texts do not follow the system language.
    QCOMPARE(fxl::app::install_german_qt_texts(*qApp, folders), installed);
    // The sample widgets are built after the installation, since they fetch their texts while
    // being set up.
    QCOMPARE(qt_texts(), texts);
}

void TestQtTranslation::file_dialog_in_german() {
    QVERIFY(fxl::app::install_german_qt_texts(*qApp, fxl::app::qt_translation_folders()));
    QFileDialog dialog;
    // A native dialog has no child widgets of Qt's to search, so the labels below exist only in
    // Qt's own dialog.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        labels.push_back(label->text());
    }
    QVERIFY2(labels.contains(QStringLiteral("Datei&name:")), qPrintable(labels.join(" | ")));
}

QTEST_MAIN(TestQtTranslation)
#include "tst_qt_translation.moc"
