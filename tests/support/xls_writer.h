#pragma once

#include <QString>
#include <variant>
#include <vector>

namespace fxl::test {

// A cell of a hand-made .xls fixture: none, a number or a text.
// Whole numbers are stored the compact way Excel stores them (RK, runs of them as MULRK),
// other numbers as NUMBER; shared strings longer than a record continue in CONTINUE records.
using XlsCell = std::variant<std::monostate, double, QString>;

struct XlsSheet {
    QString name;
    std::vector<std::vector<XlsCell>> rows;
};

// Writes a minimal old-format workbook (BIFF8 in a compound file) with these sheets, for
// tests of the .xls reader. `small` keeps the workbook stream below 4096 bytes, so that it is
// stored in the container's mini stream. Returns false when the file cannot be written.
bool write_xls(const QString& path, const std::vector<XlsSheet>& sheets, bool small = false);

} // namespace fxl::test
