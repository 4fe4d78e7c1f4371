#pragma once

#include "fxl_modern/core/data_table.h"
#include "fxl_modern/core/student_mapping.h"

#include <QStringList>

namespace fxl::services {

// All results exports read, normalised and concatenated; numeric columns converted. Throws the
// reader's error for the first file that cannot be read.
core::DataTable load_eval_raw_df(const QStringList& paths);

// A results file that could not be read, with the reader's German sentence (naming the file).
struct UnreadableFile {
    QString path;
    QString cause;
};

// The results files read one by one, as load_eval_raw_df reads them: the table of the files that
// could be read, which of them were, and the others with their cause. Never throws for a file.
struct EvalReading {
    core::DataTable table;
    QStringList readable;
    QList<UnreadableFile> unreadable;
};
EvalReading read_eval_files(const QStringList& paths);

// Proposes a column for each of the five target fields (or the empty text).
core::StudentMapping auto_map_columns(const QStringList& columns);

// The student lists as the QR export takes them, and what the intake left out.
struct StudentIntake {
    // Vorname, Nachname, Klasse, Geschlecht, Geburtstag as text, one row per distinct student.
    core::DataTable students;
    // Per list, a German sentence for its rows left out: without Vorname, Nachname or Klasse
    // (counted by the first of these that is empty; rows with no text at all are no students),
    // and rows equal to a student read before.
    QStringList skipped;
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
