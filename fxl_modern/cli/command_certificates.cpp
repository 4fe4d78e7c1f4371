/*
 * Turns one evaluation file into certificate PDFs. The options are parsed and checked before the
 * source is read, so a typing error ends the command early and with nothing written. The source
 * table is then read, prepared and passed with the options to run_certificate_export, whose result
 * supplies the paths for standard output and the count for standard error.
 */
#include "fxl_modern/cli/cli_support.h"
#include "fxl_modern/cli/commands.h"
#include "fxl_modern/core/certificate_kind.h"
#include "fxl_modern/services/certificate_export.h"
#include "fxl_modern/services/certificate_order.h"
#include "fxl_modern/services/certificate_source.h"

namespace fxl::cli {

namespace {

// The kind request as the renderer reads it (core::read_certificate_kind): "ehren", "sieger"
// or "teil" anywhere in the text, in any letter case, selects that kind; "alle" (or nothing) all
// kinds. Anything else is a typing error rather than a silent "all".
QString checked_kind(const QString& text) {
    // The check only accepts or refuses. The wording itself is handed on, merely trimmed: " SIEGER
    // " becomes "SIEGER", not a fixed name of the kind.
    const QString wanted = text.trimmed();
    if (core::read_certificate_kind(wanted) || wanted.isEmpty() ||
        wanted.contains(QLatin1String("alle"), Qt::CaseInsensitive)) {
        return wanted;
    }
    throw UsageError(QStringLiteral("--kind erwartet Alle, Ehrenurkunde, Siegerurkunde oder "
                                    "Teilnahmeurkunde (auch kurz: ehren, sieger, teilnahme), "
                                    "nicht „%1“.")
                         .arg(text));
}

services::CertificateOrder checked_order(const QString& text) {
    if (const auto order = services::read_certificate_order_key(text)) {
        return *order;
    }
    throw UsageError(
        QStringLiteral("--order erwartet platz, klasse oder name, nicht „%1“.").arg(text));
}

} // namespace

int command_certificates(const QStringList& arguments) {
    QCommandLineParser parser;
    // Defaults are given as option texts, so an absent option runs through the same checks as a
    // typed one: "0" is parsed as an offset, "platz" is read as an order key.
    const QCommandLineOption kind_opt(QStringLiteral("kind"), QString(), QStringLiteral("ART"),
                                      QStringLiteral("Alle"));
    const QCommandLineOption organizer_opt(QStringLiteral("organizer"), QString(),
                                           QStringLiteral("TEXT"));
    const QCommandLineOption offset_x_opt(QStringLiteral("offset-x"), QString(),
                                          QStringLiteral("MM"), QStringLiteral("0"));
    const QCommandLineOption offset_y_opt(QStringLiteral("offset-y"), QString(),
                                          QStringLiteral("MM"), QStringLiteral("0"));
    const QCommandLineOption test_page_opt(QStringLiteral("test-page"));
    const QCommandLineOption out_opt(QStringLiteral("out"), QString(), QStringLiteral("DATEI"));
    const QCommandLineOption order_opt(QStringLiteral("order"), QString(),
                                       QStringLiteral("REIHENFOLGE"), QStringLiteral("platz"));
    parser.addOptions(
        {kind_opt, organizer_opt, offset_x_opt, offset_y_opt, test_page_opt, out_opt, order_opt});
    // Help is answered before the sources are counted, so --help works without a file.
    if (!parse_arguments(parser, arguments)) {
        print_out(usage_certificates());
        return kExitOk;
    }
    const QStringList sources = parser.positionalArguments();
    if (sources.size() != 1) {
        throw UsageError(QStringLiteral(
            "Bitte genau eine Auswertung (Excel-Datei oder CSV) als Quelle angeben."));
    }
    services::CertificateOptions options;
    options.certificate_kind = checked_kind(parser.value(kind_opt));
    // The option name is passed without dashes, because the message of parse_offset_mm puts them
    // in front.
    options.offset_x_mm = parse_offset_mm(parser.value(offset_x_opt), QStringLiteral("offset-x"));
    options.offset_y_mm = parse_offset_mm(parser.value(offset_y_opt), QStringLiteral("offset-y"));
    options.organizer = parser.value(organizer_opt).trimmed();
    options.include_test_page = parser.isSet(test_page_opt);
    options.out_pdf = parser.value(out_opt).trimmed();
    options.order = checked_order(parser.value(order_opt));
    options.filtered_only = false;
    options.progress = progress_to_stderr();
    options.source_path = sources.first();
    options.summary_df =
        services::prepare_certificate_source(services::_read_certificate_source(sources.first()));
    // The copy outlives options, which is destroyed on return. It is taken before the export, so
    // it is also held when the export throws.
    keep_until_exit(std::make_shared<const core::DataTable>(options.summary_df));

    const services::CertificateExportResult result = services::run_certificate_export(options);
    print_paths(result.created_pdfs);
    // The count goes to standard error, which leaves standard output to the paths.
    print_err(QStringLiteral("%1 Urkunden geschrieben.").arg(result.count));
    return kExitOk;
}

} // namespace fxl::cli
