/*
 * Writes small CSV files into a temporary folder, runs the results and student loaders on them,
 * and compares the tables, messages and skip reports with values worked out by hand. Qt Test calls
 * the private slots one after another; a slot whose name ends in _data fills the rows that the
 * slot of the same name then fetches, one run per row. The results tests cover joining files,
 * number conversion and files that cannot be read. The student tests follow a list from column
 * mapping through cleaning and duplicate removal to the report of rows left out. The tests share
 * one folder, so each writes its files before it loads them.
 */
#include "fxl_modern/core/errors.h"
#include "fxl_modern/services/loaders.h"
#include "support/test_files.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace fxl;
using core::DataTable;

class TestLoaders : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Hands back the path from the helper, which the tests pass to the loaders and later compare
    // with the paths in their reports.
    QString file(const QString& name, const QByteArray& bytes) {
        return test::write_file(dir_.path(), name, bytes);
    }

    // Takes the key out altogether, so the birthday counts as not mapped. A list without that
    // column then raises no notice, unlike with full_mapping().
    static core::StudentMapping without_birthday() {
        core::StudentMapping m = full_mapping();
        m.remove("Geburtstag");
        return m;
    }

    // Keys are the student fields, values the column headers as written in the file. Tests that
    // need another header change the value and leave the key alone.
    static core::StudentMapping full_mapping() {
        return {{"Vorname", "Vorname"},
                {"Nachname", "Nachname"},
                {"Klasse", "Klasse"},
                {"Geschlecht", "Geschlecht"},
                {"Geburtstag", "Geburtstag"}};
    }

private Q_SLOTS:
    void results_are_concatenated_and_converted() {
        // This file adds no rows, but it comes first and so sets the first four columns: "First
        // Name" becomes Vorname, followed by Nachname, Disziplin and Endwert. Columns that later
        // files bring are appended behind these.
        const QString header_only = file("leer.csv", "First Name;Nachname;Disziplin;Endwert\n");
        // Decimal point and decimal comma are mixed on purpose: Endwert holds 8.1 and 12,5,
        // Ergebnis_Wert holds 8,1 and the unreadable 1.012,5.
        const QString a = file("a.csv", "Vorname;Nachname;Klasse;Geschlecht;Geburtsdatum;Disziplin;"
                                        "Endwert;Versuch;Bemerkung;Ergebnis_Wert\n"
                                        "Anna;Muster;5a;w;12.03.2012;Sprint;8.1;1;gut;8,1\n"
                                        "Anna;Muster;5a;w;12.03.2012;Wurf;12,5;2;;1.012,5\n");
        // Separated by commas instead of semicolons, so the separator has to be found per file. It
        // also lacks the birthday, Bemerkung and Ergebnis_Wert, which must come out as missing
        // cells in row 2.
        const QString b =
            file("b.csv", "Vorname,Nachname,Klasse,Geschlecht,Disziplin,Endwert,Versuch\n"
                          "Ben,Kurz,5b,m,Sprint,13,1\n");
        const services::RawResults read = services::load_eval_raw({header_only, a, b});
        const DataTable& raw = read.table;
        // Four columns from the first file, then six new ones in the order a.csv has them;
        // Geburtsdatum has been renamed to Geburtstag. b.csv adds none.
        QCOMPARE(raw.column_names(),
                 (QStringList{"Vorname", "Nachname", "Disziplin", "Endwert", "Klasse", "Geschlecht",
                              "Geburtstag", "Versuch", "Bemerkung", "Ergebnis_Wert"}));
        QCOMPARE(raw.row_count(), 3);
        // Results saved by a German spreadsheet program carry a decimal comma.
        const int endwert = raw.column_index("Endwert");
        QCOMPARE(core::number_of(raw.at(0, endwert)), 8.1);
        QCOMPARE(core::number_of(raw.at(1, endwert)), 12.5);
        QCOMPARE(core::number_of(raw.at(2, endwert)), 13.0);
        // The file says 13, but the column also holds 8.1 and 12.5, so it is a decimal column and
        // its whole numbers are shown with ".0".
        QCOMPARE(raw.cell_text(2, endwert), QString("13.0"));
        const int value = raw.column_index("Ergebnis_Wert");
        QCOMPARE(core::number_of(raw.at(0, value)), 8.1);
        QVERIFY(core::is_missing(raw.at(1, value))); // a point and a comma: no number
        const int versuch = raw.column_index("Versuch");
        // The attempts 1, 2 and 1 are all whole, so this column stays whole and shows "1", not
        // "1.0".
        QVERIFY(raw.is_whole_column(versuch));
        QCOMPARE(raw.cell_text(2, versuch), QString("1"));
        // The birthday is not converted to a date or number; it stays the text from the file.
        QVERIFY(core::is_text(raw.at(0, raw.column_index("Geburtstag"))));
        // Row 2 comes from b.csv, which has no such column: the cell is missing, not empty text.
        QVERIFY(core::is_missing(raw.at(2, raw.column_index("Bemerkung"))));
        // Where each row came from, and the result text that was no number.
        QCOMPARE(read.sources.size(), 3);
        // A file without rows still gets its entry, so the sources line up with the list of paths
        // passed in.
        QCOMPARE(read.sources[0].rows, 0);
        QCOMPARE(read.sources[1].path, a);
        QCOMPARE(read.sources[1].rows, 2);
        // The row counts 0, 2 and 1 are added up to find the file: rows 0 and 1 belong to a.csv,
        // row 2 to b.csv, and row 3 lies past the end and gives null.
        QCOMPARE(services::source_of_row(read.sources, 1)->path, a);
        QCOMPARE(services::source_of_row(read.sources, 2)->path, b);
        QVERIFY(services::source_of_row(read.sources, 3) == nullptr);
        // Only text that was present but no number is reported. Row 2 has no Ergebnis_Wert either,
        // yet it is not listed, because its file never had that column.
        QCOMPARE(read.unread_values.size(), 1);
        QCOMPARE(read.unread_values[0].row, 1);
        QCOMPARE(read.unread_values[0].column, QString("Ergebnis_Wert"));
        QCOMPARE(read.unread_values[0].text, QString("1.012,5"));
        // The shorter call returns just the table with the same columns, so the index found above
        // still fits; 12,5 is shown as 12.5.
        QCOMPARE(services::load_eval_raw_df({header_only, a, b}).cell_text(1, endwert), "12.5");
    }

    void empty_inputs_give_empty_tables() {
        // No files at all is a valid request, not an error.
        QCOMPARE(services::load_eval_raw_df({}).row_count(), 0);
        const QString h = file("nur_kopf.csv", "Vorname;Disziplin\n");
        QCOMPARE(services::load_eval_raw_df({h}).row_count(), 0);
    }

    void unreadable_results_file_fails_with_its_name() {
        // A good file goes first to show that its rows do not rescue the call: one bad file makes
        // the whole load fail.
        const QString ok = file("gut.csv", "Vorname;Disziplin\nA;B\n");
        const QString bad = file("kaputt.csv", "");
        try {
            services::load_eval_raw_df({ok, bad});
            // Reached only if nothing was thrown; without it the test would pass silently in that
            // case.
            QFAIL("expected a failure");
        } catch (const core::FileError& e) {
            QVERIFY(e.message().contains("kaputt.csv"));
        }
    }

    void each_results_file_is_read_on_its_own_data() {
        QTest::addColumn<QByteArray>("content"); // empty: the file does not exist
        // A lone line break stands in for the empty file, since content of length zero already
        // means that the file is not there.
        QTest::newRow("empty file") << QByteArray("\n");
        // The length is given because the bytes contain zeros; without it the array would end at
        // the first one, after four bytes.
        QTest::newRow("binary") << QByteArray("PK\x03\x04\0\0\x01", 7);
        // The quote before A is never closed, so the record has no proper end.
        QTest::newRow("broken quote") << QByteArray("Vorname;Disziplin;Endwert\n\"A;Lauf;8\n");
        QTest::newRow("missing") << QByteArray();
    }

    // One file that cannot be read leaves the others' rows, and says which one and why.
    void each_results_file_is_read_on_its_own() {
        QFETCH(QByteArray, content);
        const QString first = file("erste.csv", "Vorname;Disziplin;Endwert\nA;Sprint;8,5\n");
        // No test in this class writes weg.csv, so that path stays absent although the folder is
        // shared.
        const QString bad =
            content.isEmpty() ? dir_.filePath("weg.csv") : file("kaputt.csv", content);
        // Placed after the bad file, to show that reading goes on past the failure.
        const QString last = file("letzte.csv", "Vorname;Disziplin;Endwert\nB;Wurf;20\n");

        const services::EvalReading reading = services::read_eval_files({first, bad, last});
        // The readable paths keep the order in which they were passed, with the bad one taken out.
        QCOMPARE(reading.readable, (QStringList{first, last}));
        QCOMPARE(reading.unreadable.size(), 1);
        QCOMPARE(reading.unreadable[0].path, bad);
        // The cause has to name the file itself, because it is also used alone as the exception's
        // message further down.
        QVERIFY2(reading.unreadable[0].cause.contains(QFileInfo(bad).fileName()),
                 qPrintable(reading.unreadable[0].cause));
        // The same reading as load_eval_raw_df of the readable files.
        const DataTable alone = services::load_eval_raw_df({first, last});
        // Leaving a file out must not leave traces such as extra columns in the joined table.
        QCOMPARE(reading.table.column_names(), alone.column_names());
        QCOMPARE(reading.table.row_count(), 2);
        QCOMPARE(reading.table.cell_text(0, reading.table.column_index("Endwert")), "8.5");
        try {
            // The strict call stops where the tolerant one goes on, but both must word the problem
            // alike, so the user reads the same text either way.
            services::load_eval_raw_df({first, bad, last});
            QFAIL("expected a failure");
        } catch (const core::FxlError& e) {
            QCOMPARE(e.message(), reading.unreadable[0].cause);
        }
    }

    void auto_mapping_data() {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>(
            "mapped"); // Vorname, Nachname, Klasse, Geschlecht, Geburtstag
        // "Name" stands first but is not taken for Vorname or Nachname, as both have a column of
        // their own.
        QTest::newRow("all five") << QStringList{"Name",   "Vorname",    "Nachname",
                                                 "Klasse", "Geschlecht", "Geburtsdatum"}
                                  << QStringList{"Vorname", "Nachname", "Klasse", "Geschlecht",
                                                 "Geburtsdatum"};
        // An empty text in the expected list means that no column was found for that field.
        QTest::newRow("only class")
            << QStringList{"Schüler", "Klasse"} << QStringList{"", "", "Klasse", "", ""};
        // Case and outer blanks are ignored when matching, but the header is returned exactly as
        // written, so that it can be looked up in the file again.
        QTest::newRow("english headers with blanks")
            << QStringList{" First Name ", "Surname", "CLASS", "gender", "Birth date"}
            << QStringList{" First Name ", "Surname", "CLASS", "gender", "Birth date"};
        // "Nachn." is further left, yet the full word is chosen: the order of the keywords counts
        // before the order of the columns.
        QTest::newRow("first keyword wins over column order")
            << QStringList{"Nachn.", "Nachname"} << QStringList{"", "Nachname", "", "", ""};
        // "Klassenstufe" contains "Klasse" and is further left, so it wins even over the exact
        // header.
        QTest::newRow("containment takes leftmost")
            << QStringList{"Klassenstufe", "Klasse"} << QStringList{"", "", "Klassenstufe", "", ""};
        // A column is not used up once it has been assigned; both name fields may point to it.
        QTest::newRow("one column for two fields")
            << QStringList{"Vorname_Nachname"}
            << QStringList{"Vorname_Nachname", "Vorname_Nachname", "", "", ""};
    }
    void auto_mapping() {
        QFETCH(QStringList, columns);
        QFETCH(QStringList, mapped);
        const auto m = services::auto_map_columns(columns);
        // Same order as the entries of the mapped column, since the two lists are compared by
        // index.
        const QStringList fields{"Vorname", "Nachname", "Klasse", "Geschlecht", "Geburtstag"};
        for (int i = 0; i < fields.size(); ++i) {
            QCOMPARE(m.value(fields[i]), mapped[i]);
        }
    }

    void students_are_cleaned() {
        // Nine rows, of which five stay: Fritz has no last name, two rows are blank, and the last
        // Anna repeats the first. The two Annas differ in blanks and in FEMALE against female, so
        // rows must be cleaned before they are compared.
        const QString a = file("schueler.csv", "Vorname;Nachname;Klasse;Geschlecht;Geburtstag\n"
                                               " Anna ;Muster;5a;FEMALE;12.03.2012\n"
                                               "Ben;Kurz;5a;W;\n"
                                               "Cem;Lang;5b;Female ;\n"
                                               "Dana;Lang;5b;male;\n"
                                               "Emil;Lang;5b;männlich;\n"
                                               "Fritz;;5b;m;\n"
                                               ";;;;\n"
                                               ";;;;\n"
                                               "Anna;Muster;5a;female;12.03.2012\n");
        // Ben has "w" here and "W" in the first list; duplicates are found across files too. Only
        // Gül is new, which makes six students.
        const QString b = file("schueler2.csv", "Vorname;Nachname;Klasse;Geschlecht;Geburtstag\n"
                                                "Ben;Kurz;5a;w;\n"
                                                "Gül;Öz;6c;d;01.01.2013\n");
        const DataTable s = services::load_students_df({a, b}, full_mapping());
        QCOMPARE(s.column_names(),
                 (QStringList{"Vorname", "Nachname", "Klasse", "Geschlecht", "Geburtstag"}));
        QCOMPARE(s.row_count(), 6);
        QStringList sexes;
        QStringList names;
        for (int r = 0; r < s.row_count(); ++r) {
            sexes << s.cell_text(r, 3);
            names << s.cell_text(r, 0);
        }
        QCOMPARE(names, (QStringList{"Anna", "Ben", "Cem", "Dana", "Emil", "Gül"}));
        // W, FEMALE and "Female " become w, and male becomes m. A word outside the known ones,
        // such as männlich, is kept as it is, and so is d.
        QCOMPARE(sexes, (QStringList{"w", "w", "w", "m", "männlich", "d"}));
        QVERIFY(core::is_text(s.at(1, 4))); // empty birthday is the empty text, never missing
        QCOMPARE(s.cell_text(1, 4), QString());
    }

    void unmapped_birthday_is_empty_and_other_names_are_found() {
        const QString a = file("liste.csv", "Vorname;Nachname;Klasse;Geschlecht;Geburtsdatum\n"
                                            "Anna;Muster;5a;w;12.03.2012\n");
        auto m = full_mapping();
        m.remove("Geburtstag");
        DataTable s = services::load_students_df({a}, m);
        // The file does have a Geburtsdatum column, but a field left out of the mapping is not
        // filled from it.
        QCOMPARE(s.cell_text(0, 4), QString());
        m["Geburtstag"] = "Geburtsdatum"; // as written in the file; it reads as Geburtstag
        s = services::load_students_df({a}, m);
        QCOMPARE(s.cell_text(0, 4), QString("12.03.2012"));
    }

    void incomplete_mapping_is_refused() {
        const QString a = file("l.csv", "Vorname;Nachname;Klasse;Geschlecht\nA;B;5a;w\n");
        auto m = full_mapping();
        // A header made of blanks counts as not mapped, just like the key removed on the next
        // line. The message lists both, in field order.
        m["Vorname"] = "  ";
        m.remove("Geschlecht");
        try {
            services::load_students_df({a}, m);
            QFAIL("expected a failure");
        } catch (const core::DataError& e) {
            QCOMPARE(e.message(), QString("Spaltenzuordnung unvollständig: Vorname, Geschlecht"));
        }
    }

    void mapping_to_an_absent_column_names_it() {
        const QString a = file("l2.csv", "Vorname;Nachname;Klasse;Geschlecht\nA;B;5a;w\n");
        auto m = full_mapping();
        // The mapping is complete but points to a header the file lacks. The file's own Klasse
        // column is not used in its place; the user is told the name that was not found.
        m["Klasse"] = "Lerngruppe";
        try {
            services::load_students_df({a}, m);
            QFAIL("expected a failure");
        } catch (const core::DataError& e) {
            QVERIFY(e.message().contains("Lerngruppe"));
        }
    }

    void each_list_is_mapped_by_its_own_columns() {
        // The mapping comes from the first list; the second names its columns otherwise.
        const QString a = file("erste.csv", "Vorname;Nachname;Klasse;Geschlecht;Geburtstag\n"
                                            "Anna;Muster;5a;w;12.03.2012\n");
        // None of the mapped headers occurs here, so this list's columns are found by their own
        // names. It has no birthday column, which is allowed but leads to a notice.
        const QString b = file("zweite.csv", "First Name;Surname;Class;Gender\n"
                                             "Ben;Kurz;5b;male\n");
        const services::StudentIntake intake = services::load_students({a, b}, full_mapping());
        const DataTable& s = intake.students;
        QCOMPARE(s.row_count(), 2);
        QCOMPARE((QStringList{s.cell_text(1, 0), s.cell_text(1, 1), s.cell_text(1, 2),
                              s.cell_text(1, 3), s.cell_text(1, 4)}),
                 (QStringList{"Ben", "Kurz", "5b", "m", ""}));
        // Only the second list is named, because the first one has the birthday that the mapping
        // asks for.
        QCOMPARE(intake.notices, QStringList{"Die Schülerliste „zweite.csv“ hat keine Spalte für "
                                             "den Geburtstag; ihre Karten tragen keinen."});
        QVERIFY(intake.skipped.isEmpty());
    }

    void a_list_without_a_required_column_is_refused_data() {
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QString>("message");
        // "Name" alone is not accepted as the last name, so this list lacks a required field.
        QTest::newRow("one field")
            << QByteArray("Vorname;Name;Klasse;Geschlecht\nBen;Kurz;5b;m\n")
            << "Diese Schülerlisten haben keine Spalte für ein Pflichtfeld: „b.csv“ (Nachname). "
               "Bitte die Spaltenköpfe der Listen prüfen.";
        // All required fields a list lacks are named together, so the user can correct them in one
        // go.
        QTest::newRow("two fields")
            << QByteArray("Rufname;Nachname;Gruppe;Geschlecht\nBen;Kurz;5b;m\n")
            << "Diese Schülerlisten haben keine Spalte für ein Pflichtfeld: „b.csv“ (Vorname, "
               "Klasse). Bitte die Spaltenköpfe der Listen prüfen.";
    }
    void a_list_without_a_required_column_is_refused() {
        QFETCH(QByteArray, second);
        QFETCH(QString, message);
        // This list is complete, so the refusal comes from the second one alone and the message
        // must not name this file.
        const QString a = file("a.csv", "Vorname;Nachname;Klasse;Geschlecht\nAnna;Muster;5a;w\n");
        const QString b = file("b.csv", second);
        QString kind;
        // The helper returns the message and writes the exception's type name into kind, so one
        // call checks both.
        QCOMPARE(test::error_message(
                     [&] {
                         services::load_students({a, b}, without_birthday());
                     },
                     &kind),
                 message);
        QCOMPARE(kind, QString("DataError"));
    }

    void rows_left_out_are_counted_per_list() {
        // Only Anna is kept. The row of Kurz lacks both first name and class but is counted once,
        // under the first name, so 1 + 1 + 1 matches the 3 rows reported. The blank row is not
        // counted at all.
        const QString a = file("eins.csv", "Vorname;Nachname;Klasse;Geschlecht\n"
                                           "Anna;Muster;5a;w\n"
                                           "Ben;;5a;m\n"
                                           ";Kurz;;m\n"
                                           "Cem;Lang;;m\n"
                                           ";;;;\n");
        // Anna repeats the first list, Dana is new, and Emil's class is a single blank, which
        // counts as empty.
        const QString b = file("zwei.csv", "Vorname;Nachname;Klasse;Geschlecht\n"
                                           "Anna;Muster;5a;w\n"
                                           "Dana;Lang;5b;w\n"
                                           "Emil;Lang; ;m\n");
        const QString c = file("drei.csv", "Vorname;Nachname;Klasse;Geschlecht\n"
                                           "Anna;Muster;5a;W\n"
                                           "Anna;Muster;5a;w\n");
        const services::StudentIntake intake =
            services::load_students({a, b, c}, without_birthday());
        QCOMPARE(intake.students.row_count(), 2);
        // Lists come in reading order, each with its incomplete rows before its duplicates. One
        // row and several rows need different German sentences, so both forms appear here.
        QCOMPARE(intake.skipped,
                 (QStringList{"„eins.csv“: 3 Zeilen ohne Vorname, Nachname oder Klasse "
                              "übersprungen (1 ohne Vorname, 1 ohne Nachname, 1 ohne Klasse).",
                              "„zwei.csv“: 1 Zeile ohne Vorname, Nachname oder Klasse "
                              "übersprungen (1 ohne Klasse).",
                              "„zwei.csv“: 1 Zeile gleicht einem schon gelesenen Schüler und "
                              "wurde nur einmal übernommen.",
                              "„drei.csv“: 2 Zeilen gleichen schon gelesenen Schülern und wurden "
                              "nur einmal übernommen."}));
        QVERIFY(intake.notices.isEmpty());
        // The same rows one by one, for the data check; and the list of every student.
        QStringList rows;
        // An empty missing_field marks a duplicate. The values are the cleaned five fields, so the
        // unmapped birthday shows as an empty part after the last bar.
        for (const services::SkippedStudentRow& row : intake.skipped_rows) {
            rows << QFileInfo(row.path).fileName() + ": " + row.values.join(u'|') + " / " +
                        (row.missing_field.isEmpty() ? QString("doppelt") : row.missing_field);
        }
        QCOMPARE(rows,
                 (QStringList{"eins.csv: Ben||5a|m| / Nachname", "eins.csv: |Kurz||m| / Vorname",
                              "eins.csv: Cem|Lang||m| / Klasse", "zwei.csv: Emil|Lang||m| / Klasse",
                              "zwei.csv: Anna|Muster|5a|w| / doppelt",
                              "drei.csv: Anna|Muster|5a|w| / doppelt",
                              "drei.csv: Anna|Muster|5a|w| / doppelt"}));
        // One entry per student kept: Anna comes from the first list, Dana from the second. Later
        // duplicates do not change where a student came from.
        QCOMPARE(intake.student_lists, (QStringList{a, b}));
    }

    void lists_without_rows_give_no_students_even_unmapped() {
        const QString a = file("l3.csv", "Vorname;Nachname\n");
        // With rows, an empty mapping would be refused. Without rows there is nothing to map, so
        // neither the mapping nor the lacking class column matters.
        QCOMPARE(services::load_students_df({a}, {}).row_count(), 0);
    }
};

// Supplies main() with a core application and no display. The moc include below is needed because
// the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestLoaders)
#include "tst_loaders.moc"
