// The print preview's work for one change of a control: plan the job (order and kinds of every
// row), draw the page shown alone and render it with Qt PDF at the size of the preview's sheet.
#include "fxl_modern/app/widgets/pdf_page_image.h"
#include "fxl_modern/services/certificate_export.h"

#include <benchmark/benchmark.h>

namespace {

using fxl::core::Cell;
using fxl::core::DataTable;

// `rows` students in 40 classes, with a fifth Ehrenurkunde and half Siegerurkunde.
DataTable summary_of(int rows) {
    static const QString kinds[10] = {"Ehrenurkunde",    "Ehrenurkunde",     "Siegerurkunde",
                                      "Siegerurkunde",   "Siegerurkunde",    "Siegerurkunde",
                                      "Siegerurkunde",   "Teilnahmeurkunde", "Teilnahmeurkunde",
                                      "Teilnahmeurkunde"};
    std::vector<Cell> klass, first, last, points, place, kind;
    for (int i = 0; i < rows; ++i) {
        klass.emplace_back(QStringLiteral("%1%2").arg(5 + i % 6).arg(QChar(u'a' + (i / 6) % 7)));
        first.emplace_back(QStringLiteral("Vorname%1").arg(i));
        last.emplace_back(QStringLiteral("Müller%1").arg(i % 997));
        points.emplace_back(static_cast<double>(4 + i % 120));
        place.emplace_back(static_cast<double>(1 + i % 30));
        kind.emplace_back(kinds[i % 10]);
    }
    DataTable t;
    t.add_column("Klasse", std::move(klass));
    t.add_column("Vorname", std::move(first));
    t.add_column("Nachname", std::move(last));
    t.add_column("Gesamtpunkte", std::move(points), true);
    t.add_column("Platz", std::move(place), true);
    t.add_column("Urkunde", std::move(kind));
    return t;
}

void BM_PreviewUpdate(benchmark::State& state) {
    fxl::services::CertificateOptions options;
    options.summary_df = summary_of(static_cast<int>(state.range(0)));
    options.organizer = "Talvoren-Grundschule";
    options.order = static_cast<fxl::services::CertificateOrder>(state.range(1));
    // about the sheet of the preview at the window's first size, A4 turned
    const QSize pixels(330, 470);
    for (auto _ : state) {
        options.offset_x_mm += 0.5; // what the teacher changed
        const auto documents = fxl::services::plan_certificate_documents(options);
        const fxl::app::PdfPageImages pdf(
            fxl::services::render_certificate_page(options, documents.front(), 0));
        benchmark::DoNotOptimize(pdf.render(0, pixels));
    }
}

} // namespace

BENCHMARK(BM_PreviewUpdate)
    ->ArgNames({"rows", "order"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({10000, 2})
    ->Args({100000, 0})
    ->Args({100000, 2})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
