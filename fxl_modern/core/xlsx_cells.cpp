/*
 * Works out where each cell of an .xlsx sheet belongs and what value it holds. A cursor carries
 * the current row and column; enter_row has to be called before the cells of its row, and
 * enter_cell then moves along it. Explicit references set the position, and absent ones continue
 * from the previous one. Both return an empty text on success and a German reason otherwise.
 * cell_value is independent of the cursor.
 */
#include "fxl_modern/core/xlsx_cells.h"

#include "fxl_modern/core/xlsx_text_escapes.h"

namespace fxl::core {

namespace {

// Column and row (from 0) of a reference such as "AB12"; -1 for a part that is absent.
void parse_reference(QStringView ref, int& col, int& row) {
    col = -1;
    row = -1;
    qsizetype i = 0;
    long c = 0;
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        // Letters are digits from 1 to 26 without a zero: "AB" gives 1, then 1 * 26 + 2 = 28,
        // which is column 27 counted from 0.
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        // Leaving inside the loop keeps c small however many letters follow; col is then still -1,
        // which enter_cell reports as invalid.
        if (c > kMaxSheetColumns) {
            return;
        }
        ++i;
    }
    if (i > 0) {
        col = static_cast<int>(c - 1);
    }
    if (i < ref.size()) {
        bool ok = false;
        const long r = ref.mid(i).toLong(&ok);
        // A bad row part, as in "A0", leaves row at -1 while col stays valid.
        if (ok && r >= 1 && r <= kMaxSheetRows) {
            row = static_cast<int>(r - 1);
        }
    }
}

} // namespace

QString enter_row(CellCursor& at, QStringView r) {
    int ref_row = -1;
    if (!r.isEmpty()) {
        bool ok = false;
        const long n = r.toLong(&ok);
        ref_row = ok && n >= 1 && n <= kMaxSheetRows ? static_cast<int>(n - 1) : -1;
        if (ref_row < 0) {
            return QStringLiteral("ungültige Zeilennummer");
        }
    }
    if (!at.met_row) {
        // Only the first row met decides first_row_numbered; later rows do not change it.
        at.met_row = true;
        at.first_row_numbered = ref_row >= 0;
    }
    // A row without a number follows the previous one. Setting col to -1 lets the first cell
    // without a reference land in column 0.
    at.row = ref_row >= 0 ? ref_row : at.row + 1;
    at.col = -1;
    if (at.row >= kMaxSheetRows) {
        return QStringLiteral("zu viele Zeilen");
    }
    return {};
}

QString enter_cell(CellCursor& at, QStringView r) {
    int ref_col = -1;
    int ref_row = -1;
    if (!r.isEmpty()) {
        parse_reference(r, ref_col, ref_row);
        if (ref_col < 0) {
            return QStringLiteral("ungültiger Zellbezug");
        }
    }
    if (at.row < 0) {
        // Once a row is set, the row part of a cell reference is ignored, even if it differs.
        at.row = ref_row >= 0 ? ref_row : 0; // a cell outside any row element
    }
    // After a cell in column 2, one without a reference goes to column 3.
    at.col = ref_col >= 0 ? ref_col : at.col + 1;
    if (at.col >= kMaxSheetColumns) {
        return QStringLiteral("zu viele Spalten");
    }
    return {};
}

Cell cell_value(const QString& type, const QString& value, const QString& inline_text,
                bool has_inline, const QStringList& shared, bool& ok) {
    // ok turns false only for a shared text index that is not a number or is out of range; other
    // odd content falls back to text or a missing cell.
    ok = true;
    if (type == QLatin1String("s")) {
        bool is_index = false;
        const qlonglong index = value.trimmed().toLongLong(&is_index);
        if (!is_index || index < 0 || index >= shared.size()) {
            ok = false;
            return {};
        }
        return shared[static_cast<qsizetype>(index)];
    }
    if (type == QLatin1String("inlineStr")) {
        return has_inline ? inline_text : xlsx_unescape_text(value);
    }
    if (type == QLatin1String("b")) {
        const QString v = value.trimmed();
        if (v.isEmpty()) {
            return {};
        }
        // Booleans become German words, not numbers. Any content other than 1 or true counts as
        // FALSCH.
        return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                   ? QStringLiteral("WAHR")
                   : QStringLiteral("FALSCH");
    }
    if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("d")) {
        return xlsx_unescape_text(value);
    }
    // The remaining types, including an absent one, are tried as a number. If that fails, the
    // untrimmed value is kept as text, with its outer spaces.
    const QString v = value.trimmed();
    if (v.isEmpty()) {
        return {};
    }
    bool is_number = false;
    const double number = v.toDouble(&is_number);
    if (is_number) {
        return number;
    }
    return xlsx_unescape_text(value);
}

} // namespace fxl::core
