/*
 * Runs the whole evaluation export on small result CSVs and inspects what ends up on disk. A
 * fixture file and an EvaluationOptions go into run_evaluation_export, and the returned paths,
 * notices and failed outputs are compared with the workbook, CSV and PDF read back. One group of
 * tests covers contents and sheet choice, the other what happens when a target is blocked, taken
 * or identical to an input. Fixtures share one temporary folder and a counter, while outputs
 * mostly go to a temporary folder of the single test.
 */
#include "fxl_modern/core/default_paths.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/xlsx_reader.h"
#include "fxl_modern/services/evaluation_export.h"
#include "support/pdf_reading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace fxl::services;

namespace {

// Endwert_Anzeige is required besides Endwert: failed_evaluation_writes_nothing leaves it out and
// expects a MissingColumnError.
const QString kHeader = QStringLiteral("Vorname;Nachname;Klasse;Geschlecht;Disziplin;Endwert;"
                                       "Endwert_Anzeige");

// Two students per class and sex in 5a, 5b, 10a with a sprint and a long jump.
QStringList school_lines() {
    QStringList lines;
    int n = 0;
    for (const QString klasse : {"10a", "5b", "5a"}) {
        for (const QString sex : {"w", "m"}) {
            for (int i = 0; i < 2; ++i) {
                // Counting before use makes the names Kind1 to Kind12; they must differ because
                // all share the surname Muster. For n = 1 the sprint is 8 + 1 % 3 = 9 ("9 s") and
                // the jump 3 + 1 % 4 = 4 ("4 m").
                ++n;
                const QString first = QStringLiteral("Kind%1").arg(n);
                lines << QStringList{first,
                                     "Muster",
                                     klasse,
                                     sex,
                                     "Sprint",
                                     QString::number(8 + n % 3),
                                     QStringLiteral("%1 s").arg(8 + n % 3)}
                             .join(u';');
                lines << QStringList{first,
                                     "Muster",
                                     klasse,
                                     sex,
                                     "Weitsprung",
                                     QString::number(3 + n % 4),
                                     QStringLiteral("%1 m").arg(3 + n % 4)}
                             .join(u';');
            }
        }
    }
    return lines;
}

// Sets just input and target; tests switch on the CSV, the PDF and the class sheets themselves.
EvaluationOptions options_for(const QString& file, const QString& out_xlsx) {
    EvaluationOptions options;
    options.files = {file};
    options.out_xlsx = out_xlsx;
    return options;
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestEvaluationExport : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Numbers the fixtures, so a second call in the same folder does not overwrite an earlier CSV.
    // The first one is ergebnisse_1.csv.
    int files_ = 0;

    // Writes the header, the lines and a final newline, and returns the path. With no lines the
    // file holds just the header. QFile closes when the function ends, so the content is on disk
    // before the caller uses the path.
    QString results(const QStringList& lines, const QString& header = kHeader) {
        const QString path = dir_.filePath(QStringLiteral("ergebnisse_%1.csv").arg(++files_));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) {
            // QVERIFY leaves with a plain return, which a function returning QString does not
            // allow, so a failure here aborts the run.
            qFatal("cannot write fixture");
        }
        f.write((QStringList{header} + lines).join(u'\n').toUtf8() + '\n');
        return path;
    }

private Q_SLOTS:
    void writes_workbook_csv_and_pdf() {
        QTemporaryDir out;
        QStringList progress;
        EvaluationOptions options =
            options_for(results(school_lines()), out.filePath("fxl_auswertung_2026.xlsx"));
        options.export_wide_csv = true;
        options.export_compact_pdf = true;
        // The callback holds a reference to progress, so the list has to outlive the export call.
        options.progress = [&](const QString& text) { progress << text; };
        const EvaluationResult result = run_evaluation_export(options);

        // value_or turns an absent path into an empty string, so a missing output fails the
        // comparison instead of dereferencing an empty optional.
        QCOMPARE(result.out_xlsx.value_or(QString()), out.filePath("fxl_auswertung_2026.xlsx"));
        // The extra names derive from the workbook: .xlsx is exchanged for .csv, and the PDF gets
        // _kompakt before its suffix.
        QCOMPARE(result.out_csv.value_or(QString()), out.filePath("fxl_auswertung_2026.csv"));
        QCOMPARE(result.out_compact_pdf.value_or(QString()),
                 out.filePath("fxl_auswertung_2026_kompakt.pdf"));
        // The 24 result lines collapse to one row per student: 3 classes x 2 sexes x 2 students.
        QCOMPARE(result.summary_df.row_count(), 12);

        // Grades sort by number, so 10a follows 5b although plain text order would put it first.
        // That makes 2 general sheets plus 3 for each of the 3 classes.
        QCOMPARE(fxl::core::xlsx_sheet_names(*result.out_xlsx),
                 QStringList({"Rangliste", "Disziplinen", "Gruppe_5a", "5a_Jungen", "5a_Maedchen",
                              "Gruppe_5b", "5b_Jungen", "5b_Maedchen", "Gruppe_10a", "10a_Jungen",
                              "10a_Maedchen"}));
        const auto back = fxl::core::read_result_workbook(*result.out_xlsx);
        QCOMPARE(back.column_names(), result.summary_df.column_names());
        QCOMPARE(back.row_count(), 12);

        const QByteArray csv = read_all(*result.out_csv);
        // The UTF-8 byte order mark takes three bytes and is no part of the first column name.
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        // indexOf counts from the start of the array, so the 3 skipped bytes are taken off the
        // length too. Removing "\r" lets the comparison hold for both kinds of line ending.
        const QByteArray first_line = csv.mid(3, csv.indexOf('\n') - 3).replace("\r", "");
        QCOMPARE(QString::fromUtf8(first_line), result.summary_df.column_names().join(u';'));

        const auto pages = fxl::test::read_pdf_text(*result.out_compact_pdf);
        QCOMPARE(pages.size(), size_t(1));
        // The number in brackets is the size of the group, here the two boys of 5a.
        QVERIFY(pages[0].lines().contains("Wertungsklasse: 5a / Jungen (2)"));

        // indexOf gives -1 for a text that was not reported, hence the additional check that excel
        // is not negative.
        const int excel = static_cast<int>(progress.indexOf("Schreibe Excel…"));
        QVERIFY(progress.indexOf("Lese CSV-Dateien…") < excel && excel >= 0);
        QCOMPARE(progress.last(), QString("Schreibe kompakte Ergebnis-PDF…"));
    }

    // Asks for class sheets twice with the same options: they appear when groups are built from
    // grades, and are left out when the groups are the classes themselves.
    void class_sheets_only_with_grade_basis() {
        QTemporaryDir out;
        EvaluationOptions options =
            options_for(results(school_lines()), out.filePath("stufe.xlsx"));
        options.also_class_sheets = true;
        // The surrounding blanks and the lower case are deliberate; the basis must still be
        // recognised.
        options.group_basis = " klassenstufe ";
        // Grades 5 and 10 form one group, labelled "5+10", which becomes the prefix of its class
        // sheets.
        options.custom_grouping = QList<QStringList>{{"5", "10"}};
        const auto by_grade = run_evaluation_export(options);
        QVERIFY(!by_grade.out_csv && !by_grade.out_compact_pdf);
        const QStringList names = fxl::core::xlsx_sheet_names(*by_grade.out_xlsx);
        QCOMPARE(names.mid(names.size() - 3), QStringList({"5+10_5a", "5+10_5b", "5+10_10a"}));

        options.group_basis = "Klasse";
        // The options object is reused, so the grade grouping from above would otherwise carry
        // over into the class run.
        options.custom_grouping.reset();
        options.out_xlsx = out.filePath("klasse.xlsx");
        const QStringList plain =
            fxl::core::xlsx_sheet_names(*run_evaluation_export(options).out_xlsx);
        // 2 + 3 x 3 sheets, the same count as without also_class_sheets, which is still true here.
        QCOMPARE(plain.size(), 11);
    }

    // A CSV with a header but no results is no error: the workbook has one sheet without
    // "Disziplinen", the PDF still has one page, and the CSV still begins with its byte order
    // mark.
    void empty_results_give_only_rangliste() {
        QTemporaryDir out;
        EvaluationOptions options = options_for(results({}), out.filePath("leer.xlsx"));
        options.export_wide_csv = true;
        options.export_compact_pdf = true;
        const auto result = run_evaluation_export(options);
        QCOMPARE(fxl::core::xlsx_sheet_names(*result.out_xlsx), QStringList{"Rangliste"});
        QCOMPARE(fxl::test::pdf_page_count(*result.out_compact_pdf), 1);
        QVERIFY(read_all(*result.out_csv).startsWith("\xEF\xBB\xBF"));
    }

    void failed_evaluation_writes_nothing() {
        QTemporaryDir out;
        EvaluationOptions options =
            options_for(results({"Anna;Muster;5a;w;Sprint;8"},
                                "Vorname;Nachname;Klasse;Geschlecht;Disziplin;Endwert"),
                        out.filePath("nie.xlsx"));
        // The missing column has to be noticed before any output is opened, otherwise the folder
        // would not be empty below.
        QVERIFY_THROWS_EXCEPTION(fxl::core::MissingColumnError, run_evaluation_export(options));
        QVERIFY(QDir(out.path()).isEmpty());
    }

    void unusable_folder_falls_back_without_replacing_anything_data() {
        QTest::addColumn<QString>("earlier"); // already in the default folder
        QTest::addColumn<bool>("free_name");
        QTest::newRow("nothing there") << QString() << false;
        QTest::newRow("an earlier evaluation") << ".xlsx" << true;
        // A CSV alone is enough to move the workbook to another name as well, so that both outputs
        // keep a common stem.
        QTest::newRow("an earlier result CSV") << ".csv" << true;
    }
    void unusable_folder_falls_back_without_replacing_anything() {
        QFETCH(QString, earlier);
        QFETCH(bool, free_name);
        QTemporaryDir out;
        // An ordinary file stands where the path needs a folder, so "datei/unter" cannot be
        // created.
        QFile blocker(out.filePath("datei"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QDir folder(fxl::core::get_default_output_dir());
        const QString regular = folder.filePath(fxl::core::default_evaluation_filename());
        // Cuts the 5 characters of ".xlsx", leaving the stem to which the earlier file's suffix is
        // added.
        const QString stem = regular.chopped(5);
        if (!earlier.isEmpty()) {
            // The file object ends with this block, so its text is written out before the export
            // runs.
            QFile old(stem + earlier);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("die Auswertung von gestern");
        }
        EvaluationOptions options =
            options_for(results(school_lines()), out.filePath("datei/unter/wunsch.xlsx"));
        options.export_wide_csv = true;
        const auto result = run_evaluation_export(options);

        QCOMPARE(QFileInfo(*result.out_xlsx).path(), folder.path());
        if (free_name) {
            // The replacement name is the regular stem plus "_" and a part that is left open here.
            QVERIFY2(
                QFileInfo(*result.out_xlsx).fileName().startsWith(QFileInfo(stem).fileName() + "_"),
                qPrintable(*result.out_xlsx));
            QCOMPARE(read_all(stem + earlier), QByteArray("die Auswertung von gestern"));
        } else {
            QCOMPARE(*result.out_xlsx, regular);
        }
        QVERIFY(QFile::exists(*result.out_xlsx));
        // The CSV follows the name that was really used for the workbook, not the requested one.
        QCOMPARE(*result.out_csv, result.out_xlsx->chopped(5) + ".csv");
        // A changed folder and a changed file name are reported together in a single notice.
        QCOMPARE(result.notices.size(), 1);
        const QString& notice = result.notices.front();
        QVERIFY2(notice.startsWith(QStringLiteral("Der gewählte Ordner „%1“ konnte nicht verwendet "
                                                  "werden: ")
                                       .arg(out.filePath("datei/unter"))),
                 qPrintable(notice));
        QVERIFY2(notice.contains(QStringLiteral("Die Ausgabe wurde deshalb in „%1“ gespeichert.")
                                     .arg(folder.path())),
                 qPrintable(notice));
        QCOMPARE(notice.contains("blieb unverändert"), free_name);
        // The data rows share the default folder, so files matching this pattern are removed
        // before the next row sets up its own starting state.
        for (const QString& name : folder.entryList({"fxl_auswertung_*"}, QDir::Files)) {
            QFile::remove(folder.filePath(name));
        }
    }

    // Unlike in the fallback folder, an existing file at the requested path is overwritten. The
    // old file is empty, so a size above 0 proves that it was replaced.
    void requested_folder_replaces_and_says_nothing() {
        QTemporaryDir out;
        const QString xlsx = out.filePath("wunsch.xlsx");
        QFile old(xlsx);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        const auto result = run_evaluation_export(options_for(results(school_lines()), xlsx));
        QCOMPARE(*result.out_xlsx, xlsx);
        QVERIFY(result.notices.isEmpty());
        QVERIFY(QFileInfo(xlsx).size() > 0);
    }

    void workbook_named_like_its_csv_is_not_replaced_by_it_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("csv suffix") << "ergebnis.csv";
        // The derived CSV would be Ergebnis.csv, which is the same file where the file system
        // ignores case.
        QTest::newRow("other case") << "Ergebnis.CSV";
    }
    void workbook_named_like_its_csv_is_not_replaced_by_it() {
        QFETCH(QString, name);
        QTemporaryDir out;
        EvaluationOptions options = options_for(results(school_lines()), out.filePath(name));
        options.export_wide_csv = true;
        // The clash is found before writing starts: the folder stays empty instead of holding one
        // output that has replaced the other.
        QVERIFY_THROWS_EXCEPTION(fxl::core::FileError, run_evaluation_export(options));
        QVERIFY(QDir(out.path()).isEmpty());

        // without the CSV the requested name is kept, whatever its suffix
        options.export_wide_csv = false;
        const auto result = run_evaluation_export(options);
        QCOMPARE(*result.out_xlsx, out.filePath(name));
        // The content is a real workbook despite the .csv suffix, since it can be read as one.
        QCOMPARE(fxl::core::xlsx_sheet_names(*result.out_xlsx).first(), QString("Rangliste"));
    }

    void outputs_never_replace_a_results_file_data() {
        QTest::addColumn<QString>("xlsx_suffix");
        QTest::addColumn<bool>("csv");
        QTest::addColumn<bool>("pdf");
        // results sportfest.csv beside a workbook sportfest.xlsx with its CSV
        QTest::newRow("result CSV") << ".xlsx" << true << false;
        // Here the requested workbook path is the input CSV itself, so the export must refuse even
        // without an extra CSV.
        QTest::newRow("workbook itself") << ".csv" << false << true;
    }
    void outputs_never_replace_a_results_file() {
        QFETCH(QString, xlsx_suffix);
        QFETCH(bool, csv);
        QFETCH(bool, pdf);
        const QString input = results(school_lines());
        const QByteArray before = read_all(input);
        const QFileInfo info(input);
        // Places the output beside the input under the same base name: ergebnisse_1.csv with
        // ".xlsx" gives ergebnisse_1.xlsx, whose derived CSV is the input again.
        EvaluationOptions options =
            options_for(input, QDir(info.path()).filePath(info.completeBaseName() + xlsx_suffix));
        options.export_wide_csv = csv;
        options.export_compact_pdf = pdf;
        // Comparing the folder listing before and after shows that no workbook, PDF or partial
        // file was left beside the input.
        const QStringList files_before = QDir(info.path()).entryList(QDir::Files);
        QVERIFY_THROWS_EXCEPTION(fxl::core::FileError, run_evaluation_export(options));
        QCOMPARE(read_all(input), before);
        QCOMPARE(QDir(info.path()).entryList(QDir::Files), files_before);
    }

    void extra_output_failure_keeps_the_workbook_data() {
        QTest::addColumn<QStringList>("blocked"); // folders standing where an extra should go
        QTest::addColumn<QStringList>("failed");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("CSV") << QStringList{"belegt.csv"} << QStringList{"zusätzliche CSV"}
                             << QStringList{"belegt.xlsx", "belegt_kompakt.pdf"};
        QTest::newRow("compact PDF")
            << QStringList{"belegt_kompakt.pdf"} << QStringList{"kompakte Ergebnis-PDF"}
            << QStringList{"belegt.csv", "belegt.xlsx"};
        QTest::newRow("both") << QStringList{"belegt.csv", "belegt_kompakt.pdf"}
                              << QStringList{"zusätzliche CSV", "kompakte Ergebnis-PDF"}
                              << QStringList{"belegt.xlsx"};
    }

    // The workbook is written first; an extra that fails after it is reported with the result
    // instead of throwing the written workbook away, and the other extra is still written.
    void extra_output_failure_keeps_the_workbook() {
        QFETCH(QStringList, blocked);
        QFETCH(QStringList, failed);
        QFETCH(QStringList, written);
        QTemporaryDir out;
        for (const QString& name : blocked) {
            // A folder of that name keeps a file from being written at the same path.
            QVERIFY(QDir(out.path()).mkdir(name));
        }
        EvaluationOptions options =
            options_for(results(school_lines()), out.filePath("belegt.xlsx"));
        options.export_wide_csv = true;
        options.export_compact_pdf = true;
        const EvaluationResult result = run_evaluation_export(options);

        QCOMPARE(result.out_xlsx.value_or(QString()), out.filePath("belegt.xlsx"));
        QCOMPARE(fxl::core::read_result_workbook(*result.out_xlsx).row_count(), 12);
        // Collects the failures in the order they were reported; the comparison below expects the
        // CSV before the PDF.
        QStringList what;
        for (const FailedOutput& f : result.failed_outputs) {
            what << f.what;
            QVERIFY2(blocked.contains(QFileInfo(f.path).fileName()), qPrintable(f.path));
            QVERIFY2(!f.cause.isEmpty(), qPrintable(f.what));
            QVERIFY(failed_output_message(f).startsWith(
                QStringLiteral("Die %1 wurde nicht geschrieben: ").arg(f.what)));
        }
        QCOMPARE(what, failed);
        // A path is returned exactly for those extras that were not blocked.
        QCOMPARE(result.out_csv.has_value(), !blocked.contains("belegt.csv"));
        QCOMPARE(result.out_compact_pdf.has_value(), !blocked.contains("belegt_kompakt.pdf"));
        // Lists files only, so the blocking folders do not show up; a leftover temporary file
        // would.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), written);
    }
};

// Runs with a QCoreApplication, so the export, including its PDF, has to work without a GUI
// application object.
QTEST_GUILESS_MAIN(TestEvaluationExport)
#include "tst_evaluation_export.moc"
