#pragma once

#include <QSet>
#include <QString>

namespace fxl::core {

// A text from the user's data made fit to stand inside a file name on every system the program
// runs on: path separators, the characters Windows forbids (\ / : * ? " < > |) and control
// characters become "-", dots and blanks at both ends go, and very long texts are cut. A text
// that leaves nothing gives "-". Only the file name changes; callers keep the original text for
// what they print.
QString safe_file_name_part(const QString& text);

// Hands out names that differ from every name handed out before, compared without regard to
// case (Windows and macOS treat "5A" and "5a" as one file): the first "5a" stays "5a", a later
// "5A" becomes "5A_2", a third one "5a_3".
class UniqueFileNames final {
public:
    QString take(const QString& name);

private:
    QSet<QString> used_; // case-folded
};

} // namespace fxl::core
