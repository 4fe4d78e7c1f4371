#pragma once

#include "fxl_modern/core/data_table.h"

#include <QDate>
#include <QStringView>
#include <optional>

namespace fxl::core {

// A decimal number with a point, optional sign and exponent (12, -3, 12.5, 1e3), surrounding
// blanks ignored. Anything else (12,5, empty, nan) is no number.
std::optional<double> parse_number(QStringView text);
// A value of a results column: the number syntax, or the same with a decimal comma in place of
// the point ("27,38": one comma and no point), as a German spreadsheet program saves it.
std::optional<double> parse_result_number(QStringView text);
// Whether the text (trimmed) is written as a whole number: digits with an optional sign only.
bool is_written_whole(QStringView text);
// A cell as number: numbers stay, texts are parsed, everything else is missing.
std::optional<double> cell_as_number(const Cell& cell);

// How a column's texts read as numbers: the number syntax alone, or also a decimal comma
// (parse_result_number).
enum class NumberReading { Point, PointOrComma };

// A text of a column converted to numbers that reads as no number, and its row.
struct UnreadText {
    int row = -1;
    QString text;
};

// Converts a text column to numbers in place: texts that are no number become missing. The
// column is whole when every cell was written as a whole number and none is missing. Gives the
// texts that read as no number, in row order.
std::vector<UnreadText> convert_column_to_numbers(DataTable& table, int col,
                                                  NumberReading reading = NumberReading::Point);

// Rounds to `decimals` places; exact ties go to the even digit (1.25 -> 1.2, 1.75 -> 1.8).
double round_half_even(double value, int decimals);

// A finite number as printed points: a whole number as plain digits (87), any other with one
// decimal and a decimal comma (12,5), exact ties to the even digit (12.25 gives 12,2).
QString points_text(double value);

// Day-first date: d.m.yyyy, d/m/yyyy, d-m-yyyy (one or two digits for day and month) and ISO
// yyyy-mm-dd, optionally followed by a time. Impossible dates and two-digit years give none.
std::optional<QDate> parse_day_first_date(QStringView text);
std::optional<QDate> cell_as_date(const Cell& cell);
// The date as YYYY-MM-DD.
QString iso_date_text(const QDate& date);

} // namespace fxl::core
