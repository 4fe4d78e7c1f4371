/*
 * Evaluates result CSV files and writes the evaluation, or with --check only reports on the data.
 * Contradictory options are refused first; then the raw results are loaded, the required
 * categories and the requested groups checked, and any rosters read. Both ways share one set of
 * evaluation options: --check builds a preview from them, the normal run exports files and can add
 * the findings as a CSV. Failures of single outputs are collected, so that the files that did get
 * written are still listed before the command returns its failure code.
 */
#include "fxl_modern/cli/cli_support.h"
#include "fxl_modern/cli/commands.h"
#include "fxl_modern/core/canonical_columns.h"
#include "fxl_modern/core/csv_reader.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/group_functions.h"
#include "fxl_modern/core/student_master.h"
#include "fxl_modern/services/data_check.h"
#include "fxl_modern/services/data_findings_report.h"
#include "fxl_modern/services/evaluation_export.h"
#include "fxl_modern/services/loaders.h"
#include "fxl_modern/services/ranking_engine.h"
#include "fxl_modern/services/required_categories.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace fxl::cli {

namespace {

// Returns the spelling of core::group_bases instead of the typed one, so later steps get one fixed
// form: " klasse " becomes "Klasse".
QString checked_basis(const QString& text) {
    for (const auto& basis : core::group_bases()) {
        if (text.trimmed().compare(basis, Qt::CaseInsensitive) == 0) {
            return basis;
        }
    }
    throw UsageError(
        QStringLiteral("--basis erwartet Klasse, Klassenstufe, Jahrgang oder Alter, nicht „%1“.")
            .arg(text));
}

// Each value of --group is one group: "5a, 5b,,6a" gives 5a, 5b and 6a. A value of nothing but
// commas still adds an empty group, so the number of groups stays the number of options given,
// which the notice about unused groups counts against.
QList<QStringList> groups_from(const QStringList& values) {
    QList<QStringList> groups;
    for (const auto& value : values) {
        QStringList group;
        for (const auto& part : value.split(u',')) {
            if (!part.trimmed().isEmpty()) {
                group.push_back(part.trimmed());
            }
        }
        groups.push_back(group);
    }
    return groups;
}

// The student lists of --roster, each read by its own columns, the first one's automatic
// mapping standing for all (as fxl-cli qr without --map). Throws the intake's error.
services::StudentIntake read_roster(const QStringList& lists) {
    // Needs at least one list, as first() must not be called on an empty one. The first file is
    // read here just for its column names; load_students gets all the paths, this one included.
    const QStringList columns =
        core::normalize_columns(core::read_csv_smart(lists.first())).column_names();
    return services::load_students(lists, services::auto_map_columns(columns));
}

// The report of --check on standard output: per kind a line with its count (the kinds of the
// lists only where lists were given), then its findings, indented.
void print_findings(const services::DataFindings& findings) {
    print_out(services::findings_count_text(findings.total()));
    for (const services::FindingKind kind : services::finding_kinds()) {
        if (services::is_roster_kind(kind) && !findings.roster_compared) {
            continue;
        }
        print_out(services::finding_kind_line(findings, kind));
        // The whole list is searched once per kind, so the report is grouped in the order of
        // finding_kinds() whatever order the findings have.
        for (const services::Finding& finding : findings.findings) {
            if (finding.kind == kind) {
                print_out(QStringLiteral("  ") + services::finding_text(finding));
            }
        }
    }
    print_notices(findings.notices);
}

// Compares the paths as text, so it also works for a file that does not exist yet. A relative path
// is completed from the working directory first; symbolic links are not followed.
bool same_file(const QString& a, const QString& b) {
    // compared without regard to case, as Windows names files
    return QFileInfo(a).absoluteFilePath().compare(QFileInfo(b).absoluteFilePath(),
                                                   Qt::CaseInsensitive) == 0;
}

} // namespace

int command_evaluate(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption basis_opt(QStringLiteral("basis"), QString(), QStringLiteral("BASIS"),
                                       QStringLiteral("Klasse"));
    // Read with values(), so the option can be repeated, as can --roster. For options read with
    // value() the last one given counts.
    const QCommandLineOption group_opt(QStringLiteral("group"), QString(), QStringLiteral("WERTE"));
    const QCommandLineOption age_opt(QStringLiteral("age-reference"), QString(),
                                     QStringLiteral("DATUM"));
    const QCommandLineOption together_opt(QStringLiteral("together"));
    const QCommandLineOption class_sheets_opt(QStringLiteral("class-sheets"));
    const QCommandLineOption csv_opt(QStringLiteral("csv"));
    const QCommandLineOption pdf_opt(QStringLiteral("compact-pdf"));
    const QCommandLineOption out_opt(QStringLiteral("out"), QString(), QStringLiteral("DATEI"));
    const QCommandLineOption check_opt(QStringLiteral("check"));
    const QCommandLineOption check_csv_opt(QStringLiteral("check-csv"), QString(),
                                           QStringLiteral("DATEI"));
    const QCommandLineOption roster_opt(QStringLiteral("roster"), QString(),
                                        QStringLiteral("LISTE"));
    parser.addOptions({basis_opt, group_opt, age_opt, together_opt, class_sheets_opt, csv_opt,
                       pdf_opt, out_opt, check_opt, check_csv_opt, roster_opt});
    if (!parse_arguments(parser, arguments)) {
        print_out(usage_evaluate());
        return kExitOk;
    }
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty()) {
        throw UsageError(QStringLiteral("Bitte mindestens eine Ergebnis-CSV-Datei angeben."));
    }
    // --check only looks: an option for the written evaluation would suggest that it is written.
    const bool check_only = parser.isSet(check_opt);
    if (check_only) {
        QStringList writing;
        // Collects all the options that do not fit, so one message names them together. Options
        // such as --basis, --group and --together stay allowed, since they also shape the preview
        // that is checked.
        for (const QCommandLineOption* option : {&out_opt, &csv_opt, &pdf_opt, &class_sheets_opt}) {
            if (parser.isSet(*option)) {
                writing.push_back(QStringLiteral("--") + option->names().constFirst());
            }
        }
        if (!writing.isEmpty()) {
            throw UsageError(QStringLiteral("--check prüft nur und schreibt keine Auswertung; "
                                            "%1 gehört nicht dazu.")
                                 .arg(writing.join(QStringLiteral(", "))));
        }
    }
    const QString check_csv = parser.value(check_csv_opt).trimmed();
    // value() is empty both for an absent option and for an empty file name; isSet() tells them
    // apart, so a requested file is not silently dropped.
    if (parser.isSet(check_csv_opt) && check_csv.isEmpty()) {
        throw UsageError(QStringLiteral("--check-csv erwartet einen Dateinamen."));
    }
    const QStringList rosters = parser.values(roster_opt);
    // The lists serve only the data check, so without one of the two options they would have no
    // effect.
    if (!rosters.isEmpty() && !check_only && check_csv.isEmpty()) {
        throw UsageError(QStringLiteral("--roster gehört zu --check oder --check-csv."));
    }
    const QString basis = checked_basis(parser.value(basis_opt));
    std::optional<QDate> age_reference;
    if (parser.isSet(age_opt)) {
        // The ISO form is year, month, day. "12.06.2026" and the impossible "2026-02-30" both give
        // an invalid date and are refused.
        const QDate date = QDate::fromString(parser.value(age_opt).trimmed(), Qt::ISODate);
        if (!date.isValid()) {
            throw UsageError(QStringLiteral("--age-reference erwartet ein Datum wie 2026-06-12."));
        }
        age_reference = date;
    }
    const QList<QStringList> requested_groups = groups_from(parser.values(group_opt));

    // The same checks as the evaluation page: all four categories, groups of present values.
    services::RawResults raw = services::load_eval_raw(files);
    const QStringList missing = services::missing_required_category_labels(raw.table);
    // The command line was understood, so this returns the failure code without the usage text
    // that a UsageError would bring.
    if (!missing.isEmpty()) {
        print_err(services::missing_categories_message(missing));
        return kExitFailure;
    }
    QList<QStringList> groups;
    if (!requested_groups.isEmpty()) {
        // The values a group may name come from the loaded students, so the groups can be checked
        // only after the files are read.
        const core::DataTable master = core::build_student_master_from_long_df(raw.table);
        const QStringList available =
            core::get_available_group_values(master, basis, age_reference);
        groups = core::normalize_explicit_group_config(requested_groups, available);
        // Fewer groups than requested is a notice, not an error: with 2 of 3 groups kept the run
        // goes on with those two.
        if (groups.size() != requested_groups.size()) {
            print_err(QStringLiteral("Hinweis: %1 von %2 Gruppen werden verwendet. Eine Gruppe "
                                     "braucht mindestens zwei vorhandene Werte der Basis %3, und "
                                     "jeder Wert gehört zu höchstens einer Gruppe.")
                          .arg(groups.size())
                          .arg(requested_groups.size())
                          .arg(basis));
        }
    }

    services::DataCheckOptions check;
    // Basis and gender separation must match those in the evaluation options below, so that the
    // check judges the same grouping as the ranking.
    check.group_basis = basis;
    check.separate_by_gender = !parser.isSet(together_opt);
    if (!rosters.isEmpty()) {
        // Read before the evaluation is built, so a list that cannot be read stops the command
        // before it has written a file.
        check.roster = read_roster(rosters);
        check.roster_files = rosters;
    }

    services::EvaluationOptions options;
    options.files = files;
    options.out_xlsx = parser.value(out_opt).trimmed();
    options.group_basis = basis;
    options.rank_method = QStringLiteral("min");
    options.also_class_sheets = parser.isSet(class_sheets_opt);
    options.export_wide_csv = parser.isSet(csv_opt);
    options.export_compact_pdf = parser.isSet(pdf_opt);
    options.custom_grouping = groups;
    // Without --age-reference the ages are taken as of today, so the same files can fall into
    // other age groups on a later day.
    options.age_reference = age_reference.value_or(QDate::currentDate());
    options.separate_by_gender = !parser.isSet(together_opt);
    options.progress = progress_to_stderr();
    // Moves the table out of raw. The category check and the group check read raw.table and must
    // therefore stay above this line.
    options.raw = std::move(raw);

    if (check_only) {
        const services::EvaluationResult result = services::build_evaluation_preview(options);
        print_notices(result.notices);
        const services::DataFindings findings = services::check_evaluation_data(result, check);
        print_findings(findings);
        if (!check_csv.isEmpty()) {
            services::write_findings_csv(findings, check_csv);
            print_paths({check_csv});
        }
        // Findings are a result, not a failure: the exit code is 0 however many there are.
        return kExitOk;
    }

    const services::EvaluationResult result = services::run_evaluation_export(options);
    print_notices(result.notices);
    // An output that was not requested or not written leaves an empty text here, which print_paths
    // skips.
    QStringList written{result.out_xlsx.value_or(QString()), result.out_csv.value_or(QString()),
                        result.out_compact_pdf.value_or(QString())};
    QStringList failures;
    for (const services::FailedOutput& failed : result.failed_outputs) {
        failures.push_back(services::failed_output_message(failed));
    }
    if (!check_csv.isEmpty()) {
        // The check works on the finished result, so it can run only after the export.
        const services::DataFindings findings = services::check_evaluation_data(result, check);
        // Looks for a file of this run under the same name: with the table written to "Lauf.csv",
        // a --check-csv of "lauf.csv" counts as a match.
        const auto replaced =
            std::find_if(written.cbegin(), written.cend(), [&](const QString& path) {
                return !path.isEmpty() && same_file(path, check_csv);
            });
        // A name collision and a failed write take the same way into failures. Left to the caller,
        // the exception would skip the list of the files already written.
        try {
            if (replaced != written.cend()) {
                throw core::FileError(
                    QStringLiteral("Die Hinweise zur Datenlage würden die eben geschriebene Datei "
                                   "„%1“ ersetzen. Bitte für --check-csv einen anderen Namen "
                                   "wählen.")
                        .arg(QDir::toNativeSeparators(*replaced)));
            }
            services::write_findings_csv(findings, check_csv);
            // Reached only after a successful write, so a failed findings file is not listed.
            // Adding an entry can invalidate the iterator replaced, which must not be used from
            // here on.
            written.push_back(check_csv);
            print_err(QStringLiteral("%1 (siehe %2).")
                          .arg(services::findings_count_text(findings.total()),
                               QDir::toNativeSeparators(check_csv)));
        } catch (const std::exception& e) {
            failures.push_back(core::error_message(e));
        }
    }
    print_paths(written);
    // The files written stay listed; an extra that was asked for and is missing is a failure
    // of the command, so that a script does not go on without it.
    for (const QString& failure : failures) {
        print_err(failure);
    }
    return failures.isEmpty() ? kExitOk : kExitFailure;
}

} // namespace fxl::cli
