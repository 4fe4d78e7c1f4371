/*
 * Checks how an output path is chosen, how folders are probed and created, and how refusals are
 * worded for the user. A requested path is tidied and used if its folder can be made; otherwise
 * fallback folders and then the default folder below the home folder are tried, and an error
 * follows when none works. The default folders depend on the HOME variable, which is shared by the
 * whole process, so tests point it at folders of their own and cleanup() puts it back. Blocked
 * paths are built below regular files in the shared temporary folder.
 */
#include "fxl_modern/core/default_paths.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/services/output_file.h"
#include "fxl_modern/services/progress.h"
#include "fxl_modern/services/save_file.h"
#include "support/test_files.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace fxl;

class TestOutputFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Read when the test object is created, before any test changes HOME.
    QByteArray original_home_ = qgetenv("HOME");

    // A home folder with a Documents folder inside the temporary folder.
    QString make_home(const QString& name, bool with_documents = true) {
        const QString home = dir_.filePath(name);
        // mkpath also creates the parents, so one call makes the home folder and, if wanted,
        // Documents inside it.
        QDir().mkpath(with_documents ? home + "/Documents" : home);
        // Stays in force until cleanup(), so a test calls this before it asks for a default
        // folder.
        qputenv("HOME", home.toUtf8());
        return home;
    }

    // A folder path that can never be created: it lies below a regular file.
    QString uncreatable(const QString& name) {
        // File permissions would not stop an administrator, but no one can create a folder below a
        // regular file. Callers pass different names, so the blockers do not get in each other's
        // way.
        const QString blocker = test::write_file(dir_.path(), name, "x");
        return blocker + "/unter/der/datei";
    }

    static QStringList folder_entries(const QString& folder) {
        // Hidden entries are included so that a leftover dot file would show up, and "." and ".."
        // are left out so that an empty folder gives an empty list.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, also after a failed one, so a
    // changed HOME does not leak into the next.
    void cleanup() { qputenv("HOME", original_home_); }

    void requested_paths_data() {
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("default_name");
        QTest::addColumn<QString>("expected_name");
        // Outer blanks go first, then the quotes. "Auswertung" has no suffix, so it takes .xlsx
        // from the default name.
        QTest::newRow("quotes and blanks, suffix added") << "  \"%1/Auswertung\"  "
                                                         << "fxl_auswertung_2026.xlsx"
                                                         << "Auswertung.xlsx";
        // ".2026" already counts as a suffix, so nothing is appended although it is no workbook
        // suffix.
        QTest::newRow("own suffix kept") << "%1/Auswertung.2026"
                                         << "fxl_auswertung_2026.xlsx"
                                         << "Auswertung.2026";
        QTest::newRow("pdf suffix") << "%1/Karten"
                                    << "fxl_qr_codes.pdf"
                                    << "Karten.pdf";
        // The leading dot marks a hidden file and does not start a suffix, so .pdf is still added.
        QTest::newRow("hidden name has no suffix") << "%1/.liste"
                                                   << "fxl_qr_codes.pdf"
                                                   << ".liste.pdf";
        QTest::newRow("missing folders created") << "%1/neu/tief/Datei.xlsx"
                                                 << "fxl_auswertung_2026.xlsx"
                                                 << "neu/tief/Datei.xlsx";
    }
    void requested_paths() {
        QFETCH(QString, requested);
        QFETCH(QString, default_name);
        QFETCH(QString, expected_name);
        // Keeps a fallback inside the temporary folder, so a failing case does not write to the
        // real home folder.
        make_home("home_requested");
        const QString out =
            services::_prepare_output_file(requested.arg(dir_.path()), default_name);
        QCOMPARE(QDir::fromNativeSeparators(out), dir_.filePath(expected_name));
        // For the row with neu/tief this shows that the missing folders were really created, not
        // just named in the path.
        QVERIFY(QFileInfo(out).absoluteDir().exists());
    }

    void empty_request_gives_the_default_path() {
        const QString home = make_home("home_default");
        // A request of blanks counts as empty: both the folder and the name come from the
        // defaults.
        const QString out = services::_prepare_output_file("  ", "fxl_qr_codes.pdf");
        QCOMPARE(QDir::fromNativeSeparators(out), home + "/Documents/fxl_qr_codes.pdf");
    }

    void uncreatable_folder_falls_back() {
        const QString home = make_home("home_fallback");
        // Without fallback folders the requested name is dropped along with its folder, so the
        // result is not called Meine.xlsx.
        const QString bad = uncreatable("blocker1") + "/Meine.xlsx";
        // without fallback folders: default folder and default name
        QString out = services::_prepare_output_file(bad, "fxl_auswertung_2026.xlsx");
        QCOMPARE(QDir::fromNativeSeparators(out), home + "/Documents/fxl_auswertung_2026.xlsx");
        // with a writable fallback folder (the folder of a student list): the requested name there
        const QString lists = dir_.filePath("listen");
        QDir().mkpath(lists);
        // The empty entry in the fallback list is passed over. The next folder is writable and is
        // taken before the default one, and here the requested name Karten.pdf is kept.
        out = services::_prepare_output_file(uncreatable("blocker2") + "/Karten.pdf",
                                             "fxl_qr_codes.pdf", {"", lists});
        QCOMPARE(QDir::fromNativeSeparators(out), lists + "/Karten.pdf");
    }

    void nothing_writable_gives_the_full_message() {
        // A home folder that exists but takes no file, even for root: the default output
        // folder is then unusable too.
        if (!QFileInfo(QStringLiteral("/proc/self")).isDir()) {
            // Without this folder the default output folder could not be made unusable, and the
            // call would succeed instead of failing.
            QSKIP("needs /proc");
        }
        qputenv("HOME", "/proc/self");
        const QString requested_folder = uncreatable("blocker3");
        try {
            services::_prepare_output_file(requested_folder + "/x.xlsx",
                                           "fxl_auswertung_2026.xlsx");
            QFAIL("expected a failure");
        } catch (const core::OutputFolderError& e) {
            // The message opens with the folder the user asked for, although other folders were
            // tried after it; the cause that follows belongs to the last attempt.
            const QString prefix = "Ausgabeordner kann nicht angelegt werden:\n" +
                                   QDir::toNativeSeparators(requested_folder) + "\n\nUrsache: ";
            QVERIFY2(e.message().startsWith(prefix), qPrintable(e.message()));
            QVERIFY2(e.message().contains("/proc/self"), qPrintable(e.message())); // last cause
            // the system's refusal reads in German, not in its own English words
            QVERIFY2(e.message().contains("(der Pfad wurde nicht gefunden)"),
                     qPrintable(e.message()));
            QVERIFY(e.message().endsWith("\n\nBitte unter 'Speichern unter...' einen vorhandenen, "
                                         "beschreibbaren Ordner auswählen."));
        }
    }

    // What the system says when it refuses a probe, a folder or a file reaches the user in
    // German, inside our own sentence.
    void refusals_name_their_cause_in_german_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // The probe must not create the folder it checks, so a missing one is reported as not
        // found.
        QTest::newRow("probe in a missing folder")
            << "probe"
            << "%1/fehlt"
            << "kann nicht geschrieben werden (der Pfad wurde nicht gefunden).";
        QTest::newRow("file in a missing folder")
            << "write"
            << "%1/fehlt/mappe.xlsx"
            << "konnte nicht geschrieben werden: der Pfad wurde nicht gefunden.";
        // These rows are added only where the system has such folders. The two rows above always
        // run, so the test never lacks data.
        if (QFileInfo(QStringLiteral("/sys/kernel")).isDir()) {
            // the kernel's folders refuse new entries even to the administrator
            QTest::newRow("probe refused") << "probe"
                                           << "/sys"
                                           << "kann nicht geschrieben werden (keine Berechtigung).";
            QTest::newRow("folder refused") << "folder"
                                            << "/sys/fxl_neu"
                                            << "kann nicht angelegt werden (keine Berechtigung).";
            // the folder refuses the new file: nothing holds it open
            QTest::newRow("new file in a refusing folder")
                << "write"
                << "/sys/fxl_urkunden.pdf"
                << "In den Ordner „/sys“ darf nicht geschrieben werden (keine Berechtigung).";
        }
    }
    void refusals_name_their_cause_in_german() {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // The fixed system paths have no placeholder, and arg() would print a warning for them.
        const QString target = path.contains("%1") ? path.arg(dir_.path()) : path;
        const QString message = test::error_message([&] {
            if (operation == "probe") {
                services::_verify_writable_dir(target);
            } else if (operation == "folder") {
                services::make_folder(target);
            } else {
                // The callback writes a single byte; the content does not matter, since the target
                // cannot be created.
                services::write_file_atomically(target, [](QIODevice& d) { d.write("x"); });
            }
        });
        // Checks the path and the closing words separately, leaving the wording in between free.
        QVERIFY2(message.contains(QDir::toNativeSeparators(target)) && message.endsWith(expected),
                 qPrintable(message));
    }

    // A refused write names what refuses it: a file that exists (write-protected, or held
    // open by another program) or the folder in which a new file cannot be created.
    void permission_denials_name_file_or_folder_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("in_folder");
        QTest::addColumn<QString>("expected");
        // The message is built from the path and the site alone, so these files need not exist.
        // Only this form suggests another program, because only an existing file can be held open.
        QTest::newRow("file") << "/home/lehrer/Dokumente/fxl_auswertung_2026.xlsx" << false
                              << "Keine Berechtigung, die Datei "
                                 "„/home/lehrer/Dokumente/fxl_auswertung_2026.xlsx“ zu schreiben. "
                                 "Vielleicht ist sie gerade in einem anderen Programm geöffnet.";
        // A new file is not there yet, so the blame falls on its folder, which is the path without
        // its last part.
        QTest::newRow("folder") << "/home/lehrer/Schreibgeschützt/fxl_qr_codes.pdf" << true
                                << "Die Datei „/home/lehrer/Schreibgeschützt/fxl_qr_codes.pdf“ "
                                   "kann nicht angelegt werden: In den Ordner "
                                   "„/home/lehrer/Schreibgeschützt“ darf nicht geschrieben "
                                   "werden (keine Berechtigung).";
    }
    void permission_denials_name_file_or_folder() {
        QFETCH(QString, path);
        QFETCH(bool, in_folder);
        QFETCH(QString, expected);
        // The flag in the data is turned into the enum here: true means Folder, false means File.
        QCOMPARE(services::permission_denial_message(path, in_folder ? services::DenialSite::Folder
                                                                     : services::DenialSite::File),
                 expected);
    }

    void probe_leaves_nothing_behind_and_reports_failures() {
        const QString folder = dir_.filePath("probe");
        QDir().mkpath(folder);
        // Success is shown by returning without an exception; there is no result to check.
        services::_verify_writable_dir(folder);
        // Probing a folder must not leave a test file in it, not even a hidden one.
        QVERIFY(folder_entries(folder).isEmpty());
        QVERIFY_THROWS_EXCEPTION(core::FileError,
                                 services::_verify_writable_dir(uncreatable("b4")));
    }

    void default_folders_follow_the_home_folder() {
        const QString with_docs = make_home("home_docs");
        QCOMPARE(QDir::fromNativeSeparators(core::get_default_output_dir()),
                 with_docs + "/Documents");
        // Without a Downloads folder, imports start in the home folder itself, not in Documents.
        QCOMPARE(QDir::fromNativeSeparators(core::get_default_import_dir()), with_docs);
        // Created between two calls on purpose: the second must see it, so the answer cannot be
        // remembered from the first.
        QDir().mkpath(with_docs + "/Downloads");
        QCOMPARE(QDir::fromNativeSeparators(core::get_default_import_dir()),
                 with_docs + "/Downloads");
        // A home folder without Documents serves as the output folder itself.
        const QString bare = make_home("home_bare", false);
        QCOMPARE(QDir::fromNativeSeparators(core::get_default_output_dir()), bare);
        // If even the home folder does not exist, the current folder is the last resort.
        qputenv("HOME", dir_.filePath("gibt_es_nicht").toUtf8());
        QCOMPARE(QDir::fromNativeSeparators(core::get_default_output_dir()), QDir::currentPath());
        QCOMPARE(core::default_evaluation_filename(),
                 QString("fxl_auswertung_%1.xlsx").arg(QDate::currentDate().year()));
        QVERIFY(!core::_windows_documents_dir().has_value());
    }

    void failing_progress_callback_is_swallowed() {
        QStringList seen;
        services::_p("Lese CSV-Dateien…", [&](const QString& s) { seen << s; });
        // An exception from the callback must stop inside _p; if it got out, this test would fail
        // here. Showing progress may not break the work it reports on.
        services::_p("egal", [](const QString&) { throw std::runtime_error("kaputt"); });
        // Callers without a progress display pass null, which must be accepted.
        services::_p("ohne", nullptr);
        // The text arrives once and unchanged; the two later calls do not reach this callback.
        QCOMPARE(seen, QStringList{"Lese CSV-Dateien…"});
    }
};

// No window is needed for paths and messages, so the tests also run without a display.
QTEST_GUILESS_MAIN(TestOutputFile)
#include "tst_output_file.moc"
