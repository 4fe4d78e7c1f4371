#pragma once

#include "fxl_modern/core/data_table.h"
#include "fxl_modern/core/student_mapping.h"

#include <QStringList>

namespace fxl::services {

// One results file's share of a raw results table: its rows follow those of the files before it.
struct SourceFile {
    QString path;
    int rows = 0;
};

// A cell of Endwert or Ergebnis_Wert whose text is no number; the table holds it as missing.
struct UnreadValue {
    int row = -1; // row of the raw results table
    QString column;
    QString text;
};

// The raw results table, where its rows came from, and the results it could not read as numbers.
struct RawResults {
    core::DataTable table;
    QList<SourceFile> sources;
    QList<UnreadValue> unread_values;
};

// All results exports read, normalised and concatenated; numeric columns converted. Throws the
// reader's error for the first file that cannot be read.
RawResults load_eval_raw(const QStringList& paths);
// The table of load_eval_raw.
core::DataTable load_eval_raw_df(const QStringList& paths);

// A results file that could not be read, with the reader's German sentence (naming the file).
struct UnreadableFile {
    QString path;
    QString cause;
};

// The results files read one by one, as load_eval_raw reads them: the raw results of the files
// that could be read, which of them were, and the others with their cause. Never throws for a
// file.
struct EvalReading : RawResults {
    QStringList readable;
    QList<UnreadableFile> unreadable;
};
EvalReading read_eval_files(const QStringList& paths);

// The source file of a row of a raw results table; null when the sources do not reach it.
const SourceFile* source_of_row(const QList<SourceFile>& sources, int row);

// Proposes a column for each of the five target fields (or the empty text).
core::StudentMapping auto_map_columns(const QStringList& columns);

// A row of a student list that the intake did not take as a student of its own.
struct SkippedStudentRow {
    QString path;       // the list
    QStringList values; // Vorname, Nachname, Klasse, Geschlecht, Geburtstag as read (trimmed)
    // The first of Vorname, Nachname, Klasse that is empty; empty for a row equal to a student
    // read before.
    QString missing_field;
};

// The student lists as the QR export takes them, and what the intake left out.
struct StudentIntake {
    // Vorname, Nachname, Klasse, Geschlecht, Geburtstag as text, one row per distinct student.
    core::DataTable students;
    // The list of every row of `students`.
    QStringList student_lists;
    // Per list, a German sentence for its rows left out: without Vorname, Nachname or Klasse
    // (counted by the first of these that is empty; rows with no text at all are no students),
    // and rows equal to a student read before.
    QStringList skipped;
    // The same rows one by one: those without a required field, then the repeated ones, each in
    // list and line order.
    QList<SkippedStudentRow> skipped_rows;
    // Other sentences: a list without a column for the birthday that the mapping names.
    QStringList notices;
};

// Reads every list by its own columns: a field takes the column the mapping names where the
// list has it, else the column the automatic mapping finds in that list. Throws DataError
// "Spaltenzuordnung unvollständig: …" for unmapped fields, MissingColumnError for a mapped
// column that no list has, and DataError naming each list and required field that has no column.
StudentIntake load_students(const QStringList& paths, const core::StudentMapping& mapping);

// The student table of load_students.
core::DataTable load_students_df(const QStringList& paths, const core::StudentMapping& mapping);

} // namespace fxl::services
