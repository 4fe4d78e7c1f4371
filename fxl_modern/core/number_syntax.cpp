#include "fxl_modern/core/number_syntax.h"

#include "fxl_modern/core/parallel_jobs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

namespace fxl::core {

namespace {

bool is_ascii_digit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Checks the decimal syntax by hand (no regular expression: this runs once per cell).
bool has_number_syntax(QStringView s) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        ++i;
    }
    qsizetype int_digits = 0;
    while (i < n && is_ascii_digit(s[i])) {
        ++i;
        ++int_digits;
    }
    qsizetype frac_digits = 0;
    if (i < n && s[i] == u'.') {
        ++i;
        while (i < n && is_ascii_digit(s[i])) {
            ++i;
            ++frac_digits;
        }
    }
    if (int_digits + frac_digits == 0) {
        return false;
    }
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-')) {
            ++i;
        }
        qsizetype exp_digits = 0;
        while (i < n && is_ascii_digit(s[i])) {
            ++i;
            ++exp_digits;
        }
        if (exp_digits == 0) {
            return false;
        }
    }
    return i == n;
}

// Rough decimal exponent of a number already known to have the number syntax: positive for
// values of magnitude above one.
long long decimal_magnitude(QStringView s) {
    qsizetype i = (s[0] == u'+' || s[0] == u'-') ? 1 : 0;
    long long int_digits = 0;
    bool leading = true;
    while (i < s.size() && is_ascii_digit(s[i])) {
        if (!(leading && s[i] == u'0')) {
            leading = false;
            ++int_digits;
        }
        ++i;
    }
    long long frac_zeros = 0;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        while (int_digits == 0 && i < s.size() && s[i] == u'0') {
            ++frac_zeros;
            ++i;
        }
        while (i < s.size() && is_ascii_digit(s[i])) {
            ++i;
        }
    }
    long long exponent = 0;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        bool negative = false;
        if (s[i] == u'+' || s[i] == u'-') {
            negative = s[i] == u'-';
            ++i;
        }
        while (i < s.size()) {
            exponent = std::min<long long>(exponent * 10 + (s[i].unicode() - u'0'), 1000000);
            ++i;
        }
        exponent = negative ? -exponent : exponent;
    }
    return (int_digits > 0 ? int_digits : -frac_zeros) + exponent;
}

} // namespace

std::optional<double> parse_number(QStringView text) {
    const QStringView s = text.trimmed();
    if (s.isEmpty() || s.size() > 400 || !has_number_syntax(s)) {
        return std::nullopt;
    }
    char buf[402];
    qsizetype len = 0;
    for (QChar c : s) {
        buf[len++] = static_cast<char>(c.unicode());
    }
    const char* begin = buf;
    if (*begin == '+') {
        ++begin; // from_chars does not take a plus sign
    }
    double value = 0.0;
    const auto res = std::from_chars(begin, buf + len, value);
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow reads as infinity and underflow as zero, as ordinary number parsers do.
        const bool negative = buf[0] == '-';
        return decimal_magnitude(s) > 0 ? (negative ? -HUGE_VAL : HUGE_VAL)
                                        : (negative ? -0.0 : 0.0);
    }
    if (res.ec != std::errc() || res.ptr != buf + len) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parse_result_number(QStringView text) {
    if (const auto value = parse_number(text)) {
        return value;
    }
    const QStringView s = text.trimmed();
    if (s.count(u',') != 1 || s.contains(u'.')) {
        return std::nullopt;
    }
    QString pointed = s.toString();
    pointed.replace(u',', u'.');
    return parse_number(pointed);
}

bool is_written_whole(QStringView text) {
    const QStringView s = text.trimmed();
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        ++i;
    }
    if (i == s.size()) {
        return false;
    }
    for (; i < s.size(); ++i) {
        if (!is_ascii_digit(s[i])) {
            return false;
        }
    }
    return true;
}

std::optional<double> cell_as_number(const Cell& cell) {
    if (is_number(cell)) {
        return number_of(cell);
    }
    if (is_text(cell)) {
        return parse_number(text_of(cell));
    }
    return std::nullopt;
}

std::vector<UnreadText> convert_column_to_numbers(DataTable& table, int col,
                                                  NumberReading reading) {
    // The numbers go into new cells: a column shared with another table is not copied first,
    // and no cell of the texts changes hands on the way (a converted cell is a number or
    // missing, which holds no reference).
    const std::vector<Cell>& cells = table.column(col).cells;
    std::vector<Cell> numbers(cells.size());
    // Stretches of rows on all cores, each with its own numbers of the texts it met.
    constexpr size_t kStretch = 64 * 1024;
    const size_t stretches = std::max<size_t>(1, (cells.size() + kStretch - 1) / kStretch);
    std::vector<char> whole(stretches, 1);
    std::vector<std::vector<UnreadText>> unread(stretches);
    run_jobs(stretches, [&](size_t k, int) {
        // Texts read from a file share one stored text per distinct value: each is parsed once.
        // The texts stay alive in the column, so their addresses are stable keys.
        struct Converted {
            Cell cell;
            bool whole = false;
        };
        std::unordered_map<const void*, Converted> converted;
        const void* last_id = nullptr;
        Converted last;
        bool all_whole = true;
        const size_t end = std::min(cells.size(), (k + 1) * kStretch);
        for (size_t r = k * kStretch; r < end; ++r) {
            const Cell& cell = cells[r];
            if (is_text(cell)) {
                const void* id = cell.text_id();
                if (id != last_id) {
                    auto it = converted.find(id);
                    if (it == converted.end()) {
                        const QString& s = text_of(cell);
                        const auto v = reading == NumberReading::PointOrComma
                                           ? parse_result_number(s)
                                           : parse_number(s);
                        it = converted
                                 .emplace(
                                     id, Converted{v ? Cell(*v) : Cell(), v && is_written_whole(s)})
                                 .first;
                    }
                    last_id = id;
                    last = it->second;
                }
                all_whole = all_whole && last.whole;
                numbers[r] = last.cell;
                if (is_missing(last.cell)) {
                    unread[k].push_back({static_cast<int>(r), text_of(cell)});
                }
            } else if (is_number(cell)) {
                const double v = number_of(cell);
                all_whole = all_whole && std::isfinite(v) && v == std::trunc(v);
                numbers[r] = cell;
            } else {
                all_whole = false;
            }
        }
        whole[k] = all_whole ? 1 : 0;
    });
    table.replace_column_cells(
        col, std::move(numbers),
        std::all_of(whole.begin(), whole.end(), [](char w) { return w != 0; }));
    std::vector<UnreadText> texts;
    for (auto& part : unread) {
        texts.insert(texts.end(), std::make_move_iterator(part.begin()),
                     std::make_move_iterator(part.end()));
    }
    return texts;
}

double round_half_even(double value, int decimals) {
    if (!std::isfinite(value)) {
        return value;
    }
    // Decimal rounding of the exact binary value (scaling first would turn 0.05, which lies
    // just above the tie, into an exact tie); exact ties go to the even digit.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed,
                                   std::clamp(decimals, 0, 17));
    if (res.ec != std::errc()) {
        return value;
    }
    double rounded = value;
    std::from_chars(buf, res.ptr, rounded);
    return rounded;
}

QString points_text(double value) {
    if (value == 0) {
        value = 0; // no "-0"
    }
    const bool whole = value == std::trunc(value);
    char buf[400];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, whole ? 0 : 1);
    if (res.ec != std::errc()) {
        return QString::number(value, 'g', 17);
    }
    return QString::fromLatin1(buf, res.ptr - buf).replace(u'.', u',');
}

namespace {

// Reads a date text from the front, by hand: this runs for every birthday of a results export.
class DateText {
public:
    explicit DateText(QStringView text)
        : s_(text) {}

    bool at_end() const { return i_ == s_.size(); }
    char16_t next() const { return i_ < s_.size() ? s_[i_].unicode() : u'\0'; }
    bool take(char16_t c) {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    // As many digits as stand here, up to `most`; -1 when fewer than `least`.
    int number(int least, int most) {
        int value = 0;
        int count = 0;
        while (count < most && i_ < s_.size() && is_ascii_digit(s_[i_])) {
            value = value * 10 + (s_[i_].unicode() - u'0');
            ++i_;
            ++count;
        }
        return count >= least ? value : -1;
    }
    // The end of the text, or a time before it: " " or "T", hours:minutes, optionally :seconds
    // with a fraction, and with `zone` optionally "Z", "+hh:mm" or "+hhmm" (or "-").
    bool time_then_end(bool zone) {
        if (at_end()) {
            return true;
        }
        if (!take(u' ') && !take(u'T')) {
            return false;
        }
        if (number(1, 2) < 0 || !take(u':') || number(2, 2) < 0) {
            return false;
        }
        if (take(u':')) {
            if (number(2, 2) < 0) {
                return false;
            }
            if (take(u'.')) {
                const qsizetype fraction = i_;
                while (i_ < s_.size() && is_ascii_digit(s_[i_])) {
                    ++i_;
                }
                if (i_ == fraction) {
                    return false;
                }
            }
        }
        if (zone && !take(u'Z') && (take(u'+') || take(u'-'))) {
            if (number(2, 2) < 0) {
                return false;
            }
            take(u':');
            if (number(2, 2) < 0) {
                return false;
            }
        }
        return at_end();
    }

private:
    QStringView s_;
    qsizetype i_ = 0;
};

} // namespace

std::optional<QDate> parse_day_first_date(QStringView text) {
    // yyyy-mm-dd or d.m.yyyy, d/m/yyyy, d-m-yyyy, each optionally followed by a time
    const QStringView s = text.trimmed();
    if (s.size() < 8 || s.size() > 40) {
        return std::nullopt;
    }
    int day = -1;
    int month = -1;
    int year = -1;
    DateText iso(s);
    if ((year = iso.number(4, 4)) >= 0 && iso.take(u'-') && (month = iso.number(1, 2)) >= 0 &&
        iso.take(u'-') && (day = iso.number(1, 2)) >= 0 && iso.time_then_end(true)) {
        // read as ISO
    } else {
        DateText day_first(s);
        day = day_first.number(1, 2);
        // the same separator twice
        const char16_t separator = day_first.next();
        if (day < 0 || (separator != u'.' && separator != u'/' && separator != u'-') ||
            !day_first.take(separator) || (month = day_first.number(1, 2)) < 0 ||
            !day_first.take(separator) || (year = day_first.number(4, 4)) < 0 ||
            !day_first.time_then_end(false)) {
            return std::nullopt;
        }
    }
    const QDate date(year, month, day);
    if (!date.isValid() || year < 1) {
        return std::nullopt;
    }
    return date;
}

std::optional<QDate> cell_as_date(const Cell& cell) {
    if (is_text(cell)) {
        return parse_day_first_date(text_of(cell));
    }
    return std::nullopt;
}

QString iso_date_text(const QDate& date) {
    // By hand for the years of four digits: a date format is parsed on every call.
    if (date.isValid() && date.year() >= 0 && date.year() <= 9999) {
        const int parts[3] = {date.year(), date.month(), date.day()};
        char16_t text[10];
        int at = 0;
        for (int p = 0; p < 3; ++p) {
            const int digits = p == 0 ? 4 : 2;
            for (int d = digits - 1, v = parts[p]; d >= 0; --d, v /= 10) {
                text[at + d] = static_cast<char16_t>(u'0' + v % 10);
            }
            at += digits;
            if (p < 2) {
                text[at++] = u'-';
            }
        }
        return QString(reinterpret_cast<const QChar*>(text), 10);
    }
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace fxl::core
