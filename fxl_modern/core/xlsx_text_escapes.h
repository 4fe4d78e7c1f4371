#pragma once

#include <QString>

namespace fxl::core {

// In the text of a workbook cell, `_xHHHH_` (four hexadecimal digits) stands for one UTF-16
// unit: the format's way of writing control characters (`_x000D_`) and, as `_x005F_`, the
// underscore itself.

// Text as written into a cell: every underscore that begins such a sequence becomes `_x005F_`,
// so that a name that literally holds "_x0041_" is read back as written, not as "A". So does
// one that begins "_xHHHH" before a control character other than tab and line feed, which the
// workbook's XML holds as `_xHHHH_`.
QString xlsx_escape_text(const QString& text);

// Text as read from a cell: every `_xHHHH_` becomes the unit it stands for.
QString xlsx_unescape_text(const QString& text);

} // namespace fxl::core
