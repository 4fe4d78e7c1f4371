// The data check on a fixture school with one case of each finding, on the examples, and on
// small tables for the rules that decide a finding.
#include "fxl_modern/core/canonical_columns.h"
#include "fxl_modern/core/csv_reader.h"
#include "fxl_modern/services/csv_writer.h"
#include "fxl_modern/services/data_check.h"
#include "fxl_modern/services/data_findings_report.h"
#include "fxl_modern/services/loaders.h"
#include "fxl_modern/services/ranking_engine.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace fxl;
using services::DataCheckOptions;
using services::DataFindings;
using services::FindingKind;

namespace {

// The macro comes from the build and must be a string literal, because it is joined with the next
// literal at compile time. The same holds for the macro in example().
QString fixture(const QString& name) {
    return QStringLiteral(FXL_TEST_FIXTURES "/data_check/") + name;
}

QString example(const QString& name) {
    return QStringLiteral(FXL_SOURCE_ROOT "/examples/") + name;
}

// The order matters to the expected texts: findings from station a are listed before those from
// station b.
const QStringList kSchool{fixture("ergebnisse_station_a.csv"), fixture("ergebnisse_station_b.csv")};
// Test rows follow this column order. A student is given as the first five fields, Vorname to
// Geburtstag, and the tests append the discipline, the value and its display text.
const QString kHeader = QStringLiteral("Vorname;Nachname;Klasse;Geschlecht;Geburtstag;Disziplin;"
                                       "Endwert;Endwert_Anzeige\n");

// The automatic mapping of a list's own columns, as the QR page proposes it.
core::StudentMapping auto_mapping(const QString& list) {
    // Column names are normalised before mapping, so the mapping refers to the normalised names
    // and not to the spelling in the file.
    return services::auto_map_columns(
        core::normalize_columns(core::read_csv_smart(list)).column_names());
}

// Runs the evaluation and then the check on its result, as most tests here need it. An empty
// roster means that no lists are compared.
DataFindings check(const QStringList& files, const QString& basis, const QStringList& roster = {},
                   bool separate = true) {
    services::EvaluationOptions options;
    options.files = files;
    options.group_basis = basis;
    options.separate_by_gender = separate;
    // A fixed day keeps the ages, and with them the groups of the basis Alter, the same whenever
    // the tests run.
    options.age_reference = QDate(2026, 6, 12);
    DataCheckOptions check;
    // The basis and the separation by sex must be the same here as in the evaluation. They decide
    // which details a student needs, so with different values the check would judge the groups by
    // other rules than those that formed them.
    check.group_basis = basis;
    check.separate_by_gender = separate;
    if (!roster.isEmpty()) {
        // The columns are mapped from the first list, and that one mapping serves for all the
        // lists given.
        check = services::with_roster(check, roster, auto_mapping(roster.first()));
    }
    return services::check_evaluation_data(services::_evaluate(options), check);
}

// Every finding as the CSV writes it: kind | the nine columns.
QStringList csv_rows(const DataFindings& findings) {
    // The columns are those of the exported file, with the surname before the first name, the
    // reverse of the input rows. Empty cells stay as neighbouring bars: the finding on Hochsprung
    // has seven bars after its kind because the six student fields are empty.
    const core::DataTable table = services::findings_csv_table(findings);
    QStringList rows;
    for (int r = 0; r < table.row_count(); ++r) {
        QStringList cells;
        for (int c = 0; c < table.column_count(); ++c) {
            cells << table.cell_text(r, c);
        }
        rows << cells.join(u'|');
    }
    return rows;
}

// Returns the texts of one kind in the order of the findings, so a comparison with a list checks
// their number and order as well.
QStringList angaben(const DataFindings& findings, FindingKind kind) {
    QStringList out;
    for (const auto& f : findings.findings) {
        if (f.kind == kind) {
            out << f.angabe;
        }
    }
    return out;
}

} // namespace

class TestDataCheck : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Numbers the files that results() writes. dir_ is shared by all tests and data rows, so a
    // repeated name would overwrite an earlier file.
    int files_ = 0;

    // Puts the header before the rows and returns the path of the new file. The counter goes up
    // first, so the first file is ergebnisse_1.csv.
    QString results(const QString& rows) {
        return test::write_file(dir_.path(), QStringLiteral("ergebnisse_%1.csv").arg(++files_),
                                (kHeader + rows).toUtf8());
    }

private Q_SLOTS:
    // One case of each finding, each found once, with the students concerned.
    void fixture_school() {
        const DataFindings found =
            check(kSchool, QStringLiteral("Jahrgang"), {fixture("schuelerliste.csv")});
        const QString a = QStringLiteral("ergebnisse_station_a.csv");
        const QString b = QStringLiteral("ergebnisse_station_b.csv");
        const QString list = QStringLiteral("schuelerliste.csv");
        // The kinds come in a fixed order. David Ernst is listed twice for one cause: his „3,4,5“
        // is unreadable, which also leaves him without a result in Weitsprung. Hochsprung has no
        // readable result at all, so it is reported once without a student and nobody is listed as
        // missing it. Jonas and jonas Kühn each lack what the other has, and they form Doppelung 1
        // with one finding from each file.
        const QStringList expected{
            "Übersprungene Zeilen|Berg|Anna|5a|w|01.02.2014|||" + a +
                "|Ergebniszeile ohne Disziplin – nicht gewertet",
            "Übersprungene Zeilen|Marx|Lena||w|16.04.2014|||" + list +
                "|Listenzeile ohne Klasse – nicht übernommen",
            "Nicht lesbare Ergebnisse|||||||Hochsprung||nicht gewertet: keines der 2 Ergebnisse "
            "ist eine lesbare Zahl (zum Beispiel „x“)",
            "Nicht lesbare Ergebnisse|Ernst|David|5a|m|07.08.2014|2014 / Jungen|Weitsprung|" + a +
                "|„3,4,5“ in Endwert ist keine Zahl – ohne Wertung in dieser Disziplin",
            "Fehlende Ergebnisse|Dorn|Clara|5a|w|05.06.2014|2014 / Mädchen|Ballwurf||"
            "ohne Ergebnis in Ballwurf",
            "Fehlende Ergebnisse|Ernst|David|5a|m|07.08.2014|2014 / Jungen|Weitsprung||"
            "ohne Ergebnis in Weitsprung",
            "Fehlende Ergebnisse|Kühn|Jonas|5b|m|12.12.2013|2013 / Jungen|Ballwurf, Dauerlauf||"
            "ohne Ergebnis in Ballwurf, Dauerlauf",
            "Fehlende Ergebnisse|Kühn|jonas|5b|m|12.12.2013|2013 / Jungen|Sprint, Weitsprung||"
            "ohne Ergebnis in Sprint, Weitsprung",
            "Fehlende Angaben|Fuchs|Emil|5a||09.10.2014|2014 / Ohne Geschlecht|||ohne Geschlecht "
            "– eigene Wertungsklasse (1 Schüler), Ehrenurkunde",
            "Fehlende Angaben|Jung|Ida|5b|w||Ohne Gruppe / Mädchen|||ohne Geburtstag – eigene "
            "Wertungsklasse (1 Schüler), Ehrenurkunde",
            "Mögliche Doppelungen|Kühn|Jonas|5b|m|12.12.2013|2013 / Jungen||" + a +
                "|Doppelung 1: Unterschied: Schreibweise des Namens",
            "Mögliche Doppelungen|Kühn|jonas|5b|m|12.12.2013|2013 / Jungen||" + b +
                "|Doppelung 1: Unterschied: Schreibweise des Namens",
            "Nur auf der Liste|Lang|Karl|5a|m|15.03.2014|||" + list + "|kein Ergebnis",
            "Nicht auf der Liste|Otto|Zoe|5b|w|14.02.2014|2014 / Mädchen|||"
            "auf keiner Schülerliste",
        };
        const QStringList rows = csv_rows(found);
        // The sizes come first because the loop reads both lists with the same index. Comparing
        // row by row then shows the one text that differs.
        QCOMPARE(rows.size(), expected.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i], expected[i]);
        }
        // The fourteen are 2 skipped, 2 unreadable, 4 missing results, 2 missing details, 2
        // duplicates and 1 on each side of the roster comparison.
        QCOMPARE(found.total(), 14);
        QVERIFY(found.notices.isEmpty());
        QVERIFY(found.roster_compared);

        // The overview of each kind: per file and cause, per discipline, the groups made.
        QStringList lines;
        for (const FindingKind kind : services::finding_kinds()) {
            lines << services::finding_kind_line(found, kind);
        }
        // The figure after the kind counts findings, while the parts after the dash count by cause
        // and need not add up to it. Four students lack results, but the disciplines add up to 6,
        // because both Kühn entries lack two each. In the same way two findings of a duplicate
        // stand for one student.
        QCOMPARE(lines,
                 (QStringList{
                     "Übersprungene Zeilen: 2 – „" + a + "“: 1 ohne Disziplin; „" + list +
                         "“: 1 ohne Klasse",
                     "Nicht lesbare Ergebnisse: 2 – Hochsprung: nicht gewertet, Weitsprung: 1",
                     "Fehlende Ergebnisse: 4 – Ballwurf: 2, Dauerlauf: 1, Sprint: 1, Weitsprung: 2",
                     "Fehlende Angaben: 2 – eigene Wertungsklassen: 2014 / Ohne Geschlecht (1 "
                     "Schüler), Ohne Gruppe / Mädchen (1 Schüler)",
                     "Mögliche Doppelungen: 2 – 1 Schüler vermutlich mehrfach gewertet",
                     "Nur auf der Liste: 1",
                     "Nicht auf der Liste: 1",
                 }));

        // With the basis Klasse, the birthday Ida lacks is needed by nothing.
        const DataFindings by_class = check(kSchool, QStringLiteral("Klasse"));
        // Emil still counts with this basis, because the groups are separated by sex and his is
        // missing.
        QCOMPARE(angaben(by_class, FindingKind::MissingDetails),
                 (QStringList{"ohne Geschlecht – eigene Wertungsklasse (1 Schüler), "
                              "Ehrenurkunde"}));
        // No list was given, so the zero below means that nothing was compared, not that all
        // listed students have results.
        QVERIFY(!by_class.roster_compared);
        QCOMPARE(by_class.count(FindingKind::ListedWithoutResults), 0);
    }

    // The examples are clean but for one boy without a birthday, who is alone in his group
    // wherever the basis needs the birthday.
    void examples_have_their_one_finding_data() {
        QTest::addColumn<QString>("basis");
        QTest::addColumn<bool>("separate");
        QTest::addColumn<QStringList>("expected");
        const QStringList none;
        const QStringList bjoern{
            "Fehlende Angaben|Öztürk|Björn|5a|m||Ohne Gruppe / Jungen|||ohne Geburtstag – "
            "eigene Wertungsklasse (1 Schüler), Ehrenurkunde"};
        // Klasse and Klassenstufe take nothing from the birthday, so Björn is no finding there.
        // Jahrgang and Alter need it and put him in Ohne Gruppe.
        QTest::newRow("Klasse") << "Klasse" << true << none;
        QTest::newRow("Klassenstufe") << "Klassenstufe" << true << none;
        QTest::newRow("Jahrgang") << "Jahrgang" << true << bjoern;
        QTest::newRow("Alter") << "Alter" << true << bjoern;
        QTest::newRow("together") << "Klasse" << false << none;
    }
    void examples_have_their_one_finding() {
        QFETCH(QString, basis);
        QFETCH(bool, separate);
        QFETCH(QStringList, expected);
        // Both forms of the results file must lead to the same findings, with the same list beside
        // them.
        for (const QString results :
             {"ergebnisse_sportfest_2026.csv", "ergebnisse_sportfest_2026_utf8_komma.csv"}) {
            const DataFindings found =
                check({example(results)}, basis,
                      {example("schuelerlisten/schuelerliste_klassen_5_6.csv")}, separate);
            // Compares all findings and not just one kind, so an unexpected finding of another
            // kind fails here too.
            QCOMPARE(csv_rows(found), expected);
            QVERIFY(found.roster_compared);
        }
    }

    void likely_duplicates_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("difference"); // empty: no duplicate
        QTest::newRow("sex") << "Max;Muster;5a;m;01.01.2014"
                             << "Max;Muster;5a;w;01.01.2014"
                             << "Unterschied: Geschlecht";
        QTest::newRow("birthday") << "Max;Muster;5a;m;01.01.2014"
                                  << "Max;Muster;5a;m;02.01.2014"
                                  << "Unterschied: Geburtstag";
        // Both texts mean the same day, so the difference is the spelling of the birthday and not
        // the birthday itself.
        QTest::newRow("birthday written otherwise") << "Max;Muster;5a;m;01.01.2014"
                                                    << "Max;Muster;5a;m;1.1.2014"
                                                    << "Unterschied: Schreibweise des Geburtstags";
        // The class is written differently as well, 5 a and 5a, but the finding speaks of the name
        // alone.
        QTest::newRow("case and blanks") << "Anna Lena;Muster;5 a;w;01.01.2014"
                                         << "anna lena;MUSTER;5a;w;01.01.2014"
                                         << "Unterschied: Schreibweise des Namens";
        // The second student ends with a semicolon, which leaves the birthday empty. An empty
        // birthday beside a given one counts as a difference and does not rule out a duplicate.
        QTest::newRow("no birthday beside one") << "Max;Muster;5a;m;01.01.2014"
                                                << "Max;Muster;5a;m;"
                                                << "Unterschied: Geburtstag";
        // One student, told apart by nothing: the sex is compared without regard to case.
        QTest::newRow("sex in capitals") << "Max;Muster;5a;M;01.01.2014"
                                         << "Max;Muster;5a;m;01.01.2014"
                                         << "";
        // The same name and birthday in two classes are taken as two students, so the class has to
        // match for a duplicate.
        QTest::newRow("another class") << "Max;Muster;5a;m;01.01.2014"
                                       << "Max;Muster;5b;m;01.01.2014"
                                       << "";
    }
    void likely_duplicates() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, difference);
        // The two entries differ in their times as well, 8.0 and 8.5, but the text does not
        // mention results. The third student is unlike both and must not appear in a finding.
        const QString file =
            results(first + ";Sprint;8.0;8,0 s\n" + second + ";Sprint;8.5;8,5 s\n" +
                    "Ref;Kind;5a;w;03.03.2014;Sprint;9.0;9,0 s\n");
        const DataFindings found = check({file}, QStringLiteral("Klasse"));
        // Each of the two entries gets its own finding with the same text. The number of the pair,
        // as in „Doppelung 1: “, is not part of angabe; it appears in the CSV table, as the
        // fixture school shows.
        const QStringList expected =
            difference.isEmpty() ? QStringList() : QStringList{difference, difference};
        QCOMPARE(angaben(found, FindingKind::LikelyDuplicates), expected);
    }

    void missing_details_data() {
        QTest::addColumn<QString>("basis");
        QTest::addColumn<bool>("separate");
        QTest::addColumn<QString>("student");
        QTest::addColumn<QString>("angabe"); // empty: no finding
        // The common ending for a student whose missing detail leads to a group of one. Being
        // alone there, the student gets an Ehrenurkunde despite a slower time than the two
        // reference children.
        const QString own = QStringLiteral(" – eigene Wertungsklasse (1 Schüler), Ehrenurkunde");
        QTest::newRow("no sex") << "Klasse" << true << "Emil;Fuchs;5a;;01.01.2014"
                                << "ohne Geschlecht" + own;
        // A missing detail is a finding when the grouping needs it. With everyone ranked together,
        // the sex decides nothing.
        QTest::newRow("no sex, ranked together") << "Klasse" << false << "Emil;Fuchs;5a;;01.01.2014"
                                                 << "";
        // A value that is present but unusable is quoted in the text, unlike an empty one, which
        // is just called missing.
        QTest::newRow("sex d") << "Klasse" << true << "Emil;Fuchs;5a;d;01.01.2014"
                               << "Geschlecht „d“ ist weder m noch w" + own;
        // The trailing semicolon leaves the fifth field, the birthday, empty. The same student is
        // a finding by year and none by class.
        QTest::newRow("no birthday, by class") << "Klasse" << true << "Emil;Fuchs;5a;w;"
                                               << "";
        QTest::newRow("no birthday, by year") << "Jahrgang" << true << "Emil;Fuchs;5a;w;"
                                              << "ohne Geburtstag" + own;
        QTest::newRow("birthday no date, by age") << "Alter" << true << "Emil;Fuchs;5a;w;unbekannt"
                                                  << "Geburtstag „unbekannt“ ist kein Datum" + own;
        // Q1 is a valid class name for the basis Klasse, but no grade can be read from it.
        QTest::newRow("class without grade")
            << "Klassenstufe" << true << "Emil;Fuchs;Q1;w;01.01.2014"
            << "Klasse „Q1“ nennt keine Klassenstufe" + own;
        QTest::newRow("no class") << "Klasse" << true << "Emil;Fuchs;;w;01.01.2014"
                                  << "ohne Klasse" + own;
        // In the group of the others: the certificate is printed without the name.
        QTest::newRow("no first name") << "Klasse" << true << ";Fuchs;5a;w;01.01.2014"
                                       << "ohne Vorname, Ehrenurkunde";
    }
    void missing_details() {
        QFETCH(QString, basis);
        QFETCH(bool, separate);
        QFETCH(QString, student);
        QFETCH(QString, angabe);
        // The two reference children have all details and fill the groups of the girls and boys of
        // 5a. They give the student under test others to be compared with and must cause no
        // finding themselves.
        const QString file = results(student + ";Sprint;9.5;9,5 s\n" +
                                     "Ref;Kind;5a;w;03.03.2014;Sprint;8.0;8,0 s\n" +
                                     "Ref;Zwei;5a;m;04.03.2014;Sprint;8.0;8,0 s\n");
        const DataFindings found = check({file}, basis, {}, separate);
        const QStringList expected = angabe.isEmpty() ? QStringList() : QStringList{angabe};
        QCOMPARE(angaben(found, FindingKind::MissingDetails), expected);
    }

    // Where the export carries no final value, an attempt that is no number counts for what it
    // is: another attempt is taken, or the student has no value. Beside a final value it is
    // never used, so it is no finding.
    void unreadable_attempts() {
        // Anna has a readable 8,1 beside abc, so another result is used for her. Ben has nothing
        // but n.a. and is left without a value. Cem is readable; his 8.4 and Anna's 8,1 also show
        // that a point and a comma are both accepted.
        const QString attempts =
            test::write_file(dir_.path(), "versuche.csv",
                             "Vorname;Nachname;Klasse;Geschlecht;Disziplin;Ergebnis_Wert;Ergebnis\n"
                             "Anna;Berg;5a;w;Sprint;8,1;8,1 s\n"
                             "Anna;Berg;5a;w;Sprint;abc;abc\n"
                             "Ben;Adler;5a;w;Sprint;n.a.;n.a.\n"
                             "Cem;Dorn;5a;w;Sprint;8.4;8,4 s\n");
        const DataFindings found = check({attempts}, QStringLiteral("Klasse"));
        QCOMPARE(angaben(found, FindingKind::UnreadableResults),
                 (QStringList{"„abc“ in Ergebnis_Wert ist keine Zahl – gewertet wurde ein "
                              "anderes Ergebnis",
                              "„n.a.“ in Ergebnis_Wert ist keine Zahl – ohne Wertung in dieser "
                              "Disziplin"}));
        // Ben alone is missing a result, since Anna still has one in Sprint.
        QCOMPARE(angaben(found, FindingKind::MissingResults),
                 QStringList{"ohne Ergebnis in Sprint"});

        // The same abc now stands beside an Endwert of 8.1. The total must be 0 over all kinds, so
        // the attempt must not turn up as any other finding either.
        const QString finals = test::write_file(
            dir_.path(), "endwerte.csv",
            "Vorname;Nachname;Klasse;Geschlecht;Disziplin;Endwert;Ergebnis_Wert;Ergebnis\n"
            "Anna;Berg;5a;w;Sprint;8.1;abc;abc\n"
            "Ben;Adler;5a;w;Sprint;8.3;8.3;8,3 s\n");
        QCOMPARE(check({finals}, QStringLiteral("Klasse")).total(), 0);
    }

    // The lists and the results compared loosely (case, blanks); a student found in another
    // class is named there, and whole classes on one side only are named in the overview.
    void roster_comparison() {
        // Anna differs from the list in case only and must match. Ben has results in 5b but is
        // listed in 5a, Cem is on no list, and Dana on the list has no result.
        const QString file = results("ANNA;berg;5A;w;01.02.2014;Sprint;8.0;8,0 s\n"
                                     "Ben;Adler;5b;m;03.04.2014;Sprint;8.5;8,5 s\n"
                                     "Cem;Dorn;7c;m;05.06.2013;Sprint;9.0;9,0 s\n");
        // The list has no birthday column, so the comparison has to work from the name and class.
        const QString list = test::write_file(dir_.path(), "liste.csv",
                                              "Vorname;Nachname;Klasse;Geschlecht\n"
                                              "Anna;Berg;5a;w\n"
                                              "Ben;Adler;5a;m\n"
                                              "Dana;Ernst;6a;w\n");
        const DataFindings found = check({file}, QStringLiteral("Klasse"), {list});
        // Ben appears on both sides: listed without results in 5a, and with results but not listed
        // in 5b. Each text names the class on the other side.
        QCOMPARE(angaben(found, FindingKind::ListedWithoutResults),
                 (QStringList{"kein Ergebnis – Ergebnisse unter Klasse 5b", "kein Ergebnis"}));
        QCOMPARE(angaben(found, FindingKind::ResultsNotListed),
                 (QStringList{"auf der Liste in Klasse 5a", "auf keiner Schülerliste"}));
        // Of the listed classes, 6a has no results at all and is named. 5a is not, because Anna
        // has results there.
        QCOMPARE(services::finding_kind_line(found, FindingKind::ListedWithoutResults),
                 QStringLiteral("Nur auf der Liste: 2 – ganz ohne Ergebnisse: Klasse 6a"));
        // Both 5b and 7c are absent from the list as whole classes, so they are named although Ben
        // himself is listed elsewhere.
        QCOMPARE(services::finding_kind_line(found, FindingKind::ResultsNotListed),
                 QStringLiteral("Nicht auf der Liste: 2 – Klasse auf keiner Liste: 5b, 7c"));
        // An entry on a list is not a second entry in the results, so Anna on both sides is no
        // duplicate.
        QCOMPARE(found.count(FindingKind::LikelyDuplicates), 0);
    }

    // Lists that cannot be compared are said so; the findings of the results stand.
    void roster_that_cannot_be_read_is_a_notice_data() {
        QTest::addColumn<QStringList>("lists");
        QTest::addColumn<bool>("mapped");
        QTest::addColumn<QString>("cause");
        // An empty mapping stands for columns not yet assigned. The file itself exists, so the
        // failure must name the mapping as its cause.
        QTest::newRow("mapping incomplete")
            << QStringList{fixture("schuelerliste.csv")} << false << "Spaltenzuordnung";
        // The mapping comes from the existing list, which leaves the missing file as the one cause
        // of failure.
        QTest::newRow("list missing")
            << QStringList{fixture("gibt_es_nicht.csv")} << true << "gibt_es_nicht.csv";
    }
    void roster_that_cannot_be_read_is_a_notice() {
        QFETCH(QStringList, lists);
        QFETCH(bool, mapped);
        QFETCH(QString, cause);
        DataCheckOptions options;
        // with_roster does not throw for a list it cannot use. It returns options without a roster
        // and puts the cause into roster_failure, which the check later turns into a notice.
        options = services::with_roster(options, lists,
                                        mapped ? auto_mapping(fixture("schuelerliste.csv"))
                                               : core::StudentMapping{});
        // The roster must stay unset on failure, or the check would compare the results with
        // incomplete lists.
        QVERIFY(!options.roster);
        QVERIFY2(options.roster_failure.contains(cause), qPrintable(options.roster_failure));
        services::EvaluationOptions evaluation;
        evaluation.files = kSchool;
        const DataFindings found =
            services::check_evaluation_data(services::_evaluate(evaluation), options);
        QVERIFY(!found.roster_compared);
        QCOMPARE(found.notices.size(), 1);
        QVERIFY(found.notices[0].startsWith(
            "Die Schülerlisten der QR-Vorbereitung wurden nicht mit den Ergebnissen verglichen: "));
        // The notice counts in the total although it is not among the findings, so a failed
        // comparison cannot end in a total of 0.
        QCOMPARE(found.total(), static_cast<int>(found.findings.size()) + 1);
        // The evaluation of the results goes on without the lists.
        QVERIFY(found.count(FindingKind::MissingResults) > 0);
        // No lists at all are no failure.
        QVERIFY(services::with_roster({}, {}, {}).roster_failure.isEmpty());
    }

    // The CSV of all findings, through the program's CSV writer; never over a file it was made
    // from.
    void findings_csv() {
        QTemporaryDir work;
        const QString copy = work.filePath("ergebnisse_station_a.csv");
        // Works on a copy because the test later asks for this very file to be overwritten. It
        // keeps the original name, so the file column reads the same as for the fixture.
        QVERIFY(QFile::copy(kSchool[0], copy));
        const QString before = QString::fromUtf8(test::read_file(copy));
        services::EvaluationOptions options;
        options.files = {copy, kSchool[1]};
        const DataFindings found =
            services::check_evaluation_data(services::_evaluate(options), DataCheckOptions{});

        const QString path = work.filePath("neu/hinweise.csv");
        // The folder neu does not exist yet and has to be made by the writer.
        services::write_findings_csv(found, path);
        const QByteArray bytes = test::read_file(path);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // Skips the three bytes of the byte order mark and splits at the platform's line end. The
        // last record also ends with one, so the empty piece after it is dropped.
        const QStringList lines =
            QString::fromUtf8(bytes.mid(3))
                .split(QString::fromLatin1(services::csv_line_end()), Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), QStringLiteral("Hinweis;Nachname;Vorname;Klasse;Geschlecht;"
                                               "Geburtstag;Wertungsklasse;Disziplin;Datei;Angabe"));
        // One line for each finding plus the header. This count holds as long as no finding text
        // contains a line end of its own.
        QCOMPARE(lines.size(), found.findings.size() + 1);
        QCOMPARE(lines[1], QStringLiteral("Übersprungene Zeilen;Berg;Anna;5a;w;01.02.2014;;;"
                                          "ergebnisse_station_a.csv;Ergebniszeile ohne Disziplin "
                                          "– nicht gewertet"));

        QString kind;
        const QString refused =
            test::error_message([&] { services::write_findings_csv(found, copy); }, &kind);
        QCOMPARE(kind, QStringLiteral("FileError"));
        QVERIFY2(refused.contains("eingelesenen Dateien"), qPrintable(refused));
        // The refusal must come before the file is opened for writing, or its content would
        // already be lost.
        QCOMPARE(QString::fromUtf8(test::read_file(copy)), before);
    }
};

// Runs without a GUI, as the check, the reports and the file access here need none.
QTEST_GUILESS_MAIN(TestDataCheck)
#include "tst_data_check.moc"
