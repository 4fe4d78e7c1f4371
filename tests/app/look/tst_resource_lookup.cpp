// Where the program looks for its resource files: beside itself, in "_internal", in the
// installed Linux layout, then in the source tree of a development build.
#include "fxl_modern/app/look/resources.h"
#include "support/test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using fxl::app::_resource_path_in;

class TestResourceLookup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void first_place_that_has_the_file_data() {
        QTest::addColumn<QStringList>("present"); // folders below the scratch root holding it
        QTest::addColumn<QString>("found");       // the folder it is taken from
        const QString bin = "usr/bin";
        const QString internal = "usr/bin/_internal";
        const QString share = "usr/share/fxl-auswertung";
        const QString source = "quellen";
        QTest::newRow("beside the program wins")
            << QStringList{bin, internal, share, source} << bin;
        QTest::newRow("then _internal") << QStringList{internal, share, source} << internal;
        QTest::newRow("then the installed layout") << QStringList{share, source} << share;
        QTest::newRow("then the source tree") << QStringList{source} << source;
        // nothing has it: the source tree of a development build is named all the same
        QTest::newRow("nowhere") << QStringList{} << source;
    }
    void first_place_that_has_the_file() {
        QFETCH(QStringList, present);
        QFETCH(QString, found);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("usr/bin"));
        for (const QString& folder : present) {
            fxl::test::write_file(root.filePath(folder), "assets/ui_spin_up.svg", "<svg/>");
        }
        QCOMPARE(_resource_path_in(root.filePath("usr/bin"), "assets/ui_spin_up.svg",
                                   root.filePath("quellen")),
                 root.filePath(found + "/assets/ui_spin_up.svg"));
    }

    void without_a_source_tree_the_program_folder_is_named() {
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("usr/bin"));
        QCOMPARE(_resource_path_in(root.filePath("usr/bin"), "fxl_icon.ico", QString()),
                 root.filePath("usr/bin/fxl_icon.ico"));
    }
};

QTEST_GUILESS_MAIN(TestResourceLookup)
#include "tst_resource_lookup.moc"
