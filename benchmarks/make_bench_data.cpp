// Writes the generated inputs of the whole-program benchmarks (benchmarks/run_cli.sh):
//
//   fxl-bench-data STUDENTS FOLDER
//
// FOLDER/ergebnisse_STUDENTS.csv  a results export of the recording app: four disciplines
//                                 (sprint, jump, throw, endurance), three attempts each, so
//                                 twelve result rows per student; semicolons, UTF-8
// FOLDER/schueler_STUDENTS.csv    the student list of the same students (UTF-8 with byte-order
//                                 mark, a birthday column named as school software names it)
//
// Classes hold 25 students (grades 5 to 10, parallel classes a, b, … z, aa, ab, …), girls and
// boys alternate, names carry umlauts. The output depends only on STUDENTS, so every run of
// the benchmark reads the same bytes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kClassSize = 25;

constexpr std::array<const char*, 20> kGirls{
    "Anna", "Emma",  "Mia", "Sophie", "Lena",   "Zoë",  "Hannah", "Lea",   "Marie", "Clara",
    "Jana", "Greta", "Ida", "Lina",   "Amélie", "Nele", "Frieda", "Merle", "Ronja", "Özlem"};
constexpr std::array<const char*, 20> kBoys{
    "Ben",  "Paul",  "Jonas", "Elias", "Felix",  "Lukas", "Jürgen", "Noah", "Finn",   "Leon",
    "Emil", "Anton", "Karl",  "Theo",  "Moritz", "Jakob", "Mats",   "Ole",  "Henrik", "Łukasz"};
constexpr std::array<const char*, 25> kLast{
    "Müller", "Schmidt", "Schneider", "Fischer",   "Weber",   "Meyer",      "Wagner",
    "Becker", "Schulz",  "Hoffmann",  "Schäfer",   "Koch",    "Bauer",      "Richter",
    "Klein",  "Wolf",    "Schröder",  "Neumann",   "Schwarz", "Zimmermann", "Braun",
    "Krüger", "Hofmann", "Hartmann",  "Groß-Lange"};

struct Discipline {
    const char* name;
    const char* kategorie;
    const char* messart;
    const char* einheit;
    double base;
    double spread;
    bool lower_is_better;
};

constexpr std::array<Discipline, 4> kDisciplines{{
    {"Sprint 50 m", "sprint", "time", "s", 8.5, 1.5, true},
    {"Weitsprung", "sprung", "distance", "m", 3.2, 0.8, false},
    {"Ballwurf", "wurf", "distance", "m", 25.0, 8.0, false},
    {"800 m", "ausdauer", "time", "s", 210.0, 40.0, true},
}};

// A small deterministic generator (splitmix64): the same numbers on every system.
struct Random {
    std::uint64_t state;
    double unit() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z ^= z >> 31;
        return static_cast<double>(z >> 11) / 9007199254740992.0;
    }
};

// a, b, …, z, aa, ab, …
std::string parallel_letters(int index) {
    std::string out;
    ++index;
    while (index > 0) {
        --index;
        out.insert(out.begin(), static_cast<char>('a' + index % 26));
        index /= 26;
    }
    return out;
}

struct Student {
    std::string first;
    std::string last;
    std::string klasse;
    std::string sex;
    std::string birthday;
};

Student student(int s) {
    const int k = s / kClassSize;
    const int grade = 5 + k % 6;
    const bool girl = s % 2 == 0;
    // Within a class consecutive students of one sex have distinct first names, so every
    // student of a class is a distinct person.
    const auto& firsts = girl ? kGirls : kBoys;
    Student out;
    out.first = firsts[static_cast<size_t>((s / 2 + k) % static_cast<int>(firsts.size()))];
    out.last = kLast[static_cast<size_t>((s * 7 + k * 3) % static_cast<int>(kLast.size()))];
    out.klasse = std::to_string(grade) + parallel_letters(k / 6);
    out.sex = girl ? "w" : "m";
    out.birthday = std::to_string(1 + s % 28) + "." + std::to_string(1 + (s / 3) % 12) + "." +
                   std::to_string(2020 - grade - (s % 5 == 0 ? 1 : 0));
    return out;
}

std::string two_decimals(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

FILE* open_or_die(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return f;
}

void write_or_die(FILE* f, const std::string& text, const std::string& path) {
    if (std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

void write_results(int students, const std::string& path) {
    FILE* f = open_or_die(path);
    Random rng{static_cast<std::uint64_t>(students)};
    std::string out =
        "Vorname;Nachname;Klasse;Geschlecht;Geburtstag;Disziplin;Kategorie;Messart;Einheit;"
        "Wertung;Beste_N;Max_Versuche;Versuch;Ergebnis;Ergebnis_Wert;Endwert;Endwert_Anzeige;"
        "Timestamp\n";
    for (int s = 0; s < students; ++s) {
        const Student st = student(s);
        const std::string who =
            st.first + ';' + st.last + ';' + st.klasse + ';' + st.sex + ';' + st.birthday + ';';
        for (const auto& d : kDisciplines) {
            double attempts[3];
            for (double& a : attempts) {
                a = d.base + d.spread * (rng.unit() - 0.5);
            }
            const double best = d.lower_is_better
                                    ? std::min({attempts[0], attempts[1], attempts[2]})
                                    : std::max({attempts[0], attempts[1], attempts[2]});
            const std::string final_value = two_decimals(best);
            for (int a = 0; a < 3; ++a) {
                const std::string value = two_decimals(attempts[a]);
                out += who;
                out += d.name;
                out += ';';
                out += d.kategorie;
                out += ';';
                out += d.messart;
                out += ';';
                out += d.einheit;
                out += ";best;1;3;" + std::to_string(a + 1) + ';' + value + ' ' + d.einheit + ';' +
                       value + ';' + final_value + ';' + final_value + ' ' + d.einheit +
                       ";2025-06-12T" + std::to_string(8 + a) + ':' + std::to_string(10 + s % 50) +
                       ":00\n";
            }
        }
        if (out.size() > (1 << 20)) {
            write_or_die(f, out, path);
            out.clear();
        }
    }
    write_or_die(f, out, path);
    std::fclose(f);
}

void write_students(int students, const std::string& path) {
    FILE* f = open_or_die(path);
    std::string out = "\xEF\xBB\xBFVorname;Nachname;Klasse;Geschlecht;Geburtsdatum\n";
    for (int s = 0; s < students; ++s) {
        const Student st = student(s);
        out += st.first + ';' + st.last + ';' + st.klasse + ';' + st.sex + ';' + st.birthday + '\n';
    }
    write_or_die(f, out, path);
    std::fclose(f);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: %s STUDENTS FOLDER\n", argv[0]);
        return 2;
    }
    const int students = std::atoi(argv[1]);
    const std::string folder = argv[2];
    const std::string n = std::to_string(students);
    write_results(students, folder + "/ergebnisse_" + n + ".csv");
    write_students(students, folder + "/schueler_" + n + ".csv");
    return 0;
}
