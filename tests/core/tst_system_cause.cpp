#include "fxl_modern/core/system_cause.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

using namespace fxl::core;

namespace {

const QString kNoPermission = QStringLiteral("keine Berechtigung");
const QString kNoSpace = QStringLiteral("kein Speicherplatz mehr frei");
const QString kReadOnly = QStringLiteral("der Datenträger ist schreibgeschützt");
const QString kInUse = QStringLiteral("die Datei wird gerade von einem anderen Programm verwendet");
const QString kNotFound = QStringLiteral("der Pfad wurde nicht gefunden");

} // namespace

class TestSystemCause : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The system's error numbers of the common failures, and the same failures known only by
    // the text Qt made of them (the number may be stale by the time the message is built).
    void common_failures_read_in_german_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("german");
#ifdef Q_OS_WIN
        QTest::newRow("access denied") << int(ERROR_ACCESS_DENIED) << kNoPermission;
        QTest::newRow("disk full") << int(ERROR_DISK_FULL) << kNoSpace;
        QTest::newRow("handle disk full") << int(ERROR_HANDLE_DISK_FULL) << kNoSpace;
        QTest::newRow("write protect") << int(ERROR_WRITE_PROTECT) << kReadOnly;
        QTest::newRow("sharing violation") << int(ERROR_SHARING_VIOLATION) << kInUse;
        QTest::newRow("lock violation") << int(ERROR_LOCK_VIOLATION) << kInUse;
        QTest::newRow("file not found") << int(ERROR_FILE_NOT_FOUND) << kNotFound;
        QTest::newRow("path not found") << int(ERROR_PATH_NOT_FOUND) << kNotFound;
        QTest::newRow("no such drive") << int(ERROR_INVALID_DRIVE) << kNotFound;
#else
        QTest::newRow("EACCES") << EACCES << kNoPermission;
        QTest::newRow("EPERM") << EPERM << kNoPermission;
        QTest::newRow("ENOSPC") << ENOSPC << kNoSpace;
        QTest::newRow("EDQUOT") << EDQUOT << kNoSpace;
        QTest::newRow("EROFS") << EROFS << kReadOnly;
        QTest::newRow("ETXTBSY") << ETXTBSY << kInUse;
        QTest::newRow("EBUSY") << EBUSY << kInUse;
        QTest::newRow("ENOENT") << ENOENT << kNotFound;
        QTest::newRow("ENOTDIR") << ENOTDIR << kNotFound;
#endif
    }
    void common_failures_read_in_german() {
        QFETCH(int, code);
        QFETCH(QString, german);
        QCOMPARE(german_cause(code, QString()), german);
        // only the text Qt keeps, inside a longer error string, with a stale number of none
        const QString qt_text = QStringLiteral("Cannot open file: ") + qt_error_string(code);
        QCOMPARE(german_cause(0, qt_text), german);
        QCOMPARE(german_cause(code, qt_text), german);
    }

    // Files the system really refuses: Qt's own error strings become German.
    void real_failures_read_in_german_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("german");
        QTest::newRow("missing folder") << QStringLiteral("%1/fehlt/datei.csv") << kNotFound;
        QTest::newRow("file used as folder")
            << QStringLiteral("%1/eine_datei/datei.csv") << kNotFound;
        if (QFileInfo(QStringLiteral("/sys/kernel")).isDir()) {
            // the kernel's own folders refuse new files even to the administrator
            QTest::newRow("sysfs refuses") << QStringLiteral("/sys/fxl_probe.tmp") << kNoPermission;
        }
    }
    void real_failures_read_in_german() {
        QFETCH(QString, path);
        QFETCH(QString, german);
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("eine_datei")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QFile file(path.contains(QLatin1String("%1")) ? path.arg(dir.path()) : path);
        clear_system_error();
        QVERIFY(!file.open(QIODevice::WriteOnly));
        const int code = last_system_error();
        QCOMPARE(german_cause(code, file.errorString()), german);
        // a number overwritten since then (here: by an unrelated success) changes nothing
        QCOMPARE(german_cause(0, file.errorString()), german);
    }

    void text_wins_over_a_stale_number_and_others_pass_through() {
#ifndef Q_OS_WIN
        // the number left by some earlier call contradicts the text of the failure
        QCOMPARE(german_cause(EACCES, qt_error_string(ENOENT)), kNotFound);
        // an uncommon failure keeps the system's text rather than a wrong German one
        QCOMPARE(german_cause(EIO, qt_error_string(EIO)), qt_error_string(EIO));
        QCOMPARE(german_cause(EIO, QString()), QStringLiteral("unbekannter Fehler"));
#endif
        QCOMPARE(german_cause(0, QStringLiteral("  Fremder Fehler ")),
                 QStringLiteral("Fremder Fehler"));
        QCOMPARE(german_cause(0, QString()), QStringLiteral("unbekannter Fehler"));
    }
};

QTEST_GUILESS_MAIN(TestSystemCause)
#include "tst_system_cause.moc"
