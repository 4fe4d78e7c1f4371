#include "fxl_modern/cli/cli_support.h"
#include "fxl_modern/cli/commands.h"
#include "fxl_modern/core/canonical_columns.h"
#include "fxl_modern/core/csv_reader.h"
#include "fxl_modern/services/loaders.h"
#include "fxl_modern/services/qr_sheet_export.h"

namespace fxl::cli {

namespace {

// Applies FELD=SPALTE overrides to the automatic mapping.
void apply_overrides(core::StudentMapping& mapping, const QStringList& overrides) {
    for (const auto& item : overrides) {
        const qsizetype eq = item.indexOf(u'=');
        const QString field_text = eq < 0 ? item : item.left(eq).trimmed();
        QString field;
        for (const auto& target : core::student_target_fields()) {
            if (target.compare(field_text, Qt::CaseInsensitive) == 0) {
                field = target;
            }
        }
        if (eq < 0 || field.isEmpty()) {
            throw UsageError(QStringLiteral("--map erwartet FELD=SPALTE mit FELD aus Vorname, "
                                            "Nachname, Klasse, Geschlecht, Geburtstag, nicht „%1“.")
                                 .arg(item));
        }
        mapping.insert(field, item.mid(eq + 1).trimmed());
    }
}

// A column named as the list writes it ("First Name") stands for that very column, under the
// name it has after normalisation (Vorname_2 beside a Vorname); other names pass unchanged.
QString column_after_normalisation(const QString& name, const QStringList& raw_headers,
                                   const QStringList& normalized) {
    for (qsizetype i = 0; i < raw_headers.size() && i < normalized.size(); ++i) {
        if (raw_headers[i].trimmed() == name) {
            return normalized[i];
        }
    }
    return name;
}

} // namespace

int command_qr(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption per_page_opt(QStringLiteral("per-page"), QString(),
                                          QStringLiteral("ANZAHL"), QStringLiteral("6"));
    const QCommandLineOption no_guides_opt(QStringLiteral("no-cut-guides"));
    const QCommandLineOption split_opt(QStringLiteral("split-by-class"));
    const QCommandLineOption map_opt(QStringLiteral("map"), QString(),
                                     QStringLiteral("FELD=SPALTE"));
    const QCommandLineOption out_opt(QStringLiteral("out"), QString(), QStringLiteral("DATEI"));
    parser.addOptions({per_page_opt, no_guides_opt, split_opt, map_opt, out_opt});
    if (!parse_arguments(parser, arguments)) {
        print_out(usage_qr());
        return kExitOk;
    }
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty()) {
        throw UsageError(QStringLiteral("Bitte mindestens eine Schülerliste (CSV) angeben."));
    }
    const QString per_page = parser.value(per_page_opt).trimmed();
    if (per_page != QLatin1String("6") && per_page != QLatin1String("12")) {
        throw UsageError(QStringLiteral("--per-page erwartet 6 oder 12."));
    }
    // Check the overrides before reading anything, so a typing error is a usage error.
    core::StudentMapping overrides;
    apply_overrides(overrides, parser.values(map_opt));

    // The automatic mapping of the first list, as the QR page proposes it.
    const core::DataTable raw_first = core::read_csv_smart(files.first());
    const QStringList columns = core::normalize_columns(raw_first).column_names();
    core::StudentMapping mapping = services::auto_map_columns(columns);
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
        mapping.insert(it.key(),
                       column_after_normalisation(it.value(), raw_first.column_names(), columns));
    }

    services::QrExportOptions options;
    options.files = files;
    options.mapping = mapping;
    options.out_pdf = parser.value(out_opt).trimmed();
    options.split_by_class = parser.isSet(split_opt);
    options.cut_guides = !parser.isSet(no_guides_opt);
    options.qr_per_page = per_page.toInt();
    options.progress = progress_to_stderr();

    const services::QrExportResult result = services::run_qr_export(options);
    QStringList written{result.out_pdf, result.out_csv};
    written += result.created_class_pdfs;
    print_paths(written);
    // Standard output lists only written files, so scripts can take every line as a path.
    for (const QString& line : services::qr_export_counts(result)) {
        print_err(line);
    }
    print_notices(result.notices);
    return kExitOk;
}

} // namespace fxl::cli
