// Certificate print PDFs: run_certificate_export on generated summaries, all three kinds.
#include "fxl_modern/services/certificate_export.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using fxl::core::Cell;
using fxl::core::DataTable;

// A summary of `rows` students: a fifth Ehrenurkunde, half Siegerurkunde, the rest
// Teilnahmeurkunde, with names of ordinary length and now and then a long one that shrinks.
DataTable summary_of(int rows) {
    // Two, five and three entries out of ten, so indexing with i % 10 gives exact shares in every
    // ten consecutive rows: rows 0 and 1 are Ehrenurkunde, 2 to 6 Siegerurkunde, 7 to 9
    // Teilnahmeurkunde.
    static const QString kinds[10] = {"Ehrenurkunde",    "Ehrenurkunde",     "Siegerurkunde",
                                      "Siegerurkunde",   "Siegerurkunde",    "Siegerurkunde",
                                      "Siegerurkunde",   "Teilnahmeurkunde", "Teilnahmeurkunde",
                                      "Teilnahmeurkunde"};
    std::vector<Cell> first, last, points, kind;
    for (int i = 0; i < rows; ++i) {
        first.emplace_back(QStringLiteral("Vorname%1").arg(i));
        // Every fiftieth row gets the long name, 20 of 1000. As 50 is a multiple of 10, these rows
        // have i % 10 == 0 and so fall on an Ehrenurkunde.
        last.emplace_back(i % 50 == 0 ? QStringLiteral("Schmidt-Wolkenstein-Hohenberg von "
                                                       "Talvoren-Nord %1")
                                            .arg(i)
                                      : QStringLiteral("Müller%1").arg(i % 997));
        points.emplace_back(static_cast<double>(4 + i % 120));
        kind.emplace_back(kinds[i % 10]);
    }
    DataTable t;
    t.add_column("Vorname", std::move(first));
    t.add_column("Nachname", std::move(last));
    t.add_column("Gesamtpunkte", std::move(points), true);
    t.add_column("Urkunde", std::move(kind));
    return t;
}

void BM_Certificates(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    fxl::services::CertificateOptions options;
    // The summary is built before the loop, so generating it stays out of the measured time.
    options.summary_df = summary_of(rows);
    options.out_pdf = dir.filePath("fxl_urkundendruck_alle_urkunden.pdf");
    options.organizer = "Talvoren-Grundschule";
    options.include_test_page = state.range(1) != 0;
    int pages = 0;
    for (auto _ : state) {
        const auto result = fxl::services::run_certificate_export(options);
        // Assigned, not added up: pages holds the count of a single run and is multiplied by the
        // iterations after the loop. The test page option adds three, so a count of 10000 becomes
        // 10003.
        pages = result.count + (options.include_test_page ? 3 : 0);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * pages);
    state.SetLabel("items = pages written");
}

} // namespace

// The two runs with 10000 rows differ only in test_page, so comparing them shows what that option
// costs.
BENCHMARK(BM_Certificates)
    ->ArgNames({"rows", "test_page"})
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
