// Reading results exports: read_csv_smart and load_eval_raw_df on generated files.
#include "fxl_modern/core/csv_reader.h"
#include "fxl_modern/services/loaders.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A results export of `students` students, four disciplines, three attempt rows each.
QString write_results(const QTemporaryDir& dir, int students) {
    const QString path = dir.filePath(QStringLiteral("results_%1.csv").arg(students));
    // The name carries the student count, so an existing file is one this function wrote earlier
    // in the same run, and both benchmarks read identical bytes.
    if (QFile::exists(path)) {
        return path;
    }
    QByteArray out("Vorname;Nachname;Klasse;Geschlecht;Geburtstag;Disziplin;Kategorie;Messart;"
                   "Einheit;Versuch;Ergebnis;Ergebnis_Wert;Endwert;Endwert_Anzeige;Timestamp\n");
    const char* disciplines[4][4] = {{"Sprint 50 m", "sprint", "time", "s"},
                                     {"Weitsprung", "sprung", "distance", "m"},
                                     {"Ballwurf", "wurf", "distance", "m"},
                                     {"800 m", "ausdauer", "time", "s"}};
    for (int s = 0; s < students; ++s) {
        // The part that the twelve rows of a student share, built once and ending in a semicolon
        // so that the discipline can follow directly. Student 7 gives
        // Vorname7;Nachname7;6d;m;8.8.2012; here.
        const QByteArray who =
            "Vorname" + QByteArray::number(s) + ";Nachname" + QByteArray::number(s % 997) + ";" +
            QByteArray::number(5 + s % 6) + char('a' + s % 4) + ";" + (s % 2 ? "m" : "w") + ";" +
            QByteArray::number(1 + s % 28) + "." + QByteArray::number(1 + s % 12) + ".201" +
            QByteArray::number(s % 5) + ";";
        for (const auto& d : disciplines) {
            // The multiplication scatters the values over 5.00 to 14.99 without a random
            // generator: student 1 gets 5 + 919 / 100 = 14.19. The product fits an int up to s =
            // 271181, so a much larger student count needs a wider type.
            const double final_value = 5.0 + (s * 7919 % 1000) / 100.0;
            for (int attempt = 1; attempt <= 3; ++attempt) {
                // The attempts step down from the final value by 0.1 each: student 0 has 4.90,
                // 4.80 and 4.70 next to a final value of 5.00.
                const QByteArray v = QByteArray::number(final_value - attempt * 0.1, 'f', 2);
                out += who + d[0] + ";" + d[1] + ";" + d[2] + ";" + d[3] + ";" +
                       QByteArray::number(attempt) + ";" + v + ";" + v + ";" +
                       QByteArray::number(final_value, 'f', 2) + ";" +
                       QByteArray::number(final_value, 'f', 2) + " " + d[3] +
                       ";2025-06-12T10:" + QByteArray::number(10 + attempt) + ":00\n";
            }
        }
    }
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(out);
    }
    return path;
}

// Created on first use and removed with its files when the program ends, so the files outlive the
// single benchmark calls that share them.
QTemporaryDir& temp_dir() {
    static QTemporaryDir dir;
    return dir;
}

void BM_ReadCsv(benchmark::State& state) {
    const QString path = write_results(temp_dir(), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The returned table is a temporary that dies within the iteration, so the time includes
        // freeing it.
        benchmark::DoNotOptimize(fxl::core::read_csv_smart(path));
    }
    // Counts result rows, twelve per student, not students.
    state.SetItemsProcessed(state.iterations() * state.range(0) * 12);
    state.SetLabel("items = result rows");
}

void BM_LoadEvalRaw(benchmark::State& state) {
    const QString path = write_results(temp_dir(), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Given the same file as BM_ReadCsv, as a list of one, so the two times can be set side by
        // side.
        benchmark::DoNotOptimize(fxl::services::load_eval_raw_df({path}));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 12);
    state.SetLabel("items = result rows");
}

} // namespace

BENCHMARK(BM_ReadCsv)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadEvalRaw)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
