/*
 * Reads results exports and student lists from CSV into tables with normalised headers. Results
 * files are read one by one and joined in path order; the row count kept per file lets
 * source_of_row lead a joined row back to its file. Reading either stops at the first error or
 * collects the errors, and both ways end in finish_raw. Student lists stay apart until each has
 * its own column per field; then their complete rows go into one table, from which repeated
 * students are dropped.
 */
#include "fxl_modern/services/loaders.h"

#include "fxl_modern/core/canonical_columns.h"
#include "fxl_modern/core/column_names.h"
#include "fxl_modern/core/csv_reader.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/number_syntax.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <exception>
#include <utility>
#include <vector>

namespace fxl::services {

using core::Cell;
using core::DataTable;

namespace {

DataTable read_normalized(const QString& path) {
    return core::normalize_columns(core::read_csv_smart(path));
}

// The results columns whose texts are read with a decimal comma too: they carry the results,
// which a German spreadsheet program saves as "27,38".
bool carries_results(const QString& column) {
    return column == QLatin1String(core::col::kEndwert) ||
           column == QLatin1String(core::col::kErgebnisWert);
}

// The tables of the results files (each with its path) concatenated, with the columns that
// carry numbers converted.
RawResults finish_raw(const QStringList& paths, std::vector<DataTable> tables) {
    RawResults raw;
    // Pairs paths and tables by index, so both must have the same length and order. The row counts
    // have to be taken here, before the tables are moved into the joined one.
    for (size_t i = 0; i < tables.size(); ++i) {
        raw.sources.push_back({paths[static_cast<qsizetype>(i)], tables[i].row_count()});
    }
    raw.table = DataTable::concat(std::move(tables));
    if (raw.table.empty()) {
        return raw;
    }
    DataTable& table = raw.table;
    table = core::normalize_columns(std::move(table));
    // The counts and attempt numbers are whole numbers either way.
    using core::NumberReading;
    static const std::vector<QString> numeric{core::col::kEndwert, core::col::kErgebnisWert,
                                              core::col::kBesteN,  core::col::kMaxVersuche,
                                              core::col::kVersuch, QStringLiteral("Schrittweite")};
    for (const QString& name : numeric) {
        const int col = table.column_index(name);
        // An export need not have all of these columns; an absent one is passed over.
        if (col < 0) {
            continue;
        }
        const bool results = carries_results(name);
        // Shared with the table until the conversion changes it: the texts as read.
        const DataTable before = results ? table : DataTable();
        core::convert_column_to_numbers(
            table, col, results ? NumberReading::PointOrComma : NumberReading::Point);
        if (!results) {
            continue;
        }
        const auto& texts = before.column(col).cells;
        const auto& numbers = table.column(col).cells;
        for (size_t r = 0; r < texts.size(); ++r) {
            // A cell that was text before and is missing afterwards could not be read as a number.
            // A "27,38" that became a number is not listed, nor is a cell that held no text to
            // begin with. The row index counts through the joined table, as source_of_row expects
            // it.
            if (core::is_text(texts[r]) && core::is_missing(numbers[r])) {
                raw.unread_values.push_back(
                    {static_cast<int>(r), name, core::text_of(texts[r]).trimmed()});
            }
        }
    }
    return raw;
}

// The column a mapping names: the name itself, or, when the lists spell it differently, the
// column it becomes once its header is normalised.
int mapped_column(const DataTable& table, const QString& name) {
    int idx = table.column_index(name);
    // The exact name wins. A name that the canonical map does not know either leaves the index
    // negative, which load_students takes as "this list has no such column".
    if (idx < 0) {
        const QString canonical = core::_CANON_MAP().value(core::normalize_header_key(name));
        if (!canonical.isEmpty()) {
            idx = table.column_index(canonical);
        }
    }
    return idx;
}

QString cell_trimmed(const DataTable& table, int row, int col) {
    return table.cell_text(row, col).trimmed();
}

const QString kBirthday = QStringLiteral("Geburtstag");

QString file_label(const QString& path) {
    return QStringLiteral("„%1“").arg(QFileInfo(path).fileName());
}

// "„b.csv“: 3 Zeilen ohne Vorname, Nachname oder Klasse übersprungen (2 ohne Klasse, 1 ohne
// Nachname)."; empty when the list left none out.
QString left_out_sentence(const QString& file, const std::array<int, 3>& counts) {
    // The order must match the index into counts, which load_students sets to the position of the
    // first empty field.
    static const QStringList names{QStringLiteral("Vorname"), QStringLiteral("Nachname"),
                                   QStringLiteral("Klasse")};
    int total = 0;
    QStringList parts;
    for (size_t f = 0; f < counts.size(); ++f) {
        // Counts of {0, 1, 2} make a total of 3 and the parts "1 ohne Nachname" and "2 ohne
        // Klasse"; a count of zero adds no part.
        if (counts[f] > 0) {
            total += counts[f];
            parts.push_back(
                QStringLiteral("%1 ohne %2").arg(counts[f]).arg(names[static_cast<qsizetype>(f)]));
        }
    }
    if (total == 0) {
        return QString();
    }
    // The three texts go in with a single arg call, so a "%2" inside a file name is not taken for
    // a placeholder.
    return QStringLiteral("%1: %2 ohne Vorname, Nachname oder Klasse übersprungen (%3).")
        .arg(file, total == 1 ? QStringLiteral("1 Zeile") : QStringLiteral("%1 Zeilen").arg(total),
             parts.join(QStringLiteral(", ")));
}

} // namespace

RawResults load_eval_raw(const QStringList& paths) {
    std::vector<DataTable> tables;
    tables.reserve(static_cast<size_t>(paths.size()));
    for (const auto& path : paths) {
        // An error from the reader leaves the function here, before anything is joined: the caller
        // gets all files or none.
        tables.push_back(read_normalized(path));
    }
    return finish_raw(paths, std::move(tables));
}

DataTable load_eval_raw_df(const QStringList& paths) {
    return load_eval_raw(paths).table;
}

EvalReading read_eval_files(const QStringList& paths) {
    EvalReading reading;
    std::vector<DataTable> tables;
    for (const auto& path : paths) {
        try {
            // The path is noted only after its table has been stored. When reading throws, neither
            // list grows, so both stay in step as finish_raw needs them.
            tables.push_back(read_normalized(path));
            reading.readable.push_back(path);
        } catch (const std::exception& e) {
            reading.unreadable.push_back({path, core::error_message(e)});
        }
    }
    // Assigns only the RawResults part of the reading; the readable and unreadable lists collected
    // above stay as they are.
    static_cast<RawResults&>(reading) = finish_raw(reading.readable, std::move(tables));
    return reading;
}

const SourceFile* source_of_row(const QList<SourceFile>& sources, int row) {
    int first = 0;
    for (const SourceFile& source : sources) {
        // With files of 3 and 2 rows, row 3 is outside 0 to 2, first moves to 3, and the row falls
        // into the second file's range of 3 to 4. A file without rows matches nothing. The pointer
        // returned refers into the caller's list and is valid only as long as that list is
        // unchanged.
        if (row >= first && row < first + source.rows) {
            return &source;
        }
        first += source.rows;
    }
    return nullptr;
}

core::StudentMapping auto_map_columns(const QStringList& columns) {
    // The order of the words is their priority: each word is tried on all columns before the next
    // one. With the columns "Last" and "Nachname", the field Nachname takes the second column,
    // because "nachname" is tried before "last".
    static const QList<QPair<QString, QStringList>> keywords{
        {QStringLiteral("Vorname"), {QStringLiteral("vorname"), QStringLiteral("first")}},
        {QStringLiteral("Nachname"),
         {QStringLiteral("nachname"), QStringLiteral("nachn"), QStringLiteral("last"),
          QStringLiteral("surname")}},
        {QStringLiteral("Klasse"), {QStringLiteral("klasse"), QStringLiteral("class")}},
        {QStringLiteral("Geschlecht"), {QStringLiteral("geschlecht"), QStringLiteral("gender")}},
        {QStringLiteral("Geburtstag"), {QStringLiteral("geburt"), QStringLiteral("birth")}},
    };
    QStringList compared;
    compared.reserve(columns.size());
    for (const auto& c : columns) {
        compared.push_back(c.trimmed().toLower());
    }
    core::StudentMapping mapping;
    for (const auto& [field, words] : keywords) {
        QString found;
        for (const auto& word : words) {
            for (int i = 0; i < compared.size() && found.isEmpty(); ++i) {
                // A word may stand anywhere in the header, and a column already proposed is not
                // set aside, so one header such as "Vorname Nachname" is proposed for both fields.
                if (compared[i].contains(word)) {
                    // Takes the header as it was given, not the lower-case copy, so the proposal
                    // can be looked up by name in the table.
                    found = columns[i];
                }
            }
            if (!found.isEmpty()) {
                break;
            }
        }
        // A field without a match is entered too, with the empty text, so the mapping has a key
        // for each field.
        mapping.insert(field, found);
    }
    return mapping;
}

StudentIntake load_students(const QStringList& paths, const core::StudentMapping& mapping) {
    const QStringList& fields = core::student_target_fields();
    StudentIntake intake;
    // The columns are created first so that an intake without any student still returns a table
    // with all of its columns.
    for (const auto& f : fields) {
        intake.students.add_column(f);
    }
    std::vector<DataTable> lists;
    lists.reserve(static_cast<size_t>(paths.size()));
    bool any_rows = false;
    for (const auto& path : paths) {
        lists.push_back(core::normalize_columns(core::read_csv_smart(path)));
        any_rows = any_rows || lists.back().row_count() > 0;
    }
    // Without a single row the mapping is not checked at all, so an incomplete one is no error
    // here.
    if (!any_rows) {
        return intake;
    }
    const QStringList unmapped = core::missing_required_fields(mapping);
    if (!unmapped.isEmpty()) {
        throw core::DataError(QStringLiteral("Spaltenzuordnung unvollständig: ") +
                              unmapped.join(QStringLiteral(", ")));
    }

    // The source column of every field in every list that has rows.
    const int n_fields = static_cast<int>(fields.size());
    // Here -1 means that the list has no column for the field. The table is filled in two rounds:
    // first by the mapped names, then, for the gaps, by the automatic rule for each list.
    std::vector<std::vector<int>> source(lists.size(), std::vector<int>(n_fields, -1));
    QStringList refused;
    for (int f = 0; f < n_fields; ++f) {
        const QString name = mapping.value(fields[f]).trimmed();
        if (name.isEmpty()) {
            continue; // only the birthday may stay unmapped
        }
        bool named_somewhere = false;
        for (size_t i = 0; i < lists.size(); ++i) {
            source[i][f] = mapped_column(lists[i], name);
            // Lists without rows count here as well: a header alone is enough for the mapped name
            // to be accepted.
            named_somewhere = named_somewhere || source[i][f] >= 0;
        }
        if (!named_somewhere) {
            throw core::MissingColumnError(
                QStringLiteral("Die zugeordnete Spalte „%1“ (für %2) gibt es in keiner der "
                               "Schülerlisten.")
                    .arg(name, fields[f]));
        }
    }
    for (size_t i = 0; i < lists.size(); ++i) {
        // A list without rows has nothing to read, so its missing columns are neither reported nor
        // refused.
        if (lists[i].row_count() == 0) {
            continue;
        }
        // A list whose headers differ from the first one's: the automatic rule finds its own.
        const core::StudentMapping own = auto_map_columns(lists[i].column_names());
        QStringList lacking;
        for (int f = 0; f < n_fields; ++f) {
            // A column found by its mapped name is not replaced. A birthday left unmapped also
            // stays without a column, even where the automatic rule would find one.
            if (source[i][f] >= 0 || mapping.value(fields[f]).trimmed().isEmpty()) {
                continue;
            }
            const QString found = own.value(fields[f]);
            source[i][f] = found.isEmpty() ? -1 : lists[i].column_index(found);
            if (source[i][f] < 0) {
                lacking.push_back(fields[f]);
            }
        }
        const QString file = file_label(paths[static_cast<qsizetype>(i)]);
        // The birthday is optional, so its absence gives only a notice. It must be taken out of
        // lacking before the check below, which refuses the list for whatever is left.
        if (lacking.contains(kBirthday)) {
            intake.notices.push_back(
                QStringLiteral("Die Schülerliste %1 hat keine Spalte für den Geburtstag; ihre "
                               "Karten tragen keinen.")
                    .arg(file));
            lacking.removeAll(kBirthday);
        }
        if (!lacking.isEmpty()) {
            refused.push_back(
                QStringLiteral("%1 (%2)").arg(file, lacking.join(QStringLiteral(", "))));
        }
    }
    // Thrown only after all lists have been checked, so that one message names each list concerned
    // with its missing fields.
    if (!refused.isEmpty()) {
        throw core::DataError(
            QStringLiteral("Diese Schülerlisten haben keine Spalte für ein Pflichtfeld: %1. Bitte "
                           "die Spaltenköpfe der Listen prüfen.")
                .arg(refused.join(QStringLiteral("; "))));
    }

    const int sex = static_cast<int>(fields.indexOf(QStringLiteral("Geschlecht")));
    std::vector<std::vector<Cell>> cols(fields.size());
    std::vector<int> list_of; // list of every row taken
    std::vector<std::array<int, 3>> left_out(lists.size(), {0, 0, 0});
    for (size_t i = 0; i < lists.size(); ++i) {
        const DataTable& list = lists[i];
        for (int r = 0; r < list.row_count(); ++r) {
            // Sized for the five target fields; the loop below writes one entry per field, so a
            // further field needs a larger array here.
            QString values[5];
            bool any_text = false;
            for (int f = 0; f < n_fields; ++f) {
                values[f] = source[i][f] < 0 ? QString() : cell_trimmed(list, r, source[i][f]);
                any_text = any_text || !values[f].isEmpty();
            }
            QString& g = values[sex];
            // Brings the spellings together before rows are compared: "Male" and "M" both become
            // "m", so they do not keep two otherwise equal rows apart. Values other than "male"
            // and "female" are only lower-cased.
            g = g.toLower();
            if (g == QLatin1String("male")) {
                g = QStringLiteral("m");
            } else if (g == QLatin1String("female")) {
                g = QStringLiteral("w");
            }
            // Looks only at the first three fields, which relies on Vorname, Nachname and Klasse
            // leading the field order. The first empty one counts: a row lacking both Vorname and
            // Klasse is counted once, at index 0.
            const auto empty =
                std::find_if(values, values + 3, [](const QString& v) { return v.isEmpty(); });
            if (empty != values + 3) {
                // any_text covers all fields, so a row with nothing but a birthday is reported as
                // lacking Vorname, while a wholly blank line is dropped without a trace.
                if (any_text) {
                    const auto field = static_cast<size_t>(empty - values);
                    ++left_out[i][field];
                    intake.skipped_rows.push_back({paths[static_cast<qsizetype>(i)],
                                                   QStringList(values, values + n_fields),
                                                   fields[static_cast<qsizetype>(field)]});
                }
                continue;
            }
            for (int f = 0; f < n_fields; ++f) {
                cols[f].emplace_back(std::move(values[f]));
            }
            // Grows by one exactly when the columns do, so index r in list_of and row r of the
            // students table belong together.
            list_of.push_back(static_cast<int>(i));
        }
    }
    DataTable students;
    for (int f = 0; f < n_fields; ++f) {
        students.add_column(fields[f], std::move(cols[f]));
    }
    std::vector<int> repeated(lists.size(), 0);
    if (students.row_count() > 0) {
        // Rows are equal only when all five columns agree; two students who differ in the birthday
        // alone both stay. For rows A, B, A the firsts are 0 and 1, and row 2 is counted as a
        // repeat against the list it came from, not the list of the first A.
        const std::vector<int> firsts = students.first_of_equal_rows({0, 1, 2, 3, 4});
        std::vector<char> kept(list_of.size(), 0);
        for (int r : firsts) {
            kept[static_cast<size_t>(r)] = 1;
        }
        for (size_t r = 0; r < kept.size(); ++r) {
            repeated[static_cast<size_t>(list_of[r])] += kept[r] ? 0 : 1;
            if (!kept[r]) {
                // The texts were moved into the columns above, so the values are read back from
                // the table.
                QStringList values;
                for (int f = 0; f < n_fields; ++f) {
                    values.push_back(students.cell_text(static_cast<int>(r), f));
                }
                intake.skipped_rows.push_back(
                    {paths[static_cast<qsizetype>(list_of[r])], values, QString()});
            }
        }
        intake.students = students.take_rows(firsts);
        // Goes through the same firsts as take_rows, which keeps student_lists parallel to the
        // rows of the student table.
        for (int r : firsts) {
            intake.student_lists.push_back(paths[static_cast<qsizetype>(list_of[r])]);
        }
    }
    // The sentences follow the order of the lists, and within a list the incomplete rows come
    // before the repeated ones.
    for (size_t i = 0; i < lists.size(); ++i) {
        const QString file = file_label(paths[static_cast<qsizetype>(i)]);
        if (const QString s = left_out_sentence(file, left_out[i]); !s.isEmpty()) {
            intake.skipped.push_back(s);
        }
        if (repeated[i] > 0) {
            intake.skipped.push_back(
                repeated[i] == 1
                    ? QStringLiteral("%1: 1 Zeile gleicht einem schon gelesenen Schüler und wurde "
                                     "nur einmal übernommen.")
                          .arg(file)
                    : QStringLiteral("%1: %2 Zeilen gleichen schon gelesenen Schülern und wurden "
                                     "nur einmal übernommen.")
                          .arg(file, QString::number(repeated[i])));
        }
    }
    return intake;
}

DataTable load_students_df(const QStringList& paths, const core::StudentMapping& mapping) {
    return load_students(paths, mapping).students;
}

} // namespace fxl::services
