// Any bytes as a saved evaluation (CSV, or a workbook built from the bytes), checked as the
// certificate source, and printed when the check passes.
#include "fuzz_support.h"

#include "fxl_modern/services/certificate_export.h"
#include "fxl_modern/services/certificate_source.h"

#include <QDir>
#include <QFileInfo>

using namespace fxl;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::bytes_of(data, size);
    // an archive as it is, parts inside a sound archive, anything else as CSV
    const QString path =
        bytes.startsWith("PK") ? fuzz::write_input(QStringLiteral("auswertung.xlsx"), bytes)
        : bytes.contains("\n#PART ")
            ? fuzz::write_workbook_from_parts(QStringLiteral("auswertung.xlsx"), bytes)
            : fuzz::write_input(QStringLiteral("auswertung.csv"), bytes);
    core::DataTable source;
    if (!fuzz::ends_well([&] {
            source = services::prepare_certificate_source(services::_read_certificate_source(path));
        })) {
        return 0;
    }
    fuzz::check_table(source);
    for (const QString& name : {QStringLiteral("Klasse"), QStringLiteral("Urkunde"),
                                QStringLiteral("Vorname"), QStringLiteral("Nachname"),
                                QStringLiteral("Geschlecht"), QStringLiteral("Gesamtpunkte")}) {
        const int c = source.column_index(name);
        if (c < 0) {
            fuzz::finding(QStringLiteral("a source without ") + name);
        }
        for (const core::Cell& cell : source.column(c).cells) {
            if (core::is_missing(cell)) {
                fuzz::finding(QStringLiteral("a missing cell left in the source"));
            }
        }
    }
    if (source.row_count() > 40) {
        return 0; // printing many pages teaches nothing new and slows the search
    }
    services::CertificateOptions options;
    options.summary_df = source;
    options.out_pdf = QFileInfo(path).dir().filePath(QStringLiteral("druck.pdf"));
    options.organizer = QStringLiteral("Grundschule am See");
    options.include_test_page = (size & 1) != 0;
    fuzz::ends_well([&] {
        const services::CertificateExportResult result = services::run_certificate_export(options);
        if (result.created_pdfs.isEmpty() || result.count <= 0) {
            fuzz::finding(QStringLiteral("a print that reports success without pages"));
        }
    });
    return 0;
}
