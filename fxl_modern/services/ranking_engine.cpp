/*
 * Turns long result rows, with any number per student and discipline, into a summary with one row
 * per student, holding points, total, place and certificate. _evaluate drives it: it matches rows
 * to students of the master table, folds the rows of each student and discipline into one Entry,
 * ranks the entries per discipline within ranking groups, and adds the ranks up as points, so the
 * lowest total wins. Students are numbered by master row and disciplines by first appearance, and
 * the vectors passed between the helpers are indexed by these numbers. The points columns must be
 * in the summary before the totals are formed, and the totals before places and certificates.
 * Input that cannot be ranked ends in a German error; disciplines left out are reported as a
 * notice.
 */
#include "fxl_modern/services/ranking_engine.h"

#include "fxl_modern/core/canonical_columns.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/number_syntax.h"
#include "fxl_modern/core/student_master.h"
#include "fxl_modern/services/discipline_profile.h"
#include "fxl_modern/services/group_labels.h"
#include "fxl_modern/services/loaders.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace fxl::services {

namespace {

using core::Cell;
using core::DataTable;
using core::RankMethod;

const QString kVorname = QStringLiteral("Vorname");
const QString kNachname = QStringLiteral("Nachname");
const QString kKlasse = QStringLiteral("Klasse");
const QString kGeschlecht = QStringLiteral("Geschlecht");
const QString kGeburtstag = QStringLiteral("Geburtstag");
const QString kGeburtstagIso = QStringLiteral("Geburtstag_ISO");
const QString kKlassenstufe = QStringLiteral("Klassenstufe");
const QString kJahrgang = QStringLiteral("Jahrgang");
const QString kDisziplin = QStringLiteral("Disziplin");
const QString kWertungsgruppe = QStringLiteral("Wertungsgruppe");
// _evaluate builds the name of a points column from this prefix and the discipline name, and
// _compute_points finds the columns to add up by the same prefix, so both must use one spelling.
const QString kPointsPrefix = QStringLiteral("Punkte_");

// Puts German quotation marks around a name for use in a message.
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
    // Geburtstag is not demanded here, because _student_key_cols and the summary take it just
    // where it exists.
    for (const QString* name : {&kVorname, &kNachname, &kKlasse, &kGeschlecht, &kDisziplin}) {
        if (!t.has_column(*name)) {
            missing.push_back(quoted(*name));
        }
    }
    // One column of the pair is enough: _evaluate takes the value from Endwert and falls back to
    // the attempts in Ergebnis_Wert.
    if (!t.has_column(QStringLiteral("Endwert")) &&
        !t.has_column(QStringLiteral("Ergebnis_Wert"))) {
        missing.push_back(QStringLiteral("„Endwert“ oder „Ergebnis_Wert“"));
    }
    // One of these two must exist, since _evaluate reads the display column by index without
    // testing for a missing one.
    if (!t.has_column(QStringLiteral("Endwert_Anzeige")) &&
        !t.has_column(QStringLiteral("Ergebnis"))) {
        missing.push_back(QStringLiteral("„Endwert_Anzeige“ oder „Ergebnis“"));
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
    // Must list the fixed columns _evaluate adds to the summary; a new summary column needs its
    // name here too, or a discipline of that name would pass.
    static const QStringList fixed{kWertungsgruppe,
                                   kKlasse,
                                   kGeschlecht,
                                   kNachname,
                                   kVorname,
                                   kGeburtstag,
                                   kGeburtstagIso,
                                   kKlassenstufe,
                                   kJahrgang,
                                   QStringLiteral("Gesamtpunkte"),
                                   QStringLiteral("Platz"),
                                   QStringLiteral("Platz_von"),
                                   QStringLiteral("Urkunde"),
                                   QStringLiteral("Wertungsklasse")};
    QStringList clashing;
    for (const QString& name : ranked) {
        // With "Lauf" and "Punkte_Lauf" both ranked, the second is refused, because its display
        // column would be named like the points column of the first. "Punkte_Lauf" alone passes.
        const bool points_of_another =
            name.startsWith(kPointsPrefix) && ranked.contains(name.mid(kPointsPrefix.size()));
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
    // An empty list here means that no row named a discipline at all, which needs another message
    // than disciplines without numbers.
    if (unranked.isEmpty()) {
        return QStringLiteral("Die Ergebnisdaten nennen in der Spalte „Disziplin“ keine "
                              "Disziplin; es gibt nichts zu werten.");
    }
    return QStringLiteral("Keine Disziplin lässt sich werten: In den Ergebnissen von %1 steht "
                          "keine lesbare Zahl. Bitte die Spalten „Endwert“ und „Ergebnis_Wert“ "
                          "der Ergebnisdateien prüfen.")
        .arg(quoted_list(unranked));
}

// Reads the method without regard to case or outer spaces; empty text counts as "min". With two
// students tied for first, Min gives the next one place 3 and Dense gives place 2. The error
// quotes the text as it was entered.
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
    const int col = t.column_index(kGeburtstag);
    // An ISO column that is already there is kept as it is, and a table without birthdays gets
    // none.
    if (col < 0 || t.has_column(kGeburtstagIso)) {
        return;
    }
    const auto& src = t.column(col);
    std::vector<Cell> iso(static_cast<size_t>(t.row_count()));
    QHash<QString, Cell> cache;
    for (size_t r = 0; r < iso.size(); ++r) {
        const Cell& c = src.cells[r];
        if (core::is_text(c)) {
            auto it = cache.constFind(core::text_of(c));
            if (it == cache.constEnd()) {
                const auto d = core::parse_day_first_date(core::text_of(c));
                // A text that is no date is cached as an empty cell, so a repeated unreadable
                // birthday is also parsed once.
                it = cache.insert(core::text_of(c), d ? Cell(core::iso_date_text(*d)) : Cell());
            }
            iso[r] = *it;
        } else if (const auto d = core::cell_as_date(c)) {
            // Cells that are not text skip the cache; one that gives no date leaves its ISO cell
            // missing.
            iso[r] = core::iso_date_text(*d);
        }
    }
    t.add_column(kGeburtstagIso, std::move(iso));
}

// Order of the rows of one student and discipline: ascending Timestamp (as numbers when every
// present one is a number, else as text), rows without one last, table order among equals.
class RowOrder {
public:
    // Reads the Timestamp column once, so that before() compares prepared values. The table must
    // outlive this object and keep its Timestamp cells unchanged, because texts_ can point into
    // them.
    explicit RowOrder(const DataTable& t) {
        const int col = t.column_index(QStringLiteral("Timestamp"));
        if (col < 0) {
            return;
        }
        const auto& cells = t.column(col).cells;
        const size_t n = cells.size();
        present_.assign(n, 0);
        texts_.resize(n);
        for (size_t r = 0; r < n; ++r) {
            const Cell& c = cells[r];
            // A blank text counts as no timestamp, so its row sorts to the end with the missing
            // ones.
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
        // Starts from the assumption that the timestamps are numbers; the first one that is not
        // switches the whole column to text. So 1, 2, 10 keep that order, while an added "x" gives
        // 1, 10, 2, x, as text compares character by character.
        numeric_ = true;
        for (size_t r = 0; r < n && numeric_; ++r) {
            if (!present_[r]) {
                continue;
            }
            const auto v = core::is_number(cells[r])
                               ? std::optional<double>(core::number_of(cells[r]))
                               : core::parse_number(texts_[r]);
            // NaN is turned away because it compares false with everything, which would break the
            // ordering that std::sort relies on.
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

    // False for a table without a Timestamp column; _evaluate then skips the sorting and keeps
    // table order.
    bool active() const { return active_; }

    bool before(int a, int b) const {
        if (active_) {
            if (present_[a] != present_[b]) {
                // The flags are 1 and 0, so the greater one is the row that has a timestamp, and
                // it comes first.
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
        // Falling back to the row number means two different rows never tie, so std::sort gives
        // one fixed order although it is not stable.
        return a < b;
    }

private:
    bool active_ = false;
    bool numeric_ = false;
    std::vector<char> present_;
    // Views into the table's own cells for text timestamps, and into owned_ for numbers turned
    // into text.
    std::vector<QStringView> texts_;
    std::vector<QString> owned_;
    // Filled for a numeric column and empty otherwise; before() reads it just when numeric_ is
    // set.
    std::vector<double> numbers_;
};

// The rows that belong to a discipline, grouped by discipline and then by student, in table
// order within each group (two stable counting passes: linear time).
std::vector<int> rows_grouped(const std::vector<int>& disc_of, const std::vector<int>& student_of,
                              qsizetype n_disc, int n_students) {
    // Stable counting sort of row numbers by key. For three rows with keys 1, 0, 1 and range 2,
    // start becomes 0, 1, 3: the row with key 0 goes to position 0 and the two with key 1 to
    // positions 1 and 2, in their incoming order.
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
        // Rows without a discipline carry -1 and must be dropped here, because counting_pass uses
        // the key as an index.
        if (disc_of[r] >= 0) {
            rows.push_back(static_cast<int>(r));
        }
    }
    // The minor key goes first: the later pass by discipline is stable and so keeps the student
    // order within each discipline. Swapping the passes would group by student first and tear the
    // disciplines apart.
    rows = counting_pass(rows, student_of, static_cast<size_t>(n_students));
    return counting_pass(rows, disc_of, static_cast<size_t>(n_disc));
}

// The one value of one student in one discipline, from the rows in their order.
struct Entry {
    int student = -1;
    int lead_row = -1; // the first of its rows in order
    // Stays NaN when none of the student's rows holds a readable number; rank_group then places
    // the student behind those with a value.
    double value = std::numeric_limits<double>::quiet_NaN();
    // Text for the discipline's own summary column; empty when no display cell was filled and no
    // attempt was scored.
    QString display;
    int kategorie_row = -1; // row of the first non-missing Kategorie, Messart, Einheit
    int messart_row = -1;
    int einheit_row = -1;
};

// First non-missing cell of each info column over the entries of one discipline, the entries
// taken in order of their first row.
QString first_info(const DataTable& t, int col, const std::vector<Entry>& entries,
                   int Entry::*field, const RowOrder& order) {
    // The column is absent from the results, so the information stays empty.
    if (col < 0) {
        return QString();
    }
    const Entry* best = nullptr;
    for (const auto& e : entries) {
        // Entries compete by their lead row, not by the row that holds the cell. Without
        // timestamps, an entry led by row 2 whose Kategorie stands in row 9 wins over one led by
        // row 5 with its Kategorie there.
        if (e.*field >= 0 && (!best || order.before(e.lead_row, best->lead_row))) {
            best = &e;
        }
    }
    return best ? t.cell_text(best->*field, col) : QString();
}

// How the attempts of one discipline (Ergebnis_Wert) make its value where the export carries no
// final value (Endwert): the rule the profile describes.
struct AttemptRule {
    // Best takes one attempt, SumBest and AvgBest add or average the best few, and SumAll adds
    // every attempt whatever its quality.
    enum class Mode { Best, SumBest, AvgBest, SumAll };
    Mode mode = Mode::Best;
    int counted = 1; // attempts that count for SumBest and AvgBest
    bool lower_is_better = false;
};

// Translates the profile entry of a discipline into a rule. A discipline the profile lacks keeps
// the defaults: the best single attempt, with higher values better.
AttemptRule attempt_rule(const ProfileMap& profile, const QString& discipline) {
    AttemptRule rule;
    const auto it = profile.constFind(discipline);
    if (it == profile.constEnd()) {
        return rule;
    }
    rule.lower_is_better = it->direction == u"min";
    // At least one attempt must count: zero would make AvgBest divide by zero, and a negative
    // number would turn huge when cast to size_t.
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

// One readable attempt and the clean_long row it came from. score_attempts returns the same type,
// where row -1 means that no single row stands for the value.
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
        // The sum of a single attempt is that attempt, so its row is kept and its original text
        // can be shown.
        return Attempt{sum, attempts.size() == 1 ? attempts.front().row : -1};
    }
    // Puts the best attempt first, in the direction of the discipline. The sort must be stable so
    // that the earliest of equal attempts stays in front. It reorders the caller's vector, which
    // _evaluate clears before the next entry.
    std::stable_sort(attempts.begin(), attempts.end(), [&rule](const Attempt& a, const Attempt& b) {
        return rule.lower_is_better ? a.value < b.value : a.value > b.value;
    });
    if (rule.mode == AttemptRule::Mode::Best) {
        return attempts.front();
    }
    // With fewer attempts than the rule counts, those present are used. For counted 3 and attempts
    // 4.0 and 5.0, SumBest gives 9 and AvgBest 9 / 2 = 4.5, not 9 / 3.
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
    // The text has two decimals at this point, so the point stops the loop: 100.00 becomes "100."
    // and then "100", not "1". In the same way 4.50 ends as "4,5".
    while (text.endsWith(u'0')) {
        text.chop(1);
    }
    if (text.endsWith(u'.')) {
        text.chop(1);
    }
    text.replace(u'.', u',');
    return unit.trimmed().isEmpty() ? text : text + u' ' + unit.trimmed();
}

// Gives the row back when its cell holds something, else -1. A null pointer stands for a column
// the results lack and also gives -1, so the caller needs no test of its own.
int first_present(const std::vector<Cell>* cells, int row) {
    return cells && !core::is_missing((*cells)[row]) ? row : -1;
}

// Ranks within each ranking group; students without a value share the place behind all
// students with one.
std::vector<double> rank_group(const std::vector<std::vector<int>>& groups,
                               const std::vector<double>& values, RankMethod method,
                               bool ascending) {
    std::vector<double> ranks(values.size(), 0.0);
    std::vector<int> members;
    std::vector<double> vals;
    for (const auto& group : groups) {
        members.clear();
        vals.clear();
        for (int s : group) {
            // Students without a value are kept out of rank_values, which sees numbers alone; they
            // get their place afterwards.
            if (!std::isnan(values[s])) {
                members.push_back(s);
                vals.push_back(values[s]);
            }
        }
        const auto r = core::rank_values(vals, method, ascending);
        // Starts at 1, so in a group where nobody has a value all members share place 1.
        int behind = 1;
        for (size_t i = 0; i < members.size(); ++i) {
            ranks[members[i]] = r[i];
            behind = std::max(behind, r[i] + 1);
        }
        // Under Min the place behind follows from the head count, not from the last place. Values
        // 5, 3, 3 with higher better give 1, 2, 2; the highest place plus one would be 3, but
        // three students are ahead, so a student without a value gets 4. Dense keeps 3 in this
        // case.
        if (method == RankMethod::Min) {
            behind = static_cast<int>(members.size()) + 1;
        }
        for (int s : group) {
            if (std::isnan(values[s])) {
                ranks[s] = behind;
            }
        }
    }
    return ranks;
}

// Three summary columns indexed by student number, not by position within a group, so they fit the
// summary while it is still in master order.
struct Placing {
    std::vector<Cell> place;
    std::vector<Cell> place_of;
    std::vector<Cell> certificate;
};

// Platz (the lowest sum first), Platz_von and Urkunde of every student within its ranking group.
Placing rank_total(const std::vector<std::vector<int>>& groups, const std::vector<double>& totals,
                   RankMethod method) {
    const size_t n = totals.size();
    Placing out{std::vector<Cell>(n), std::vector<Cell>(n), std::vector<Cell>(n)};
    std::vector<double> group_totals;
    for (const auto& group : groups) {
        group_totals.clear();
        for (int s : group) {
            group_totals.push_back(totals[s]);
        }
        const auto places = core::rank_values(group_totals, method, true);
        // Certificates are shared out separately in each group. _assign_certificate ranks by Min
        // on its own, so the chosen rank method changes the places but not the certificates.
        const QStringList kinds = _assign_certificate(group_totals);
        const QString size = QString::number(group.size());
        for (size_t i = 0; i < group.size(); ++i) {
            // places and kinds follow the order of the group, so position i has to be mapped back
            // to the student number before writing.
            const int s = group[i];
            out.place[s] = static_cast<double>(places[i]);
            // Gives, for example, "3/12" for place 3 in a group of 12.
            out.place_of[s] = QString::number(places[i]) + u'/' + size;
            out.certificate[s] = kinds[static_cast<qsizetype>(i)];
        }
    }
    return out;
}

} // namespace

// The identity columns that the table really has, in a fixed order. _evaluate looks up the same
// names in the result table and in the master, so the two index lists pair up column by column.
QStringList _student_key_cols(const DataTable& clean_long) {
    QStringList cols;
    for (const QString* name :
         {&kVorname, &kNachname, &kKlasse, &kGeschlecht, &kGeburtstag, &kGeburtstagIso}) {
        if (clean_long.has_column(*name)) {
            cols.push_back(*name);
        }
    }
    return cols;
}

// The points of a discipline are the rank itself, so place 1 gives 1 point and fewer points are
// better. A missing, NaN or infinite rank gives an empty cell, which _compute_points passes over.
Cell _rank_to_points(const Cell& rank) {
    const auto v = core::cell_as_number(rank);
    if (!v || !std::isfinite(*v)) {
        return Cell();
    }
    return std::round(*v);
}

// Adds up the points columns row by row: Punkte_Lauf 1 and Punkte_Wurf 4 give 5. Each row gets a
// number, 0 where no points are found, and _evaluate relies on that when it reads the totals back.
std::vector<Cell> _compute_points(const DataTable& summary) {
    std::vector<double> sums(static_cast<size_t>(summary.row_count()), 0.0);
    for (int c = 0; c < summary.column_count(); ++c) {
        if (!summary.column_name(c).startsWith(kPointsPrefix)) {
            continue;
        }
        const auto& cells = summary.column(c).cells;
        for (size_t r = 0; r < sums.size(); ++r) {
            // The prefix alone is not enough: a discipline may itself be called "Punkte_…", and
            // its display column holds text, which must not enter the sum.
            if (core::is_number(cells[r])) {
                sums[r] += core::number_of(cells[r]);
            }
        }
    }
    return std::vector<Cell>(sums.begin(), sums.end());
}

// Gives the certificate for each total, in input order. Both shares are rounded up: 15 students
// give e = 3 and s = 8, so places 1 to 3 get the Ehrenurkunde, 4 to 11 the Siegerurkunde and the
// rest the Teilnahmeurkunde. A single student gets e = 1 and so the Ehrenurkunde.
QStringList _assign_certificate(const std::vector<double>& gesamtpunkte) {
    const qint64 n = static_cast<qint64>(gesamtpunkte.size());
    // whole-number arithmetic: 20 % of 15 is exactly 3
    const qint64 e = (20 * n + 99) / 100;
    const qint64 s = (50 * n + 99) / 100;
    const auto places = core::rank_values(gesamtpunkte, RankMethod::Min, true);
    QStringList kinds;
    kinds.reserve(static_cast<qsizetype>(n));
    // The limits apply to places, not heads, so tied students get the same certificate. With
    // places 1, 2, 3, 3 and e = 3, four students receive the Ehrenurkunde.
    for (int place : places) {
        if (place <= e) {
            kinds.push_back(QStringLiteral("Ehrenurkunde"));
        } else if (place <= e + s) {
            kinds.push_back(QStringLiteral("Siegerurkunde"));
        } else {
            kinds.push_back(QStringLiteral("Teilnahmeurkunde"));
        }
    }
    return kinds;
}

// The form in which two sexes are compared, and part of the ranking group's key. Anything that
// does not come out as text gives an empty key, so such students form a group of their own.
QString _sex_key(const Cell& geschlecht) {
    const Cell compared = core::sex_compare_cell(geschlecht);
    return core::is_text(compared) ? core::text_of(compared) : QString();
}

// The wording for the class label. A key other than "m", "w" or empty is shown as it stands.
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

// Runs the whole evaluation in one pass and returns the tables together with the sources and
// notices. Errors leave as exceptions, so a caller gets either a full result or none.
EvaluationResult _evaluate(const EvaluationOptions& options) {
    _p(QStringLiteral("Lese CSV-Dateien…"), options.progress);
    EvaluationResult result;
    // raw is a local copy even when the caller supplies the data, so moving its parts into the
    // result leaves options untouched.
    RawResults raw = options.raw ? *options.raw : load_eval_raw(options.files);
    result.raw_df = std::move(raw.table);
    result.sources = std::move(raw.sources);
    result.unread_values = std::move(raw.unread_values);
    // Without rows the function returns before the rank method and the columns are checked, so an
    // empty input raises none of those errors here.
    if (result.raw_df.row_count() == 0) {
        result.clean_long = result.raw_df;
        return result;
    }
    const RankMethod method = parse_rank_method(options.rank_method);

    DataTable clean = core::normalize_columns(result.raw_df);
    check_required_columns(clean);
    // A given profile replaces the built one as a whole. Disciplines it does not name are ranked
    // with the defaults: best attempt, higher is better.
    result.profile = options.profile.isEmpty() ? build_profile(result.raw_df) : options.profile;

    // The row number in master is the student number from here on: labels, groups, totals and the
    // unsorted summary are all indexed by it.
    const DataTable master = core::build_student_master_from_long_df(clean);
    const QStringList labels = _compute_group_labels(
        master, options.group_basis, options.custom_grouping, options.age_reference);

    // Taken before add_iso_birthday, so that students are matched by the columns the table had
    // when the master was built, not by one added afterwards.
    const QStringList key_names = _student_key_cols(clean);
    const auto key_cols = clean.column_indexes(key_names);
    const auto master_key_cols = master.column_indexes(key_names);
    add_iso_birthday(clean);

    // The final value counts where the export carries one; otherwise the attempts, by the
    // profile's rule.
    const int final_col = clean.column_index(QStringLiteral("Endwert"));
    const int attempt_col = clean.column_index(QStringLiteral("Ergebnis_Wert"));
    const int attempt_display_col = clean.column_index(QStringLiteral("Ergebnis"));
    const int display_col = clean.has_column(QStringLiteral("Endwert_Anzeige"))
                                ? clean.column_index(QStringLiteral("Endwert_Anzeige"))
                                : clean.column_index(QStringLiteral("Ergebnis"));
    const int disc_col = clean.column_index(kDisziplin);
    const int kategorie_col = clean.column_index(QStringLiteral("Kategorie"));
    const int messart_col = clean.column_index(QStringLiteral("Messart"));
    const int einheit_col = clean.column_index(QStringLiteral("Einheit"));

    const int n_rows = clean.row_count();
    const int n_students = master.row_count();

    // Student of every row, matched by the identity values, the sex compared as the master
    // tells students apart.
    const std::vector<int> student_of = core::with_sex_compared(clean).match_rows(
        key_cols, core::with_sex_compared(master), master_key_cols);

    // Discipline of every row; missing or blank names belong to no discipline.
    QStringList names;
    // Stays -1 for rows without a usable discipline; rows_grouped leaves those out, yet they still
    // belong to a student and get a summary row number at the end.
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
                // The blank test is needed just for names not yet in ids, since a blank one is
                // never inserted. The name is stored as written, without trimming.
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
    // Discipline numbers stay as assigned, and names, rules and entries are indexed by them.
    // disc_order merely sets the sequence in which columns and messages are produced.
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
        // Each stretch from i up to j holds the rows of one student in one discipline. Sorting
        // inside these stretches leaves the grouping intact, which the entry loop below depends
        // on.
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
    // Folds each stretch of rows into one Entry. As the rows are grouped, a student gets at most
    // one entry per discipline.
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
            // The first readable Endwert in row order wins; later ones are not looked at.
            if (final_cells != nullptr && std::isnan(e.value)) {
                const auto v = core::cell_as_number((*final_cells)[r]);
                if (v && !std::isnan(*v)) {
                    e.value = *v;
                }
            }
            // Attempts are collected until a final value turns up. If a row with attempt 4.1 is
            // followed by one with Endwert 4.3, the value is 4.3 and the collected attempt is
            // dropped.
            if (attempt_cells != nullptr && std::isnan(e.value)) {
                const auto v = core::cell_as_number((*attempt_cells)[r]);
                if (v && !std::isnan(*v)) {
                    attempts.push_back(Attempt{*v, r});
                }
            }
            // Found independently of the value: the first filled display cell counts, even if the
            // number comes from another row.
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
        // Reached with attempts but no final value. The display found above is replaced here,
        // since it may belong to an attempt that did not count.
        if (std::isnan(e.value) && !attempts.empty()) {
            // Shown as the attempt it is, or as the number a sum or an average makes.
            const Attempt scored =
                score_attempts(attempts, rules[static_cast<size_t>(disc_of[first])]);
            e.value = scored.value;
            // A single attempt that decides is shown with its own Ergebnis text. A sum or an
            // average has no row, and an attempt may lack that text; both are then written from
            // the number and the unit.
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
    const int sex_col = master.column_index(kGeschlecht);
    const auto sex_of = [&](int s) { return sex_col >= 0 ? master.at(s, sex_col) : Cell(); };
    std::vector<std::vector<int>> groups;
    {
        QHash<std::pair<QString, QString>, int> ids;
        for (int s = 0; s < n_students; ++s) {
            // When the sexes rank together the key part is empty for everyone, so the label alone
            // forms the group. When they rank apart, one label with "m" and "w" gives two groups.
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
    // The rows stay in master order until the final sort, so student numbers can serve as row
    // numbers while columns are added.
    summary.add_column(kWertungsgruppe, std::vector<Cell>(labels.begin(), labels.end()));
    for (const QString* name : {&kKlasse, &kGeschlecht, &kNachname, &kVorname, &kGeburtstag,
                                &kGeburtstagIso, &kKlassenstufe, &kJahrgang}) {
        const int col = master.column_index(*name);
        const bool whole = *name == kKlassenstufe || *name == kJahrgang;
        if (col >= 0) {
            summary.add_column(*name, master.column(col).cells, whole);
        } else if (whole) {
            // Klassenstufe and Jahrgang are added even when the master lacks them, so these two
            // columns exist in each summary; the other columns are left out in that case.
            summary.add_column(*name, {}, true);
        }
    }

    DataTable info;
    for (const char* name : {"Disziplin", "Richtung", "Kategorie", "Messart", "Einheit"}) {
        info.add_column(QString::fromLatin1(name));
    }

    // Disciplines with at least one value are ranked; the others give no columns.
    std::vector<char> ranked(static_cast<size_t>(names.size()), 0);
    QStringList ranked_names;
    for (int d : disc_order) {
        const auto& list = entries[static_cast<size_t>(d)];
        // One readable value is enough to rank a discipline. A discipline without any would put a
        // whole group on place 1 and add the same point to everyone.
        ranked[static_cast<size_t>(d)] = std::any_of(
            list.begin(), list.end(), [](const Entry& e) { return !std::isnan(e.value); });
        if (ranked[static_cast<size_t>(d)]) {
            ranked_names.push_back(names[d]);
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
    // Checked for the ranked disciplines alone, because the others add no columns and so cannot
    // clash.
    refuse_ambiguous_discipline_names(ranked_names);

    // Both vectors are reused for each discipline and must be refilled at the start of each round,
    // or a student would keep the value of the previous one.
    std::vector<double> values(static_cast<size_t>(n_students));
    std::vector<int> entry_of(static_cast<size_t>(n_students));
    for (int d : disc_order) {
        const auto& list = entries[static_cast<size_t>(d)];
        if (!ranked[static_cast<size_t>(d)]) {
            continue;
        }
        const QString& name = names[d];
        const auto profile = result.profile.constFind(name);
        const QString direction =
            profile == result.profile.constEnd() ? QStringLiteral("max") : profile->direction;
        const bool lower_is_better = direction == u"min";

        // A student without rows in this discipline keeps NaN and is treated like one whose
        // results were unreadable: both get the place behind, so skipping a discipline costs
        // points.
        std::fill(values.begin(), values.end(), std::numeric_limits<double>::quiet_NaN());
        std::fill(entry_of.begin(), entry_of.end(), -1);
        for (size_t i = 0; i < list.size(); ++i) {
            values[static_cast<size_t>(list[i].student)] = list[i].value;
            entry_of[static_cast<size_t>(list[i].student)] = static_cast<int>(i);
        }
        // The last argument asks for ascending order, so with direction "min" the smallest value
        // gets rank 1.
        const auto ranks = rank_group(groups, values, method, lower_is_better);

        std::vector<Cell> points(static_cast<size_t>(n_students));
        // Students without an entry show an empty text, not a missing cell.
        std::vector<Cell> shown(static_cast<size_t>(n_students), Cell(QString()));
        for (int s = 0; s < n_students; ++s) {
            points[s] = _rank_to_points(ranks[s]);
            if (entry_of[s] >= 0) {
                shown[s] = list[static_cast<size_t>(entry_of[s])].display;
            }
        }
        summary.add_column(kPointsPrefix + name, std::move(points), true);
        summary.add_column(name, std::move(shown));

        info.append_row({name, direction,
                         first_info(clean, kategorie_col, list, &Entry::kategorie_row, order),
                         first_info(clean, messart_col, list, &Entry::messart_row, order),
                         first_info(clean, einheit_col, list, &Entry::einheit_row, order)});
    }

    // Totals, places and certificates within each ranking group.
    const std::vector<Cell> totals_cells = _compute_points(summary);
    std::vector<double> totals(static_cast<size_t>(n_students));
    for (int s = 0; s < n_students; ++s) {
        // Read without a type test, because _compute_points puts a number into each cell.
        totals[s] = core::number_of(totals_cells[s]);
    }
    Placing placing = rank_total(groups, totals, method);
    std::vector<Cell> klasse_label(static_cast<size_t>(n_students));
    for (int s = 0; s < n_students; ++s) {
        // Gives a label such as "5 / Jungen" when the sexes rank apart, and the plain group label
        // otherwise.
        klasse_label[s] = options.separate_by_gender
                              ? labels[s] + QStringLiteral(" / ") + _sex_label(sex_of(s))
                              : labels[s];
    }
    summary.add_column(QStringLiteral("Gesamtpunkte"), totals_cells, true);
    // the column just added, by position
    const int place_col = summary.column_count();
    summary.add_column(QStringLiteral("Platz"), std::move(placing.place), true);
    summary.add_column(QStringLiteral("Platz_von"), std::move(placing.place_of));
    summary.add_column(QStringLiteral("Urkunde"), std::move(placing.certificate));
    summary.add_column(QStringLiteral("Wertungsklasse"), std::move(klasse_label));

    // Platz is the leading key, so rows with the same place stand together across all groups;
    // group, sex and name decide the order among them.
    std::vector<DataTable::SortKey> keys{{place_col, true}};
    for (int c : summary.column_indexes({kWertungsgruppe, kGeschlecht, kNachname, kVorname})) {
        keys.push_back({c, true});
    }
    const std::vector<int> summary_order = summary.sorted_order(keys);
    result.summary_df = summary.take_rows(summary_order);
    // Turns the sort order round. summary_order names the student in each summary row, and this
    // vector names the summary row of each student: order 2, 0, 1 becomes 1, 2, 0.
    std::vector<int> summary_row_of_student(static_cast<size_t>(n_students), -1);
    for (size_t i = 0; i < summary_order.size(); ++i) {
        summary_row_of_student[static_cast<size_t>(summary_order[i])] = static_cast<int>(i);
    }
    result.summary_row_of.resize(static_cast<size_t>(n_rows));
    // Links each row of clean_long to its student's summary row. The index is valid for each row,
    // because a row without a student has already ended the evaluation with an error.
    for (int r = 0; r < n_rows; ++r) {
        result.summary_row_of[static_cast<size_t>(r)] =
            summary_row_of_student[static_cast<size_t>(student_of[r])];
    }
    result.discipline_info_df = std::move(info);
    // Moved out last: the row order and the cell pointers above refer to clean's own data, and the
    // discipline loop still reads from it.
    result.clean_long = std::move(clean);
    return result;
}

// Hands the options on unchanged; errors thrown by _evaluate reach the caller.
EvaluationResult build_evaluation_preview(const EvaluationOptions& options) {
    return _evaluate(options);
}

} // namespace fxl::services
