#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace fxl::services {

// A name a spreadsheet program accepts for a sheet: surrounding blanks removed ("Tabelle" when
// nothing is left), each of \ / * ? : [ ] replaced by "-", at most 31 characters. An
// apostrophe at either end, which spreadsheet programs refuse there, and control characters,
// which the file format cannot hold in a name, also become "-".
QString safe_sheet_name(const QString& name);

// The names of one workbook, kept unique the way spreadsheet programs compare them: without
// regard to case, for every letter.
class SheetNames final {
public:
    // Takes a safe name; when it is already taken (in any case), appends " (2)", " (3)", …,
    // cutting the name before the suffix so that the whole stays within 31 characters.
    QString add(const QString& safe_name);
    const QStringList& names() const { return names_; }

private:
    bool taken(const QString& name) const;
    QStringList names_;
    QSet<QString> folded_;
};

} // namespace fxl::services
