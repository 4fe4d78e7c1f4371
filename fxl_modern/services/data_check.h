#pragma once

#include "fxl_modern/core/student_mapping.h"
#include "fxl_modern/services/evaluation_types.h"
#include "fxl_modern/services/loaders.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace fxl::services {

// The data check: what an evaluation could not use, and, against the school's student lists,
// who is missing. It reads nothing but the lists it is given; everything else comes from the
// evaluation's result, so the window and fxl-cli see the same findings.

// The kinds of finding, in the order they are shown.
enum class FindingKind {
    SkippedRows,          // rows left out while reading: no discipline, a whole file, list rows
    UnreadableResults,    // results that are no number; disciplines left out for it
    MissingResults,       // students without a result in a ranked discipline
    MissingDetails,       // no sex, class, birthday (where the basis needs it) or name
    LikelyDuplicates,     // one student recorded twice, by a differing detail or spelling
    ListedWithoutResults, // on a student list, without any result
    ResultsNotListed,     // results of a student who is on no list
};

// Every kind, in order.
const QList<FindingKind>& finding_kinds();
// The short German title ("Fehlende Ergebnisse"): a tab, a line of the report, a CSV cell.
QString finding_kind_title(FindingKind kind);
// What the kind means for the evaluation, in one or two German sentences.
QString finding_kind_explanation(FindingKind kind);
// The two kinds that need student lists.
bool is_roster_kind(FindingKind kind);

// One finding: the student (or file, or discipline) it concerns and what was found.
struct Finding {
    FindingKind kind = FindingKind::SkippedRows;
    // The student as the results or the list write it; empty where no student is concerned.
    QString nachname;
    QString vorname;
    QString klasse;
    QString geschlecht;
    QString geburtstag;
    QString wertungsklasse;
    QString disziplin; // one or several, joined by ", "
    QString datei;     // file names, joined by ", "
    QString angabe;    // what exactly, in German
    int gruppe = 0;    // likely duplicates: the students of one group share its number
};

// What the check needs besides the evaluation's result.
struct DataCheckOptions {
    QString group_basis = QStringLiteral("Klasse");
    bool separate_by_gender = true;
    // Results files left out of the evaluation because they cannot be read.
    QList<UnreadableFile> unreadable_files;
    // The school's student lists, read; none: no comparison.
    std::optional<StudentIntake> roster;
    // The files of `roster`.
    QStringList roster_files;
    // Why lists that were given could not be compared (a German sentence); empty otherwise.
    QString roster_failure;
};

struct DataFindings {
    QList<Finding> findings; // in kind order
    // Per kind with findings, a short German overview: per file and cause, per discipline, the
    // groups that missing details created.
    QMap<FindingKind, QString> summaries;
    // Sentences about the check itself (lists that could not be compared).
    QStringList notices;
    bool roster_compared = false;
    int roster_lists = 0;
    // Every file the findings were made from: a saved copy of them must replace none.
    QStringList inputs;

    int count(FindingKind kind) const;
    // The findings and the notices: what the evaluation page counts.
    int total() const { return static_cast<int>(findings.size() + notices.size()); }
};

// The lists as the check takes them: read by their own columns with the mapping, as the QR
// export reads them. A list that cannot be read (or an incomplete mapping) gives no roster and
// the German cause in roster_failure; no lists give neither. Never throws.
DataCheckOptions with_roster(DataCheckOptions options, const QStringList& files,
                             const core::StudentMapping& mapping);

// The findings of an evaluation's result (preview or export). Never throws: a check that fails
// gives its cause as a notice.
DataFindings check_evaluation_data(const EvaluationResult& result, const DataCheckOptions& options);

} // namespace fxl::services
