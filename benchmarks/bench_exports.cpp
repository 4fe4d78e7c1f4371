// Writing the evaluation workbook, the result CSV and the compact PDF for generated summaries.
#include "fxl_modern/core/data_table.h"
#include "fxl_modern/services/compact_results_pdf.h"
#include "fxl_modern/services/csv_writer.h"
#include "fxl_modern/services/evaluation_workbook.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using fxl::core::Cell;
using fxl::core::DataTable;

// A school-like summary: classes of about 25 students (at most 60 groups), both sexes, four
// disciplines, the columns the ranking writes.
DataTable generated_summary(int n) {
    static const char* const kFirst[] = {"Anna",  "Ben",    "Clara", "David", "Emma",  "Felix",
                                         "Greta", "Hannes", "Ida",   "Jonas", "Łucja", "Özlem"};
    static const char* const kLast[] = {"Müller", "Schmidt", "Schneider", "Fischer", "Weber",
                                        "Meyer",  "Wagner",  "Becker",    "Schulz",  "Hoffmann"};
    const QStringList disciplines = {"50m Lauf", "Weitsprung", "Ballwurf", "800m Lauf"};
    // The lower bound keeps i % groups from dividing by zero when there are fewer than 25 rows.
    // 1000 rows give 40 groups; from 1500 rows on the number stays at 60 and the groups grow
    // instead.
    const int groups = std::clamp(n / 25, 1, 60);
    const QStringList header = {"Wertungsgruppe", "Klasse",       "Geschlecht",
                                "Nachname",       "Vorname",      "Geburtstag",
                                "Geburtstag_ISO", "Klassenstufe", "Jahrgang"};
    DataTable t;
    // The columns start with n default cells and are filled by index further down. The order in
    // which they are added here and in the next two loops is therefore the order the row loop has
    // to follow.
    for (const auto& h : header) {
        t.add_column(h, std::vector<Cell>(static_cast<size_t>(n)),
                     h == "Klassenstufe" || h == "Jahrgang");
    }
    for (const auto& d : disciplines) {
        t.add_column("Punkte_" + d, std::vector<Cell>(static_cast<size_t>(n)), true);
        t.add_column(d, std::vector<Cell>(static_cast<size_t>(n)));
    }
    for (const char* h : {"Gesamtpunkte", "Platz", "Platz_von", "Urkunde", "Wertungsklasse"}) {
        const QString name = QString::fromLatin1(h);
        t.add_column(name, std::vector<Cell>(static_cast<size_t>(n)),
                     name == "Gesamtpunkte" || name == "Platz");
    }
    for (int i = 0; i < n; ++i) {
        // Consecutive rows go to different classes. The remainder of g by 6 gives the grade and
        // the quotient the letter, so each g has a class of its own: 13 becomes grade 6 and letter
        // c. With g at most 59 the letters end at j.
        const int g = i % groups;
        const int grade = 5 + g % 6;
        const QString klasse = QStringLiteral("%1%2").arg(grade).arg(QChar(u'a' + g / 6));
        // The sex changes after each full round through the classes: with 40 groups rows 0 to 39
        // are w, rows 40 to 79 m.
        const bool girl = (i / groups) % 2 == 0;
        // Two rounds, one per sex, share a place, so places count up separately for each class and
        // sex. With 1000 rows and 40 groups, row 999 gets 999 / 80 + 1 = 13.
        const int place = i / (2 * groups) + 1;
        // c walks through the columns in the order they were added. A column inserted above needs
        // its set call at the same position here, or every later value lands in the wrong column.
        int c = 0;
        t.set(i, c++, klasse);
        t.set(i, c++, klasse);
        t.set(i, c++, girl ? QStringLiteral("w") : QStringLiteral("m"));
        t.set(i, c++, QString::fromUtf8(kLast[i % 10]));
        // The first name moves on only after all ten last names, giving 120 different pairs before
        // row 120 repeats the names of row 0.
        t.set(i, c++, QString::fromUtf8(kFirst[(i / 10) % 12]));
        t.set(i, c++,
              QStringLiteral("%1.%2.%3").arg(1 + i % 28).arg(1 + i % 12).arg(2015 - grade + 5));
        // The same date as in the column before, with day and month padded to two digits and the
        // year first: row 0 has 1.1.2015 there and 2015-01-01 here.
        t.set(i, c++,
              QStringLiteral("%3-%2-%1")
                  .arg(1 + i % 28, 2, 10, QChar('0'))
                  .arg(1 + i % 12, 2, 10, QChar('0'))
                  .arg(2015 - grade + 5));
        t.set(i, c++, double(grade));
        t.set(i, c++, double(2015 - grade + 5));
        for (int d = 0; d < disciplines.size(); ++d) {
            // The points run from 1 to 25 and wrap around: place 24 gets 25, 1, 2 and 3 in the
            // four disciplines.
            t.set(i, c++, double((place + d) % 25 + 1));
            // Results are text with a decimal comma, such as 7,3, unlike the points, which are
            // numbers.
            t.set(i, c++, QStringLiteral("%1,%2").arg(7 + d).arg(i % 10));
        }
        t.set(i, c++, double(place * 4));
        t.set(i, c++, double(place));
        t.set(i, c++, QStringLiteral("%1/%2").arg(place).arg(n / (2 * groups) + 1));
        // Places 1 to 5 and 6 to 17 take the two higher kinds. Teilnahmeurkunde starts at place
        // 18, which a summary of 1000 rows does not reach, as its places end at 13.
        t.set(i, c++,
              QString::fromLatin1(place <= 5
                                      ? "Ehrenurkunde"
                                      : (place <= 17 ? "Siegerurkunde" : "Teilnahmeurkunde")));
        t.set(i, c++, klasse + (girl ? QStringLiteral(" / Mädchen") : QStringLiteral(" / Jungen")));
    }
    return t;
}

DataTable discipline_info() {
    DataTable t;
    // One discipline for each direction: the lower value wins in the run, the higher one in the
    // jump.
    t.add_column("Disziplin", {Cell(QString("50m Lauf")), Cell(QString("Weitsprung"))});
    t.add_column("Richtung", {Cell(QString("min")), Cell(QString("max"))});
    return t;
}

void BM_Workbook(benchmark::State& state) {
    // Both tables are prepared once and only read in the loop, so the time covers the writing
    // alone.
    const DataTable summary = generated_summary(static_cast<int>(state.range(0)));
    const DataTable info = discipline_info();
    QTemporaryDir dir;
    const QString path = dir.filePath("auswertung.xlsx");
    for (auto _ : state) {
        fxl::services::write_evaluation_workbook(path, summary, info, false);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CompactPdf(benchmark::State& state) {
    const DataTable summary = generated_summary(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath("auswertung_kompakt.pdf");
    for (auto _ : state) {
        fxl::services::_export_compact_results_pdf(summary, path);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ResultCsv(benchmark::State& state) {
    const DataTable summary = generated_summary(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath("auswertung.csv");
    for (auto _ : state) {
        fxl::services::write_csv(summary, path);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

// 10000 and 100000 rows both have 60 groups, so between these two sizes only the length of the
// groups grows, from about 167 to about 1667 rows per class.
BENCHMARK(BM_Workbook)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompactPdf)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResultCsv)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
