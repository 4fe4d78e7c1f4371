// Reading plus evaluating generated results exports: four disciplines, three attempt rows per
// student and discipline, students spread over classes 5a to 10d.
#include "fxl_modern/services/loaders.h"
#include "fxl_modern/services/ranking_engine.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <map>
#include <random>

using namespace fxl::services;

namespace {

// base is the middle of the generated values and spread the full width around it, so an attempt
// lies within base ± spread / 2: 7.75 to 9.25 for the sprint. messart also decides which attempt
// is the best one.
struct Discipline {
    const char* name;
    const char* kategorie;
    const char* messart;
    const char* einheit;
    double base;
    double spread;
};

constexpr Discipline kDisciplines[] = {
    {"Sprint 50 m", "sprint", "time", "s", 8.5, 1.5},
    {"Weitsprung", "sprung", "distance", "m", 3.2, 0.8},
    {"Ballwurf", "wurf", "distance", "m", 25.0, 8.0},
    {"800 m", "ausdauer", "time", "s", 210.0, 40.0},
};

// Writes the results export of `students` students once and returns its path.
QString results_file(int students) {
    // Both statics live until the program ends, so a file written for one benchmark is still there
    // for the next one asking for the same number of students. It also spares a rewrite when the
    // library calls a benchmark function again to settle its iteration count.
    static QTemporaryDir dir;
    static std::map<int, QString> files;
    if (auto it = files.find(students); it != files.end()) {
        return it->second;
    }
    const QString path = dir.filePath(QStringLiteral("results_%1.csv").arg(students));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        qFatal("cannot write the benchmark input");
    }
    // Seeded with the student count, so the same count draws the same values again in a later run
    // of the program.
    std::mt19937 rng(students);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    QByteArray out = "Vorname;Nachname;Klasse;Geschlecht;Geburtstag;Disziplin;Kategorie;Messart;"
                     "Einheit;Wertung;Beste_N;Max_Versuche;Versuch;Ergebnis;Ergebnis_Wert;Endwert;"
                     "Endwert_Anzeige;Timestamp\n";
    // An estimate of twelve rows per student at 130 bytes each, 1,560,000 bytes for 1000 students.
    // It only saves reallocations; a longer text still fits, as the array grows.
    out.reserve(static_cast<qsizetype>(students) * 12 * 130);
    for (int s = 0; s < students; ++s) {
        const QByteArray first = "Vorname" + QByteArray::number(s);
        // Last names repeat after 997 students, but the first name carries s itself, so no two
        // students share a full name.
        const QByteArray last = "Nachname" + QByteArray::number(s % 997);
        // The grade changes every 25 students and the letter with each student, so one block of 25
        // is spread over a to d. Student 26 gets grade 5 + 1 and letter 2, which is 6c.
        const QByteArray klasse =
            QByteArray::number(5 + (s / 25) % 6) + QByteArray(1, static_cast<char>('a' + s % 4));
        const QByteArray sex = s % 2 ? "m" : "w";
        const QByteArray birthday = QByteArray::number(1 + s % 28) + "." +
                                    QByteArray::number(1 + s % 12) + "." +
                                    QByteArray::number(2010 + s % 6);
        for (const auto& d : kDisciplines) {
            double attempts[3];
            for (double& a : attempts) {
                // Rounded to the two decimals that are printed, before the best is chosen, so that
                // Endwert matches one of the three printed attempts exactly.
                a = std::round((d.base + d.spread * (unit(rng) - 0.5)) * 100.0) / 100.0;
            }
            // The conversion to QByteArray compares the text; two plain char pointers would
            // compare addresses.
            const bool lower = QByteArray(d.messart) == "time";
            const double best = lower ? std::min({attempts[0], attempts[1], attempts[2]})
                                      : std::max({attempts[0], attempts[1], attempts[2]});
            for (int a = 0; a < 3; ++a) {
                const QByteArray value = QByteArray::number(attempts[a], 'f', 2);
                const QByteArray final_value = QByteArray::number(best, 'f', 2);
                // The fields must follow the order of the header above. Endwert and its display
                // text are the same in the three rows of a discipline; only the attempt number,
                // its result and the hour change.
                out += first + ';' + last + ';' + klasse + ';' + sex + ';' + birthday + ';' +
                       d.name + ';' + d.kategorie + ';' + d.messart + ';' + d.einheit +
                       ";best;1;3;" + QByteArray::number(a + 1) + ';' + value + ' ' + d.einheit +
                       ';' + value + ';' + final_value + ';' + final_value + ' ' + d.einheit +
                       ";2025-06-12T" + QByteArray::number(8 + a) + ":" +
                       QByteArray::number(10 + s % 50) + ":00\n";
            }
        }
    }
    f.write(out);
    // Remembered only after writing. The file is closed, and its buffer flushed, when f goes out
    // of scope on return, before a caller reads it.
    files.emplace(students, path);
    return path;
}

void BM_ReadAndEvaluate(benchmark::State& state) {
    const int students = static_cast<int>(state.range(0));
    EvaluationOptions options;
    options.files = {results_file(students)};
    for (auto _ : state) {
        auto result = _evaluate(options);
        benchmark::DoNotOptimize(result.summary_df.row_count());
    }
    // Four disciplines with three attempts make twelve rows per student, so 1000 students count as
    // 12000 items per iteration.
    state.SetItemsProcessed(state.iterations() * students * 12);
    state.counters["students"] = students;
}

// Reading alone, to tell the share of the evaluation itself.
void BM_ReadOnly(benchmark::State& state) {
    const int students = static_cast<int>(state.range(0));
    // The same file as in BM_ReadAndEvaluate for the same argument, which makes the two times
    // comparable.
    const QStringList files{results_file(students)};
    for (auto _ : state) {
        auto raw = load_eval_raw_df(files);
        benchmark::DoNotOptimize(raw.row_count());
    }
    state.SetItemsProcessed(state.iterations() * students * 12);
    state.counters["students"] = students;
}

} // namespace

BENCHMARK(BM_ReadOnly)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndEvaluate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
