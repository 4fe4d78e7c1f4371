#include "fxl_modern/services/ranking_engine.h"

#include "fxl_modern/core/canonical_columns.h"
#include "fxl_modern/core/certificate_kind.h"
#include "fxl_modern/core/column_names.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/number_syntax.h"
#include "fxl_modern/core/parallel_jobs.h"
#include "fxl_modern/core/student_master.h"
#include "fxl_modern/services/discipline_profile.h"
#include "fxl_modern/services/group_labels.h"
#include "fxl_modern/services/loaders.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace fxl::services {

namespace {

using core::Cell;
using core::CertificateKind;
using core::DataTable;
using core::RankMethod;
namespace col = core::col;

QString quoted(const QString& name) {
    return QStringLiteral("„%1“").arg(name);
}

QString quoted_list(const QStringList& names) {
    QStringList quoted_names;
    for (const QString& name : names) {
        quoted_names.push_back(quoted(name));
    }
    return quoted_names.join(QStringLiteral(", "));
}

// Fails with one German sentence naming every required column the results lack.
void check_required_columns(const DataTable& t) {
    QStringList missing;
    for (const QLatin1StringView name :
         {col::kVorname, col::kNachname, col::kKlasse, col::kGeschlecht, col::kDisziplin}) {
        if (!t.has_column(name)) {
            missing.push_back(quoted(name));
        }
    }
    if (!t.has_column(col::kEndwert) && !t.has_column(col::kErgebnisWert)) {
        missing.push_back(
            QStringLiteral("%1 oder %2").arg(quoted(col::kEndwert), quoted(col::kErgebnisWert)));
    }
    if (!t.has_column(col::kEndwertAnzeige) && !t.has_column(col::kErgebnis)) {
        missing.push_back(
            QStringLiteral("%1 oder %2").arg(quoted(col::kEndwertAnzeige), quoted(col::kErgebnis)));
    }
    if (missing.size() == 1) {
        throw core::MissingColumnError(
            QStringLiteral("Den Ergebnisdaten fehlt die Spalte %1.").arg(missing.front()));
    }
    if (!missing.isEmpty()) {
        throw core::MissingColumnError(
            QStringLiteral("Den Ergebnisdaten fehlen diese Spalten: %1.").arg(missing.join(u"; ")));
    }
}

// A ranked discipline gives the summary the columns "Punkte_D" and "D". Named like a column the
// summary has anyway ("Platz", "Urkunde" …), or like another discipline's points column, it
// would give two columns of one name, and every reader would take the wrong one.
void refuse_ambiguous_discipline_names(const QStringList& ranked) {
    static const QStringList fixed{col::kWertungsgruppe, col::kKlasse,        col::kGeschlecht,
                                   col::kNachname,       col::kVorname,       col::kGeburtstag,
                                   col::kGeburtstagIso,  col::kKlassenstufe,  col::kJahrgang,
                                   col::kGesamtpunkte,   col::kPlatz,         col::kPlatzVon,
                                   col::kUrkunde,        col::kWertungsklasse};
    QStringList clashing;
    for (const QString& name : ranked) {
        const bool points_of_another = name.startsWith(col::kPunktePrefix) &&
                                       ranked.contains(name.mid(col::kPunktePrefix.size()));
        if (fixed.contains(name) || points_of_another) {
            clashing.push_back(name);
        }
    }
    if (clashing.size() == 1) {
        throw core::DataError(
            QStringLiteral("Die Disziplin %1 heißt wie eine Spalte, die die Auswertung selbst "
                           "anlegt. Bitte die Disziplin in den Ergebnisdateien umbenennen und "
                           "dann erneut auswerten.")
                .arg(quoted_list(clashing)));
    }
    if (!clashing.isEmpty()) {
        throw core::DataError(
            QStringLiteral("Die Disziplinen %1 heißen wie Spalten, die die Auswertung selbst "
                           "anlegt. Bitte die Disziplinen in den Ergebnisdateien umbenennen und "
                           "dann erneut auswerten.")
                .arg(quoted_list(clashing)));
    }
}

// A discipline whose results hold no number cannot be ranked; leaving it out must be said.
QString unranked_notice(const QStringList& names) {
    return names.size() == 1
               ? QStringLiteral("Die Disziplin %1 wurde nicht gewertet, weil keines ihrer "
                                "Ergebnisse eine lesbare Zahl enthält.")
                     .arg(quoted_list(names))
               : QStringLiteral("Die Disziplinen %1 wurden nicht gewertet, weil keines ihrer "
                                "Ergebnisse eine lesbare Zahl enthält.")
                     .arg(quoted_list(names));
}

// Without any ranked discipline every student would share the first place.
QString nothing_to_rank_message(const QStringList& unranked) {
    if (unranked.isEmpty()) {
        return QStringLiteral("Die Ergebnisdaten nennen in der Spalte „Disziplin“ keine "
                              "Disziplin; es gibt nichts zu werten.");
    }
    return QStringLiteral("Keine Disziplin lässt sich werten: In den Ergebnissen von %1 steht "
                          "keine lesbare Zahl. Bitte die Spalten „Endwert“ und „Ergebnis_Wert“ "
                          "der Ergebnisdateien prüfen.")
        .arg(quoted_list(unranked));
}

RankMethod parse_rank_method(const QString& text) {
    const QString m = text.trimmed().toLower();
    if (m.isEmpty() || m == u"min") {
        return RankMethod::Min;
    }
    if (m == u"dense") {
        return RankMethod::Dense;
    }
    throw core::DataError(
        QStringLiteral("Die Rangmethode %1 ist unbekannt; möglich sind „min“ und „dense“.")
            .arg(quoted(text)));
}

// Adds Geburtstag_ISO (YYYY-MM-DD, missing where no date) to a table that has only
// Geburtstag. Equal birthday texts are parsed once.
void add_iso_birthday(DataTable& t) {
    const int birthday = t.column_index(col::kGeburtstag);
    if (birthday < 0 || t.has_column(col::kGeburtstagIso)) {
        return;
    }
    t.add_column(col::kGeburtstagIso,
                 core::map_cells(t.column(birthday).cells, [](const Cell& c) -> Cell {
                     if (core::is_text(c)) {
                         const auto d = core::parse_day_first_date(core::text_of(c));
                         return d ? Cell(core::iso_date_text(*d)) : Cell();
                     }
                     const auto d = core::cell_as_date(c);
                     return d ? Cell(core::iso_date_text(*d)) : Cell();
                 }));
}

// Order of the rows of one student and discipline: ascending Timestamp (as numbers when every
// present one is a number, else as text), rows without one last, table order among equals.
class RowOrder {
public:
    explicit RowOrder(const DataTable& t) {
        const int timestamp = t.column_index(col::kTimestamp);
        if (timestamp < 0) {
            return;
        }
        const auto& cells = t.column(timestamp).cells;
        const size_t n = cells.size();
        present_.assign(n, 0);
        texts_.resize(n);
        for (size_t r = 0; r < n; ++r) {
            const Cell& c = cells[r];
            if (core::is_text(c) && !core::text_of(c).trimmed().isEmpty()) {
                texts_[r] = core::text_of(c);
                present_[r] = 1;
            } else if (core::is_number(c)) {
                // the view stays valid: moving a QString keeps its character data in place
                owned_.push_back(core::cell_to_text(c, false));
                texts_[r] = owned_.back();
                present_[r] = 1;
            }
        }
        numbers_.assign(n, 0.0);
        numeric_ = true;
        for (size_t r = 0; r < n && numeric_; ++r) {
            if (!present_[r]) {
                continue;
            }
            const auto v = core::is_number(cells[r])
                               ? std::optional<double>(core::number_of(cells[r]))
                               : core::parse_number(texts_[r]);
            if (v && !std::isnan(*v)) {
                numbers_[r] = *v;
            } else {
                numeric_ = false;
            }
        }
        if (!numeric_) {
            numbers_.clear();
        }
        active_ = true;
    }

    bool active() const { return active_; }

    bool before(int a, int b) const {
        if (active_) {
            if (present_[a] != present_[b]) {
                return present_[a] > present_[b];
            }
            if (present_[a]) {
                if (numeric_) {
                    if (numbers_[a] != numbers_[b]) {
                        return numbers_[a] < numbers_[b];
                    }
                } else if (const int c = texts_[a].compare(texts_[b]); c != 0) {
                    return c < 0;
                }
            }
        }
        return a < b;
    }

private:
    bool active_ = false;
    bool numeric_ = false;
    std::vector<char> present_;
    std::vector<QStringView> texts_;
    std::vector<QString> owned_;
    std::vector<double> numbers_;
};

// The rows that belong to a discipline, grouped by discipline and then by student, in table
// order within each group (two stable counting passes: linear time).
std::vector<int> rows_grouped(const std::vector<int>& disc_of, const std::vector<int>& student_of,
                              qsizetype n_disc, int n_students) {
    auto counting_pass = [](const std::vector<int>& in, const std::vector<int>& key, size_t range) {
        std::vector<int> start(range + 1, 0);
        for (int r : in) {
            ++start[static_cast<size_t>(key[r]) + 1];
        }
        std::partial_sum(start.begin(), start.end(), start.begin());
        std::vector<int> out(in.size());
        for (int r : in) {
            out[static_cast<size_t>(start[static_cast<size_t>(key[r])]++)] = r;
        }
        return out;
    };
    std::vector<int> rows;
    rows.reserve(disc_of.size());
    for (size_t r = 0; r < disc_of.size(); ++r) {
        if (disc_of[r] >= 0) {
            rows.push_back(static_cast<int>(r));
        }
    }
    rows = counting_pass(rows, student_of, static_cast<size_t>(n_students));
    return counting_pass(rows, disc_of, static_cast<size_t>(n_disc));
}

// The one value of one student in one discipline, from the rows in their order.
struct Entry {
    int student = -1;
    int lead_row = -1; // the first of its rows in order
    double value = std::numeric_limits<double>::quiet_NaN();
    QString display;
    int kategorie_row = -1; // row of the first non-missing Kategorie, Messart, Einheit
    int messart_row = -1;
    int einheit_row = -1;
};

// First non-missing cell of each info column over the entries of one discipline, the entries
// taken in order of their first row.
QString first_info(const DataTable& t, int col, const std::vector<Entry>& entries,
                   int Entry::*field, const RowOrder& order) {
    if (col < 0) {
        return QString();
    }
    const Entry* best = nullptr;
    for (const auto& e : entries) {
        if (e.*field >= 0 && (!best || order.before(e.lead_row, best->lead_row))) {
            best = &e;
        }
    }
    return best ? t.cell_text(best->*field, col) : QString();
}

// How the attempts of one discipline (Ergebnis_Wert) make its value where the export carries no
// final value (Endwert): the rule the profile describes.
struct AttemptRule {
    enum class Mode { Best, SumBest, AvgBest, SumAll };
    Mode mode = Mode::Best;
    int counted = 1; // attempts that count for SumBest and AvgBest
    bool lower_is_better = false;
};

AttemptRule attempt_rule(const ProfileMap& profile, const QString& discipline) {
    AttemptRule rule;
    const auto it = profile.constFind(discipline);
    if (it == profile.constEnd()) {
        return rule;
    }
    rule.lower_is_better = it->direction == u"min";
    rule.counted = std::max(1, it->best_of_n);
    // Read as the rule label reads it; any other mode is the best attempt.
    const QString mode = it->scoring_mode.trimmed().toLower();
    if (mode == u"sum_best") {
        rule.mode = AttemptRule::Mode::SumBest;
    } else if (mode == u"avg_best") {
        rule.mode = AttemptRule::Mode::AvgBest;
    } else if (mode == u"sum_all") {
        rule.mode = AttemptRule::Mode::SumAll;
    }
    return rule;
}

struct Attempt {
    double value = 0;
    int row = -1;
};

// The value of the attempts (in their order, at least one) under the rule, and the row of the
// attempt it is (-1 for a sum or an average). Among equal attempts the earliest counts.
Attempt score_attempts(std::vector<Attempt>& attempts, const AttemptRule& rule) {
    if (rule.mode == AttemptRule::Mode::SumAll) {
        double sum = 0;
        for (const Attempt& a : attempts) {
            sum += a.value;
        }
        return Attempt{sum, attempts.size() == 1 ? attempts.front().row : -1};
    }
    std::stable_sort(attempts.begin(), attempts.end(), [&rule](const Attempt& a, const Attempt& b) {
        return rule.lower_is_better ? a.value < b.value : a.value > b.value;
    });
    if (rule.mode == AttemptRule::Mode::Best) {
        return attempts.front();
    }
    const size_t n = std::min(attempts.size(), static_cast<size_t>(rule.counted));
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
        sum += attempts[i].value;
    }
    const double value =
        rule.mode == AttemptRule::Mode::AvgBest ? sum / static_cast<double>(n) : sum;
    return Attempt{value, n == 1 ? attempts.front().row : -1};
}

// A sum or an average as the summary shows it: at most two decimals, decimal comma, the unit.
QString attempt_value_text(double value, const QString& unit) {
    QString text = QString::number(core::round_half_even(value, 2), 'f', 2);
    while (text.endsWith(u'0')) {
        text.chop(1);
    }
    if (text.endsWith(u'.')) {
        text.chop(1);
    }
    text.replace(u'.', u',');
    return unit.trimmed().isEmpty() ? text : text + u' ' + unit.trimmed();
}

int first_present(const std::vector<Cell>* cells, int row) {
    return cells && !core::is_missing((*cells)[row]) ? row : -1;
}

// Ranks of the members of one ranking group in one discipline (`values` per student);
// members without a value share the place behind all members with one.
void rank_members(const std::vector<int>& group, const std::vector<double>& values,
                  RankMethod method, bool ascending, std::vector<double>& ranks) {
    std::vector<size_t> valued;
    std::vector<double> vals;
    for (size_t i = 0; i < group.size(); ++i) {
        if (!std::isnan(values[group[i]])) {
            valued.push_back(i);
            vals.push_back(values[group[i]]);
        }
    }
    const auto r = core::rank_values(vals, method, ascending);
    int behind = 1;
    ranks.assign(group.size(), 0.0);
    for (size_t k = 0; k < valued.size(); ++k) {
        ranks[valued[k]] = r[k];
        behind = std::max(behind, r[k] + 1);
    }
    if (method == RankMethod::Min) {
        behind = static_cast<int>(valued.size()) + 1;
    }
    for (size_t i = 0; i < group.size(); ++i) {
        if (std::isnan(values[group[i]])) {
            ranks[i] = behind;
        }
    }
}

// Certificate kinds by Gesamtpunkte: the places up to ⌈20 % of n⌉ an Ehrenurkunde, the next
// ⌈50 % of n⌉ a Siegerurkunde, the others a Teilnahmeurkunde.
std::vector<CertificateKind> certificate_kinds(const std::vector<double>& gesamtpunkte) {
    const qint64 n = static_cast<qint64>(gesamtpunkte.size());
    // whole-number arithmetic: 20 % of 15 is exactly 3
    const qint64 e = (20 * n + 99) / 100;
    const qint64 s = (50 * n + 99) / 100;
    std::vector<CertificateKind> kinds;
    kinds.reserve(gesamtpunkte.size());
    for (int place : core::rank_values(gesamtpunkte, RankMethod::Min, true)) {
        kinds.push_back(place <= e       ? CertificateKind::Ehren
                        : place <= e + s ? CertificateKind::Sieger
                                         : CertificateKind::Teilnahme);
    }
    return kinds;
}

// One ranked discipline: its value and entry per student, and the summary columns it gives.
struct RankedDiscipline {
    const std::vector<Entry>* entries = nullptr;
    bool lower_is_better = false;
    std::vector<double> values; // per student, NaN without a value
    std::vector<int> entry_of;  // per student, -1 without an entry
    std::vector<Cell> points;   // Punkte_<name>
    std::vector<Cell> shown;    // <name>: the value as the export shows it
};

// The columns the ranking adds after the disciplines, one cell per student.
struct Placing {
    explicit Placing(size_t n)
        : totals(n)
        , place(n)
        , place_of(n)
        , certificate(n)
        , klasse_label(n) {}
    std::vector<Cell> totals; // Gesamtpunkte
    std::vector<Cell> place;
    std::vector<Cell> place_of;
    std::vector<Cell> certificate;
    std::vector<Cell> klasse_label; // Wertungsklasse
};

// Everything of one ranking group, which touches only the group's students: their points in
// each discipline, their Gesamtpunkte, Platz (the lowest sum first), Platz_von, Urkunde and
// Wertungsklasse. Groups are ranked on all cores at the same time.
void rank_one_group(const std::vector<int>& group, std::vector<RankedDiscipline>& disciplines,
                    RankMethod method, const Cell& klasse_label, Placing& out) {
    std::vector<double> totals(group.size(), 0.0);
    std::vector<double> ranks;
    for (RankedDiscipline& d : disciplines) {
        rank_members(group, d.values, method, d.lower_is_better, ranks);
        for (size_t i = 0; i < group.size(); ++i) {
            const int s = group[i];
            const Cell points = _rank_to_points(ranks[i]);
            if (core::is_number(points)) {
                totals[i] += core::number_of(points);
            }
            d.points[s] = points;
            if (d.entry_of[s] >= 0) {
                d.shown[s] = (*d.entries)[static_cast<size_t>(d.entry_of[s])].display;
            }
        }
    }
    const auto places = core::rank_values(totals, method, true);
    const auto kinds = certificate_kinds(totals);
    // each kind's text stored once per group
    std::array<Cell, core::kCertificateKinds.size()> kind_cells;
    for (size_t k = 0; k < kind_cells.size(); ++k) {
        kind_cells[k] = core::certificate_kind_name(core::kCertificateKinds[k]);
    }
    const QString size = QString::number(group.size());
    for (size_t i = 0; i < group.size(); ++i) {
        const int s = group[i];
        out.totals[s] = totals[i];
        out.place[s] = static_cast<double>(places[i]);
        out.place_of[s] = QString::number(places[i]) + u'/' + size;
        out.certificate[s] = kind_cells[static_cast<size_t>(kinds[i])];
        out.klasse_label[s] = klasse_label;
    }
}

} // namespace

QStringList _student_key_cols(const DataTable& clean_long) {
    QStringList cols;
    for (const QLatin1StringView name : {col::kVorname, col::kNachname, col::kKlasse,
                                         col::kGeschlecht, col::kGeburtstag, col::kGeburtstagIso}) {
        if (clean_long.has_column(name)) {
            cols.push_back(name);
        }
    }
    return cols;
}

Cell _rank_to_points(const Cell& rank) {
    const auto v = core::cell_as_number(rank);
    if (!v || !std::isfinite(*v)) {
        return Cell();
    }
    return std::round(*v);
}

std::vector<Cell> _compute_points(const DataTable& summary) {
    std::vector<double> sums(static_cast<size_t>(summary.row_count()), 0.0);
    for (int c = 0; c < summary.column_count(); ++c) {
        if (!summary.column_name(c).startsWith(col::kPunktePrefix)) {
            continue;
        }
        const auto& cells = summary.column(c).cells;
        for (size_t r = 0; r < sums.size(); ++r) {
            if (core::is_number(cells[r])) {
                sums[r] += core::number_of(cells[r]);
            }
        }
    }
    return std::vector<Cell>(sums.begin(), sums.end());
}

QStringList _assign_certificate(const std::vector<double>& gesamtpunkte) {
    QStringList names;
    names.reserve(static_cast<qsizetype>(gesamtpunkte.size()));
    for (const CertificateKind kind : certificate_kinds(gesamtpunkte)) {
        names.push_back(core::certificate_kind_name(kind));
    }
    return names;
}

QString _sex_key(const Cell& geschlecht) {
    const Cell compared = core::sex_compare_cell(geschlecht);
    return core::is_text(compared) ? core::text_of(compared) : QString();
}

QString _sex_label(const Cell& geschlecht) {
    const QString key = _sex_key(geschlecht);
    if (key == u"m") {
        return QStringLiteral("Jungen");
    }
    if (key == u"w") {
        return QStringLiteral("Mädchen");
    }
    if (key.isEmpty()) {
        return QStringLiteral("Ohne Geschlecht");
    }
    return key;
}

EvaluationResult _evaluate(const EvaluationOptions& options) {
    _p(QStringLiteral("Lese CSV-Dateien…"), options.progress);
    EvaluationResult result;
    RawResults raw = options.raw ? *options.raw : load_eval_raw(options.files);
    result.raw_df = std::move(raw.table);
    result.sources = std::move(raw.sources);
    result.unread_values = std::move(raw.unread_values);
    if (result.raw_df.row_count() == 0) {
        result.clean_long = result.raw_df;
        return result;
    }
    const RankMethod method = parse_rank_method(options.rank_method);

    DataTable clean = core::normalize_columns(result.raw_df);
    check_required_columns(clean);
    result.profile = options.profile.isEmpty() ? build_profile(result.raw_df) : options.profile;

    const DataTable master = core::build_student_master_from_long_df(clean);
    const QStringList labels = _compute_group_labels(
        master, options.group_basis, options.custom_grouping, options.age_reference);

    const QStringList key_names = _student_key_cols(clean);
    const auto key_cols = clean.column_indexes(key_names);
    const auto master_key_cols = master.column_indexes(key_names);
    add_iso_birthday(clean);

    // The final value counts where the export carries one; otherwise the attempts, by the
    // profile's rule.
    const int final_col = clean.column_index(col::kEndwert);
    const int attempt_col = clean.column_index(col::kErgebnisWert);
    const int attempt_display_col = clean.column_index(col::kErgebnis);
    const int display_col = clean.has_column(col::kEndwertAnzeige)
                                ? clean.column_index(col::kEndwertAnzeige)
                                : clean.column_index(col::kErgebnis);
    const int disc_col = clean.column_index(col::kDisziplin);
    const int kategorie_col = clean.column_index(col::kKategorie);
    const int messart_col = clean.column_index(col::kMessart);
    const int einheit_col = clean.column_index(col::kEinheit);

    const int n_rows = clean.row_count();
    const int n_students = master.row_count();

    // Student of every row, matched by the identity values, the sex compared as the master
    // tells students apart.
    const std::vector<int> student_of = core::with_sex_compared(clean).match_rows(
        key_cols, core::with_sex_compared(master), master_key_cols);

    // Discipline of every row; missing or blank names belong to no discipline.
    QStringList names;
    std::vector<int> disc_of(static_cast<size_t>(n_rows), -1);
    {
        QHash<QString, int> ids;
        const auto& cells = clean.column(disc_col).cells;
        for (int r = 0; r < n_rows; ++r) {
            if (student_of[r] < 0) {
                // the master holds every distinct identity of the table
                throw core::DataError(
                    QStringLiteral(
                        "Eine Ergebniszeile ließ sich keinem Schüler zuordnen (Zeile %1).")
                        .arg(r + 1));
            }
            if (!core::is_text(cells[r])) {
                continue;
            }
            const QString& name = core::text_of(cells[r]);
            auto it = ids.constFind(name);
            if (it == ids.constEnd()) {
                if (name.trimmed().isEmpty()) {
                    continue;
                }
                it = ids.insert(name, static_cast<int>(names.size()));
                names.push_back(name);
            }
            disc_of[r] = *it;
        }
    }
    // Disciplines without regard to case; names differing only in case by character code.
    std::vector<int> disc_order(static_cast<size_t>(names.size()));
    std::iota(disc_order.begin(), disc_order.end(), 0);
    std::sort(disc_order.begin(), disc_order.end(), [&](int a, int b) {
        const int c = QString::compare(names[a], names[b], Qt::CaseInsensitive);
        return c != 0 ? c < 0 : QString::compare(names[a], names[b]) < 0;
    });
    _p(QStringLiteral("Berechne Punkte für %1 Disziplin(en)…").arg(names.size()), options.progress);

    // The entries: rows grouped by discipline and student, each group in row order.
    const RowOrder order(clean);
    std::vector<int> rows = rows_grouped(disc_of, student_of, names.size(), n_students);
    if (order.active()) {
        for (size_t i = 0; i < rows.size();) {
            size_t j = i + 1;
            while (j < rows.size() && disc_of[rows[j]] == disc_of[rows[i]] &&
                   student_of[rows[j]] == student_of[rows[i]]) {
                ++j;
            }
            if (j - i > 1) {
                std::sort(rows.begin() + static_cast<std::ptrdiff_t>(i),
                          rows.begin() + static_cast<std::ptrdiff_t>(j),
                          [&](int a, int b) { return order.before(a, b); });
            }
            i = j;
        }
    }
    const auto* final_cells = final_col >= 0 ? &clean.column(final_col).cells : nullptr;
    const auto* attempt_cells = attempt_col >= 0 ? &clean.column(attempt_col).cells : nullptr;
    const auto& display_column = clean.column(display_col);
    std::vector<AttemptRule> rules;
    rules.reserve(static_cast<size_t>(names.size()));
    for (const QString& name : names) {
        rules.push_back(attempt_rule(result.profile, name));
    }
    std::vector<Attempt> attempts;
    const auto* kategorie_cells = kategorie_col >= 0 ? &clean.column(kategorie_col).cells : nullptr;
    const auto* messart_cells = messart_col >= 0 ? &clean.column(messart_col).cells : nullptr;
    const auto* einheit_cells = einheit_col >= 0 ? &clean.column(einheit_col).cells : nullptr;
    std::vector<std::vector<Entry>> entries(static_cast<size_t>(names.size()));
    for (size_t i = 0; i < rows.size();) {
        const int first = rows[i];
        Entry e;
        e.student = student_of[first];
        e.lead_row = first;
        bool has_display = false;
        attempts.clear();
        size_t j = i;
        for (; j < rows.size() && disc_of[rows[j]] == disc_of[first] &&
               student_of[rows[j]] == e.student;
             ++j) {
            const int r = rows[j];
            if (final_cells != nullptr && std::isnan(e.value)) {
                const auto v = core::cell_as_number((*final_cells)[r]);
                if (v && !std::isnan(*v)) {
                    e.value = *v;
                }
            }
            if (attempt_cells != nullptr && std::isnan(e.value)) {
                const auto v = core::cell_as_number((*attempt_cells)[r]);
                if (v && !std::isnan(*v)) {
                    attempts.push_back(Attempt{*v, r});
                }
            }
            if (!has_display && !core::is_missing(display_column.cells[r])) {
                e.display = core::cell_to_text(display_column.cells[r], display_column.whole);
                has_display = true;
            }
            if (e.kategorie_row < 0) {
                e.kategorie_row = first_present(kategorie_cells, r);
            }
            if (e.messart_row < 0) {
                e.messart_row = first_present(messart_cells, r);
            }
            if (e.einheit_row < 0) {
                e.einheit_row = first_present(einheit_cells, r);
            }
        }
        if (std::isnan(e.value) && !attempts.empty()) {
            // Shown as the attempt it is, or as the number a sum or an average makes.
            const Attempt scored =
                score_attempts(attempts, rules[static_cast<size_t>(disc_of[first])]);
            e.value = scored.value;
            const Cell* shown = scored.row >= 0 && attempt_display_col >= 0
                                    ? &clean.at(scored.row, attempt_display_col)
                                    : nullptr;
            e.display = shown != nullptr && !core::is_missing(*shown)
                            ? clean.cell_text(scored.row, attempt_display_col)
                            : attempt_value_text(scored.value,
                                                 e.einheit_row >= 0
                                                     ? clean.cell_text(e.einheit_row, einheit_col)
                                                     : QString());
        }
        entries[static_cast<size_t>(disc_of[first])].push_back(std::move(e));
        i = j;
    }

    // Ranking groups: same group label, and the same sex when girls and boys rank apart.
    const int sex_col = master.column_index(col::kGeschlecht);
    const auto sex_of = [&](int s) { return sex_col >= 0 ? master.at(s, sex_col) : Cell(); };
    std::vector<std::vector<int>> groups;
    {
        QHash<std::pair<QString, QString>, int> ids;
        for (int s = 0; s < n_students; ++s) {
            const QString sex = options.separate_by_gender ? _sex_key(sex_of(s)) : QString();
            const auto key = std::make_pair(labels[s], sex);
            auto it = ids.constFind(key);
            if (it == ids.constEnd()) {
                it = ids.insert(key, static_cast<int>(groups.size()));
                groups.emplace_back();
            }
            groups[static_cast<size_t>(*it)].push_back(s);
        }
    }

    // The summary starts from the student master.
    DataTable summary;
    summary.add_column(col::kWertungsgruppe, std::vector<Cell>(labels.begin(), labels.end()));
    for (const QLatin1StringView name :
         {col::kKlasse, col::kGeschlecht, col::kNachname, col::kVorname, col::kGeburtstag,
          col::kGeburtstagIso, col::kKlassenstufe, col::kJahrgang}) {
        const int master_col = master.column_index(name);
        const bool whole = name == col::kKlassenstufe || name == col::kJahrgang;
        if (master_col >= 0) {
            summary.add_column(name, master.column(master_col).cells, whole);
        } else if (whole) {
            summary.add_column(name, {}, true);
        }
    }

    DataTable info;
    for (const QLatin1StringView name :
         {col::kDisziplin, col::kRichtung, col::kKategorie, col::kMessart, col::kEinheit}) {
        info.add_column(name);
    }

    // Disciplines with at least one value are ranked; the others give no columns.
    std::vector<char> ranked(static_cast<size_t>(names.size()), 0);
    QStringList ranked_names;
    std::vector<int> ranked_discs;
    for (int d : disc_order) {
        const auto& list = entries[static_cast<size_t>(d)];
        ranked[static_cast<size_t>(d)] = std::any_of(
            list.begin(), list.end(), [](const Entry& e) { return !std::isnan(e.value); });
        if (ranked[static_cast<size_t>(d)]) {
            ranked_names.push_back(names[d]);
            ranked_discs.push_back(d);
        }
    }
    QStringList unranked_names;
    for (int d : disc_order) {
        if (!ranked[static_cast<size_t>(d)]) {
            unranked_names.push_back(names[d]);
        }
    }
    if (ranked_names.isEmpty()) {
        throw core::DataError(nothing_to_rank_message(unranked_names));
    }
    if (!unranked_names.isEmpty()) {
        result.notices.push_back(unranked_notice(unranked_names));
    }
    refuse_ambiguous_discipline_names(ranked_names);

    std::vector<RankedDiscipline> disciplines(ranked_discs.size());
    QStringList directions;
    for (size_t k = 0; k < ranked_discs.size(); ++k) {
        const auto profile = result.profile.constFind(names[ranked_discs[k]]);
        directions.push_back(profile == result.profile.constEnd() ? QStringLiteral("max")
                                                                  : profile->direction);
        disciplines[k].lower_is_better = directions.back() == u"min";
        disciplines[k].entries = &entries[static_cast<size_t>(ranked_discs[k])];
    }
    const auto students = static_cast<size_t>(n_students);
    core::run_jobs(disciplines.size(), [&](size_t k, int) {
        RankedDiscipline& d = disciplines[k];
        d.values.assign(students, std::numeric_limits<double>::quiet_NaN());
        d.entry_of.assign(students, -1);
        for (size_t i = 0; i < d.entries->size(); ++i) {
            const Entry& e = (*d.entries)[i];
            d.values[static_cast<size_t>(e.student)] = e.value;
            d.entry_of[static_cast<size_t>(e.student)] = static_cast<int>(i);
        }
        d.points.resize(students);
        d.shown.assign(students, Cell(QString()));
    });

    // Totals, places and certificates within each ranking group, the groups on all cores.
    Placing placing(students);
    core::run_jobs(groups.size(), [&](size_t g, int) {
        const int first = groups[g].front();
        // one text for the whole group: its members share the label and the sex
        const Cell klasse_label =
            options.separate_by_gender
                ? Cell(labels[first] + QStringLiteral(" / ") + _sex_label(sex_of(first)))
                : Cell(labels[first]);
        rank_one_group(groups[g], disciplines, method, klasse_label, placing);
    });

    for (size_t k = 0; k < ranked_discs.size(); ++k) {
        const QString& name = names[ranked_discs[k]];
        RankedDiscipline& d = disciplines[k];
        summary.add_column(col::kPunktePrefix + name, std::move(d.points), true);
        summary.add_column(name, std::move(d.shown));
        const auto& list = *d.entries;
        info.append_row({name, directions[static_cast<qsizetype>(k)],
                         first_info(clean, kategorie_col, list, &Entry::kategorie_row, order),
                         first_info(clean, messart_col, list, &Entry::messart_row, order),
                         first_info(clean, einheit_col, list, &Entry::einheit_row, order)});
    }
    summary.add_column(col::kGesamtpunkte, std::move(placing.totals), true);
    // the column just added, by position
    const int place_col = summary.column_count();
    summary.add_column(col::kPlatz, std::move(placing.place), true);
    summary.add_column(col::kPlatzVon, std::move(placing.place_of));
    summary.add_column(col::kUrkunde, std::move(placing.certificate));
    summary.add_column(col::kWertungsklasse, std::move(placing.klasse_label));

    std::vector<DataTable::SortKey> keys{{place_col, true}};
    for (int c : summary.column_indexes(
             {col::kWertungsgruppe, col::kGeschlecht, col::kNachname, col::kVorname})) {
        keys.push_back({c, true});
    }
    const std::vector<int> summary_order = summary.sorted_order(keys);
    result.summary_df = std::move(summary).move_rows(summary_order);
    std::vector<int> summary_row_of_student(static_cast<size_t>(n_students), -1);
    for (size_t i = 0; i < summary_order.size(); ++i) {
        summary_row_of_student[static_cast<size_t>(summary_order[i])] = static_cast<int>(i);
    }
    result.summary_row_of.resize(static_cast<size_t>(n_rows));
    for (int r = 0; r < n_rows; ++r) {
        result.summary_row_of[static_cast<size_t>(r)] =
            summary_row_of_student[static_cast<size_t>(student_of[r])];
    }
    result.discipline_info_df = std::move(info);
    result.clean_long = std::move(clean);
    return result;
}

EvaluationResult build_evaluation_preview(const EvaluationOptions& options) {
    return _evaluate(options);
}

} // namespace fxl::services
