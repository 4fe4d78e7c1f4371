/*
 * Looks through a finished evaluation for data a person should look at again and collects it as
 * findings, with a summary text for kinds that have one. Three read-only views are built first:
 * Students over the summary, Rows linking result rows to files and students, and Disciplines
 * recording who has a number where. The check functions then run in turn and append to one shared
 * DataFindings; the comparison with the student lists runs only if with_roster loaded them. Plain
 * ints serve as summary rows, result rows, list rows and discipline positions, so take care not to
 * mix them.
 */
#include "fxl_modern/services/data_check.h"

#include "fxl_modern/core/column_names.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/group_functions.h"
#include "fxl_modern/core/natural_sort.h"
#include "fxl_modern/services/ranking_engine.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

namespace fxl::services {

namespace {

namespace col = core::col;
using core::Cell;
using core::DataTable;

QString quoted(const QString& text) {
    return QStringLiteral("„%1“").arg(text);
}

QString file_name(const QString& path) {
    return QFileInfo(path).fileName();
}

bool blank(const QString& text) {
    return text.trimmed().isEmpty();
}

// A number the ranking takes as a value.
bool is_value(const Cell& cell) {
    return core::is_number(cell) && !std::isnan(core::number_of(cell));
}

// "1 Schüler", "2 Schüler": the count of students as a list of groups names it.
QString students_text(int n) {
    return QStringLiteral("%1 Schüler").arg(n);
}

// A name or class as two people would write it for the same student: without regard to case,
// blanks and the form of accented letters.
QString loose(const QString& text) {
    // Only a combining mark (from U+0300 on) can make a text that is not yet in composed form.
    const bool plain =
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x300; });
    // Composing comes before lowering, so an ä typed as a plus a combining mark equals the single
    // character. Text without such marks skips this step.
    const QString folded = (plain ? text : text.normalized(QString::NormalizationForm_C)).toLower();
    QString out;
    out.reserve(folded.size());
    for (const QChar c : folded) {
        // Blanks are dropped everywhere, not only at the ends, so "5 A" and "5a" become the same.
        if (!c.isSpace()) {
            out.push_back(c);
        }
    }
    return out;
}

// A student as two lists or stations would write the same one: the names, and the names with
// the class.
struct LooseIdentity {
    // The first names and last name in loose form, without the class; it finds the same person
    // under another class.
    QString name;
    QString full;
    QString klasse;
};

LooseIdentity loose_identity(const QString& vorname, const QString& nachname,
                             const QString& klasse) {
    LooseIdentity id;
    id.klasse = loose(klasse);
    // The separator keeps the parts apart: without it "ab" with "c" and "a" with "bc" would give
    // the same key.
    id.name = loose(vorname) + QChar(0x1F) + loose(nachname);
    id.full = id.name + QChar(0x1F) + id.klasse;
    return id;
}

// The first `limit` items joined by ", ", then how many more there are.
QString list_with_rest(const QStringList& items, int limit = 6) {
    // With the default limit, eight items give the first six and then " und 2 weitere"; exactly
    // six are listed in full.
    if (items.size() <= limit) {
        return items.join(QStringLiteral(", "));
    }
    return items.mid(0, limit).join(QStringLiteral(", ")) +
           QStringLiteral(" und %1 weitere").arg(items.size() - limit);
}

// Counts under labels, in the order the labels first come.
class Tally {
public:
    // Adding 0 enters a label without counting anything. Callers use this to fix the order of
    // labels in advance or to note a label that has no count.
    void add(const QString& label, int n = 1) {
        if (!counts_.contains(label)) {
            order_.push_back(label);
        }
        counts_[label] += n;
    }
    bool empty() const { return order_.isEmpty(); }
    const QStringList& labels() const { return order_; }
    // An unknown label reads as 0 and is not entered.
    int operator[](const QString& label) const { return counts_.value(label); }
    // "Weitsprung: 2, Ballwurf: 1"
    QString text(const QString& separator = QStringLiteral(", ")) const {
        QStringList parts;
        for (const QString& label : order_) {
            parts.push_back(QStringLiteral("%1: %2").arg(label).arg(counts_.value(label)));
        }
        return parts.join(separator);
    }

private:
    QStringList order_;
    QHash<QString, int> counts_;
};

// The students of a summary, read by column name.
class Students {
public:
    // Looks every column up once. An absent one is kept as -1 and reads as empty text, so the
    // checks work on summaries that lack some columns. The table is held by reference and must
    // outlive this object.
    explicit Students(const DataTable& summary)
        : t_(summary)
        , vorname_(summary.column_index(col::kVorname))
        , nachname_(summary.column_index(col::kNachname))
        , klasse_(summary.column_index(col::kKlasse))
        , geschlecht_(summary.column_index(col::kGeschlecht))
        , geburtstag_(summary.column_index(col::kGeburtstag))
        , iso_(summary.column_index(col::kGeburtstagIso))
        , gruppe_(summary.column_index(col::kWertungsgruppe))
        , wertungsklasse_(summary.column_index(col::kWertungsklasse))
        , urkunde_(summary.column_index(col::kUrkunde)) {}

    int count() const { return t_.row_count(); }
    QString vorname(int s) const { return text(s, vorname_); }
    QString nachname(int s) const { return text(s, nachname_); }
    QString klasse(int s) const { return text(s, klasse_); }
    QString geschlecht(int s) const { return text(s, geschlecht_); }
    // The birthday as the results write it: Geburtstag, else Geburtstag_ISO.
    QString geburtstag(int s) const {
        // The choice depends on whether the column exists, not on the cell: an empty Geburtstag
        // stays empty even if the ISO column has a value.
        return geburtstag_ >= 0 ? text(s, geburtstag_) : text(s, iso_);
    }
    QString iso_birthday(int s) const { return text(s, iso_); }
    QString gruppe(int s) const { return text(s, gruppe_); }
    QString wertungsklasse(int s) const { return text(s, wertungsklasse_); }
    QString urkunde(int s) const { return text(s, urkunde_); }
    Cell sex_cell(int s) const { return geschlecht_ >= 0 ? t_.at(s, geschlecht_) : Cell(); }
    // Worked out once for every student, at the first question.
    const LooseIdentity& loose_id(int s) const {
        // Filled completely in one go, so references handed out stay valid afterwards. The first
        // call writes to the cache although the method is const, so it must not be made from
        // several threads at once.
        if (ids_.empty()) {
            ids_.reserve(static_cast<size_t>(count()));
            for (int i = 0; i < count(); ++i) {
                ids_.push_back(loose_identity(vorname(i), nachname(i), klasse(i)));
            }
        }
        return ids_[static_cast<size_t>(s)];
    }

    // Fills in who the finding is about; the caller adds the discipline, file and remark.
    Finding finding(FindingKind kind, int s) const {
        Finding f;
        f.kind = kind;
        f.nachname = nachname(s);
        f.vorname = vorname(s);
        f.klasse = klasse(s);
        f.geschlecht = geschlecht(s);
        f.geburtstag = geburtstag(s);
        f.wertungsklasse = wertungsklasse(s);
        return f;
    }

    // Class (numbers inside by value), then last and first name, without regard to case.
    void sort(std::vector<int>& students) const {
        // The keys are made once per student instead of in every comparison.
        struct Keyed {
            core::NaturalKey klasse;
            QString nachname;
            QString vorname;
            int student;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(students.size());
        for (int s : students) {
            keyed.push_back(
                Keyed{core::NaturalKey(klasse(s)), nachname(s).toLower(), vorname(s).toLower(), s});
        }
        // Being stable, the sort leaves students with equal class and names in summary order.
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& x, const Keyed& y) {
            if (const int c = x.klasse.compare(y.klasse); c != 0) {
                return c < 0;
            }
            if (const int c = x.nachname.compare(y.nachname); c != 0) {
                return c < 0;
            }
            return x.vorname < y.vorname;
        });
        for (size_t i = 0; i < keyed.size(); ++i) {
            students[i] = keyed[i].student;
        }
    }

private:
    QString text(int s, int c) const { return c < 0 ? QString() : t_.cell_text(s, c).trimmed(); }

    const DataTable& t_;
    int vorname_, nachname_, klasse_, geschlecht_, geburtstag_, iso_, gruppe_, wertungsklasse_,
        urkunde_;
    mutable std::vector<LooseIdentity> ids_;
};

// Where every row of the results came from, and whose it is.
class Rows {
public:
    // Relies on clean_long holding the rows file after file in the order of sources. With 3 rows
    // from the first file and 2 from the second, rows 0 to 2 belong to file 0 and rows 3 and 4 to
    // file 1. Rows beyond the stated counts keep -1, for no known file.
    Rows(const EvaluationResult& result, int students)
        : result_(result)
        , count_(result.clean_long.row_count()) {
        file_of_.assign(static_cast<size_t>(count_), -1);
        int row = 0;
        for (qsizetype f = 0; f < result.sources.size(); ++f) {
            for (int i = 0; i < result.sources[f].rows && row < count_; ++i, ++row) {
                file_of_[static_cast<size_t>(row)] = static_cast<int>(f);
            }
        }
        student_of_.assign(static_cast<size_t>(count_), -1);
        // The mapping is used only if it has one entry per result row; otherwise no row is
        // assigned to a student.
        if (result.summary_row_of.size() == static_cast<size_t>(count_)) {
            for (int r = 0; r < count_; ++r) {
                const int s = result.summary_row_of[static_cast<size_t>(r)];
                // An index outside the summary becomes -1, so a non-negative student() can be used
                // as a summary row without another check.
                student_of_[static_cast<size_t>(r)] = s >= 0 && s < students ? s : -1;
            }
        }
    }

    int count() const { return count_; }
    int student(int row) const { return student_of_[static_cast<size_t>(row)]; }
    QString file(int row) const {
        const int f = row >= 0 && row < count_ ? file_of_[static_cast<size_t>(row)] : -1;
        return f < 0 ? QString() : file_name(result_.sources[f].path);
    }
    // The file names of the rows of each of the given students, in file order.
    QHash<int, QStringList> files_of(const QSet<int>& students) const {
        // Goes through the rows once for the whole set rather than once per student, which is why
        // callers collect the students first.
        QHash<int, QStringList> files;
        for (int r = 0; r < count_; ++r) {
            const int s = student(r);
            if (s < 0 || !students.contains(s)) {
                continue;
            }
            const QString name = file(r);
            QStringList& list = files[s];
            if (!name.isEmpty() && !list.contains(name)) {
                list.push_back(name);
            }
        }
        return files;
    }

private:
    const EvaluationResult& result_;
    int count_;
    std::vector<int> file_of_;
    std::vector<int> student_of_;
};

// The disciplines of the results: every named one, the ranked ones in their order, and for
// every student and ranked discipline whether the student has a number there.
class Disciplines {
public:
    // Reads the ranked names first, since classifying a result row depends on them, and then fills
    // the per-student flags. The rows object is needed only during construction.
    Disciplines(const EvaluationResult& result, const Rows& rows, int students) {
        const DataTable& info = result.discipline_info_df;
        const int info_col = info.column_index(col::kDisziplin);
        for (int r = 0; info_col >= 0 && r < info.row_count(); ++r) {
            // The size before the push is the position the name is about to get, so hash and list
            // agree.
            ranked_index_.insert(info.cell_text(r, info_col), static_cast<int>(ranked_.size()));
            ranked_.push_back(info.cell_text(r, info_col));
        }
        const DataTable& clean = result.clean_long;
        const int disc_col = clean.column_index(col::kDisziplin);
        of_row_.assign(static_cast<size_t>(rows.count()), QString());
        ranked_of_row_.assign(static_cast<size_t>(rows.count()), -1);
        for (int r = 0; disc_col >= 0 && r < rows.count(); ++r) {
            const Cell& cell = clean.at(r, disc_col);
            // As the ranking takes them: a blank name belongs to no discipline.
            if (!core::is_text(cell) || core::text_of(cell).trimmed().isEmpty()) {
                continue;
            }
            const QString& name = core::text_of(cell);
            of_row_[static_cast<size_t>(r)] = name;
            // The name is matched as it stands, untrimmed and with its case, so it must equal the
            // ranked name exactly.
            ranked_of_row_[static_cast<size_t>(r)] = ranked_index_.value(name, -1);
            if (!ranked_index_.contains(name) && !unranked_.contains(name)) {
                unranked_.push_back(name);
            }
        }
        // Ignores case; names that differ only in case stay in the order they first came.
        std::stable_sort(unranked_.begin(), unranked_.end(),
                         [](const QString& a, const QString& b) {
                             return a.compare(b, Qt::CaseInsensitive) < 0;
                         });

        // One flat table with a cell per student and ranked discipline, addressed through index().
        const size_t cells = static_cast<size_t>(students) * static_cast<size_t>(ranked_.size());
        has_value_.assign(cells, 0);
        has_final_.assign(cells, 0);
        const int final_col = clean.column_index(col::kEndwert);
        const int attempt_col = clean.column_index(col::kErgebnisWert);
        for (int r = 0; r < rows.count(); ++r) {
            const int d = ranked_of_row_[static_cast<size_t>(r)];
            const int s = rows.student(r);
            if (d < 0 || s < 0) {
                continue;
            }
            const bool final_number = final_col >= 0 && is_value(clean.at(r, final_col));
            const bool attempt_number = attempt_col >= 0 && is_value(clean.at(r, attempt_col));
            const size_t i = index(s, d);
            // Several rows can belong to the same student and discipline, so flags are only ever
            // raised. A final value sets both flags, hence has_final implies has_value.
            has_final_[i] = has_final_[i] || final_number;
            has_value_[i] = has_value_[i] || final_number || attempt_number;
        }
    }

    const QStringList& ranked() const { return ranked_; }
    const QStringList& unranked() const { return unranked_; }
    // The discipline of a row ("" for none), and its index among the ranked ones (-1: none).
    const QString& of_row(int row) const { return of_row_[static_cast<size_t>(row)]; }
    int ranked_of_row(int row) const { return ranked_of_row_[static_cast<size_t>(row)]; }
    // The ranking found a number for the student: an Endwert, else an attempt.
    bool has_value(int s, int d) const { return has_value_[index(s, d)] != 0; }
    bool has_final(int s, int d) const { return has_final_[index(s, d)] != 0; }

private:
    // Students are the outer dimension: with 4 ranked disciplines, student 2 and discipline 1
    // share cell 2 * 4 + 1 = 9. Callers must pass a discipline position from 0 up, not the -1 of
    // an unranked row.
    size_t index(int s, int d) const {
        return static_cast<size_t>(s) * static_cast<size_t>(ranked_.size()) +
               static_cast<size_t>(d);
    }

    QStringList ranked_;
    QHash<QString, int> ranked_index_;
    QStringList unranked_;
    std::vector<QString> of_row_;
    std::vector<int> ranked_of_row_;
    std::vector<char> has_value_;
    std::vector<char> has_final_;
};

// ---- The kinds -------------------------------------------------------------------------------

// Per file, the causes of its rows left out with their counts: "„a.csv“: 2 ohne Disziplin".
class FileCauses {
public:
    // Keeps the files in the order of their first problem and the causes within a file in the
    // order they first occur, because the hash itself has no dependable order.
    void add(const QString& file, const QString& cause) {
        if (!causes_.contains(file)) {
            files_.push_back(file);
        }
        causes_[file].add(cause);
    }
    QString text() const {
        QStringList parts;
        for (const QString& file : files_) {
            QStringList counted;
            const Tally& tally = causes_[file];
            for (const QString& cause : tally.labels()) {
                counted.push_back(tally[cause] > 0
                                      ? QStringLiteral("%1 %2").arg(tally[cause]).arg(cause)
                                      : cause);
            }
            parts.push_back(quoted(file) + QStringLiteral(": ") +
                            counted.join(QStringLiteral(", ")));
        }
        return parts.join(QStringLiteral("; "));
    }

private:
    QStringList files_;
    QHash<QString, Tally> causes_;
};

// Gathers three kinds of loss under one heading: whole files that could not be read, result rows
// without a discipline, and student list lines that were not taken over. Each gives its own
// finding, while FileCauses counts them per file for the summary.
void check_skipped_rows(const DataCheckOptions& options, const Rows& rows,
                        const Disciplines& disciplines, const Students& students,
                        DataFindings& out) {
    FileCauses causes;
    for (const UnreadableFile& file : options.unreadable_files) {
        Finding f;
        f.kind = FindingKind::SkippedRows;
        f.datei = file_name(file.path);
        f.angabe = QStringLiteral("Datei nicht ausgewertet: ") + file.cause;
        out.findings.push_back(f);
        causes.add(f.datei, QStringLiteral("nicht lesbar"));
    }
    for (int r = 0; r < rows.count(); ++r) {
        if (!disciplines.of_row(r).isEmpty()) {
            continue;
        }
        const int s = rows.student(r);
        // The row may belong to no known student; the finding then carries only the file and the
        // remark.
        Finding f = s >= 0 ? students.finding(FindingKind::SkippedRows, s) : Finding{};
        f.kind = FindingKind::SkippedRows;
        // The remark is about a row that was not ranked, so the student's ranking class is taken
        // off again.
        f.wertungsklasse.clear();
        f.datei = rows.file(r);
        f.angabe = QStringLiteral("Ergebniszeile ohne Disziplin – nicht gewertet");
        out.findings.push_back(f);
        causes.add(f.datei, QStringLiteral("ohne Disziplin"));
    }
    if (options.roster) {
        for (const SkippedStudentRow& row : options.roster->skipped_rows) {
            Finding f;
            f.kind = FindingKind::SkippedRows;
            // The positions are fixed: first name, last name, class, sex, birthday. A position
            // that is not there reads as empty.
            f.vorname = row.values.value(0);
            f.nachname = row.values.value(1);
            f.klasse = row.values.value(2);
            f.geschlecht = row.values.value(3);
            f.geburtstag = row.values.value(4);
            f.datei = file_name(row.path);
            // An empty missing_field marks a repeated line; otherwise it names the field whose
            // absence kept the line out.
            if (row.missing_field.isEmpty()) {
                f.angabe = QStringLiteral("Listenzeile doppelt – nur einmal übernommen");
                causes.add(f.datei, QStringLiteral("doppelt"));
            } else {
                f.angabe =
                    QStringLiteral("Listenzeile ohne %1 – nicht übernommen").arg(row.missing_field);
                causes.add(f.datei, QStringLiteral("ohne %1").arg(row.missing_field));
            }
            out.findings.push_back(f);
        }
    }
    // No text means nothing was left out, and then no summary entry is made.
    const QString text = causes.text();
    if (!text.isEmpty()) {
        out.summaries.insert(FindingKind::SkippedRows, text);
    }
}

void check_unreadable_results(const EvaluationResult& result, const Rows& rows,
                              const Disciplines& disciplines, const Students& students,
                              DataFindings& out) {
    // Per discipline: the unranked ones whole, the others result by result.
    QHash<QString, QList<const UnreadValue*>> by_discipline;
    // The hash keeps pointers into result.unread_values, so that list must stay unchanged for the
    // length of this function.
    for (const UnreadValue& value : result.unread_values) {
        // Values in rows without a discipline are left out, as check_skipped_rows already reports
        // those rows.
        if (value.row >= 0 && value.row < rows.count() &&
            !disciplines.of_row(value.row).isEmpty()) {
            by_discipline[disciplines.of_row(value.row)].push_back(&value);
        }
    }
    // Counts all result rows of the unranked disciplines, including empty ones, for the number in
    // the remark. The pass over the rows is skipped if every discipline was ranked.
    QHash<QString, int> results_of;
    if (!disciplines.unranked().isEmpty()) {
        for (int r = 0; r < rows.count(); ++r) {
            if (disciplines.ranked_of_row(r) < 0 && !disciplines.of_row(r).isEmpty()) {
                ++results_of[disciplines.of_row(r)];
            }
        }
    }
    Tally tally;
    // An unranked discipline gives one finding as a whole instead of one per student. The remark
    // depends on whether some unreadable text was found, which then serves as the example, or the
    // entries were just empty.
    for (const QString& name : disciplines.unranked()) {
        const int entries = results_of.value(name);
        const auto unread = by_discipline.value(name);
        Finding f;
        f.kind = FindingKind::UnreadableResults;
        f.disziplin = name;
        f.angabe = unread.isEmpty()
                       ? QStringLiteral("nicht gewertet: keines der %1 Ergebnisse enthält einen "
                                        "Wert")
                             .arg(entries)
                       : QStringLiteral("nicht gewertet: keines der %1 Ergebnisse ist eine "
                                        "lesbare Zahl (zum Beispiel %2)")
                             .arg(entries)
                             .arg(quoted(unread.front()->text));
        out.findings.push_back(f);
        // Zero only enters the name; the summary below writes "nicht gewertet" for it instead of a
        // number.
        tally.add(name, 0);
    }
    for (int d = 0; d < disciplines.ranked().size(); ++d) {
        const QString& name = disciplines.ranked()[d];
        for (const UnreadValue* value : by_discipline.value(name)) {
            // Without a student there is nobody to name, so the value is passed over.
            const int s = rows.student(value->row);
            if (s < 0) {
                continue;
            }
            // An attempt counts only where the student has no final value in the discipline.
            if (value->column != QLatin1String(col::kEndwert) && disciplines.has_final(s, d)) {
                continue;
            }
            Finding f = students.finding(FindingKind::UnreadableResults, s);
            f.disziplin = name;
            f.datei = rows.file(value->row);
            // The arguments go in with a single arg() call, so placeholder-like text in the value
            // is left alone. The ending tells whether the unreadable entry cost the student the
            // discipline or another number was used.
            f.angabe = QStringLiteral("%1 in %2 ist keine Zahl – %3")
                           .arg(quoted(value->text), value->column,
                                disciplines.has_value(s, d)
                                    ? QStringLiteral("gewertet wurde ein anderes Ergebnis")
                                    : QStringLiteral("ohne Wertung in dieser Disziplin"));
            out.findings.push_back(f);
            tally.add(name);
        }
    }
    if (!tally.empty()) {
        QStringList parts;
        for (const QString& name : tally.labels()) {
            parts.push_back(disciplines.unranked().contains(name)
                                ? QStringLiteral("%1: nicht gewertet").arg(name)
                                : QStringLiteral("%1: %2").arg(name).arg(tally[name]));
        }
        out.summaries.insert(FindingKind::UnreadableResults, parts.join(QStringLiteral(", ")));
    }
}

void check_missing_results(const Disciplines& disciplines, const Students& students,
                           DataFindings& out) {
    // Students are collected first and sorted before any finding is made, so the findings come out
    // by class and name.
    std::vector<int> concerned;
    for (int s = 0; s < students.count(); ++s) {
        for (int d = 0; d < disciplines.ranked().size(); ++d) {
            if (!disciplines.has_value(s, d)) {
                concerned.push_back(s);
                // One gap is enough to enter the student; going on would enter the same student
                // several times.
                break;
            }
        }
    }
    students.sort(concerned);
    Tally tally;
    // Entering every ranked discipline with 0 fixes the order of the summary; otherwise it would
    // depend on which gap happens to come first.
    for (const QString& name : disciplines.ranked()) {
        tally.add(name, 0);
    }
    for (int s : concerned) {
        QStringList missing;
        for (int d = 0; d < disciplines.ranked().size(); ++d) {
            if (!disciplines.has_value(s, d)) {
                missing.push_back(disciplines.ranked()[d]);
                tally.add(disciplines.ranked()[d]);
            }
        }
        Finding f = students.finding(FindingKind::MissingResults, s);
        // One finding covers all gaps of a student, with the disciplines joined in ranked order.
        f.disziplin = missing.join(QStringLiteral(", "));
        f.angabe = QStringLiteral("ohne Ergebnis in ") + f.disziplin;
        out.findings.push_back(f);
    }
    if (!concerned.empty()) {
        QStringList parts;
        for (const QString& name : tally.labels()) {
            // Disciplines nobody lacks were entered only for the order and are left out here.
            if (tally[name] > 0) {
                parts.push_back(QStringLiteral("%1: %2").arg(name).arg(tally[name]));
            }
        }
        out.summaries.insert(FindingKind::MissingResults, parts.join(QStringLiteral(", ")));
    }
}

// Lists students lacking a name, a class, a usable group or, if the sexes are ranked separately, a
// usable sex. Gaps that put a student in a class apart are flagged, and the remark then states how
// many students share that class.
void check_missing_details(const DataCheckOptions& options, const Students& students,
                           DataFindings& out) {
    const QString basis = core::normalize_group_basis(options.group_basis);
    // Decides how a missing group is explained: by the birthday for year of birth or age,
    // otherwise by the school class.
    const bool by_birthday =
        basis == QLatin1String(col::kJahrgang) || basis == QLatin1String(col::kAlter);
    // Counted over all students, not only the concerned ones, so the size given later is the full
    // size of the ranking class.
    QHash<QString, int> class_sizes;
    for (int s = 0; s < students.count(); ++s) {
        ++class_sizes[students.wertungsklasse(s)];
    }
    std::vector<int> concerned;
    // Kept by student index, because sorting reorders only the indexes in concerned.
    QHash<int, QPair<QStringList, bool>> reasons; // student -> what is missing, own group
    for (int s = 0; s < students.count(); ++s) {
        QStringList missing;
        bool own_group = false;
        if (blank(students.vorname(s))) {
            missing.push_back(QStringLiteral("ohne Vorname"));
        }
        if (blank(students.nachname(s))) {
            missing.push_back(QStringLiteral("ohne Nachname"));
        }
        if (blank(students.klasse(s))) {
            missing.push_back(QStringLiteral("ohne Klasse"));
        }
        if (students.gruppe(s) == core::kNoGroupLabel) {
            own_group = true;
            if (by_birthday) {
                const QString birthday = students.geburtstag(s);
                missing.push_back(
                    blank(birthday)
                        ? QStringLiteral("ohne Geburtstag")
                        : QStringLiteral("Geburtstag %1 ist kein Datum").arg(quoted(birthday)));
            } else if (!blank(students.klasse(s))) {
                missing.push_back(QStringLiteral("Klasse %1 nennt keine Klassenstufe")
                                      .arg(quoted(students.klasse(s))));
            }
        }
        if (options.separate_by_gender) {
            // An empty key means no sex was given; a key other than m or w is quoted in the
            // remark. Both put the student in a class apart, whereas a missing name alone does
            // not.
            const QString sex = _sex_key(students.sex_cell(s));
            if (sex.isEmpty()) {
                missing.push_back(QStringLiteral("ohne Geschlecht"));
                own_group = true;
            } else if (sex != u"m" && sex != u"w") {
                missing.push_back(
                    QStringLiteral("Geschlecht %1 ist weder m noch w").arg(quoted(sex)));
                own_group = true;
            }
        }
        if (!missing.isEmpty()) {
            concerned.push_back(s);
            reasons.insert(s, {missing, own_group});
        }
    }
    students.sort(concerned);
    QStringList own_groups;
    QSet<QString> named_groups;
    for (int s : concerned) {
        // Every concerned student was entered above, so this lookup adds nothing to the hash and
        // the reference stays valid through the loop.
        const auto& [missing, own_group] = reasons[s];
        Finding f = students.finding(FindingKind::MissingDetails, s);
        f.angabe = missing.join(QStringLiteral("; "));
        if (own_group) {
            const int size = class_sizes.value(students.wertungsklasse(s));
            f.angabe += QStringLiteral(" – eigene Wertungsklasse (%1)").arg(students_text(size));
            const QString group =
                QStringLiteral("%1 (%2)").arg(students.wertungsklasse(s), students_text(size));
            // Several concerned students can share a ranking class, which the summary should name
            // only once.
            if (!named_groups.contains(group)) {
                named_groups.insert(group);
                own_groups.push_back(group);
            }
        }
        const QString certificate = students.urkunde(s);
        if (!certificate.isEmpty()) {
            f.angabe += QStringLiteral(", ") + certificate;
        }
        out.findings.push_back(f);
    }
    if (!own_groups.isEmpty()) {
        core::sort_group_values(own_groups);
        out.summaries.insert(FindingKind::MissingDetails,
                             QStringLiteral("eigene Wertungsklassen: ") +
                                 list_with_rest(own_groups));
    }
}

// Groups students whose names and class agree in loose form although the evaluation counts them
// separately. Each group gets a number shared by its findings and a remark on what sets its
// members apart.
void check_likely_duplicates(const Rows& rows, const Students& students, DataFindings& out) {
    QHash<QString, std::vector<int>> by_key;
    std::vector<int> firsts; // the first student of each key, in summary order
    for (int s = 0; s < students.count(); ++s) {
        if (blank(students.vorname(s)) && blank(students.nachname(s))) {
            continue; // nameless students are missing details, not one another
        }
        // The reference is used only until the next insertion, which may move the hash's entries.
        auto& group = by_key[students.loose_id(s).full];
        // An empty group means the key is new. Recording its first student gives the groups a
        // repeatable order that iterating over the hash would not.
        if (group.empty()) {
            firsts.push_back(s);
        }
        group.push_back(s);
    }
    std::vector<int> leads;
    QSet<int> concerned;
    for (int s : firsts) {
        const auto& group = by_key[students.loose_id(s).full];
        if (group.size() > 1) {
            leads.push_back(s);
            concerned.unite(QSet<int>(group.begin(), group.end()));
        }
    }
    if (leads.empty()) {
        return;
    }
    students.sort(leads);
    // Looked up once for all groups together, since it has to go through every result row.
    const QHash<int, QStringList> files = rows.files_of(concerned);
    int number = 0;
    for (int lead : leads) {
        const std::vector<int>& group = by_key[students.loose_id(lead).full];
        ++number;
        // Each set gathers the distinct values within the group; more than one entry means the
        // members differ in that respect.
        QSet<QString> sexes, birthdays, dates, spellings;
        for (int s : group) {
            sexes.insert(_sex_key(students.sex_cell(s)));
            birthdays.insert(students.geburtstag(s) + QChar(0x1F) + students.iso_birthday(s));
            dates.insert(students.iso_birthday(s));
            spellings.insert(students.vorname(s) + QChar(0x1F) + students.nachname(s) +
                             QChar(0x1F) + students.klasse(s));
        }
        QStringList differences;
        if (sexes.size() > 1) {
            differences.push_back(QStringLiteral("Geschlecht"));
        }
        if (birthdays.size() > 1) {
            // One common ISO date with differing entries means the same day was only written
            // differently. If the ISO dates differ or are blank, the birthday itself is named.
            differences.push_back(dates.size() == 1 && !blank(*dates.begin())
                                      ? QStringLiteral("Schreibweise des Geburtstags")
                                      : QStringLiteral("Geburtstag"));
        }
        // Only exact spelling is compared here; as the loose keys agree, a difference can lie only
        // in case, blanks or the form of accented letters.
        if (spellings.size() > 1) {
            differences.push_back(QStringLiteral("Schreibweise des Namens"));
        }
        if (differences.isEmpty()) {
            // told apart by a birthday column the summary does not show
            differences.push_back(QStringLiteral("Geburtstag"));
        }
        for (int s : group) {
            // Every member gets a finding, the one met first included, since the data does not
            // tell which entry is the right one.
            Finding f = students.finding(FindingKind::LikelyDuplicates, s);
            f.gruppe = number;
            f.datei = files.value(s).join(QStringLiteral(", "));
            f.angabe = QStringLiteral("Unterschied: ") + differences.join(QStringLiteral(", "));
            out.findings.push_back(f);
        }
    }
    // Counts groups, not entries: one group of two and one of three give 2.
    out.summaries.insert(FindingKind::LikelyDuplicates,
                         QStringLiteral("%1 Schüler vermutlich mehrfach gewertet").arg(number));
}

// Compares the student lists with the results in both directions by names and class in loose form.
// A student on one side only is also looked up by name alone on the other, so that a different
// class can be told from a real absence.
void check_roster(const StudentIntake& roster, const Students& students, DataFindings& out) {
    const DataTable& list = roster.students;
    const auto text = [&list](int r, int c) {
        return c < 0 ? QString() : list.cell_text(r, c).trimmed();
    };
    const int v = list.column_index(col::kVorname);
    const int n = list.column_index(col::kNachname);
    const int k = list.column_index(col::kKlasse);
    const int g = list.column_index(col::kGeschlecht);
    const int b = list.column_index(col::kGeburtstag);

    // Sets of the loose keys make each lookup below independent of the number of students.
    QSet<QString> result_keys;
    QSet<QString> result_classes;
    for (int s = 0; s < students.count(); ++s) {
        result_keys.insert(students.loose_id(s).full);
        result_classes.insert(students.loose_id(s).klasse);
    }
    // Runs parallel to the list's rows, so the row number also finds the identity.
    std::vector<LooseIdentity> list_ids;
    list_ids.reserve(static_cast<size_t>(list.row_count()));
    QSet<QString> list_keys;
    QSet<QString> list_classes;
    for (int r = 0; r < list.row_count(); ++r) {
        list_ids.push_back(loose_identity(text(r, v), text(r, n), text(r, k)));
        list_keys.insert(list_ids.back().full);
        list_classes.insert(list_ids.back().klasse);
    }

    // Who is on one side only; for them, the classes their name stands in on the other side.
    std::vector<int> unmatched;
    // Names without a partner from both sides; the class lookups below are limited to them.
    QSet<QString> names;
    for (int r = 0; r < list.row_count(); ++r) {
        if (!result_keys.contains(list_ids[static_cast<size_t>(r)].full)) {
            unmatched.push_back(r);
            names.insert(list_ids[static_cast<size_t>(r)].name);
        }
    }
    std::vector<int> unlisted;
    for (int s = 0; s < students.count(); ++s) {
        if (!list_keys.contains(students.loose_id(s).full)) {
            unlisted.push_back(s);
            names.insert(students.loose_id(s).name);
        }
    }
    // Keeps a class once per name, in the order met. It compares the written form, which is also
    // the one shown in the remarks.
    const auto add_class = [](QStringList& classes, const QString& klasse) {
        if (!classes.contains(klasse)) {
            classes.push_back(klasse);
        }
    };
    QHash<QString, QStringList> result_classes_of_name;
    for (int s = 0; s < students.count(); ++s) {
        if (names.contains(students.loose_id(s).name)) {
            add_class(result_classes_of_name[students.loose_id(s).name], students.klasse(s));
        }
    }
    QHash<QString, QStringList> list_classes_of_name;
    for (int r = 0; r < list.row_count(); ++r) {
        if (names.contains(list_ids[static_cast<size_t>(r)].name)) {
            add_class(list_classes_of_name[list_ids[static_cast<size_t>(r)].name], text(r, k));
        }
    }

    QStringList classes_without_results;
    QSet<QString> named_classes;
    // These follow the order of the list, whereas students without a list entry are sorted below.
    for (int r : unmatched) {
        const LooseIdentity& id = list_ids[static_cast<size_t>(r)];
        Finding f;
        f.kind = FindingKind::ListedWithoutResults;
        f.vorname = text(r, v);
        f.nachname = text(r, n);
        f.klasse = text(r, k);
        f.geschlecht = text(r, g);
        f.geburtstag = text(r, b);
        // student_lists has one path per list row, in the same order as the rows.
        f.datei = file_name(roster.student_lists.value(r));
        f.angabe = QStringLiteral("kein Ergebnis");
        // A student listed in 6a with results in 6b appears twice: here with results under 6b, and
        // below as being on the list in 6a.
        const QStringList elsewhere = result_classes_of_name.value(id.name);
        if (!elsewhere.isEmpty()) {
            f.angabe += QStringLiteral(" – Ergebnisse unter Klasse %1")
                            .arg(elsewhere.join(QStringLiteral(", ")));
        }
        out.findings.push_back(f);
        // The class is named only if nobody in it has results. Comparing in loose form names "5a"
        // and "5 A" once, in the spelling met first.
        if (!result_classes.contains(id.klasse) && !named_classes.contains(id.klasse)) {
            named_classes.insert(id.klasse);
            classes_without_results.push_back(f.klasse);
        }
    }
    if (!classes_without_results.isEmpty()) {
        core::sort_group_values(classes_without_results);
        out.summaries.insert(FindingKind::ListedWithoutResults,
                             QStringLiteral("ganz ohne Ergebnisse: Klasse ") +
                                 list_with_rest(classes_without_results));
    }

    students.sort(unlisted);
    QStringList classes_not_listed;
    // The set is used again for the other direction; classes left from the first pass would be
    // missing from this summary.
    named_classes.clear();
    for (int s : unlisted) {
        const LooseIdentity& id = students.loose_id(s);
        Finding f = students.finding(FindingKind::ResultsNotListed, s);
        f.angabe = QStringLiteral("auf keiner Schülerliste");
        const QStringList elsewhere = list_classes_of_name.value(id.name);
        if (!elsewhere.isEmpty()) {
            // Replaces the remark set above, since the student is on a list after all, only under
            // another class.
            f.angabe = QStringLiteral("auf der Liste in Klasse %1")
                           .arg(elsewhere.join(QStringLiteral(", ")));
        }
        out.findings.push_back(f);
        if (!list_classes.contains(id.klasse) && !named_classes.contains(id.klasse)) {
            named_classes.insert(id.klasse);
            classes_not_listed.push_back(f.klasse);
        }
    }
    // The classes were gathered from students already sorted by class, so they need no sorting of
    // their own.
    if (!classes_not_listed.isEmpty()) {
        out.summaries.insert(FindingKind::ResultsNotListed,
                             QStringLiteral("Klasse auf keiner Liste: ") +
                                 list_with_rest(classes_not_listed));
    }
}

} // namespace

// Gives the kinds in the order in which check looks for them. A new kind has to be added here and
// in the two text functions below.
const QList<FindingKind>& finding_kinds() {
    static const QList<FindingKind> kinds{
        FindingKind::SkippedRows,      FindingKind::UnreadableResults,
        FindingKind::MissingResults,   FindingKind::MissingDetails,
        FindingKind::LikelyDuplicates, FindingKind::ListedWithoutResults,
        FindingKind::ResultsNotListed};
    return kinds;
}

// There is no default case, so a compiler can warn about a kind without a title; the empty text at
// the end covers values outside the enumeration.
QString finding_kind_title(FindingKind kind) {
    switch (kind) {
    case FindingKind::SkippedRows:
        return QStringLiteral("Übersprungene Zeilen");
    case FindingKind::UnreadableResults:
        return QStringLiteral("Nicht lesbare Ergebnisse");
    case FindingKind::MissingResults:
        return QStringLiteral("Fehlende Ergebnisse");
    case FindingKind::MissingDetails:
        return QStringLiteral("Fehlende Angaben");
    case FindingKind::LikelyDuplicates:
        return QStringLiteral("Mögliche Doppelungen");
    case FindingKind::ListedWithoutResults:
        return QStringLiteral("Nur auf der Liste");
    case FindingKind::ResultsNotListed:
        return QStringLiteral("Nicht auf der Liste");
    }
    return QString();
}

// Built like finding_kind_title, with one text per kind. The wording describes the rules applied
// by the checks above, so the two have to change together.
QString finding_kind_explanation(FindingKind kind) {
    switch (kind) {
    case FindingKind::SkippedRows:
        return QStringLiteral(
            "Diese Zeilen hat das Programm nicht übernommen: Ergebniszeilen ohne Disziplin "
            "zählen in keiner Wertung, eine nicht lesbare Datei fehlt ganz, und Zeilen der "
            "Schülerlisten ohne Vorname, Nachname oder Klasse stehen auf keiner Liste (doppelte "
            "nur einmal).");
    case FindingKind::UnreadableResults:
        return QStringLiteral(
            "Diese Ergebnisse sind keine Zahl, die das Programm lesen kann (lesbar sind zum "
            "Beispiel 8.6 und 8,6). Sie zählen nicht; eine Disziplin ganz ohne lesbare Zahl "
            "wird nicht gewertet.");
    case FindingKind::MissingResults:
        return QStringLiteral(
            "Diesen Schülern fehlt in einer oder mehreren Disziplinen ein Ergebnis. Dort "
            "bekommen sie den Rang hinter allen mit Ergebnis in ihrer Wertungsklasse.");
    case FindingKind::MissingDetails:
        return QStringLiteral(
            "Diesen Schülern fehlt eine Angabe. Ohne Geschlecht, ohne Klasse oder ohne den "
            "Geburtstag, den die Wertungsbasis braucht, kommen sie in eigene, oft sehr kleine "
            "Wertungsklassen und bekommen dort ihre Urkunde.");
    case FindingKind::LikelyDuplicates:
        return QStringLiteral(
            "Gleicher Vor- und Nachname in derselben Klasse, aber mit anderem Geschlecht, "
            "anderem Geburtstag oder anders geschrieben (Groß- und Kleinschreibung, "
            "Leerzeichen): vermutlich ein Schüler, den das Programm als zwei wertet.");
    case FindingKind::ListedWithoutResults:
        return QStringLiteral(
            "Diese Schüler stehen auf einer Schülerliste der QR-Vorbereitung, haben aber kein "
            "einziges Ergebnis. Sie kommen in der Auswertung nicht vor und bekommen keine "
            "Urkunde.");
    case FindingKind::ResultsNotListed:
        return QStringLiteral(
            "Zu diesen Ergebnissen steht niemand mit demselben Namen in derselben Klasse auf den "
            "Schülerlisten der QR-Vorbereitung.");
    }
    return QString();
}

// These two kinds arise only in check_roster, so their absence means something only if the lists
// were compared.
bool is_roster_kind(FindingKind kind) {
    return kind == FindingKind::ListedWithoutResults || kind == FindingKind::ResultsNotListed;
}

int DataFindings::count(FindingKind kind) const {
    return static_cast<int>(std::count_if(findings.cbegin(), findings.cend(),
                                          [kind](const Finding& f) { return f.kind == kind; }));
}

// Works on its own copy of the options and clears every roster field first, so nothing of an
// earlier selection remains. Afterwards at most one of roster and roster_failure is set.
DataCheckOptions with_roster(DataCheckOptions options, const QStringList& files,
                             const core::StudentMapping& mapping) {
    options.roster.reset();
    options.roster_files = files;
    options.roster_failure.clear();
    // Without files both stay empty, and check then neither compares nor adds a notice.
    if (files.isEmpty()) {
        return options;
    }
    try {
        options.roster = load_students(files, mapping);
    } catch (const std::exception& e) {
        // A list that cannot be loaded costs only the comparison: the error is kept as text and
        // later shown as a notice, while the other checks still run.
        options.roster_failure = core::error_message(e);
    }
    return options;
}

namespace {

// Names everything the check was based on, including result files that could not be read and
// student lists that failed to load.
QStringList inputs_of(const EvaluationResult& result, const DataCheckOptions& options) {
    QStringList inputs;
    for (const SourceFile& source : result.sources) {
        inputs.push_back(source.path);
    }
    for (const UnreadableFile& file : options.unreadable_files) {
        inputs.push_back(file.path);
    }
    return inputs + options.roster_files;
}

DataFindings check(const EvaluationResult& result, const DataCheckOptions& options) {
    DataFindings out;
    out.inputs = inputs_of(result, options);
    // The order matters: Rows needs the student count to check its indexes, and Disciplines needs
    // Rows to assign the results.
    const Students students(result.summary_df);
    const Rows rows(result, students.count());
    const Disciplines disciplines(result, rows, students.count());

    // The order of these calls is the order of the findings, since each call only appends.
    check_skipped_rows(options, rows, disciplines, students, out);
    check_unreadable_results(result, rows, disciplines, students, out);
    check_missing_results(disciplines, students, out);
    check_missing_details(options, students, out);
    check_likely_duplicates(rows, students, out);
    if (options.roster) {
        out.roster_compared = true;
        // Counts the chosen list files, not the students on them.
        out.roster_lists = static_cast<int>(options.roster_files.size());
        check_roster(*options.roster, students, out);
    } else if (!options.roster_failure.isEmpty()) {
        out.notices.push_back(
            QStringLiteral("Die Schülerlisten der QR-Vorbereitung wurden nicht mit den "
                           "Ergebnissen verglichen: %1")
                .arg(options.roster_failure));
    }
    return out;
}

} // namespace

DataFindings check_evaluation_data(const EvaluationResult& result,
                                   const DataCheckOptions& options) {
    // The check runs after the export has written its files: whatever goes wrong in it must not
    // turn a finished evaluation into a failed one.
    try {
        return check(result, options);
    } catch (const std::exception& e) {
        // Starts afresh: findings gathered before the error are lost with check's own object, and
        // the notice takes their place. The inputs are filled in again, so the caller still learns
        // which files were meant.
        DataFindings out;
        out.inputs = inputs_of(result, options);
        out.notices.push_back(QStringLiteral("Die Datenlage konnte nicht geprüft werden: %1")
                                  .arg(core::error_message(e)));
        return out;
    }
}

} // namespace fxl::services
