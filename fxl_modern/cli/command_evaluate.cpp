#include "fxl_modern/cli/cli_support.h"
#include "fxl_modern/cli/commands.h"
#include "fxl_modern/core/group_functions.h"
#include "fxl_modern/core/student_master.h"
#include "fxl_modern/services/evaluation_export.h"
#include "fxl_modern/services/loaders.h"
#include "fxl_modern/services/required_categories.h"

#include <QDate>

namespace fxl::cli {

namespace {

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

} // namespace

int command_evaluate(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption basis_opt(QStringLiteral("basis"), QString(), QStringLiteral("BASIS"),
                                       QStringLiteral("Klasse"));
    const QCommandLineOption group_opt(QStringLiteral("group"), QString(), QStringLiteral("WERTE"));
    const QCommandLineOption age_opt(QStringLiteral("age-reference"), QString(),
                                     QStringLiteral("DATUM"));
    const QCommandLineOption together_opt(QStringLiteral("together"));
    const QCommandLineOption class_sheets_opt(QStringLiteral("class-sheets"));
    const QCommandLineOption csv_opt(QStringLiteral("csv"));
    const QCommandLineOption pdf_opt(QStringLiteral("compact-pdf"));
    const QCommandLineOption out_opt(QStringLiteral("out"), QString(), QStringLiteral("DATEI"));
    parser.addOptions(
        {basis_opt, group_opt, age_opt, together_opt, class_sheets_opt, csv_opt, pdf_opt, out_opt});
    if (!parse_arguments(parser, arguments)) {
        print_out(usage_evaluate());
        return kExitOk;
    }
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty()) {
        throw UsageError(QStringLiteral("Bitte mindestens eine Ergebnis-CSV-Datei angeben."));
    }
    const QString basis = checked_basis(parser.value(basis_opt));
    std::optional<QDate> age_reference;
    if (parser.isSet(age_opt)) {
        const QDate date = QDate::fromString(parser.value(age_opt).trimmed(), Qt::ISODate);
        if (!date.isValid()) {
            throw UsageError(QStringLiteral("--age-reference erwartet ein Datum wie 2026-06-12."));
        }
        age_reference = date;
    }
    const QList<QStringList> requested_groups = groups_from(parser.values(group_opt));

    // The same checks as the evaluation page: all four categories, groups of present values.
    core::DataTable raw = services::load_eval_raw_df(files);
    const QStringList missing = services::missing_required_category_labels(raw);
    if (!missing.isEmpty()) {
        print_err(services::missing_categories_message(missing));
        return kExitFailure;
    }
    QList<QStringList> groups;
    if (!requested_groups.isEmpty()) {
        const core::DataTable master = core::build_student_master_from_long_df(raw);
        const QStringList available =
            core::get_available_group_values(master, basis, age_reference);
        groups = core::normalize_explicit_group_config(requested_groups, available);
        if (groups.size() != requested_groups.size()) {
            print_err(QStringLiteral("Hinweis: %1 von %2 Gruppen werden verwendet. Eine Gruppe "
                                     "braucht mindestens zwei vorhandene Werte der Basis %3, und "
                                     "jeder Wert gehört zu höchstens einer Gruppe.")
                          .arg(groups.size())
                          .arg(requested_groups.size())
                          .arg(basis));
        }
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
    options.age_reference = age_reference.value_or(QDate::currentDate());
    options.separate_by_gender = !parser.isSet(together_opt);
    options.progress = progress_to_stderr();
    options.raw_df = std::move(raw);

    const services::EvaluationResult result = services::run_evaluation_export(options);
    print_notices(result.notices);
    print_paths({result.out_xlsx.value_or(QString()), result.out_csv.value_or(QString()),
                 result.out_compact_pdf.value_or(QString())});
    // The files written stay listed; an extra that was asked for and is missing is a failure
    // of the command, so that a script does not go on without it.
    for (const services::FailedOutput& failed : result.failed_outputs) {
        print_err(services::failed_output_message(failed));
    }
    return result.failed_outputs.isEmpty() ? kExitOk : kExitFailure;
}

} // namespace fxl::cli
