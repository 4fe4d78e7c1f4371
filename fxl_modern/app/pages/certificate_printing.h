#pragma once

#include "fxl_modern/services/certificate_export.h"
#include "fxl_modern/services/progress.h"

#include <QString>

class QPrinter;

namespace fxl::app {

// Direct printing of certificates: every page of a planned PDF sent to a printer at true size,
// on paper of the form's size, from the pages the export writes (rendered by Qt PDF), never
// scaled to fit the printer's printable area.

// Sets the printer up for the document's form: its paper size, portrait, the whole sheet as
// the page (no margins, nothing scaled), and one copy of each page in order. A printer that
// writes a PDF file writes one file per kind where the job has several, named like the
// export's files.
void prepare_printer_for(QPrinter& printer, const services::CertificateDocument& document,
                         const QString& base_file, bool several_kinds);

// Prints the document as one print job. Progress texts ("Drucke Ehrenurkunden 25/300…") go to
// `progress`. Throws core::FileError when the printer cannot be started or refuses a page.
// May run on a background thread; the printer must not be used elsewhere meanwhile. A cancel
// of the task stops it only before the first page goes to the printer.
void print_certificate_document(QPrinter& printer, const services::CertificateOptions& options,
                                const services::CertificateDocument& document,
                                const services::ProgressFn& progress);

// What the teacher loads into the printer for a document: "Ehrenurkunde (A4 hochkant)".
QString form_to_load(const services::CertificateDocument& document);

} // namespace fxl::app
