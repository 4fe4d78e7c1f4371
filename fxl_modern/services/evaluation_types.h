#pragma once

#include "fxl_modern/core/data_table.h"
#include "fxl_modern/services/loaders.h"
#include "fxl_modern/services/progress.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace fxl::services {

// Rule record of one discipline. `direction` decides which value is better; where the results
// carry no final value (Endwert), `scoring_mode` and `best_of_n` make it from the attempts.
// The other fields describe the rule for the user.
struct DisciplineProfile {
    QString direction = QStringLiteral("max"); // "min": lower is better; anything else: higher
    int best_of_n = 0;                         // attempts that count; 0 = not set
    QString scoring_mode = QStringLiteral("best");
    int max_attempts = 0;
    QString measurement_type;
    QString unit;
    QString rule_label;

    bool operator==(const DisciplineProfile&) const = default;
};

// Discipline name (exactly as in `Disziplin`) -> its rules; ordered by name.
using ProfileMap = QMap<QString, DisciplineProfile>;

// One explicit group: at least two group values of one basis.
using ExplicitGroup = QStringList;
// Group basis ("Klasse", "Klassenstufe", "Jahrgang", "Alter") -> its explicit groups.
using GroupConfigs = QMap<QString, QList<ExplicitGroup>>;

// Options of one evaluation (preview or export).
struct EvaluationOptions {
    QStringList files;
    QString out_xlsx;
    ProfileMap profile;
    QString group_basis = QStringLiteral("Klasse");
    QString rank_method = QStringLiteral("min"); // "min" or "dense"; empty counts as "min"
    std::optional<int> best_n;                   // has no effect on the evaluation
    bool also_class_sheets = false;
    bool export_wide_csv = false;
    bool export_compact_pdf = false;
    std::optional<QList<ExplicitGroup>> custom_grouping;
    std::optional<QDate> age_reference; // none: the current day
    bool separate_by_gender = true;
    ProgressFn progress;
    // The raw results of `files` (load_eval_raw) when the caller has just read them, so that a
    // large export is not read twice; none: the evaluation reads the files.
    std::optional<RawResults> raw;
};

// An extra output of the export (the CSV, the compact PDF) that could not be written after the
// workbook was.
struct FailedOutput {
    QString what;  // "zusätzliche CSV", "kompakte Ergebnis-PDF"
    QString path;  // where it should have gone
    QString cause; // the German sentence of the failure
};

// What an evaluation returns; the output paths are set only by the export.
struct EvaluationResult {
    core::DataTable raw_df;
    core::DataTable clean_long;
    ProfileMap profile;
    core::DataTable discipline_info_df;
    core::DataTable summary_df;
    std::optional<QString> out_xlsx;
    std::optional<QString> out_csv;
    std::optional<QString> out_compact_pdf;
    // German sentences the user reads with the result: what the evaluation left out or put
    // elsewhere than asked (a discipline without any number, a fallback folder).
    QStringList notices;
    // The extra outputs asked for that failed; the workbook (out_xlsx) is written all the same.
    QList<FailedOutput> failed_outputs;
    // What the data check needs to trace a student to the results: the files the rows of
    // raw_df (and clean_long) came from, the results that were no number, and for every row of
    // clean_long the row of summary_df of its student (-1 where the summary is empty).
    QList<SourceFile> sources;
    QList<UnreadValue> unread_values;
    std::vector<int> summary_row_of;
};

} // namespace fxl::services
