// The QR sheet export on generated student lists: payload CSV, code images and the PDF.
#include "fxl_modern/services/qr_code_image.h"
#include "fxl_modern/services/qr_sheet_export.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QTemporaryDir& temp_dir() {
    // Holds the student lists and the exported PDFs until the program ends.
    static QTemporaryDir dir;
    return dir;
}

// A student list of `students` students in 24 classes, with umlauts and birthdays.
QString write_students(int students) {
    const QString path = temp_dir().filePath(QStringLiteral("schueler_%1.csv").arg(students));
    // A list already written for this student count is used again, so repeated calls and the runs
    // with other card counts read the same file.
    if (QFile::exists(path)) {
        return path;
    }
    // Starts with the UTF-8 byte-order mark. The V after it is no hexadecimal digit, so the last
    // escape ends where it should; a header starting with a letter from A to F would need the
    // literal split.
    QByteArray out("\xEF\xBB\xBFVorname;Nachname;Klasse;Geschlecht;Geburtsdatum\n");
    for (int s = 0; s < students; ++s) {
        // Student 5 becomes Jürgen5;Müller-Groß5;10b;m;6.6.2010. The number in the first name
        // keeps the students apart, since the last names repeat after 997.
        out += (s % 3 ? "Jürgen" : "Zoë") + QByteArray::number(s) + ";Müller-Groß" +
               QByteArray::number(s % 997) + ";" + QByteArray::number(5 + s % 6) +
               char('a' + s % 4) + ";" + (s % 2 ? "m" : "w") + ";" +
               QByteArray::number(1 + s % 28) + "." + QByteArray::number(1 + s % 12) + ".201" +
               QByteArray::number(s % 5) + "\n";
    }
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(out);
    }
    return path;
}

fxl::core::StudentMapping mapping() {
    return {{"Vorname", "Vorname"},
            {"Nachname", "Nachname"},
            {"Klasse", "Klasse"},
            {"Geschlecht", "Geschlecht"},
            {"Geburtstag", "Geburtstag"}};
}

// Arguments: students, cards per page, with class PDFs (0/1).
void BM_QrExport(benchmark::State& state) {
    const int students = static_cast<int>(state.range(0));
    const int per_page = static_cast<int>(state.range(1));
    const bool split = state.range(2) != 0;
    // Designated initializers have to follow the order in which the struct declares its members.
    // The student list is written while this is filled in, before the timing starts.
    const fxl::services::QrExportOptions options{
        .files = {write_students(students)},
        .mapping = mapping(),
        .out_pdf =
            temp_dir().filePath(QStringLiteral("karten_%1_%2.pdf").arg(students).arg(per_page)),
        .split_by_class = split,
        .qr_per_page = per_page};
    for (auto _ : state) {
        benchmark::DoNotOptimize(fxl::services::run_qr_export(options));
    }
    // Pages of the main PDF; with class PDFs every class starts a page of its own as well.
    const int pages_main = (students + per_page - 1) / per_page;
    // The division above rounds up, so a partly filled last page counts: 1000 students at 6 per
    // page give 1005 / 6 = 167 pages, at 12 per page 84.
    int pages = pages_main;
    if (split) {
        const int classes = 24;
        for (int c = 0; c < classes; ++c) {
            const int in_class = students / classes + (c < students % classes ? 1 : 0);
            pages += (in_class + per_page - 1) / per_page;
        }
    }
    // kIsRate divides the value by the measured time, so it has to be the total over all
    // iterations. Converting to double first keeps the product clear of integer overflow.
    state.counters["pages_per_second"] =
        benchmark::Counter(static_cast<double>(pages) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * students);
    state.SetLabel("items = students");
}
// With UseRealTime the rates rest on elapsed time instead of the CPU time of the main thread, so
// waiting for the disk counts as well.
BENCHMARK(BM_QrExport)
    ->ArgNames({"students", "per_page", "class_pdfs"})
    ->Args({1000, 6, 0})
    ->Args({1000, 12, 0})
    ->Args({10000, 6, 0})
    ->Args({10000, 12, 0})
    ->Args({10000, 6, 1})
    ->Args({100000, 6, 0})
    ->Args({100000, 12, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_CodeImage(benchmark::State& state) {
    // A fixed payload of five fields separated by bars, with umlauts, so each iteration builds the
    // same code and no file is involved.
    const QString payload = QStringLiteral("Jürgen1234|Müller-Groß123|10c|m|12.03.2012");
    for (auto _ : state) {
        benchmark::DoNotOptimize(fxl::services::_build_qr_reader(payload));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CodeImage);

} // namespace

BENCHMARK_MAIN();
