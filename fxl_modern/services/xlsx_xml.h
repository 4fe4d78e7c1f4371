#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <string>

namespace fxl::services::xlsx {

// Building blocks of the workbook's XML, written as UTF-8 into a std::string: the texts of
// cells and sheet names, numbers and cell references, each in the one form the workbook
// writer uses everywhere.

// The longest text a cell can hold, in UTF-16 units.
constexpr qsizetype kMaxCellText = 32767;

// The text a cell holds: cut to kMaxCellText units (never inside a surrogate pair), U+FFFE and
// U+FFFF (which XML cannot hold) as the replacement character, every `_xHHHH_` it holds
// escaped (xlsx_text_escapes.h), and that escaped form cut again until it fits.
QString cell_text(const QString& text);
// Whether cell_text gives the text unchanged, the usual case (no copy is made then).
bool is_plain_cell_text(QStringView text);

// The text as XML character data: "&", "<", ">" as entities, every control character except
// tab and line feed as `_xHHHH_`, an unpaired surrogate as "?".
void append_escaped(std::string& out, QStringView text);
// The same inside a double-quoted attribute value: a double quote also becomes an entity.
void append_escaped_attribute(std::string& out, QStringView text);
// A text element: <t>, or <t xml:space="preserve"> when the text begins or ends with a blank,
// tab or line feed, then the escaped text and </t>.
void append_text_element(std::string& out, QStringView text);

// A finite number in the shortest form of 16 significant digits, exponent with "E" (12.5,
// 1E+20, 1E-07, -0).
void append_number(std::string& out, double value);
void append_unsigned(std::string& out, std::uint64_t value);

// The letters of a column (0 gives "A", 26 gives "AA").
std::string column_letters(int column);

} // namespace fxl::services::xlsx
